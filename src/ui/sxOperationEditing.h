#pragma once
// The decisions the main window takes around the operation dialogs: which caption a dialog
// gets, which last-used values a new operation starts with and where the values of a
// confirmed operation are remembered, the defaults of a portfolio sale or purchase, and how a
// confirmed operation is finished (signs of portfolio amounts, the rate of an asset counted
// in pieces). Pure where possible; the rows are the money control's.

#include "core/sxCommonTypes.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class TsxConfigurableMoneyCategoryRow;
class TsxCustomRow;
class TsxDisplaySettingsController;

// Where the portfolio row of an operation lies (all false: no portfolio row).
struct TsxOperationRowPlace
{
  bool Exists = false;
  bool UnderAssets = false; // realty, vehicles, equipment or miscellaneous assets
  bool UnderInvestments = false;
  bool UnderCredits = false;
  bool UnderDeposits = false;
  bool UnderMutualFunds = false;
  bool UnderWelfare = false;
  bool AccountTransfer = false; // a movement to or from a current account
  QString Title;                // the row's title
};

struct TsxOperationCaptions
{
  QString Caption;
  QString AccountCaption; // the label above the account picker
};

namespace sxOperationEditing {

// The dialog's caption and account label for an operation of AType on a row at APlace.
TsxOperationCaptions Captions(TsxMoneyOperationType AType, const TsxOperationRowPlace& APlace);

// A new operation takes the remembered currency and account where it has none, and the
// remembered attributes are opened.
void ApplyLastUsed(const TsxOperationEditLastUsedData& ALastUsed, TsxOperationEditData& AData);
void ApplyLastUsed(const TsxConfigurableMoneyCategoryRow* ACategory, TsxOperationEditData& AData);

// The record remembered for a confirmed operation: its sub-category, account, currency, the
// attributes it used and its day (plan or fact).
TsxOperationEditLastUsedData LastUsedOf(const TsxMoneyOperationInfo& AInfo, TsxOperationAttributes AActivated,
                                        const QUuid& ADefaultAccountID);
// ANew over AOld: a day of 0 keeps the old day.
TsxOperationEditLastUsedData MergedLastUsed(const TsxOperationEditLastUsedData& AOld,
                                            const TsxOperationEditLastUsedData& ANew);
// Remembers ALastUsed on ACategory and on every configurable ancestor. False without a
// category.
bool SaveLastUsed(TsxConfigurableMoneyCategoryRow* ACategory, const TsxOperationEditLastUsedData& ALastUsed);

// Finds the tag rows of a category: the row under ACategory that stands for the tag ATagID,
// or null.
using TsxTagRowFinder = std::function<TsxCustomRow*(const QUuid& ATagID, TsxCustomRow* ACategory)>;
// Every tag of ATagList (";"-separated GUIDs, read up to the first that is not one) that has
// a tag row under the category (its parent for a category without children) gets ALastUsed.
void SaveTagLastUsed(TsxCustomRow* ACategory, const QByteArray& ATagList, const TsxOperationEditLastUsedData& ALastUsed,
                     const TsxTagRowFinder& AFindTagRow);

// A tag row chosen as the category is replaced by the category last used with it (or with
// its parent), else by its parent category. Raises "Задана некорректная категория" when the
// result is still a tag row. Other rows are returned unchanged.
TsxCustomRow* CategoryInsteadOfTagRow(TsxCustomRow* ACategory, const std::function<TsxCustomRow*(const QUuid&)>& ARowByID);

// The defaults of a new sale or purchase of a holding: ACurrentAmount is the holding's
// present amount, ARate its rate (instrument price).
struct TsxPortfolioRowFacts
{
  bool UnderActivesOrRealty = false;
  bool AutoPriced = false;
  TsxRequiredAttribute QuantitativeAccounting = TsxRequiredAttribute::reqUnknown;
  double CurrentAmount = 0;
  double Rate = 0;
};
void ApplyPortfolioDefaults(const TsxPortfolioRowFacts& ARow, TsxMoneyOperationInfo& AInfo);

// The dialogs edit magnitudes: a sale's amounts turn positive before and negative after.
void MakeAmountsPositive(TsxMoneyOperationInfo& AInfo);
void ApplyPortfolioSigns(TsxMoneyOperationInfo& AInfo);

// The rate a confirmed purchase sets on an asset counted in pieces whose rate is not set
// (at most 1); nothing when the rule does not apply. ARowCurrencyID is the asset's currency.
struct TsxAssetRateFacts
{
  bool UnderActivesOrRealty = false;
  bool HasChildRows = false;
  TsxRequiredAttribute QuantitativeAccounting = TsxRequiredAttribute::reqUnknown;
  double Rate = 0;
  QUuid CurrencyID;
};
std::optional<double> AssetRateAfterOK(const TsxAssetRateFacts& ARow, const TsxMoneyOperationInfo& AInfo);

} // namespace sxOperationEditing

// What one dispatch learned about the operation's rows.
struct TsxOperationRows
{
  TsxConfigurableMoneyCategoryRow* PortfolioRow = nullptr; // null: none
  TsxOperationRowPlace Place;
  sxOperationEditing::TsxPortfolioRowFacts Facts;
  sxOperationEditing::TsxAssetRateFacts AssetFacts;
  bool UnderInvestmentsOrActives = false;
  bool KindFound = false; // the category kind is known
  // The category is of the incomes or the expenses (a current account's interest or fee
  // takes no account of its own).
  bool KindIsIncomesOrExpenses = false;
  // A deposit whose interest is added to it.
  bool DepositCapitalized = false;
};

enum class TsxOperationDialogKind
{
  odkMoney,
  odkTransfer,
  odkCheque
};

// What the dispatch asks of the main window: its grids' rows, the picker lists and the
// dialogs. Tests answer with fakes.
class IsxOperationEditingHost
{
public:
  virtual ~IsxOperationEditingHost() = default;
  // The money control's row of a category; null when none.
  virtual TsxCustomRow* CategoryRow(const QUuid& AID) = 0;
  // Finds the portfolio row (linking a category of the movement group or an investment
  // income to it, which may set AInfo's PortfolioCategoryID or CategoryID) and its facts.
  virtual TsxOperationRows ResolveRows(TsxMoneyOperationInfo& AInfo) = 0;
  // The picker lists, the group options, the date range and the account a list line stands
  // for (capitalisation, budget) when the operation has none.
  virtual void FillEditData(const TsxOperationRows& ARows, TsxOperationEditData& AData) = 0;
  // After OK: the portfolio row looked up again (the user may have chosen another holding);
  // a transfer or a loan takes the category its holding's kind is linked to.
  virtual TsxOperationRows RowsAfterOK(TsxMoneyOperationInfo& AInfo, bool ATransferOrLoan) = 0;
  virtual QUuid DefaultAccountID() = 0;
  virtual QUuid MainCurrencyID() = 0;
  // The cheque's rows of a head operation; written back after OK.
  virtual TsxChequeRows GetChequeRows(const TsxMoneyOperationInfo& AHead) = 0;
  virtual void SetChequeRows(const TsxMoneyOperationInfo& AHead, const TsxChequeRows& ARows) = 0;
  // The modal dialog; ARows only for the cheque editor. True on OK.
  virtual bool RunDialog(TsxOperationDialogKind AKind, TsxOperationEditData& AData, TsxChequeRows& ARows,
                         const TsxOperationCaptions& ACaptions) = 0;
  virtual void SetAssetRate(TsxConfigurableMoneyCategoryRow* APortfolioRow, double ARate) = 0;
  virtual sxOperationEditing::TsxTagRowFinder TagRowFinder() = 0;

  // --- the direct cheque flow ---
  // The expenses group of the money control.
  virtual TsxConfigurableMoneyCategoryRow* ExpensesGroup() = 0;
  // The lists of a cheque: expense categories, current and credit accounts, all currencies,
  // and the date range.
  virtual void FillChequeEditData(TsxOperationEditData& AData) = 0;
  // The operation of that ID in the operations list; false when none.
  virtual bool FindOperation(const QUuid& AID, TsxMoneyOperationInfo& AInfo) = 0;
  virtual TDateTime DateForNewOperation() = 0;
  // The money control's focused category; empty when none.
  virtual QUuid FocusedCategoryID() = 0;
  // Adds the head operation and writes the rows, in one update of the operations list.
  virtual void AddCheque(const TsxMoneyOperationInfo& AHead, const TsxChequeRows& ARows) = 0;
};

namespace sxOperationEditing {

// The answer to the operations grid's new- and edit-operation requests: shows the fitting
// dialog and, on OK, finishes AOperationInfo (Result true).
void ShowOperationDialog(IsxOperationEditingHost& AHost, TsxMoneyOperationInfo& AOperationInfo);
// The handlers of the money pages' new- and edit-operation requests: ShowOperationDialog with
// a failure passed on under the request's prefix.
void NewOperationRequest(IsxOperationEditingHost& AHost, TsxMoneyOperationInfo& AOperationInfo);
void EditOperationRequest(IsxOperationEditingHost& AHost, TsxMoneyOperationInfo& AOperationInfo);
// A new cheque (AChequeID empty), a copy of one (ANewCopy) or, otherwise, the cheque of that
// ID edited in the cheque editor and added to the operations. True when added.
bool AddExpensesCheque(IsxOperationEditingHost& AHost, const QUuid& AChequeID, bool ANewCopy);

// The dialog of that kind, modal, with the display settings its category boxes follow: what
// a host's RunDialog does.
bool RunOperationDialog(TsxOperationDialogKind AKind, TsxOperationEditData& AData, TsxChequeRows& ARows,
                        const TsxOperationCaptions& ACaptions, TsxDisplaySettingsController* ADisplaySettings);

} // namespace sxOperationEditing
