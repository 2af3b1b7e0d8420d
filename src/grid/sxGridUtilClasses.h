#pragma once
// The registry through which grids and controllers find their util classes without naming
// them: a grid its file loader, the event-subscription registry the relay of a publisher.
// The util classes live in higher libraries, which register them at start-up under the
// grid's or publisher's exact class name. Only the exact class counts: a descendant finds
// nothing through its ancestor's entry. The first registration of a name and kind wins;
// names compare ignoring case.

#include "core/sxCommonTypes.h"
#include "core/sxCustomEventSubscriber.h"
#include "platform/sxClassRegistry.h"

#include <QString>
#include <QStringList>

class TsxCustomGridLoader;
class TsxTreeGrid;

// The class object of a grid loader: makes one loader for a grid.
class TsxGridLoaderClass : public TsxPersistentClass
{
public:
  virtual TsxCustomGridLoader* CreateLoader(TsxTreeGrid* AOwnerGrid) const = 0;
};

// The class object of an event relay.
class TsxEventSubscriberClassObject : public TsxPersistentClass
{
public:
  virtual TsxEventSubscriberClass SubscriberClass() const = 0;
};

class TsxGridUtilClassesManager
{
public:
  static void RegisterUtilClass(const QString& AGridClassName, const TsxPersistentClass& AUtilClass,
                                TsxUtilClassType AUtilClassType);
  static void UnRegisterUtilClass(const TsxPersistentClass& AUtilClass, TsxUtilClassType AUtilClassType);
  // The util class registered under the exact class name for the kind, or null.
  static const TsxPersistentClass* GetUtilClass(const QString& AGridClassName, TsxUtilClassType AUtilClassType);
  // The entries as stored: class name, kind separator, util class name.
  static QStringList Entries();
  // Module start and end: after Finalise nothing registers and every lookup answers null.
  static void Initialise();
  static void Finalise();
};

// What the grid framework calls; it reaches the registry only through a hook set by the
// registry's initialisation.
namespace sxGridUtilClasses {
using TsxUtilClassHook = const TsxPersistentClass* (*)(const QString& AClassName, TsxUtilClassType AKind);
void SetHook(TsxUtilClassHook AHook);
const TsxGridLoaderClass* GetLoaderClass(const QString& AGridClassName);
const TsxEventSubscriberClassObject* GetEventSubscriberClass(const QString& APublisherClassName);
// The exact class name of a publisher: a grid's or controller's own name, else its Qt name.
QString PublisherClassName(QObject* APublisher);
} // namespace sxGridUtilClasses

// The relay chooser for grids and controllers: the relay registered for the publisher's
// class, or none (then subscribing to that publisher does nothing).
class TsxGridEventSubscriber
{
public:
  static TsxEventSubscriberClass SubscriberClassFor(QObject* APublisher);
};
