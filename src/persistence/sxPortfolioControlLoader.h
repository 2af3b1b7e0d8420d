#pragma once
// The loader of the portfolio: the tree of holdings with their per-holding settings (rate of
// the holdings priced by the user, yield, currency, deposit options, a targeted loan's terms,
// external identification, origin flags, the user's configuration) and the four lists of
// quoted instruments with their rates per owner: currencies, unit trusts, securities and
// precious metals. Everything lives in the configuration section; the portfolio's values are
// computed from the operations and the rates, so it has no data section of its own.
//
// The instrument lists are shared with the quote feeds, which change rates on worker threads:
// each list is read and written under its items lock, taken for the whole list.
//
// A row's "Rate" or "Yield" that is not a number fails the load before the grid changes; an
// instrument's rate that is not a number reads as 0, and an instrument whose ID another
// instrument holds is only logged.

#include "grid/sxGridUtilClasses.h"
#include "persistence/sxTreeGridLoader.h"

#include <QByteArray>

class TsxCustomMoneyInstrumentList;
class TsxPortfolioControl;

class TsxPortfolioControlLoader : public TsxTreeGridLoader
{
public:
  // AOwnerGrid must be the portfolio control.
  explicit TsxPortfolioControlLoader(TsxTreeGrid* AOwnerGrid);

  QByteArray GetParserVersion() const override { return QByteArrayLiteral("pc 1.0.0.1"); }

  // The element names of the four instrument lists, in the order they are written.
  static constexpr const char* CurrenciesName = "Currencies";
  static constexpr const char* UnitTrustsName = "UnitTrusts";
  static constexpr const char* SecuritiesName = "Securities";
  static constexpr const char* PreciousMetalsName = "PreciousMetals";
  static constexpr const char* InstrumentItemName = "InstrumentItemTag";

  // The code an instrument is known by today: "RUR" becomes "RUB" in the currency list, and
  // the retired security codes become their successors in every list.
  static QByteArray CurrentInstrumentCode(const QByteArray& ACode, bool ACurrencyList);
  // The source of quotes that goes with the main currency; empty for a currency that has none
  // of its own (the owner then stays as it is).
  static QByteArray DefaultOwnerOfMainCurrency(const QByteArray& AMainCurrencyCode);

protected:
  TsxPortfolioControl* Control() const { return FControl; }

  // --- rows ---
  void WriteRowConfig(pugi::xml_node AParentElement, TsxCustomRow* ARow) override;
  void ReadRowConfig(const pugi::xml_node& AElement, TsxCustomRow* ARow) override;
  void CheckRowConfig(const pugi::xml_node& AElement) override;
  // A targeted loan's terms ("ExtendedProperties") stand below it.
  int RowSettingsLevels() const override { return 1; }

  // --- the configuration: rows and columns, then the instrument lists ---
  void WriteConfigBody(pugi::xml_node AConfig) override;
  void ReadConfigBody(const pugi::xml_node& AConfig) override;

  // --- no data section: the values come from the operations and the rates ---
  void WriteDataBody(pugi::xml_node /*AData*/) override {}

private:
  enum class TsxListKind
  {
    Currencies,
    Instruments
  };
  void WriteInstrumentList(pugi::xml_node AConfig, const char* AName, TsxCustomMoneyInstrumentList* AList,
                           TsxListKind AKind);
  void ReadInstrumentList(const pugi::xml_node& AConfig, const char* AName, TsxCustomMoneyInstrumentList* AList,
                          TsxListKind AKind);
  // The currency list's "MainCurrencyCode": the main currency, its rate and the default owners.
  void ReadMainCurrency(const pugi::xml_node& AList);
  // A list read or written; a failure is logged and raised again.
  template <typename TWork>
  void GuardList(const char* AName, TWork&& AWork);

  // The row lies inside the kind of holding (or is the kind).
  static bool IsUnder(const TsxCustomRow* ARow, const TsxCustomRow* AKind);
  bool IsInsideDeposits(const TsxCustomRow* ARow) const;
  bool IsInsideTargetedLoans(const TsxCustomRow* ARow) const;
  bool IsInsideExternalAccounts(const TsxCustomRow* ARow) const;
  bool IsPricedByUser(const TsxCustomRow* ARow) const;
  // The built-in title of the row must survive a title stored in the file.
  bool KeepsBuiltInTitle(TsxCustomRow* ARow) const;

  TsxPortfolioControl* FControl; // the owner grid, not owned
};

class TsxPortfolioControlLoaderClass : public TsxGridLoaderClass
{
public:
  const char* className() const override { return "TsxPortfolioControlLoader"; }
  TsxCustomGridLoader* CreateLoader(TsxTreeGrid* AOwnerGrid) const override;
  static const TsxPortfolioControlLoaderClass& Instance();
};
