#pragma once
// The item lists of the pickers and combo boxes (categories, accounts, currencies, tag
// groups). A list line is one item: its fields one after another, each followed by TAB and
// BACKSPACE, the last field included. The combos split a line on that pair, so no field may
// be left without it.
//
// Forms in use:
//   category:  title, ID, currency ID, currency code, value (0, ten decimals), colour, level, 0
//   portfolio: title, ID, currency ID, currency code, value text, colour, level [, "шт."]
//   currency:  title, ID, ID, code, rate (ten decimals), -1
//   tag group: title, ID, colour, prefix
// IDs are braced upper-case GUIDs (the zero GUID for none); colours are signed integers;
// levels count tree depth from 1; decimals follow the user's locale.
//
// An exporter is made per request over one grid and freed after it.

#include "core/sxCommonTypes.h"
#include "platform/sxColor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

class TsxCustomGrid;
class TsxCustomRow;
class TsxTreeRow;
class TsxMoneyControlGrid;
class TsxPortfolioControl;
class TsxTagsControlGrid;

namespace sxPickerItems {

// The pair that ends every field.
inline const QString FieldEnd = QStringLiteral("\t\b");

// The field followed by TAB BACKSPACE.
void AppendField(QString& AItem, const QString& AField);
// The braced upper-case GUID; the zero GUID for an empty one.
QString IDText(const QUuid& AID);
// Ten decimals with the locale's decimal separator, no grouping.
QString FixedPoint(double AValue);
// The colour as the signed integer it is stored as.
QString ColorText(TColor AColor);

QString CategoryItem(const QString& ATitle, const QUuid& AID, const QString& ACurrencyID, const QString& ACurrencyCode,
                     TColor AColor, int ALevel);
QString PortfolioItem(const QString& ATitle, const QString& AID, const QString& ACurrencyID,
                      const QString& ACurrencyCode, const QString& AValueText, TColor AColor, int ALevel);
QString CurrencyItem(const QString& ATitle, const QUuid& AID, const QString& ACode, double ARate);
QString TagGroupItem(const QString& ATitle, const QString& AID, TColor AColor, const QString& APrefix);

} // namespace sxPickerItems

// --- the generic exporter ------------------------------------------------------------------

// Walks a branch of a grid's tree and adds an item per exported row.
class TsxCustomTreeRowExporter
{
public:
  explicit TsxCustomTreeRowExporter(TsxCustomGrid* AOwner) : FOwner(AOwner) {}
  virtual ~TsxCustomTreeRowExporter() = default;
  TsxCustomTreeRowExporter(const TsxCustomTreeRowExporter&) = delete;
  TsxCustomTreeRowExporter& operator=(const TsxCustomTreeRowExporter&) = delete;

  // The row is visible.
  virtual bool IsIDExported(TsxTreeRow* ARow) const;
  // A hidden row goes only when it is, or holds, the required row; then a row goes when it
  // and its parent (if any) are available, or when it is or holds the required row.
  virtual bool IsRowExported(TsxTreeRow* AParent, TsxTreeRow* ARow, const QUuid& ARequiredID) const;
  virtual void AddInfoToCategoryList(QStringList& AList, TsxTreeRow* ARow, int ALevel) = 0;

  // Appends (the list is not cleared) the branch of the row with the appointment code,
  // with the row itself at level 1 when AddSelf. False, nothing added, without such a row.
  bool GetRowList(QStringList* AList, const QByteArray& AParentAppointment, const QUuid& ARequiredEvenIfHiddenID,
                  bool AddSelf);

  // Whether ARow is, or lies above, the row with AID.
  static bool HoldsID(TsxTreeRow* ARow, const QUuid& AID);

protected:
  // The walk: the parent's item at ALevel when AddSelf; each exported child but AExclude
  // gets its item and its own branch one level deeper.
  void WalkTree(QStringList& AList, TsxTreeRow* AParent, TsxTreeRow* AExclude, const QUuid& ARequiredID, bool AddSelf,
                int ALevel);
  TsxCustomGrid* Owner() const { return FOwner; }

private:
  TsxCustomGrid* FOwner; // not owned
};

// The category form for every row; adds the ID-only listing.
class TsxCustomCategoryExporter : public TsxCustomTreeRowExporter
{
public:
  using TsxCustomTreeRowExporter::TsxCustomTreeRowExporter;

  // The user's title, the ID, no currency, value 0, the row's colour, the level, flag 0.
  void AddInfoToCategoryList(QStringList& AList, TsxTreeRow* ARow, int ALevel) override;

  bool GetCategoriesList(QStringList* AList, const QByteArray& AParentAppointment, const QUuid& ARequiredEvenIfHiddenID,
                         bool AddSelf)
  {
    return GetRowList(AList, AParentAppointment, ARequiredEvenIfHiddenID, AddSelf);
  }
  // Appends ID texts only: the parent's when AddSelf, then every visible descendant's
  // (a hidden row's branch is left out). False without such a row.
  bool GetRowIDs(QStringList* AList, const QByteArray& AParentAppointment, bool AddSelf);

private:
  void AppendVisibleIDs(QStringList& AList, TsxTreeRow* AParent);
};

// Any visual grid.
class TsxSimpleCategoryExporter : public TsxCustomCategoryExporter
{
public:
  using TsxCustomCategoryExporter::TsxCustomCategoryExporter;
};

// The top rows that a list by kind starts from.
enum class TsxCategoryListKind
{
  clkIncomes,     // money control
  clkExpenses,    // money control
  clkMovement,    // money control
  clkInvestments, // portfolio
  clkAssets,      // portfolio
  clkAccounts,    // portfolio
  clkLoans        // portfolio
};

// --- the money control ---------------------------------------------------------------------

class TsxMoneyControlCategoryExporter : public TsxCustomCategoryExporter
{
public:
  explicit TsxMoneyControlCategoryExporter(TsxMoneyControlGrid* AOwner);

  // Also refuses the investment groups and the tag rows.
  bool IsRowExported(TsxTreeRow* AParent, TsxTreeRow* ARow, const QUuid& ARequiredID) const override;
  // Clears the list, then the branch of the incomes, expenses or movement group with the
  // group at level 1; false for another kind.
  bool GetCategoriesList(QStringList* AList, TsxCategoryListKind AKind, TsxTreeRow* AExclude,
                         const QUuid& ARequiredEvenIfHiddenID, bool AddSelf);

  // The built-in categories under the row with the code (or under the parent of the row with
  // the ID), with their stored titles; the start row itself at level 1 when AddSelf. Nothing
  // is listed under the investment groups and the movement group. False without the row.
  bool GetOfficialCategoriesList(QStringList* AList, const QByteArray& AParentAppointment, bool ARecursive,
                                 bool AddSelf);
  bool GetOfficialCategoriesList(QStringList* AList, const QUuid& AID, bool ARecursive, bool AddSelf);
  // Appends the category's item.
  bool DoAppendCategoryToList(QStringList* AList, TsxTreeRow* ACategory, int ALevel);

private:
  bool OfficialCategories(QStringList* AList, TsxTreeRow* AStart, bool ARecursive, bool AddSelf);
  void AppendOfficialChildren(QStringList& AList, TsxTreeRow* AParent, bool ARecursive, int ALevel);

  TsxMoneyControlGrid* FGrid;
};

// --- the portfolio -------------------------------------------------------------------------

class TsxPortfolioControlCategoryExporter : public TsxCustomCategoryExporter
{
public:
  explicit TsxPortfolioControlCategoryExporter(TsxPortfolioControl* AOwner);

  // The portfolio form; "шт." follows for a holding counted in pieces.
  void AddInfoToCategoryList(QStringList& AList, TsxTreeRow* ARow, int ALevel) override;
  // Also refuses "Welfare" under the assets and any group without an available child.
  bool IsRowExported(TsxTreeRow* AParent, TsxTreeRow* ARow, const QUuid& ARequiredID) const override;
  // Clears the list, then the branch of the group of the kind (investments for a money
  // control kind) without the group itself, from level 1.
  bool GetCategoriesList(QStringList* AList, TsxCategoryListKind AKind, TsxTreeRow* AExclude,
                         const QUuid& ARequiredEvenIfHiddenID, bool AddSelf);

  // The account's group line at the top and the account line under it.
  bool DoAppendAccountToList(QStringList* AList, TsxTreeRow* AGroup, TsxTreeRow* AAccount);
  // "Бюджет" and the budget's incoming (AInc) or returning line at the top.
  bool DoAppendBudgetaryAccountsToList(QStringList* AList, bool AInc);
  // "Капитализация" and its line at the top.
  bool DoAppendCapitalizationAccountsToList(QStringList* AList);
  // "В кредит" and the loans of the consumer (expenses) or targeted group; nothing, false,
  // when the group has no loan.
  bool DoAppendCreditAccountsToList(QStringList* AList, TsxMoneyOperationType AOperationType,
                                    const QUuid& ARequiredEvenIfHiddenID);

  // One currency item per currency, with the rate the portfolio's own list holds: the main
  // currency, the rest of the global list in its order, then the portfolio's other
  // currencies (the full list: all of them; else those of an available holding). False when
  // the portfolio keeps no currency list.
  bool GetCurrenciesList(QStringList* AList);
  bool GetCurrenciesFullList(QStringList* AList);

  static constexpr TColor BudgetColor = 5173496;
  static constexpr TColor CapitalizationColor = 53247;
  static constexpr TColor CreditColor = 12369084;

private:
  bool AppendCurrencies(QStringList* AList, bool AFull);
  // The text of the row's node in the "Rate" column for a quoted holding, else in the
  // "CurrentAmount" column.
  QString ValueText(TsxTreeRow* ARow) const;
  QString CurrentAmountText(TsxTreeRow* ARow) const;
  // A pair of lines at the top: a group line and one line under it.
  static void InsertPair(QStringList& AList, const QString& AGroupTitle, TColor AColor, const QString& ATitle,
                         const QUuid& AID);

  TsxPortfolioControl* FGrid;
};

// --- the tags ------------------------------------------------------------------------------

class TsxTagsControlCategoryExporter : public TsxCustomCategoryExporter
{
public:
  explicit TsxTagsControlCategoryExporter(TsxTagsControlGrid* AOwner);

  // One tag-group item per exported tag group; true when any was added.
  bool GetTagGroupList(QStringList* AList);
  // One item per kind of tag group, from "Прочее" to "Цель".
  bool GetTagGroupTypeList(QStringList* AList);

private:
  TsxTagsControlGrid* FGrid;
};
