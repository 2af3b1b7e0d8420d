#pragma once
// What travels with one money operation besides its record (the record itself and its
// enumerations are shared vocabulary, core/sxCommonTypes.h): the display data of an
// operation row, and the object that carries a record between grids in a filter message.

#include "core/sxCommonTypes.h"
#include "grid/sxCustomFilter.h"
#include "platform/sxColor.h"

#include <QString>
#include <QUuid>
#include <memory>

class QObject;

// The texts and colour with which an operation row is shown; the handler of a grid's
// OnGetOperationDisplayInfo fills it.
struct TsxMoneyOperationDisplayInfo
{
  QString CategoryTitle;
  QString AccountTitle;
  TColor RowColor = 0;
  QUuid AccountOverturnID; // the account on the other side of a transfer
};

// A request for a new operation on the date a new operation gets: who asks, the kind, and
// the values the operation starts with. A value left empty stays empty in the record; the
// fact value becomes the operation's currency sum.
struct TsxNewOperationRequest
{
  QObject* Sender = nullptr; // null: the grid asked
  TsxMoneyOperationType OperationType = TsxMoneyOperationType::mtpUnknown;
  QUuid CategoryID;
  QUuid PortfolioCategoryID; // the holding
  QUuid AccountID;
  QUuid CurrencyID;
  double FactValue = 0;
  double Quantity = 0;
  QString ExternalID;
};

using PsxMoneyOperationInfo = TsxMoneyOperationInfo*;
using PsxMoneyOperationDisplayInfo = TsxMoneyOperationDisplayInfo*;

// One operation as an object: the record, the titles to show and the row colour. Whoever
// makes one owns it (the receiver of a filter value frees the value it received).
class TsxMoneyOperationInfoClass : public TsxPersistent
{
public:
  // The empty record, white, no titles.
  TsxMoneyOperationInfoClass() = default;

  // A wrapper holding a copy of AInfo with the titles and colour; the caller owns it.
  static std::unique_ptr<TsxMoneyOperationInfoClass> GetInfoObject(const TsxMoneyOperationInfo& AInfo,
                                                                   const QString& ACategoryTitle,
                                                                   const QString& AAccountTitle, TColor AColor);

  // Copies the record, both titles and the colour into ADest when it is a wrapper too;
  // any other destination is refused with an exception.
  void AssignTo(TsxPersistent& ADest) const;

  // TsxPersistent: only another wrapper can be assigned to this one.
  std::unique_ptr<TsxPersistent> NewInstance() const override;
  void Assign(const TsxPersistent& ASource) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor AValue) { FColor = AValue; }
  QString CategoryTitle() const { return FCategoryTitle; }
  void SetCategoryTitle(const QString& AValue) { FCategoryTitle = AValue; }
  QString AccountTitle() const { return FAccountTitle; }
  void SetAccountTitle(const QString& AValue) { FAccountTitle = AValue; }

  TsxMoneyOperationInfo Info;

private:
  TColor FColor = 0xFFFFFF;
  QString FCategoryTitle;
  QString FAccountTitle;
};
