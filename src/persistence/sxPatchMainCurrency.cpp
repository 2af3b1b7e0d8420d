#include "persistence/sxPatchMainCurrency.h"

#include "core/sxAppointments.h"
#include "core/sxCommonTypes.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxFloatRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxCustomMoneyOperationsGrid.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGrid.h"
#include "money/sxMoneyGroup.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxBinderMoneyCoOps.h"
#include "persistence/sxXMLValues.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <pugixml.hpp>

// ---------------------------------------------------------------------------------------------
// The main-currency patchers

namespace {

// The grid's item lock as a bracket.
class TsxItemsLock
{
public:
  explicit TsxItemsLock(TsxCustomGrid& AGrid) : FGrid(AGrid) { FGrid.LockItems(); }
  ~TsxItemsLock() { FGrid.UnLockItems(); }
  TsxItemsLock(const TsxItemsLock&) = delete;
  TsxItemsLock& operator=(const TsxItemsLock&) = delete;

private:
  TsxCustomGrid& FGrid;
};

bool Belongs(const TsxCustomRow* ARow, const TsxCustomRow* AGroup)
{
  return AGroup && TsxPortfolioControlGrid::IsRowUnder(ARow, AGroup);
}

// A leaf that has a parent and is shown: the rows the relabelling passes look at.
bool IsShownLeaf(const TsxCustomRow* ARow)
{
  return ARow && !ARow->HasChildRows() && ARow->HasParentRow() && ARow->Visible();
}

TsxMoneyCategoryRow* CurrencyRow(TsxPortfolioControlGrid* APortfolio, const QUuid& AID)
{
  if (!APortfolio || AID.isNull())
    return nullptr;
  return dynamic_cast<TsxMoneyCategoryRow*>(APortfolio->RowByID(AID));
}

TsxRequiredAttribute QuantitativeAccounting(TsxPortfolioCategoryRow& ARow)
{
  const TsxCategoryRowConfig* config = ARow.UserConfig();
  return config ? config->QuantitativeAccounting() : TsxRequiredAttribute::reqUnknown;
}

// The current rate of the currency for the default owner of the list; nothing for an unknown
// currency.
std::optional<double> CurrencyRate(const TsxCurrencyList* AList, const QUuid& ACurrencyID)
{
  const TsxCurrency* currency = AList ? AList->GetCurrencyByID(ACurrencyID) : nullptr;
  if (!currency)
    return std::nullopt;
  return AList->GetRateEx(AList->DefaultOwner(), currency->Code());
}

TsxConfigurableMoneyCategoryRow* PreciousMetals(TsxPortfolioControlGrid* APortfolio)
{
  return APortfolio && APortfolio->Investments() ? APortfolio->Investments()->PreciousMetals() : nullptr;
}

void CurrentFailure(QString& AClass, QString& AMessage)
{
  try {
    throw;
  } catch (const std::exception& E) {
    AClass = sxExceptionClassName(E);
    AMessage = sxExceptionMessage(E);
  } catch (...) {
    AClass = QStringLiteral("unknown exception");
  }
}

// Visits every stored operation among a grid's first ACount rows, last row first, so that a
// visit may rewrite (or bind anew) the row it is given.
template <typename TVisit>
void ForEachStoredOperation(TsxCustomMoneyOperationsGrid& AGrid, int ACount, TVisit&& AVisit)
{
  for (int i = std::min(ACount, AGrid.RowListCount()) - 1; i >= 0; --i) {
    const TsxMoneyOperationRow* row = AGrid.GetOperationRows(i);
    if (!row || row->HasZeroID())
      continue;
    TsxMoneyOperationInfo info;
    AGrid.GetOperations(i, info);
    if (!info.OperationID.isNull())
      AVisit(i, info);
  }
}

// The incoming values of a holding that a conversion scales by its rate.
std::array<const TsxVisualCol*, 11> IncomingColumns(const TsxPortfolioControlGridColumns& AColumns)
{
  return {AColumns.Incoming_BringIn(),      AColumns.Incoming_BringOut(),        AColumns.Incoming_BringInPlan(),
          AColumns.Incoming_BringOutPlan(), AColumns.Incoming_StatedResultSum(), AColumns.Incoming_RestsSum(),
          AColumns.Incoming_RestsSumPlan(), AColumns.Incoming_Interest(),        AColumns.Incoming_Fee(),
          AColumns.Incoming_InterestPlan(), AColumns.Incoming_FeePlan()};
}

// The stored "TotalsOfYear" of a data file's "TemporalData", each visited with its node.
template <typename TVisit>
void ForEachStoredTotals(pugi::xml_node ATemporal, TVisit&& AVisit)
{
  for (pugi::xml_node category = ATemporal.last_child(); category; category = category.previous_sibling()) {
    if (!category.first_child() ||
        QString::fromUtf8(category.name()).compare(QLatin1String("Category"), Qt::CaseInsensitive) != 0)
      continue;
    for (pugi::xml_node totals = category.last_child(); totals; totals = totals.previous_sibling())
      if (QString::fromUtf8(totals.name()).compare(QLatin1String("TotalsOfYear"), Qt::CaseInsensitive) == 0 &&
          totals.attribute("Year"))
        AVisit(category, totals);
  }
}

} // namespace

void TsxMainCurrencyUndo::Rollback() noexcept
{
  for (auto it = FSteps.rbegin(); it != FSteps.rend(); ++it)
    try {
      (*it)();
    } catch (...) {
      sxNotificator::LogCurrentException(QStringLiteral("Main currency rollback error: "));
    }
  FSteps.clear();
}

TsxMainCurrencyChangePatcher::TsxMainCurrencyChangePatcher(const QByteArray& AOldCurrencyCode,
                                                           const QByteArray& ANewCurrencyCode,
                                                           const QUuid& AOldCurrencyID, const QUuid& ANewCurrencyID)
  : FoldCR(AOldCurrencyID),
    FnewCR(ANewCurrencyID),
    FoldCRCode(AOldCurrencyCode),
    FnewCRCode(ANewCurrencyCode)
{}

std::uint32_t TsxMainCurrencyChangePatcher::PatchTarget(const TsxPatchTarget& ATarget)
{
  FUndo.Clear();
  if (!ApplyMainCurrencyChange(ATarget))
    return 0;
  try {
    auto* portfolio = dynamic_cast<TsxPortfolioControl*>(ATarget.Pages->PortfolioControl());
    if (portfolio) {
      EnsureMainCurrencyCash(*portfolio);
      const TsxCurrencyList* currencies = portfolio->GridCurrencyList();
      for (int r = 0; r < portfolio->RowListCount(); ++r) {
        auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->GetRow(r));
        if (!IsShownLeaf(holding) || QuantitativeAccounting(*holding) == TsxRequiredAttribute::reqRequired)
          continue;
        if (const std::optional<double> rate = CurrencyRate(currencies, holding->CurrencyID()))
          SetNodeValue(holding->Rate(), *rate);
      }
      TsxCustomMoneyInstrumentList* metals = portfolio->MetalsList();
      TsxConfigurableMoneyCategoryRow* metalsKind = PreciousMetals(portfolio);
      if (metals && metalsKind)
        for (int i = 0; i < metals->Count(); ++i) {
          const TsxCustomMoneyInstrument* metal = metals->GetInstruments(i);
          if (!metal)
            continue;
          // A metal's holding is coded after its kind: "<kind>:GOLD". A metal without a quote
          // for the new owner keeps the price it has rather than losing it to 0.
          const QByteArray code = metalsKind->Appointment() + ':' + metal->Code();
          const double rate = metals->GetRateEx(metals->DefaultOwner(), metal->Code());
          for (int r = 0; r < portfolio->RowListCount() && rate > 0; ++r) {
            auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->GetRow(r));
            if (row && row->GetParentRow() == metalsKind && sxSameCode(row->Appointment(), code)) {
              SetNodeValue(row->Rate(), rate);
              break;
            }
          }
        }
    }
    if (TsxMoneyControlGrid* money = ATarget.Pages->MoneyControl()) {
      const TsxItemsLock lock(*money);
      for (int r = 0; r < money->RowListCount(); ++r) {
        auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(money->GetRow(r));
        if (!row)
          continue;
        const TsxOperationEditLastUsedData old = row->LastUsed();
        if (old.CurrencyID.isNull())
          continue;
        TsxOperationEditLastUsedData cleared = old;
        cleared.CurrencyID = QUuid();
        row->SetLastUsed(cleared);
        FUndo.Add([row, old] { row->SetLastUsed(old); });
      }
      money->SetDataChanged();
    }
    if (TsxCustomMoneyOperationsGrid* operations = ATarget.Pages->MoneyOperations())
      operations->SetDataChanged();
    if (TsxCustomMoneyOperationsGrid* history = ATarget.Pages->HistoryOperations())
      history->SetDataChanged();
  } catch (...) {
    QString exceptionClass;
    QString message;
    CurrentFailure(exceptionClass, message);
    FUndo.Rollback();
    sxNotificator::Error<EsxDataModificationError>(
      QStringLiteral("Currency patch error: %1 - %2 ").arg(exceptionClass, message));
  }
  // Kept until the patcher goes: a change whose file cannot be written is taken back whole.
  return TargetVersion();
}

void TsxMainCurrencyChangePatcher::EnsureMainCurrencyCash(TsxPortfolioControl& APortfolio)
{
  // The rows the portfolio may add or show again for the new main currency, and whether each
  // was hidden: a taken-back change leaves the portfolio as it was, without an account in a
  // main currency that is not the main one after all.
  std::vector<std::pair<TsxCustomRow*, bool>> before;
  for (int r = 0; r < APortfolio.RowListCount(); ++r) {
    auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(APortfolio.GetRow(r));
    const TsxCategoryRowConfig* config = row && row->HasUserConfig() ? row->UserConfig() : nullptr;
    before.emplace_back(APortfolio.GetRow(r), config && config->Hidden());
  }
  APortfolio.CheckForMainCurrencyDefaultAccount();
  for (const auto& [row, hidden] : before) {
    auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row);
    TsxCategoryRowConfig* config =
      configurable && configurable->HasUserConfig() ? configurable->UserConfig() : nullptr;
    if (config && hidden && !config->Hidden())
      FUndo.Add([config] { config->SetHidden(true); });
  }
  for (int r = 0; r < APortfolio.RowListCount(); ++r) {
    TsxCustomRow* row = APortfolio.GetRow(r);
    if (std::none_of(before.begin(), before.end(), [row](const auto& AKnown) { return AKnown.first == row; })) {
      TsxPortfolioControl* portfolio = &APortfolio;
      FUndo.Add([portfolio, row] {
        for (int i = 0; i < portfolio->RowListCount(); ++i)
          if (portfolio->GetRow(i) == row) {
            portfolio->DeleteRow(i);
            return;
          }
      });
    }
  }
}

void TsxMainCurrencyChangePatcher::SetOperation(TsxCustomMoneyOperationsGrid& AGrid, int AIndex,
                                                const TsxMoneyOperationInfo& AOld, const TsxMoneyOperationInfo& ANew)
{
  AGrid.SetOperations(AIndex, ANew);
  TsxCustomMoneyOperationsGrid* grid = &AGrid;
  FUndo.Add([grid, AIndex, AOld] { grid->SetOperations(AIndex, AOld); });
}

void TsxMainCurrencyChangePatcher::SetRowCurrency(TsxMoneyCategoryRow& ARow, const QUuid& ACurrencyID)
{
  const QUuid old = ARow.CurrencyID();
  if (old == ACurrencyID)
    return;
  // The portfolio gives a row whose currency changes that currency's rate for the lists' owner
  // of the moment: taken back while the lists still quote for the new owner, the row would keep
  // the old currency's rate there, so its own rate is put back with it.
  auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(&ARow);
  TsxCustomNode* rate = holding ? holding->Rate() : nullptr;
  const double oldRate = rate ? rate->Value() : 0;
  ARow.SetCurrencyID(ACurrencyID);
  TsxMoneyCategoryRow* row = &ARow;
  FUndo.Add([row, old, rate, oldRate] {
    row->SetCurrencyID(old);
    if (rate)
      rate->SetValue(oldRate);
  });
}

void TsxMainCurrencyChangePatcher::StripOldCodeFromTitle(TsxPortfolioCategoryRow& ARow)
{
  const QString code = QString::fromLatin1(FoldCRCode);
  const QString stored = ARow.StoredTitle();
  if (code.isEmpty() || !stored.endsWith(code, Qt::CaseInsensitive))
    return;
  QString title = stored.left(stored.indexOf(code, 0, Qt::CaseInsensitive));
  while (!title.isEmpty() && title.back() <= QLatin1Char(' '))
    title.chop(1);
  // A title names one row of its group: "Наличные USD" relabelled beside "Наличные" keeps its
  // code, or the two would read alike wherever an account is chosen.
  if (const auto* parent = dynamic_cast<const TsxTreeRow*>(ARow.GetParentRow()))
    for (int i = 0; i < parent->ChildRowsCount(); ++i) {
      TsxTreeRow* sibling = parent->ChildRow(i);
      if (sibling && sibling != &ARow && QString::compare(sibling->Title(), title, Qt::CaseInsensitive) == 0)
        return;
    }
  TsxCategoryRowConfig* config = ARow.HasUserConfig() ? ARow.UserConfig() : nullptr;
  const QString configTitle = config ? config->Title() : QString();
  ARow.SetStoredTitle(title);
  // A configured title that only repeated the stored one follows it.
  if (config && configTitle == stored)
    config->SetTitle(title);
  TsxPortfolioCategoryRow* row = &ARow;
  FUndo.Add([row, stored, configTitle] {
    row->SetStoredTitle(stored);
    if (row->HasUserConfig() && !configTitle.isEmpty())
      row->UserConfig()->SetTitle(configTitle);
  });
}

void TsxMainCurrencyChangePatcher::SetNodeValue(TsxCustomNode* ANode, double AValue)
{
  if (!ANode)
    return;
  const double old = ANode->Value();
  ANode->SetValue(AValue);
  FUndo.Add([ANode, old] { ANode->SetValue(old); });
}

bool TsxMainCurrencyChangePatcher::Guarded(const char* APrefix, const std::function<void()>& AChange)
{
  try {
    AChange();
    return true;
  } catch (...) {
    LogCurrentFailure(APrefix);
    FUndo.Rollback();
    return false;
  }
}

// --- what both changes share ---------------------------------------------------------------

void TsxMainCurrencyChangePatcher::ChangeOperations(TsxCustomMoneyOperationsGrid* AGrid, TsxBinderMoneyCoOps* AFigures,
                                                    TsxMoneyControlGrid* AControl, double AScale,
                                                    const std::function<bool(TsxMoneyOperationInfo&)>& AChange)
{
  if (!AGrid)
    return;
  auto* operations = dynamic_cast<TsxCustomMoneyOperations*>(AGrid);
  const auto change = [&](int AIndex, TsxMoneyOperationInfo& AInfo) {
    const TsxMoneyOperationInfo old = AInfo;
    if (!AChange(AInfo))
      return false;
    SetOperation(*AGrid, AIndex, old, AInfo);
    return true;
  };
  if (AFigures && operations) {
    // Every past operation, converted or not, with what it counted before and after: a
    // total times the rate is the sum of what its operations counted times the rate.
    // The years carried in are those the main table does not show: all but the year shown,
    // or in the all-years view those outside its range.
    const TsxPeriodController* periods = AControl ? AControl->PeriodController() : nullptr;
    const bool allYears = AControl && AControl->AllYearsMode() && periods;
    const int shown = AControl ? AControl->Year() : 0;
    const int first = allYears ? periods->MinPeriodValue() : shown;
    const int last = allYears ? periods->MaxPeriodValue() : shown;
    std::vector<TsxBinderMoneyCoOps::TsxMoneyFigure> before;
    std::vector<TsxBinderMoneyCoOps::TsxMoneyFigure> after;
    ForEachStoredOperation(*AGrid, AGrid->RowListCount(), [&](int i, TsxMoneyOperationInfo& info) {
      AFigures->MoneyControlFigures(operations, i, before);
      // Left alone at the scale 1, it counts as it did: nothing to note (and no rounding left
      // behind in the totals by adding and taking away the same figures).
      if (!change(i, info) && AScale == 1)
        return;
      AFigures->MoneyControlFigures(operations, i, after);
      int year = 0, month = 0, day = 0;
      TsxDateRoutines::TryDecodeDate(info.OperationDate, year, month, day);
      const auto note = [&](const TsxBinderMoneyCoOps::TsxMoneyFigure& AFigure, double AFactor) {
        const double value = AFigure.Value * AFactor;
        if (value == 0)
          return;
        for (TsxCustomRow* up = AFigure.Row; up; up = up->GetParentRow())
          if (!up->HasZeroID() && !dynamic_cast<TsxMoneyGroup*>(up)) {
            TsxTotalsChange& change = FYearChanges[{up->ID(), year}];
            (AFigure.Plan ? change.Plan : change.Fact) += value;
          }
        if ((year < first || year > last) && !AFigure.Row->HasChildRows()) {
          TsxTotalsChange& change = FIncomingChanges[{AFigure.Row, year}];
          (AFigure.Plan ? change.Plan : change.Fact) += value;
        }
      };
      for (const auto& figure : after)
        note(figure, 1);
      for (const auto& figure : before)
        note(figure, -AScale);
    });
    return;
  }
  ForEachStoredOperation(*AGrid, AGrid->RowListCount(),
                         [&](int AIndex, TsxMoneyOperationInfo& AInfo) { change(AIndex, AInfo); });
}

void TsxMainCurrencyChangePatcher::ChangeAllOperations(const TsxPatchTarget& ATarget, double AScale,
                                                       const std::function<bool(TsxMoneyOperationInfo&)>& AChange)
{
  FYearChanges.clear();
  FIncomingChanges.clear();
  ChangeOperations(ATarget.Pages->MoneyOperations(), nullptr, nullptr, AScale, AChange);
  // The past years' totals are kept, not counted from their operations: what the change makes
  // of those operations beyond the scale is added to them.
  auto* binder = dynamic_cast<TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(ATarget.Pages->MoneyOperations()));
  ChangeOperations(ATarget.Pages->HistoryOperations(), binder, ATarget.Pages->MoneyControl(), AScale, AChange);
}

void TsxMainCurrencyChangePatcher::FollowKeptTotals(TsxMoneyControlGrid* AControl, double AScale)
{
  // A change that leaves every amount as it was leaves the file's totals alone too.
  if (AScale == 1 && FYearChanges.empty() && FIncomingChanges.empty())
    return;
  AddToIncomingTotals(AControl, FollowStoredYearTotals(AScale));
  // The totals read with the file follow as the file's do: the carried-in totals are worked
  // out again from the past operations, which are in the new currency now, against them.
  if (auto* control = dynamic_cast<TsxMoneyControl*>(AControl)) {
    TsxMoneyControl::TsxStoredTotals followed = control->StoredTotals();
    for (auto& [key, totals] : followed) {
      const auto change = FYearChanges.find(key);
      totals.Fact = totals.Fact * AScale + (change == FYearChanges.end() ? 0 : change->second.Fact);
      totals.Plan = totals.Plan * AScale + (change == FYearChanges.end() ? 0 : change->second.Plan);
    }
    FUndo.Add([control, kept = control->StoredTotals()] { control->SetStoredTotals(kept); });
    control->SetStoredTotals(std::move(followed));
  }
}

void TsxMainCurrencyChangePatcher::AddToIncomingTotals(TsxMoneyControlGrid* AControl,
                                                       const std::set<std::pair<QUuid, int>>& AKept)
{
  if (!AControl || !AControl->Columns())
    return;
  const TsxItemsLock lock(*AControl);
  const TsxMoneyControlGridColumns& columns = *AControl->Columns();
  const auto add = [this](TsxCustomNode* ANode, double AValue) {
    if (ANode && AValue != 0)
      SetNodeValue(ANode, ANode->Value() + AValue);
  };
  // Only the totals the file keeps were carried in.
  for (const auto& [key, change] : FIncomingChanges)
    if (AKept.count({key.first->ID(), key.second})) {
      add(sxNodeIn(key.first, columns.IncomingTotals()), change.Fact);
      add(sxNodeIn(key.first, columns.IncomingTotalsPlan()), change.Plan);
    }
}

std::set<std::pair<QUuid, int>> TsxMainCurrencyChangePatcher::FollowStoredYearTotals(double AScale)
{
  const QString& AFileName = FDataFileName;
  std::set<std::pair<QUuid, int>> kept;
  // Pages not loaded from a file have no stored totals.
  if (AFileName.isEmpty())
    return kept;
  TsxXMLDocument document = sxNewXMLDocument();
  if (!TsxFiles::LoadFrom(document, AFileName))
    throw EsxFileOperationError(QStringLiteral("The data file could not be loaded: %1").arg(AFileName));
  pugi::xml_node temporal =
    document->document_element().child("MoneyControlData").child("OperationsSummary").child("TemporalData");
  if (!temporal)
    return kept;
  bool found = false;
  // The storage form: every digit the total has, so that it reads back equal.
  const auto text = [](double AValue) { return sxXMLValues::FloatToText(AValue); };
  ForEachStoredTotals(temporal, [&](pugi::xml_node ACategory, pugi::xml_node ATotals) {
    const QUuid id = sxGUIDRoutines::TextToGUID(QString::fromUtf8(ACategory.attribute("ID").value()));
    // What its operations make beyond the rate; a year whose total the file does not keep
    // stays without one.
    const std::pair<QUuid, int> key{id, ATotals.attribute("Year").as_int()};
    TsxTotalsChange change;
    if (const auto it = FYearChanges.find(key); !id.isNull() && it != FYearChanges.end())
      change = it->second;
    kept.insert(key);
    // Files of older versions keep the fact total in "Value", which stands for a missing
    // "FactValue" on reading.
    const char* fact = ATotals.attribute("FactValue") ? "FactValue" : "Value";
    for (const char* name : {fact, "PlanValue"}) {
      const double added = name == fact ? change.Fact : change.Plan;
      pugi::xml_attribute attribute = ATotals.attribute(name);
      double value = 0;
      if (!attribute && added != 0) {
        attribute = ATotals.append_attribute(name);
        FUndo.Add([document, ATotals, name]() mutable { ATotals.remove_attribute(name); });
      } else if (!attribute || !sxFloatRoutines::TryTextToFloatAny(QString::fromUtf8(attribute.value()), value))
        continue;
      const double converted = value * AScale + added;
      // The check before the change takes the total times the rate; what its operations add
      // beyond that could still carry it past what a file may hold.
      if (!sxXMLValues::IsStorableNumber(converted))
        throw EsxInvalidCurrencyRateValue(
          QStringLiteral("The converted total %1 of the year %2 is too large to be stored")
            .arg(sxFloatRoutines::FloatToTextDot(converted))
            .arg(key.second));
      const std::string old = attribute.value();
      attribute.set_value(text(converted).constData());
      // The document is kept with the step: the registry may have let it go by then.
      FUndo.Add([document, attribute, old]() mutable { attribute.set_value(old.c_str()); });
    }
    found = true;
  });
  if (found)
    TsxFiles::SaveTo(document, AFileName);
  return kept;
}

// --- conversion by a rate --------------------------------------------------------------------

TsxPatcher_ConvertMainCurrency::TsxPatcher_ConvertMainCurrency(const QByteArray& AOldCurrencyCode,
                                                               double AConversionRate, const QUuid& ANewCurrencyID,
                                                               const QUuid& AOldCurrencyID,
                                                               const QByteArray& ANewCurrencyCode)
  : TsxMainCurrencyChangePatcher(AOldCurrencyCode, ANewCurrencyCode, AOldCurrencyID, ANewCurrencyID),
    FConversionRate(AConversionRate)
{}

bool TsxPatcher_ConvertMainCurrency::ApplyMainCurrencyChange(const TsxPatchTarget& ATarget)
{
  return Guarded("Patching on MAIN CURRENCY CHANGE error: ", [this, &ATarget] {
    sxNotificator::LogEvent(QStringLiteral("Convert main currency by ") +
                            sxFloatRoutines::FloatToTextDot(FConversionRate));
    TsxPortfolioControlGrid* portfolio = ATarget.Pages->PortfolioControl();
    // Every holding keeps its currency and its own amounts: only what the operations count in
    // the main currency is converted.
    ChangeAllOperations(ATarget, FConversionRate, [this, portfolio](TsxMoneyOperationInfo& AInfo) {
      return sxConvertOperationToMainCurrency(AInfo, RulesFor(AInfo, portfolio));
    });
    ScaleIncomingValues(ATarget);
    RelabelPortfolio(portfolio);
    FollowKeptTotals(ATarget.Pages->MoneyControl(), FConversionRate);
  });
}

TsxMainCurrencyConversion TsxPatcher_ConvertMainCurrency::RulesFor(const TsxMoneyOperationInfo& AInfo,
                                                                   TsxPortfolioControlGrid* APortfolio) const
{
  TsxMainCurrencyConversion conversion;
  conversion.NewMainCurrencyID = FnewCR;
  conversion.OldMainCurrencyID = FoldCR;
  conversion.Rate = FConversionRate;
  if (const TsxMoneyCategoryRow* account = CurrencyRow(APortfolio, AInfo.AccountID)) {
    conversion.HasAccount = true;
    conversion.AccountCurrencyID = account->CurrencyID();
  }
  if (const TsxMoneyCategoryRow* holding = CurrencyRow(APortfolio, AInfo.PortfolioCategoryID)) {
    conversion.HasHolding = true;
    conversion.HoldingCurrencyID = holding->CurrencyID();
    conversion.HoldingTakesNewMain = TakesNewMain(holding, APortfolio);
  }
  return conversion;
}

bool TsxPatcher_ConvertMainCurrency::TakesNewMain(const TsxCustomRow* ARow, TsxPortfolioControlGrid* APortfolio) const
{
  const auto* holding = dynamic_cast<const TsxPortfolioCategoryRow*>(ARow);
  return holding && IsShownLeaf(holding) && holding->CurrencyID() != FnewCR && holding->OfficiallyAdded() &&
         Belongs(holding, PreciousMetals(APortfolio));
}

void TsxPatcher_ConvertMainCurrency::ScaleIncomingValues(const TsxPatchTarget& ATarget)
{
  const auto scale = [this](TsxCustomNode* ANode) {
    if (ANode)
      SetNodeValue(ANode, ANode->Value() * FConversionRate);
  };
  if (TsxMoneyControlGrid* money = ATarget.Pages->MoneyControl(); money && money->Columns()) {
    // What the carried-in work-out added to them is scaled with them.
    if (auto* binder = dynamic_cast<TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(ATarget.Pages->MoneyOperations())))
      FUndo.Add([binder, added = binder->ScaleCarriedIn(FConversionRate)]() mutable {
        binder->RestoreCarriedIn(std::move(added));
      });
    const TsxItemsLock lock(*money);
    const TsxMoneyControlGridColumns& columns = *money->Columns();
    for (int r = 0; r < money->RowListCount(); ++r) {
      const TsxCustomRow* row = money->GetRow(r);
      if (!row || row->HasChildRows() || row->IsHeader() || !dynamic_cast<const TsxMoneyCategoryRow*>(row))
        continue;
      scale(sxNodeIn(row, columns.IncomingTotals()));
      scale(sxNodeIn(row, columns.IncomingTotalsPlan()));
    }
  }
  TsxPortfolioControlGrid* portfolio = ATarget.Pages->PortfolioControl();
  if (!portfolio || !portfolio->PortfolioColumns())
    return;
  const TsxItemsLock lock(*portfolio);
  for (int r = 0; r < portfolio->RowListCount(); ++r) {
    const TsxCustomRow* row = portfolio->GetRow(r);
    if (!row || row->HasChildRows() || row->IsHeader() || !dynamic_cast<const TsxPortfolioCategoryRow*>(row))
      continue;
    // A value summed from the earlier years' operations, or worked out from other figures,
    // follows them: those operations are converted already, and a value written over the sum
    // would stay behind, converted twice, once the view no longer sums them.
    for (const TsxVisualCol* column : IncomingColumns(*portfolio->PortfolioColumns()))
      if (TsxCustomNode* node = sxNodeIn(row, column); node && !node->HasNodesToSum() && !node->HasValueHandler())
        scale(node);
  }
}

void TsxPatcher_ConvertMainCurrency::RelabelPortfolio(TsxPortfolioControlGrid* APortfolio)
{
  if (!APortfolio)
    return;
  const TsxMainCurrencyRule rule(TsxMainCurrencyAnswer::mcaConvert, FConversionRate);
  const TsxItemsLock lock(*APortfolio);
  for (int r = 0; r < APortfolio->RowListCount(); ++r) {
    TsxCustomRow* row = APortfolio->GetRow(r);
    if (!IsShownLeaf(row))
      continue;
    auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(row);
    if (!holding) {
      if (auto* moneyRow = dynamic_cast<TsxMoneyCategoryRow*>(row))
        SetRowCurrency(*moneyRow, FnewCR);
      continue;
    }
    const QUuid currency = holding->CurrencyID();
    if (rule.RowCurrency(currency, FoldCR, FnewCR, TakesNewMain(holding, APortfolio)) == currency)
      continue;
    StripOldCodeFromTitle(*holding);
    SetRowCurrency(*holding, FnewCR);
  }
}

bool TsxPatcher_ConvertMainCurrency::ResultsStorable(const TsxPatchTarget& ATarget) const
{
  using sxXMLValues::IsStorableNumber;
  const auto scaled = [this](TsxCustomNode* ANode) {
    return !ANode || IsStorableNumber(ANode->Value() * FConversionRate);
  };
  TsxPortfolioControlGrid* portfolio = ATarget.Pages->PortfolioControl();
  for (TsxCustomMoneyOperationsGrid* grid : {ATarget.Pages->MoneyOperations(), ATarget.Pages->HistoryOperations()}) {
    if (!grid)
      continue;
    bool storable = true;
    ForEachStoredOperation(*grid, grid->RowListCount(), [&](int, TsxMoneyOperationInfo& AInfo) {
      if (storable && sxConvertOperationToMainCurrency(AInfo, RulesFor(AInfo, portfolio)))
        storable =
          IsStorableNumber(AInfo.Sum) && IsStorableNumber(AInfo.CurrencyRate) && IsStorableNumber(AInfo.InvestResult);
    });
    if (!storable)
      return false;
  }
  // The totals the grids work out from the converted operations are about the totals now
  // times the rate; the shown years' totals are saved in the file.
  if (TsxMoneyControlGrid* money = ATarget.Pages->MoneyControl(); money && money->Columns()) {
    const TsxMoneyControlGridColumns& columns = *money->Columns();
    std::vector<const TsxCustomCol*> totals = {columns.IncomingTotals(), columns.IncomingTotalsPlan(),
                                               columns.YearTotals(),     columns.YearTotalsPlan(),
                                               columns.AllYearsTotals(), columns.AllYearsTotalsPlan()};
    if (const TsxPeriodController* controller = money->PeriodController(); controller && controller->AllYearsMode())
      for (int year = controller->MinPeriodValue(); year <= controller->MaxPeriodValue(); ++year)
        for (const bool plan : {false, true})
          totals.push_back(money->ColByAppointment(columns.PeriodColCode(controller->PeriodIndex(year), plan)));
    for (int r = 0; r < money->RowListCount(); ++r) {
      const TsxCustomRow* row = money->GetRow(r);
      if (row && !dynamic_cast<const TsxMoneyGroup*>(row))
        for (const TsxCustomCol* column : totals)
          if (column && !scaled(sxNodeIn(row, column)))
            return false;
    }
  }
  if (portfolio && portfolio->PortfolioColumns())
    for (int r = 0; r < portfolio->RowListCount(); ++r) {
      const TsxCustomRow* row = portfolio->GetRow(r);
      if (row && !row->HasChildRows() && !row->IsHeader() && dynamic_cast<const TsxPortfolioCategoryRow*>(row))
        for (const TsxVisualCol* column : IncomingColumns(*portfolio->PortfolioColumns()))
          if (!scaled(sxNodeIn(row, column)))
            return false;
    }
  if (FDataFileName.isEmpty())
    return true;
  // A file that does not load fails the change itself, with everything put back.
  TsxXMLDocument document = sxNewXMLDocument();
  if (!TsxFiles::LoadFrom(document, FDataFileName))
    return true;
  bool storable = true;
  ForEachStoredTotals(
    document->document_element().child("MoneyControlData").child("OperationsSummary").child("TemporalData"),
    [&](pugi::xml_node, pugi::xml_node ATotals) {
      for (const char* name : {"FactValue", "Value", "PlanValue"}) {
        double value = 0;
        if (const pugi::xml_attribute attribute = ATotals.attribute(name);
            attribute && sxFloatRoutines::TryTextToFloatAny(QString::fromUtf8(attribute.value()), value))
          storable = storable && IsStorableNumber(value * FConversionRate);
      }
    });
  return storable;
}

// --- relabelling -----------------------------------------------------------------------------

TsxPatcher_ReplaceMainCurrency::TsxPatcher_ReplaceMainCurrency(const QByteArray& AOldCurrencyCode,
                                                               const QUuid& ANewCurrencyID, const QUuid& AOldCurrencyID,
                                                               const QByteArray& ANewCurrencyCode)
  : TsxMainCurrencyChangePatcher(AOldCurrencyCode, ANewCurrencyCode, AOldCurrencyID, ANewCurrencyID)
{}

bool TsxPatcher_ReplaceMainCurrency::ApplyMainCurrencyChange(const TsxPatchTarget& ATarget)
{
  return Guarded("Patching on MAIN CURRENCY REPLACE error: ", [this, &ATarget] {
    sxNotificator::LogEvent(QStringLiteral("Replace main currency with ") + QString::fromLatin1(FnewCRCode));
    auto* portfolio = dynamic_cast<TsxPortfolioControl*>(ATarget.Pages->PortfolioControl());
    TsxCustomMoneyOperationsGrid* current = ATarget.Pages->MoneyOperations();
    TsxCustomMoneyOperationsGrid* history = ATarget.Pages->HistoryOperations();
    auto* binder = dynamic_cast<TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(current));
    // Put back last: the operations bound anew are bound again once their rows have their old
    // currencies back.
    const auto rebound = std::make_shared<std::vector<std::pair<TsxCustomMoneyOperations*, int>>>();
    if (binder)
      FUndo.Add([binder, rebound] {
        for (const auto& [grid, index] : *rebound)
          binder->RebindOperation(grid, index);
      });
    // A metal kept in the old main currency keeps its cost's number, as every amount kept there;
    // one kept in another takes what its operations count in the new main currency.
    std::set<const TsxCustomRow*> metalsKeptInOld;
    const TsxConfigurableMoneyCategoryRow* metals = PreciousMetals(portfolio);
    for (int r = 0; portfolio && metals && r < portfolio->RowListCount(); ++r) {
      const auto* row = dynamic_cast<const TsxMoneyCategoryRow*>(portfolio->GetRow(r));
      if (row && row->CurrencyID() == FoldCR && Belongs(row, metals))
        metalsKeptInOld.insert(row);
    }
    // The rows kept in the new currency before any is switched: an operation on an account among
    // them counts what the account took, whatever its own currency.
    std::set<const TsxCustomRow*> keptInNew;
    for (int r = 0; portfolio && r < portfolio->RowListCount(); ++r) {
      const auto* row = dynamic_cast<const TsxMoneyCategoryRow*>(portfolio->GetRow(r));
      if (row && row->CurrencyID() == FnewCR)
        keptInNew.insert(row);
    }
    RelabelPortfolio(portfolio);
    // Every row takes its currency before any operation is written or bound anew: what an
    // operation counts follows the currencies of all its rows, whichever operation switched them.
    const std::vector<QUuid> currentWrites = RelabelRows(current, portfolio, keptInNew);
    const std::vector<QUuid> historyWrites = RelabelRows(history, portfolio, keptInNew);
    RelabelOperations(current, currentWrites, portfolio, binder, *rebound);
    RelabelOperations(history, historyWrites, portfolio, binder, *rebound);
    // What was in the new currency before counts its own amount now that it is the main one,
    // and an operation on an account in it what the account took, as after a conversion; the
    // past years' kept totals follow by the same differences.
    ChangeAllOperations(ATarget, 1, [this, portfolio, metals, &metalsKeptInOld](TsxMoneyOperationInfo& AInfo) {
      if (AInfo.CurrencyID != FnewCR) {
        const TsxMoneyCategoryRow* account = CurrencyRow(portfolio, AInfo.AccountID);
        return account && account->CurrencyID() == FnewCR && sxCountWhatTheAccountTook(AInfo);
      }
      if (!sxCountInNewMainCurrency(AInfo, FnewCR))
        return false;
      // A metal, switched whatever its currency, keeps its amounts in the main currency.
      const TsxMoneyCategoryRow* holding = CurrencyRow(portfolio, AInfo.PortfolioCategoryID);
      if (holding && holding->CurrencyID() == FnewCR && Belongs(holding, metals) && !metalsKeptInOld.count(holding))
        sxHoldingKeepsMainAmount(AInfo);
      return true;
    });
    FollowKeptTotals(ATarget.Pages->MoneyControl(), 1);
  });
}

void TsxPatcher_ReplaceMainCurrency::RelabelPortfolio(TsxPortfolioControl* APortfolio)
{
  if (!APortfolio)
    return;
  const TsxItemsLock lock(*APortfolio);
  const TsxConfigurableMoneyCategoryRow* metals = PreciousMetals(APortfolio);
  const TsxCurrency* mainCurrency = APortfolio->GridCurrencyList()->MainCurrency();
  const QUuid main = mainCurrency ? mainCurrency->ID() : FnewCR;
  const TsxMainCurrencyRule rule(TsxMainCurrencyAnswer::mcaRelabel, 1);
  for (int r = 0; r < APortfolio->RowListCount(); ++r) {
    TsxCustomRow* row = APortfolio->GetRow(r);
    if (!IsShownLeaf(row))
      continue;
    auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(row);
    if (!holding) {
      if (auto* moneyRow = dynamic_cast<TsxMoneyCategoryRow*>(row))
        SetRowCurrency(*moneyRow, main);
      continue;
    }
    const QUuid currency = holding->CurrencyID();
    if (rule.RowCurrency(currency, FoldCR, main, Belongs(holding, metals)) != currency)
      SwitchRow(*APortfolio, *holding, main);
  }
}

std::vector<QUuid> TsxPatcher_ReplaceMainCurrency::RelabelRows(TsxCustomMoneyOperationsGrid* AGrid,
                                                              TsxPortfolioControl* APortfolio,
                                                              const std::set<const TsxCustomRow*>& AKeptInNew)
{
  std::vector<QUuid> writes;
  if (!AGrid)
    return writes;
  writes.resize(static_cast<std::size_t>(AGrid->RowListCount()));
  const TsxMainCurrencyRule rule(TsxMainCurrencyAnswer::mcaRelabel, 1);
  // What a row was kept in before the change: a row in the new currency now was switched from
  // the old one, unless it was kept in the new one already.
  const auto currencyBefore = [&](const QUuid& AID) {
    const TsxMoneyCategoryRow* row = CurrencyRow(APortfolio, AID);
    if (!row)
      return QUuid();
    return row->CurrencyID() == FnewCR && !AKeptInNew.count(row) ? FoldCR : row->CurrencyID();
  };
  ForEachStoredOperation(*AGrid, AGrid->RowListCount(), [&](int i, TsxMoneyOperationInfo& info) {
    if (!info.CurrencyID.isNull() && info.CurrencyID != FoldCR)
      return;
    const bool named = !info.CurrencyID.isNull();
    if (rule.RelabelOperation(info, FoldCR, FnewCR, currencyBefore(info.AccountID),
                              currencyBefore(info.PortfolioCategoryID)))
      writes[static_cast<std::size_t>(i)] = info.CurrencyID;
    // One naming none and left so counts on no row of the old main currency's: no row to switch.
    if (!named && info.CurrencyID != FnewCR)
      return;
    // Every row the operation counts on takes the new currency with it (a hidden one the pass
    // over the shown rows left): an operation in the old main currency keeps no row behind.
    for (const QUuid& id : {info.AccountID, info.CategoryID, info.PortfolioCategoryID}) {
      auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(CurrencyRow(APortfolio, id));
      if (row && !row->HasChildRows() &&
          rule.RowCurrency(row->CurrencyID(), FoldCR, FnewCR, false) != row->CurrencyID())
        SwitchRow(*APortfolio, *row, FnewCR);
    }
  });
  return writes;
}

void TsxPatcher_ReplaceMainCurrency::RelabelOperations(TsxCustomMoneyOperationsGrid* AGrid,
                                                       const std::vector<QUuid>& AWrites,
                                                       TsxPortfolioControl* APortfolio, TsxBinderMoneyCoOps* ABinder,
                                                       std::vector<std::pair<TsxCustomMoneyOperations*, int>>& ARebound)
{
  if (!AGrid)
    return;
  auto* operations = dynamic_cast<TsxCustomMoneyOperations*>(AGrid);
  // A row whose currency is the old or the new main one was switched, or stopped or started
  // being in the main currency: an operation on it counts in other cells now.
  const auto affected = [&](const QUuid& AID) {
    const TsxMoneyCategoryRow* row = CurrencyRow(APortfolio, AID);
    return row && (row->CurrencyID() == FoldCR || row->CurrencyID() == FnewCR);
  };
  // Last row first: a row an operation's binding drops moves only the rows already done.
  ForEachStoredOperation(*AGrid, static_cast<int>(AWrites.size()), [&](int i, TsxMoneyOperationInfo& info) {
    if (const QUuid& currency = AWrites[static_cast<std::size_t>(i)]; !currency.isNull()) {
      const TsxMoneyOperationInfo old = info;
      info.CurrencyID = currency;
      SetOperation(*AGrid, i, old, info);
    } else if (ABinder && operations && (affected(info.AccountID) || affected(info.PortfolioCategoryID))) {
      // Not written, so not bound anew by a write: its amounts stay, the cells they count in
      // follow the rows.
      ABinder->RebindOperation(operations, i);
      ARebound.emplace_back(operations, i);
    }
  });
}

void TsxPatcher_ReplaceMainCurrency::SwitchRow(TsxPortfolioControl& APortfolio, TsxPortfolioCategoryRow& ARow,
                                               const QUuid& ACurrencyID)
{
  sxNotificator::LogEvent(
    QStringLiteral("Switch account \"%1\" currency to %2").arg(ARow.Title(), QString::fromLatin1(FnewCRCode)));
  StripOldCodeFromTitle(ARow);
  SetRowCurrency(ARow, ACurrencyID);
  if (Belongs(&ARow, APortfolio.AccountCurrents()) && ARow.HasUserConfig()) {
    TsxCategoryRowConfig* config = ARow.UserConfig();
    const QString descr = config->Descr();
    if (!descr.isEmpty()) {
      config->SetDescr(QString());
      FUndo.Add([config, descr] { config->SetDescr(descr); });
    }
  }
  // A quoted holding's rate is its quote, which keeps its number; any other holding is worth one
  // unit of the main currency per unit now.
  if (!ARow.HasChildRows() && QuantitativeAccounting(ARow) != TsxRequiredAttribute::reqRequired &&
      !Belongs(&ARow, PreciousMetals(&APortfolio)))
    if (const std::optional<double> rate = CurrencyRate(APortfolio.GridCurrencyList(), ACurrencyID))
      SetNodeValue(ARow.Rate(), *rate);
}
