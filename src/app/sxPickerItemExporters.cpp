/*
 * Builds the text items that fill the picker lists, from the rows of the money-control, portfolio
 * and tags grids and from the currency lists. Each item is a run of fields, each closed by
 * FieldEnd, laid out by the sxPickerItems helpers. TsxCustomTreeRowExporter walks a row tree depth
 * first, skips excluded and non-exported rows and gives each item a nesting level. The subclasses
 * narrow which rows are exported and how a row becomes an item. The portfolio exporter also puts
 * fixed group-and-account pairs at the head of a list, and it lists currencies while holding the
 * locks of the grid and of the global currency list.
 */
#include "app/sxPickerItemExporters.h"

#include "core/sxConstants.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxIThreadSafe.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxCustomGrid.h"
#include "grid/sxCustomNode.h"
#include "grid/sxTreeRow.h"
#include "grid/sxTreeRowFolds.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxMoneyControlGrid.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"

#include <QLocale>
#include <cstdint>
#include <set>

// --- item forms ----------------------------------------------------------------------------

namespace sxPickerItems {

void AppendField(QString& AItem, const QString& AField)
{
  // Every field, the last one included, is followed by FieldEnd, so an item always ends with the
  // separator.
  AItem += AField;
  AItem += FieldEnd;
}

QString IDText(const QUuid& AID)
{
  // A null ID is written as the routines' empty-GUID text rather than through GUIDToText.
  return AID.isNull() ? sxGUIDRoutines::EmptyGUIDText() : sxGUIDRoutines::GUIDToText(AID);
}

QString FixedPoint(double AValue)
{
  QLocale locale;
  // The default locale is used without group separators and with ten decimals, so 1234.5 becomes
  // 1234.5000000000 where the decimal point is a dot. The decimal separator follows the locale.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(AValue, 'f', 10);
}

QString ColorText(TColor AColor)
{
  // The colour is cast to a signed 32-bit integer before it is printed, so colour values above the
  // int32 range come out negative.
  return QString::number(static_cast<std::int32_t>(AColor));
}

QString CategoryItem(const QString& ATitle, const QUuid& AID, const QString& ACurrencyID, const QString& ACurrencyCode,
                     TColor AColor, int ALevel)
{
  // A category item has eight fields: title, ID, currency ID, currency code, a fixed-point zero
  // amount, colour, level and a closing "0".
  QString item;
  AppendField(item, ATitle);
  AppendField(item, IDText(AID));
  AppendField(item, ACurrencyID);
  AppendField(item, ACurrencyCode);
  AppendField(item, FixedPoint(0));
  AppendField(item, ColorText(AColor));
  AppendField(item, QString::number(ALevel));
  AppendField(item, QStringLiteral("0"));
  return item;
}

QString PortfolioItem(const QString& ATitle, const QString& AID, const QString& ACurrencyID,
                      const QString& ACurrencyCode, const QString& AValueText, TColor AColor, int ALevel)
{
  // A portfolio item has seven fields, and its value text goes in as given. Rows that use
  // quantitative accounting get an eighth field appended later.
  QString item;
  AppendField(item, ATitle);
  AppendField(item, AID);
  AppendField(item, ACurrencyID);
  AppendField(item, ACurrencyCode);
  AppendField(item, AValueText);
  AppendField(item, ColorText(AColor));
  AppendField(item, QString::number(ALevel));
  return item;
}

QString CurrencyItem(const QString& ATitle, const QUuid& AID, const QString& ACode, double ARate)
{
  // A currency item writes its ID twice, once as the item's ID and once as its currency ID. It
  // then gives the code, the rate in fixed point and a closing "-1".
  QString item;
  AppendField(item, ATitle);
  AppendField(item, IDText(AID));
  AppendField(item, IDText(AID));
  AppendField(item, ACode);
  AppendField(item, FixedPoint(ARate));
  AppendField(item, QStringLiteral("-1"));
  return item;
}

QString TagGroupItem(const QString& ATitle, const QString& AID, TColor AColor, const QString& APrefix)
{
  // A tag-group item has four fields: title, ID, colour and prefix.
  QString item;
  AppendField(item, ATitle);
  AppendField(item, AID);
  AppendField(item, ColorText(AColor));
  AppendField(item, APrefix);
  return item;
}

} // namespace sxPickerItems

using namespace sxPickerItems;

// --- TsxCustomTreeRowExporter --------------------------------------------------------------

bool TsxCustomTreeRowExporter::HoldsID(TsxTreeRow* ARow, const QUuid& AID)
{
  // A null ID never matches. Otherwise the search recurses through every descendant, so a group
  // holds the ID of any row beneath it.
  if (!ARow || AID.isNull())
    return false;
  if (ARow->ID() == AID)
    return true;
  for (int i = 0; i < ARow->ChildRowsCount(); ++i)
    if (HoldsID(ARow->ChildRow(i), AID))
      return true;
  return false;
}

bool TsxCustomTreeRowExporter::IsIDExported(TsxTreeRow* ARow) const
{
  // Only the fold state decides whether an ID is listed; availability does not count here.
  return ARow && !sxIsHiddenWhateverFolds(*ARow);
}

bool TsxCustomTreeRowExporter::IsRowExported(TsxTreeRow* AParent, TsxTreeRow* ARow, const QUuid& ARequiredID) const
{
  if (!ARow)
    return false;
  // A row is required when it, or any row beneath it, has the required ID. That lets a whole
  // branch be listed so that the required row keeps its parents.
  const bool required = HoldsID(ARow, ARequiredID);
  // A row folded away under a collapsed group is still offered: only the user, the accounting
  // mode or a deletion hides a row from the pickers.
  if (sxIsHiddenWhateverFolds(*ARow) && !required)
    return false;
  // An available row is exported only if its parent is available too. A row without a parent needs
  // only its own availability.
  if (ARow->Available() && (!AParent || AParent->Available()))
    return true;
  return required;
}

bool TsxCustomTreeRowExporter::GetRowList(QStringList* AList, const QByteArray& AParentAppointment,
                                          const QUuid& ARequiredEvenIfHiddenID, bool AddSelf)
{
  // Fails when there is no owner, no list, or no tree row for the appointment.
  auto* parent = FOwner && AList ? dynamic_cast<TsxTreeRow*>(FOwner->RowByAppointment(AParentAppointment)) : nullptr;
  if (!parent)
    return false;
  // The walk starts at level 1, on the parent itself when AddSelf is set and otherwise on its
  // children.
  WalkTree(*AList, parent, nullptr, ARequiredEvenIfHiddenID, AddSelf, 1);
  return true;
}

void TsxCustomTreeRowExporter::WalkTree(QStringList& AList, TsxTreeRow* AParent, TsxTreeRow* AExclude,
                                        const QUuid& ARequiredID, bool AddSelf, int ALevel)
{
  int level = ALevel;
  // With AddSelf the parent takes ALevel and its children one level deeper. Without it the
  // children take ALevel.
  if (AddSelf) {
    AddInfoToCategoryList(AList, AParent, ALevel);
    ++level;
  }
  for (int i = 0; i < AParent->ChildRowsCount(); ++i) {
    // Children that are not visual rows, the excluded row and non-exported rows are skipped
    // together with their whole subtree.
    auto* child = dynamic_cast<TsxVisualRow*>(AParent->ChildRow(i));
    if (!child || child == AExclude || !IsRowExported(AParent, child, ARequiredID))
      continue;
    AddInfoToCategoryList(AList, child, level);
    if (child->HasChildRows())
      WalkTree(AList, child, AExclude, ARequiredID, false, level + 1);
  }
}

// --- TsxCustomCategoryExporter -------------------------------------------------------------

void TsxCustomCategoryExporter::AddInfoToCategoryList(QStringList& AList, TsxTreeRow* ARow, int ALevel)
{
  // A category item carries no currency ID or code.
  AList.append(CategoryItem(ARow->UserDefinedTitle(), ARow->ID(), QString(), QString(), ARow->Color(), ALevel));
}

bool TsxCustomCategoryExporter::GetRowIDs(QStringList* AList, const QByteArray& AParentAppointment, bool AddSelf)
{
  auto* parent = Owner() && AList ? dynamic_cast<TsxTreeRow*>(Owner()->RowByAppointment(AParentAppointment)) : nullptr;
  if (!parent)
    return false;
  // The parent's own ID is added whatever its fold state.
  if (AddSelf)
    AList->append(IDText(parent->ID()));
  AppendVisibleIDs(*AList, parent);
  return true;
}

void TsxCustomCategoryExporter::AppendVisibleIDs(QStringList& AList, TsxTreeRow* AParent)
{
  for (int i = 0; i < AParent->ChildRowsCount(); ++i) {
    TsxTreeRow* child = AParent->ChildRow(i);
    // A child hidden by folds is dropped with all its descendants, because the recursion only goes
    // into listed children.
    if (!IsIDExported(child))
      continue;
    AList.append(IDText(child->ID()));
    if (child->HasChildRows())
      AppendVisibleIDs(AList, child);
  }
}

// --- TsxMoneyControlCategoryExporter -------------------------------------------------------

TsxMoneyControlCategoryExporter::TsxMoneyControlCategoryExporter(TsxMoneyControlGrid* AOwner)
  : TsxCustomCategoryExporter(AOwner),
    FGrid(AOwner)
{
}

bool TsxMoneyControlCategoryExporter::IsRowExported(TsxTreeRow* AParent, TsxTreeRow* ARow,
                                                    const QUuid& ARequiredID) const
{
  // Investment groups and tag-kind category rows are never exported, even when they hold the
  // required ID.
  if (dynamic_cast<TsxAccountingGroupInvestments*>(ARow))
    return false;
  if (const auto* category = dynamic_cast<const TsxCategoryRow*>(ARow); category && sxIsCategoryTagKind(category->RowKind()))
    return false;
  return TsxCustomCategoryExporter::IsRowExported(AParent, ARow, ARequiredID);
}

bool TsxMoneyControlCategoryExporter::GetCategoriesList(QStringList* AList, TsxCategoryListKind AKind,
                                                        TsxTreeRow* AExclude, const QUuid& ARequiredEvenIfHiddenID,
                                                        bool AddSelf)
{
  if (!AList || !FGrid)
    return false;
  // The list is cleared first, so it is left empty when the method returns false.
  AList->clear();
  TsxTreeRow* top = nullptr;
  switch (AKind) {
  case TsxCategoryListKind::clkIncomes: top = FGrid->Incomes(); break;
  case TsxCategoryListKind::clkExpenses: top = FGrid->Expenses(); break;
  case TsxCategoryListKind::clkMovement: top = FGrid->Movement(); break;
  // Any kind other than incomes, expenses or movement gives false.
  default: return false;
  }
  if (!top)
    return false;
  WalkTree(*AList, top, AExclude, ARequiredEvenIfHiddenID, AddSelf, 1);
  return true;
}

bool TsxMoneyControlCategoryExporter::GetOfficialCategoriesList(QStringList* AList,
                                                                const QByteArray& AParentAppointment, bool ARecursive,
                                                                bool AddSelf)
{
  if (!FGrid)
    return false;
  // Found by appointment, the start row is the row itself.
  return OfficialCategories(AList, dynamic_cast<TsxTreeRow*>(FGrid->RowByAppointment(AParentAppointment)), ARecursive,
                            AddSelf);
}

bool TsxMoneyControlCategoryExporter::GetOfficialCategoriesList(QStringList* AList, const QUuid& AID, bool ARecursive,
                                                                bool AddSelf)
{
  auto* row = FGrid && !AID.isNull() ? dynamic_cast<TsxTreeRow*>(FGrid->RowByID(AID)) : nullptr;
  // Found by ID, the start is the row's parent, so its siblings are listed. A row without a
  // parent, or an unknown ID, gives false.
  return OfficialCategories(AList, row ? row->ParentRow() : nullptr, ARecursive, AddSelf);
}

bool TsxMoneyControlCategoryExporter::OfficialCategories(QStringList* AList, TsxTreeRow* AStart, bool ARecursive,
                                                         bool AddSelf)
{
  if (!AList || !AStart)
    return false;
  if (AddSelf)
    AddInfoToCategoryList(*AList, AStart, 1);
  // A start that is, or lies under, the incomes' or expenses' investment group or the movement
  // group gets only its own line (when AddSelf is set), but the call still returns true.
  const auto under = [AStart](TsxTreeRow* AGroup) { return AGroup && (AStart == AGroup || AStart->BelongsToRow(AGroup)); };
  if (under(FGrid->Incomes() ? FGrid->Incomes()->Investment() : nullptr) ||
      under(FGrid->Expenses() ? FGrid->Expenses()->Investment() : nullptr) || under(FGrid->Movement()))
    return true;
  // When the start row took level 1, its children begin at level 2.
  AppendOfficialChildren(*AList, AStart, ARecursive, AddSelf ? 2 : 1);
  return true;
}

void TsxMoneyControlCategoryExporter::AppendOfficialChildren(QStringList& AList, TsxTreeRow* AParent, bool ARecursive,
                                                             int ALevel)
{
  for (int i = 0; i < AParent->ChildRowsCount(); ++i) {
    // Only configurable category rows are listed, and only those not hidden by folds, with a
    // non-zero ID, not added by the user and not officially removed. The stored title is written,
    // not the user-defined one.
    auto* child = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(AParent->ChildRow(i));
    if (!child || sxIsHiddenWhateverFolds(*child) || child->HasZeroID() || child->UserbyAdded() ||
        child->OfficiallyRemoved())
      continue;
    AList.append(CategoryItem(child->StoredTitle(), child->ID(), QString(), QString(), child->Color(), ALevel));
    if (ARecursive)
      AppendOfficialChildren(AList, child, ARecursive, ALevel + 1);
  }
}

bool TsxMoneyControlCategoryExporter::DoAppendCategoryToList(QStringList* AList, TsxTreeRow* ACategory, int ALevel)
{
  if (!AList || !ACategory)
    return false;
  AddInfoToCategoryList(*AList, ACategory, ALevel);
  return true;
}

// --- TsxPortfolioControlCategoryExporter ---------------------------------------------------

TsxPortfolioControlCategoryExporter::TsxPortfolioControlCategoryExporter(TsxPortfolioControl* AOwner)
  : TsxCustomCategoryExporter(AOwner),
    FGrid(AOwner)
{
}

QString TsxPortfolioControlCategoryExporter::CurrentAmountText(TsxTreeRow* ARow) const
{
  auto* holding = dynamic_cast<TsxPortfolioGridCategoryRow*>(ARow);
  // The text is empty when the row is not a portfolio holding row or has no current-amount node.
  TsxCustomNode* node = holding ? holding->CurrentAmount() : nullptr;
  return node ? node->Text() : QString();
}

QString TsxPortfolioControlCategoryExporter::ValueText(TsxTreeRow* ARow) const
{
  TsxPortfolioGroupInvestments* investments = FGrid ? FGrid->Investments() : nullptr;
  // Only leaves under mutual funds, securities or precious metals are quoted. They show their rate
  // node's text, and every other row shows its current amount.
  const bool quoted = investments && !ARow->HasChildRows() &&
                      (TsxPortfolioControlGrid::IsRowUnder(ARow, investments->MutualFunds()) ||
                       TsxPortfolioControlGrid::IsRowUnder(ARow, investments->Securities()) ||
                       TsxPortfolioControlGrid::IsRowUnder(ARow, investments->PreciousMetals()));
  if (quoted)
    if (auto* holding = dynamic_cast<TsxPortfolioGridCategoryRow*>(ARow))
      if (TsxCustomNode* rate = holding->Rate())
        return rate->Text();
  return CurrentAmountText(ARow);
}

void TsxPortfolioControlCategoryExporter::AddInfoToCategoryList(QStringList& AList, TsxTreeRow* ARow, int ALevel)
{
  auto* money = dynamic_cast<TsxMoneyCategoryRow*>(ARow);
  const QString title = ARow->UserDefinedTitle();
  QString name = title;
  QString currencyID = IDText(QUuid());
  QString code;
  TsxPortfolioGroupInvestments* investments = FGrid ? FGrid->Investments() : nullptr;
  TsxPortfolioGroupAccounts* accounts = FGrid ? FGrid->AccountCurrents() : nullptr;
  // Groups, and rows that are not money rows or have no currency, keep the empty-GUID currency ID
  // and an empty code.
  if (ARow->HasChildRows() || !money || money->CurrencyID().isNull()) {
    // a group, or a row without a currency
  } else if (investments && TsxPortfolioControlGrid::IsRowUnder(ARow, investments->PreciousMetals())) {
    // Precious metals are listed in the main currency of the global list; without a main currency
    // the ID and code stay empty.
    if (const TsxCurrency* main = sxConstants::GlobalCurrencyList().MainCurrency()) {
      currencyID = IDText(main->ID());
      code = QString::fromLatin1(main->Code());
    }
  } else {
    // Rows under the current accounts show the account title instead of the user-defined title.
    if (accounts && TsxPortfolioControlGrid::IsRowUnder(ARow, accounts))
      if (auto* account = dynamic_cast<TsxPortfolioCategoryRow*>(ARow))
        name = account->AccountTitle();
    currencyID = IDText(money->CurrencyID());
    code = money->CurrencyAbbr();
  }
  QString item = PortfolioItem(name, IDText(ARow->ID()), currencyID, code, ValueText(ARow), ARow->Color(), ALevel);
  // Holdings whose user configuration requires quantitative accounting get an eighth field with
  // the unit "шт.".
  if (auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(ARow); holding && holding->HasUserConfig())
    if (holding->UserConfig()->QuantitativeAccounting() == TsxRequiredAttribute::reqRequired)
      AppendField(item, QStringLiteral("шт."));
  AList.append(item);
}

bool TsxPortfolioControlCategoryExporter::IsRowExported(TsxTreeRow* AParent, TsxTreeRow* ARow,
                                                        const QUuid& ARequiredID) const
{
  TsxPortfolioGroupAssets* assets = FGrid ? FGrid->Actives() : nullptr;
  // Only the welfare row directly under the assets group is excluded.
  if (assets && AParent == assets && ARow == assets->Welfare())
    return false;
  // A group with no available children is not exported, whatever the required ID.
  if (ARow && ARow->HasChildRows() && !ARow->HasAvailableChildren())
    return false;
  return TsxCustomCategoryExporter::IsRowExported(AParent, ARow, ARequiredID);
}

bool TsxPortfolioControlCategoryExporter::GetCategoriesList(QStringList* AList, TsxCategoryListKind AKind,
                                                            TsxTreeRow* AExclude, const QUuid& ARequiredEvenIfHiddenID,
                                                            bool /*AddSelf*/)
{
  if (!AList || !FGrid)
    return false;
  AList->clear();
  TsxTreeRow* top = nullptr;
  switch (AKind) {
  case TsxCategoryListKind::clkAssets: top = FGrid->Actives(); break;
  case TsxCategoryListKind::clkAccounts: top = FGrid->AccountCurrents(); break;
  case TsxCategoryListKind::clkLoans: top = FGrid->Credits(); break;
  // Every other kind, including the money-control kinds, lists the investments group.
  default: top = FGrid->Investments(); break;
  }
  if (!top)
    return false;
  // The group itself is never listed: the picker shows its kinds and holdings.
  WalkTree(*AList, top, AExclude, ARequiredEvenIfHiddenID, false, 1);
  return true;
}

void TsxPortfolioControlCategoryExporter::InsertPair(QStringList& AList, const QString& AGroupTitle, TColor AColor,
                                                     const QString& ATitle, const QUuid& AID)
{
  // The group line goes to index 0 at level 1 and the item to index 1 at level 2 with the "any
  // currency" ID, so both come before the items already in the list.
  const QString zero = IDText(QUuid());
  AList.insert(0, PortfolioItem(AGroupTitle, zero, zero, QString(), QStringLiteral("0"), AColor, 1));
  AList.insert(1, PortfolioItem(ATitle, IDText(AID), sxConstants::AnyCurrencyIDText, QString(), QStringLiteral("0"),
                                AColor, 2));
}

bool TsxPortfolioControlCategoryExporter::DoAppendAccountToList(QStringList* AList, TsxTreeRow* AGroup,
                                                                TsxTreeRow* AAccount)
{
  if (!AList || !AGroup || !AAccount)
    return false;
  const QString zero = IDText(QUuid());
  auto* money = dynamic_cast<TsxMoneyCategoryRow*>(AAccount);
  // The group line and its account go to the top together, so that the account is listed
  // under its own group and not under whichever group the list began with.
  AList->insert(0, PortfolioItem(AGroup->UserDefinedTitle(), zero, zero, QString(), QStringLiteral("0"),
                                 AGroup->Color(), 1));
  // The account line carries its own currency when it is a money row, and its current amount as
  // the value.
  AList->insert(1, PortfolioItem(AAccount->UserDefinedTitle(), IDText(AAccount->ID()),
                                 IDText(money ? money->CurrencyID() : QUuid()), money ? money->CurrencyAbbr() : QString(),
                                 CurrentAmountText(AAccount), AAccount->Color(), 2));
  return true;
}

bool TsxPortfolioControlCategoryExporter::DoAppendBudgetaryAccountsToList(QStringList* AList, bool AInc)
{
  if (!AList)
    return false;
  // AInc chooses between the incoming and the returning budget item; both use the same fixed
  // budget account ID.
  InsertPair(*AList, QStringLiteral("Бюджет"), BudgetColor,
             AInc ? QStringLiteral("Поступление бюджетных средств") : QStringLiteral("Возврат бюджетных средств"),
             sxConstants::BudgetAccountID);
  return true;
}

bool TsxPortfolioControlCategoryExporter::DoAppendCapitalizationAccountsToList(QStringList* AList)
{
  if (!AList)
    return false;
  InsertPair(*AList, QStringLiteral("Капитализация"), CapitalizationColor,
             QStringLiteral("Причислить к сумме депозита"), sxConstants::CapitalizationAccountID);
  return true;
}

bool TsxPortfolioControlCategoryExporter::DoAppendCreditAccountsToList(QStringList* AList,
                                                                       TsxMoneyOperationType AOperationType,
                                                                       const QUuid& ARequiredEvenIfHiddenID)
{
  TsxPortfolioGroupLoans* loans = FGrid ? FGrid->Credits() : nullptr;
  if (!AList || !loans)
    return false;
  // Expense operations list the consumer loans; every other operation type lists the targeted
  // loans.
  TsxTreeRow* group = AOperationType == TsxMoneyOperationType::mtpExpenses ? loans->Consumer() : loans->Targeted();
  if (!group)
    return false;
  QStringList scratch;
  // The walk is made with AddSelf, so scratch[0] is the loan group itself. A list with nothing
  // more than that line means there are no loans to offer.
  WalkTree(scratch, group, nullptr, ARequiredEvenIfHiddenID, true, 1);
  if (scratch.size() <= 1)
    return false;
  const QString zero = IDText(QUuid());
  // The group's own line is replaced by a fixed level-1 header in the credit colour. The loans
  // follow at the levels they got in the walk, starting at 2, and are appended after the items
  // already in the list.
  AList->append(PortfolioItem(QStringLiteral("В кредит"), zero, zero, QString(), QStringLiteral("0"), CreditColor, 1));
  for (qsizetype i = 1; i < scratch.size(); ++i)
    AList->append(scratch.at(i));
  return true;
}

bool TsxPortfolioControlCategoryExporter::GetCurrenciesList(QStringList* AList)
{
  return AppendCurrencies(AList, false);
}

bool TsxPortfolioControlCategoryExporter::GetCurrenciesFullList(QStringList* AList)
{
  return AppendCurrencies(AList, true);
}

bool TsxPortfolioControlCategoryExporter::AppendCurrencies(QStringList* AList, bool AFull)
{
  if (!AList || !FGrid)
    return false;
  // The grid stays locked for the whole listing; the global list is locked only while its own
  // currencies are added.
  TsxItemsLockGuard gridLock(*FGrid);
  TsxCurrencyList* own = FGrid->Currencies();
  if (!own)
    return false;
  // Codes already listed are skipped, so the main currency comes first and a code appears once
  // even if both lists hold it.
  std::set<QByteArray> listed;
  const auto add = [&](const TsxCurrency* ACurrency) {
    if (!ACurrency || !listed.insert(ACurrency->Code()).second)
      return;
    // The rate comes from the grid's own list, found by code; a currency the grid lacks gets rate
    // 0.
    const TsxCurrency* held = own->GetCurrency(ACurrency->Code());
    AList->append(CurrencyItem(ACurrency->Title(), ACurrency->ID(), QString::fromLatin1(ACurrency->Code()),
                               held ? held->Rate() : 0));
  };
  TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
  {
    TsxItemsLockGuard globalLock(global);
    add(global.MainCurrency());
    for (int i = 0; i < global.Count(); ++i)
      add(global.GetCurrencies(i));
  }
  std::set<QUuid> used;
  if (!AFull)
    for (int r = 0; r < FGrid->RowCount(); ++r) {
      auto* row = dynamic_cast<TsxMoneyCategoryRow*>(FGrid->GetRow(r));
      if (row && !row->HasChildRows() && row->Available() && !row->CurrencyID().isNull())
        used.insert(row->CurrencyID());
    }
  // Of the grid's own currencies, the full list takes all and the short list only the used ones. A
  // code already taken from the global list is not repeated.
  for (int i = 0; i < own->Count(); ++i) {
    const TsxCurrency* currency = own->GetCurrencies(i);
    if (currency && (AFull || used.count(currency->ID()) > 0))
      add(currency);
  }
  return true;
}

// --- TsxTagsControlCategoryExporter --------------------------------------------------------

TsxTagsControlCategoryExporter::TsxTagsControlCategoryExporter(TsxTagsControlGrid* AOwner)
  : TsxCustomCategoryExporter(AOwner),
    FGrid(AOwner)
{
}

bool TsxTagsControlCategoryExporter::GetTagGroupList(QStringList* AList)
{
  if (!AList || !FGrid)
    return false;
  bool added = false;
  // Groups are listed in the iteration order of the grid's map, and each must pass IsRowExported
  // with no parent and no required ID. The result is true only when at least one group was added.
  for (const auto& [id, group] : FGrid->TagGroups()) {
    if (!group || !IsRowExported(nullptr, group, QUuid()))
      continue;
    AList->append(TagGroupItem(group->UserDefinedTitle(), IDText(group->ID()), group->Color(), group->Prefix()));
    added = true;
  }
  return added;
}

bool TsxTagsControlCategoryExporter::GetTagGroupTypeList(QStringList* AList)
{
  if (!AList)
    return false;
  static const char* const titles[] = {"Прочее", "Мероприятие", "Персона", "Контрагент", "Место", "Цель"};
  static const char* const prefixes[] = {"", "#", "@", "$", ".", "*"};
  // The six tag kinds each become an item with the kind's index as its ID, a fixed colour value
  // and the kind's prefix.
  for (int kind = 0; kind < 6; ++kind)
    AList->append(TagGroupItem(QString::fromUtf8(titles[kind]), QString::number(kind), 4095,
                               QString::fromLatin1(prefixes[kind])));
  return true;
}
