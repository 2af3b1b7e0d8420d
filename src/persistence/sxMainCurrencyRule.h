#pragma once
// What a change of the main currency does, whichever answer the user gave and whatever changes
// came before: the one description both patchers and the main-currency service follow, so that
// a second change reads what the first left by the same idea.
//
// M0 is the old main currency, M1 the new one, C any third currency. A currency's rate is how
// many units of the main currency one unit of it is worth; a quote is a holding's price per unit
// (a fund's share, a security, a gram of metal) in the main currency.
//
// "Да" (relabel): the figures were in M1 all along. Every row kept in M0 becomes a row in M1 with
// the same numbers, whatever its kind and however it is counted; every amount counted in M0 keeps
// its number, now in M1; rows already in M1 count their own amounts at the rate 1, and so does an
// operation on an account already in M1, whatever its own currency (the old main one included:
// it keeps that currency and its own amount at the rate the account paid); third currencies keep
// their rates and their operations; quotes keep their numbers. Afterwards M1 is
// worth 1 and M0 one over what the file held M1 to be worth.
//
// "Нет" (convert at the typed rate r, units of M1 per one M0): rows keep their currencies and own
// amounts; every amount counted in M0 is times r, rounded as the file keeps money; operations of
// rows in M1 count their own amounts at the rate 1. Afterwards M1 is worth 1, M0 r, and C its old
// rate times r. Quotes are times r.
//
// Either way a metal's amounts are kept in the main currency: its holding follows it. Where the
// file held no rate to carry, the new owner's table gives one, and the user is told.
//
// After any sequence of answers every row is in one currency, its operations' rates are main
// units per one unit of that currency, and the rates say what one unit of each currency is worth
// in the main one.

#include <QUuid>
#include <cstdint>
#include <optional>

struct TsxMoneyOperationInfo;

// The two answers to "were the amounts in the new currency all along?"
enum class TsxMainCurrencyAnswer : std::uint8_t
{
  mcaRelabel, // "Да"
  mcaConvert  // "Нет", at a typed rate
};

// What a currency is to a change of the main currency.
enum class TsxCurrencyRole : std::uint8_t
{
  crlOldMain,
  crlNewMain,
  crlThird
};

class TsxMainCurrencyRule
{
public:
  // ARate: units of the new main currency per one of the old (used by a conversion only).
  TsxMainCurrencyRule(TsxMainCurrencyAnswer AAnswer, double ARate)
    : FAnswer(AAnswer),
      FRate(AAnswer == TsxMainCurrencyAnswer::mcaRelabel ? 1 : ARate)
  {}

  TsxMainCurrencyAnswer Answer() const { return FAnswer; }
  bool Relabels() const { return FAnswer == TsxMainCurrencyAnswer::mcaRelabel; }
  // What an amount kept in the old main currency is multiplied by: 1 relabelled, r converted.
  double Factor() const { return FRate; }

  // The currency a row kept in ARowCurrency is kept in afterwards. AKeptInMain: the row's amounts
  // are kept in the main currency whatever its currency (a metal).
  QUuid RowCurrency(const QUuid& ARowCurrency, const QUuid& AOldMain, const QUuid& ANewMain, bool AKeptInMain) const;

  // A quote in the old main currency afterwards (funds and metals alike).
  double Quote(double AOldQuote) const { return AOldQuote * FRate; }

  // The rate of a currency afterwards, from what the file held before: AOldRate that currency's
  // rate, AOldRateOfNewMain the new main currency's (either 0 or below when the file held none).
  // Nothing when the file gives no rate to carry: the new owner's table is to give it.
  std::optional<double> CurrencyRate(TsxCurrencyRole ARole, double AOldRate, double AOldRateOfNewMain) const;

  // A relabelled operation: one in the old main currency becomes one in the new with every number
  // kept. True when the record changed. AAccountCurrency, AHoldingCurrency: the currencies its
  // account and its holding were kept in before the change (null for a side it does not have).
  // One whose account was in the new main currency already keeps its currency and its own amount,
  // as one in a third currency does: it counts what the account took (sxCountWhatTheAccountTook),
  // or the main table and the account, which counts its own amounts at the rate 1 now, would
  // disagree (14 $ paid with 1 162 ₽ read as 14 ₽). Each side of a transfer counts by its own
  // row: one into a holding that was in the old main currency is relabelled with that holding,
  // whose own amount is the operation's own, the account keeping what it paid. One the account
  // took nothing of is relabelled. One naming no currency stays so (the main one, whichever it
  // is), but one such an account paid names the currency it counts in from now on: the old main
  // one, or the new one with a holding it is relabelled with. AInfo.CurrencyID holds what to write.
  bool RelabelOperation(TsxMoneyOperationInfo& AInfo, const QUuid& AOldMain, const QUuid& ANewMain,
                        const QUuid& AAccountCurrency, const QUuid& AHoldingCurrency) const;

private:
  TsxMainCurrencyAnswer FAnswer;
  double FRate;
};

// ---------------------------------------------------------------------------------------------
// The conversion of one operation to a new main currency at a rate (units of the new main
// currency per unit of the old one): the amount in the main currency and its rate follow the
// account or the holding when that already holds the new main currency, else the old rate
// times the rate. Rates keep 10 decimals and amounts 2, halves to the even neighbour.

struct TsxMainCurrencyConversion
{
  QUuid NewMainCurrencyID;
  // The main currency the amounts were kept in: that of an operation that names no currency.
  QUuid OldMainCurrencyID;
  // Units of the new main currency per unit of the old one; above 0.
  double Rate = 1;
  // The currencies of the operation's account and holding rows; null when there is no row.
  bool HasAccount = false;
  QUuid AccountCurrencyID;
  bool HasHolding = false;
  QUuid HoldingCurrencyID;
  // The holding takes the new main currency with the change (a metal): its own amount is then
  // what the operation counts in the new main currency.
  bool HoldingTakesNewMain = false;
};

// An operation in the new main currency counts its own amount there, at the rate 1, whatever
// the main currency was before and however the change was made. True when the record changed.
bool sxCountInNewMainCurrency(TsxMoneyOperationInfo& AInfo, const QUuid& ANewMainCurrencyID);

// An operation on an account in the new main currency counts what the account took, at the
// account's rate, under either answer (its main amount is the account's own). True when the
// record changed; one without an amount, or without what its account took, stays as it is.
bool sxCountWhatTheAccountTook(TsxMoneyOperationInfo& AInfo);

// A holding whose amounts are kept in the main currency (a metal the change gives the new main
// currency) holds what the operation counts there, at the operation's own rate: left in the old
// currency's units, the amount would read as the new currency's (a gold bought for 74 501,20
// roubles costing as many dollars). True when the record changed.
bool sxHoldingKeepsMainAmount(TsxMoneyOperationInfo& AInfo);

// Converts the record; true when it changed and is to be written back. An operation that names
// no currency is one in the old main currency (its amount in it its amount, at the rate 1) and
// is converted as such, naming it from then on. One whose amount in the main currency is zero
// in a currency other than the new main one stays as it is.
bool sxConvertOperationToMainCurrency(TsxMoneyOperationInfo& AInfo, const TsxMainCurrencyConversion& AConversion);
