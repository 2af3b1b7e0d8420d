/*
 * Keeps the util-class registry as one static state made on first use: a list of "class name, kind
 * separator, util class name" strings, a finalised flag and the hook that framework lookups go
 * through. A registration appends to the list and registers the class with the class registry. A
 * lookup scans the list and resolves the name it finds through the class registry. The loader and
 * relay lookups call the hook and cast its answer to the kind's class object. After Finalise,
 * registration stops and every lookup answers null until Initialise runs again.
 */
#include "grid/sxGridUtilClasses.h"

#include "core/sxCustomValueController.h"
#include "grid/sxCustomGrid.h"

#include <QObject>

namespace {

struct TsxRegistryState
{
  QStringList Entries;
  bool Finalised = false;
  // Starts as the registry's own lookup, so lookups work before Initialise; SetHook may replace it
  // and Initialise puts it back.
  sxGridUtilClasses::TsxUtilClassHook Hook = &TsxGridUtilClassesManager::GetUtilClass;
};

TsxRegistryState& State()
{
  // A function-local static exists from its first use, whatever order the static registrations of
  // other files run in.
  static TsxRegistryState state;
  return state;
}

QString Separator(TsxUtilClassType AKind)
{
  return AKind == TsxUtilClassType::uctLoader ? QStringLiteral(":-!loader!-") : QStringLiteral(":-!subscriber!-");
}

// The util class name for (class name, kind): the last entry starting with the prefix.
QString FindUtilClassName(const QString& AClassName, TsxUtilClassType AKind)
{
  const QString separator = Separator(AKind);
  const QString prefix = AClassName + separator;
  const QStringList& entries = State().Entries;
  // The prefix ends with the separator, so an entry whose class name only begins with AClassName
  // does not match; the text after the separator is the util class name.
  for (qsizetype i = entries.size() - 1; i >= 0; --i)
    if (entries[i].startsWith(prefix, Qt::CaseInsensitive))
      return entries[i].mid(entries[i].indexOf(separator) + separator.size());
  return QString();
}

} // namespace

void TsxGridUtilClassesManager::RegisterUtilClass(const QString& AGridClassName, const TsxPersistentClass& AUtilClass,
                                                  TsxUtilClassType AUtilClassType)
{
  TsxRegistryState& state = State();
  if (state.Finalised)
    return;
  // A second registration of the same name and kind keeps the stored entry, but its class is still
  // registered with the class registry.
  if (FindUtilClassName(AGridClassName, AUtilClassType).isEmpty())
    state.Entries.append(AGridClassName + Separator(AUtilClassType) + QString::fromLatin1(AUtilClass.className()));
  sxClassRegistry::RegisterClass(AUtilClass);
}

void TsxGridUtilClassesManager::UnRegisterUtilClass(const TsxPersistentClass& AUtilClass,
                                                    TsxUtilClassType AUtilClassType)
{
  TsxRegistryState& state = State();
  if (state.Finalised)
    return;
  const QString suffix = Separator(AUtilClassType) + QString::fromLatin1(AUtilClass.className());
  // Removes that util class's entries of the kind under every grid class name; walking backwards
  // keeps the remaining indexes valid across removeAt.
  for (qsizetype i = state.Entries.size() - 1; i >= 0; --i)
    if (state.Entries[i].endsWith(suffix, Qt::CaseInsensitive))
      state.Entries.removeAt(i);
  sxClassRegistry::UnRegisterClass(AUtilClass);
}

const TsxPersistentClass* TsxGridUtilClassesManager::GetUtilClass(const QString& AGridClassName,
                                                                  TsxUtilClassType AUtilClassType)
{
  if (State().Finalised)
    return nullptr;
  const QString name = FindUtilClassName(AGridClassName, AUtilClassType);
  return name.isEmpty() ? nullptr : sxClassRegistry::FindClass(name);
}

QStringList TsxGridUtilClassesManager::Entries()
{
  return State().Entries;
}

void TsxGridUtilClassesManager::Initialise()
{
  TsxRegistryState& state = State();
  state.Finalised = false;
  state.Entries.clear();
  state.Hook = &TsxGridUtilClassesManager::GetUtilClass;
}

void TsxGridUtilClassesManager::Finalise()
{
  TsxRegistryState& state = State();
  state.Finalised = true;
  state.Entries.clear();
}

void sxGridUtilClasses::SetHook(TsxUtilClassHook AHook)
{
  State().Hook = AHook;
}

const TsxGridLoaderClass* sxGridUtilClasses::GetLoaderClass(const QString& AGridClassName)
{
  TsxUtilClassHook hook = State().Hook;
  // The cast gives null for a class of another kind, for example a relay class registered as a
  // loader.
  return hook ? dynamic_cast<const TsxGridLoaderClass*>(hook(AGridClassName, TsxUtilClassType::uctLoader)) : nullptr;
}

const TsxEventSubscriberClassObject* sxGridUtilClasses::GetEventSubscriberClass(const QString& APublisherClassName)
{
  TsxUtilClassHook hook = State().Hook;
  return hook ? dynamic_cast<const TsxEventSubscriberClassObject*>(
                  hook(APublisherClassName, TsxUtilClassType::uctEventSubscriber))
              : nullptr;
}

QString sxGridUtilClasses::PublisherClassName(QObject* APublisher)
{
  if (!APublisher)
    return QString();
  if (auto* grid = dynamic_cast<TsxCustomGrid*>(APublisher))
    return QString::fromLatin1(grid->className());
  if (auto* controller = dynamic_cast<TsxCustomValueController*>(APublisher))
    return QString::fromLatin1(controller->className());
  return QString::fromLatin1(APublisher->metaObject()->className());
}

TsxEventSubscriberClass TsxGridEventSubscriber::SubscriberClassFor(QObject* APublisher)
{
  const TsxEventSubscriberClassObject* relay =
    sxGridUtilClasses::GetEventSubscriberClass(sxGridUtilClasses::PublisherClassName(APublisher));
  return relay ? relay->SubscriberClass() : nullptr;
}
