#pragma once
// A category row with a currency: the currency's ID, code and name, and access to the
// period columns of its grid.

#include "money/sxCategoryRow.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

class IsxTemporalGridColumns;
class TsxCurrencyList;

// A grid that keeps a currency list of its own (the portfolio grid): its rows take their
// currency codes from that list instead of the global one.
class IsxGridCurrencyList
{
public:
  virtual ~IsxGridCurrencyList() = default;
  virtual const TsxCurrencyList* GridCurrencyList() const = 0;
};

class TsxMoneyCategoryRow : public TsxCategoryRow
{
public:
  const char* className() const override { return "TsxMoneyCategoryRow"; }
  QUuid CurrencyID() const { return FCurrency ? FCurrency->ID : QUuid(); }
  // A new ID runs CurrencyIDChanged.
  void SetCurrencyID(const QUuid& AValue);
  // The list the row takes its currency code from: the grid's own, else the global one.
  const TsxCurrencyList* CurrencyList() const;
  // A new ID whose code in CurrencyList() the writer knows already (a loader met the currency
  // on an earlier row): the row takes it as CurrencyIDChanged would, without the look-up.
  void SetCurrencyIDWithCode(const QUuid& AValue, const QByteArray& ACode);
  QByteArray CurrencyCode() const { return FCurrency ? FCurrency->Code : QByteArray(); }
  // A new code (compared exactly) empties the name-path cache.
  void SetCurrencyCode(const QByteArray& AValue);
  QString CurrencyAbbr() const { return QString::fromLatin1(CurrencyCode()); }
  QString CurrencyName() const { return FCurrency ? FCurrency->Name : QString(); }
  void SetCurrencyName(const QString& AValue);
  // The grid's column set with its period columns; null for a grid without one.
  IsxTemporalGridColumns* Columns() const;

  void InitDefaults() override;

protected:
  // Takes the code of the new currency from the grid's own currency list when the grid
  // keeps one, else from the global list; empty for the zero ID or an unknown one.
  virtual void CurrencyIDChanged();

private:
  // The currency's ID, code and name. A grid of operations holds 150,000 rows in a handful
  // of currencies: every row with the same three shares one record, kept for the life of
  // the process; null while the row has none of them.
  struct TsxCurrencyRecord
  {
    QUuid ID;
    QByteArray Code;
    QString Name;
  };
  static const TsxCurrencyRecord* SharedCurrency(const QUuid& AID, const QByteArray& ACode, const QString& AName);
  const TsxCurrencyRecord* FCurrency = nullptr;
};
