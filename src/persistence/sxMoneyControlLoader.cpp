#include "persistence/sxMoneyControlLoader.h"

#include "core/sxCachedCast.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxCustomNode.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxMoneyGroup.h"
#include "persistence/sxXMLValues.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <cstring>
#include <map>

namespace {

using namespace sxXMLValues;

const QString SummarySection = QStringLiteral("OperationsSummary");
const QString ConfigSection = QStringLiteral("MoneyControlConfig");

// The attributes the operation dialog adds by itself: never stored.
const TsxOperationAttributes DefaultAttributes{TsxOperationAttribute::atrCurrency};
constexpr int AttributeCount = 9;

void SetText(pugi::xml_node AElement, const char* AName, const char* AValue)
{
  AElement.append_attribute(AName).set_value(AValue);
}

void SetTrue(pugi::xml_node AElement, const char* AName)
{
  SetText(AElement, AName, "true");
}

void SetInt(pugi::xml_node AElement, const char* AName, std::int64_t AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, IntToText(AValue, buffer));
}

void SetFloat(pugi::xml_node AElement, const char* AName, double AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, FloatToText(AValue, buffer));
}

void SetGUID(pugi::xml_node AElement, const char* AName, const QUuid& AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, GUIDToText(AValue, buffer));
}

// Inside the financial group (or the group itself).
bool InFinancialGroup(TsxCustomRow* ARow)
{
  for (TsxCustomRow* row = ARow; row; row = row->GetParentRow())
    if (sxCachedCast<TsxMoneyControlFinancialGroup>(row))
      return true;
  return false;
}

double NodeValue(TsxCustomRow* ARow, TsxCustomCol* ACol)
{
  if (!ARow || !ACol)
    return 0;
  TsxCustomNode* node = ARow->GetNode(ACol->GetIndex());
  return node ? node->Value() : 0;
}

// An integer from AMin to AMax, when the attribute is there and not empty (empty means none).
void CheckInt(const pugi::xml_node& AElement, const char* AName, const QString& ASection, std::int64_t AMin,
              std::int64_t AMax)
{
  std::int64_t value = 0;
  if (const pugi::xml_attribute attribute = AElement.attribute(AName);
      attribute && *attribute.value() && (!TryTextToInt(attribute.value(), value) || value < AMin || value > AMax))
    TsxTreeGridLoader::RaiseCorrupt(ASection, QStringLiteral("неверное значение \"%1\" в атрибуте \"%2\"")
                                                .arg(QString::fromUtf8(attribute.value()), QString::fromLatin1(AName)));
}

} // namespace

TsxMoneyControlLoader::TsxMoneyControlLoader(TsxTreeGrid* AOwnerGrid)
  : TsxTreeGridLoader(AOwnerGrid), FControl(dynamic_cast<TsxMoneyControl*>(AOwnerGrid))
{
  if (!FControl)
    sxNotificator::Error(QStringLiteral("Загрузчик таблицы доходов и расходов создан для другой таблицы: ") +
                         QString::fromLatin1(AOwnerGrid->className()));
  FSaveTitle = false;
  FLoadMissingRows = false;
  FLoadMissingCols = false;
}

// --- configuration ---------------------------------------------------------------------------

void TsxMoneyControlLoader::WriteRowConfig(pugi::xml_node AParentElement, TsxCustomRow* ARow)
{
  auto* configurable = sxCachedCast<TsxConfigurableMoneyCategoryRow>(ARow);
  // A row the user added and removed again is gone; tag rows of the financial group are
  // made from the holdings.
  if (configurable && configurable->UserbyAdded() && configurable->UserbyRemoved())
    return;
  auto* tagRow = sxCachedCast<TsxMoneyControlTagRow>(ARow);
  if (tagRow && InFinancialGroup(ARow))
    return;
  TsxTreeGridLoader::WriteRowConfig(AParentElement, ARow);
  pugi::xml_node element = AParentElement.last_child();

  if (configurable) {
    const TsxOperationEditLastUsedData last = configurable->LastUsed();
    const TsxOperationAttributes extra = last.Attributes - DefaultAttributes;
    const bool attributes = !(last.Attributes == DefaultAttributes) && extra.ToBits() != 0;
    if (!last.SubCategoryID.isNull() || !last.AccountID.isNull() || !last.CurrencyID.isNull() || last.FactDay != 0 ||
        last.PlanDay != 0 || attributes) {
      pugi::xml_node used = element.append_child("LastUsed");
      if (!last.SubCategoryID.isNull())
        SetGUID(used, "SubCategoryID", last.SubCategoryID);
      if (!last.AccountID.isNull())
        SetGUID(used, "AccountID", last.AccountID);
      if (!last.CurrencyID.isNull())
        SetGUID(used, "CurrencyID", last.CurrencyID);
      if (last.FactDay != 0)
        SetInt(used, "FactDay", last.FactDay);
      if (last.PlanDay != 0)
        SetInt(used, "PlanDay", last.PlanDay);
      if (attributes)
        SetInt(used, "Attributes", extra.ToBits());
    }
    if (configurable->OfficiallyAdded())
      SetTrue(element, "OffyAdd");
    if (configurable->OfficiallyRemoved())
      SetTrue(element, "OffyRem");
    if (configurable->UserbyAdded())
      SetTrue(element, "UserAdd");
    SetText(element, "Title", configurable->StoredTitle().toUtf8().constData());
    if (configurable->HasUserConfig())
      if (const QString external = configurable->UserConfig()->ExternalIDInfo(); !external.isEmpty())
        SetText(element, "ExternalIDInfo", external.toUtf8().constData());
    if (configurable->UserbyRemoved())
      SetTrue(element, "UserRem");
    WriteUserConfig(element, *configurable);
  }
  if (tagRow)
    SetText(element, "RowClassName", tagRow->className());
  // A new file's "Питание" and its "Овощи, зелень".
  WriteDefaultItem(element, ARow);
  if (auto* group = sxCachedCast<TsxMoneyCategoryGroup>(ARow); group && group->HasChildRows() && !InFinancialGroup(ARow))
    SetText(element, "ListedCategories",
            group->ListedCategories() == TsxListedCategories::lcatTag ? "tag" : "category");
}

void TsxMoneyControlLoader::CheckRowConfig(const pugi::xml_node& AElement)
{
  TsxTreeGridLoader::CheckRowConfig(AElement);
  // An "Attributes" value that is not a number only leaves the set empty. A day is one of a
  // month, 0 none.
  if (const pugi::xml_node used = AElement.child("LastUsed"))
    for (const char* name : {"FactDay", "PlanDay"})
      CheckInt(used, name, ConfigSection, 0, 31);
}

void TsxMoneyControlLoader::ReadRowConfig(const pugi::xml_node& AElement, TsxCustomRow* ARow)
{
  TsxTreeGridLoader::ReadRowConfig(AElement, ARow);
  ReadDefaultItem(AElement, ARow);
  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ARow);
  if (!row)
    return;
  TsxOperationEditLastUsedData last;
  if (const pugi::xml_node used = AElement.child("LastUsed")) {
    for (auto [name, target] : {std::pair{"SubCategoryID", &last.SubCategoryID},
                                std::pair{"AccountID", &last.AccountID}, std::pair{"CurrencyID", &last.CurrencyID}})
      *target = TextToGUID(used.attribute(name).value());
    std::int64_t value = 0;
    if (TryTextToInt(used.attribute("PlanDay").value(), value) && value > 0 && value <= 0xFFFF)
      last.PlanDay = static_cast<std::uint16_t>(value);
    if (TryTextToInt(used.attribute("FactDay").value(), value) && value > 0 && value <= 0xFFFF)
      last.FactDay = static_cast<std::uint16_t>(value);
    if (TryTextToInt(used.attribute("Attributes").value(), value) && value > 0)
      for (int bit = 0; bit < AttributeCount; ++bit)
        if (value & (std::int64_t(1) << bit))
          last.Attributes.Include(static_cast<TsxOperationAttribute>(bit));
  }
  row->SetLastUsed(last);

  if (const pugi::xml_attribute a = AElement.attribute("OffyAdd"))
    row->SetOfficiallyAdded(TextToBool(a.value()));
  if (const pugi::xml_attribute a = AElement.attribute("OffyRem"))
    row->SetOfficiallyRemoved(TextToBool(a.value()));
  if (const pugi::xml_attribute a = AElement.attribute("UserAdd")) {
    row->SetUserbyAdded(TextToBool(a.value()));
    if (row->UserbyAdded())
      row->SetConfigurableProperties(row->ConfigurableProperties() +
                                     TsxCategoryRowConfigProperties{TsxCategoryRowConfigProperty::cfpTitle,
                                                                    TsxCategoryRowConfigProperty::cfpHidden,
                                                                    TsxCategoryRowConfigProperty::cfpDescr});
  }
  if (const pugi::xml_attribute a = AElement.attribute("Title"))
    row->SetStoredTitle(QString::fromUtf8(a.value()));
  if (const pugi::xml_attribute a = AElement.attribute("ExternalIDInfo"); a && *a.value())
    row->UserConfig()->SetExternalIDInfo(QString::fromUtf8(a.value()));
  // A category the user removed enters the register of removed rows, which sets its leftover
  // operations aside when they are loaded.
  if (const pugi::xml_attribute a = AElement.attribute("UserRem")) {
    row->SetUserbyRemoved(TextToBool(a.value()));
    if (row->UserbyRemoved() && !FControl->RemByUserCategories().contains(row->ID()))
      FControl->RemByUserCategories().insert(row->ID(), row->Appointment());
  }
  if (const pugi::xml_node user = AElement.child("UserConfig")) {
    const TsxCategoryRowConfigProperties properties = row->ConfigurableProperties();
    if (!properties.IsEmpty()) {
      TsxCategoryRowConfig* config = row->UserConfig();
      if (const pugi::xml_attribute a = user.attribute("Hidden");
          a && properties.Contains(TsxCategoryRowConfigProperty::cfpHidden))
        config->SetHidden(TextToBool(a.value()));
      if (const pugi::xml_attribute a = user.attribute("Title");
          a && properties.Contains(TsxCategoryRowConfigProperty::cfpTitle))
        config->SetTitle(QString::fromUtf8(a.value()));
      if (const pugi::xml_attribute a = user.attribute("Descr");
          a && properties.Contains(TsxCategoryRowConfigProperty::cfpDescr))
        config->SetDescr(QString::fromUtf8(a.value()));
    }
  }
  if (auto* group = dynamic_cast<TsxMoneyCategoryGroup*>(ARow))
    if (qstricmp(AElement.attribute("ListedCategories").value(), "tag") == 0)
      group->SetListedCategories(TsxListedCategories::lcatTag);
}

void TsxMoneyControlLoader::WriteColConfig(pugi::xml_node AParentElement, TsxCustomCol* ACol)
{
  TsxTreeGridLoader::WriteColConfig(AParentElement, ACol);
  if (const QByteArray code = ACol->Appointment(); !code.isEmpty())
    FFullColsConfig.insert(code, TsxColConfigInfo{ACol->StoredWidth(), ACol->Visible()});
}

void TsxMoneyControlLoader::ReadConfigBody(const pugi::xml_node& AConfig)
{
  FFullColsConfig = TsxColConfigDictionary();
  FOwnsFullColsConfig = true;
  // The register of removed rows describes the rows of the configuration read last: a new file
  // or a restored backup must not set aside the operations of a category another file removed.
  FControl->RemByUserCategories().clear();
  TsxTreeGridLoader::ReadConfigBody(AConfig);
  // The widths of both period modes go to the column set, which restores them whenever the
  // columns are laid out again.
  if (auto* columns = dynamic_cast<IsxMoneyControlGridColumns*>(FControl->GetColumns())) {
    columns->SetOriginalConfig(TsxColConfigFactory::KeepColConfigs(FControl, std::move(FFullColsConfig)));
    FFullColsConfig = TsxColConfigDictionary();
    FOwnsFullColsConfig = false;
  }
}

bool TsxMoneyControlLoader::KeepExistingGridConfig(pugi::xml_node AOldConfig, pugi::xml_node ANewConfig)
{
  KeepOtherModeCols(FControl->PeriodController(), AOldConfig, ANewConfig);
  return false;
}

void TsxMoneyControlLoader::WriteUserConfig(pugi::xml_node AElement, TsxConfigurableMoneyCategoryRow& ARow)
{
  const TsxCategoryRowConfigProperties properties = ARow.ConfigurableProperties();
  if (properties.IsEmpty() || !ARow.HasUserConfig())
    return;
  const TsxCategoryRowConfig* config = ARow.UserConfig();
  pugi::xml_node user = AElement.append_child("UserConfig");
  if (properties.Contains(TsxCategoryRowConfigProperty::cfpHidden))
    SetText(user, "Hidden", config->Hidden() ? "true" : "false");
  if (properties.Contains(TsxCategoryRowConfigProperty::cfpTitle) && !config->Title().isEmpty())
    SetText(user, "Title", config->Title().toUtf8().constData());
  if (properties.Contains(TsxCategoryRowConfigProperty::cfpDescr) && !config->Descr().isEmpty())
    SetText(user, "Descr", config->Descr().toUtf8().constData());
}

void TsxMoneyControlLoader::KeepOtherModeCols(const TsxPeriodController* AController, pugi::xml_node AOldConfig,
                                              pugi::xml_node ANewConfig)
{
  if (!AController)
    return;
  const char* prefix = AController->AllYearsMode() ? "Month:" : "Year:";
  const std::size_t length = std::strlen(prefix);
  pugi::xml_node target = EnsureChild(ANewConfig, "DataCols");
  const pugi::xml_node cols = AOldConfig.child("DataCols");
  for (pugi::xml_node col = cols.last_child(); col; col = col.previous_sibling())
    if (qstrnicmp(col.attribute("Appointment").value(), prefix, static_cast<uint>(length)) == 0)
      target.append_copy(col);
}

// --- data ------------------------------------------------------------------------------------

void TsxMoneyControlLoader::ShownYears(int& AFirst, int& ALast) const
{
  const TsxPeriodController* controller = FControl->PeriodController();
  if (controller && controller->AllYearsMode()) {
    AFirst = controller->MinPeriodValue();
    ALast = controller->MaxPeriodValue();
  } else {
    AFirst = ALast = FControl->Year();
  }
}

namespace {

// A year's total as the file keeps money, to the kopeck: a sum of amounts carries the last
// places of the doubles it was added from (120455.11000000002), which depend on the order it
// was added in. The reader sums the year's operations in another order; what both keep is the
// kopecks. Past the magnitude where a double holds every kopeck the total stays as it is.
double KeptTotal(double AValue)
{
  if (!(std::fabs(AValue) < sxXMLValues::KopeckExactMagnitude))
    return AValue;
  const double kept = std::nearbyint(AValue * 100) / 100;
  return kept == 0 ? 0 : kept; // no "-0"
}

} // namespace

bool TsxMoneyControlLoader::StorableTotals(double AFact, double APlan)
{
  return sxXMLValues::IsStorableTotal(KeptTotal(AFact)) && sxXMLValues::IsStorableTotal(KeptTotal(APlan));
}

void TsxMoneyControlLoader::AddTotals(pugi::xml_node ACategory, int AYear, double AFact, double APlan)
{
  // A total the next open would refuse as past any sum of amounts (interest counted at a large
  // kept rate can make one) is not written, nor the other figure of its year: the open works
  // that year out from its operations, as for a year the file keeps no totals of, and the
  // operations keep every value the user gave.
  if (!StorableTotals(AFact, APlan))
    return;
  pugi::xml_node totals = ACategory.append_child("TotalsOfYear");
  SetInt(totals, "Year", AYear);
  SetFloat(totals, "FactValue", KeptTotal(AFact));
  SetFloat(totals, "PlanValue", KeptTotal(APlan));
}

void TsxMoneyControlLoader::WriteRowValues(pugi::xml_node ACategory, TsxCustomRow* ARow)
{
  if (dynamic_cast<TsxMoneyGroup*>(ARow))
    return;
  TsxMoneyControlGridColumns* columns = FControl->Columns();
  const TsxPeriodController* controller = FControl->PeriodController();
  if (controller && controller->AllYearsMode()) {
    for (int year = controller->MinPeriodValue(); year <= controller->MaxPeriodValue(); ++year) {
      const int index = controller->PeriodIndex(year);
      const double fact = NodeValue(ARow, FControl->ColByAppointment(columns->PeriodColCode(index, false)));
      const double plan = NodeValue(ARow, FControl->ColByAppointment(columns->PeriodColCode(index, true)));
      if (fact != 0 || plan != 0)
        AddTotals(ACategory, year, fact, plan);
    }
    return;
  }
  const double fact = NodeValue(ARow, columns->YearTotals());
  const double plan = NodeValue(ARow, columns->YearTotalsPlan());
  if (fact != 0 || plan != 0)
    AddTotals(ACategory, FControl->Year(), fact, plan);
}

pugi::xml_node TsxMoneyControlLoader::FindDataNode()
{
  return FindDataIn(*FFileData);
}

pugi::xml_node TsxMoneyControlLoader::FindDataIn(const pugi::xml_document& ADocument) const
{
  const pugi::xml_node section = FindSection(ADocument, DataSectionName);
  if (!section.first_child())
    return pugi::xml_node();
  return section.child(SummaryName).child(TemporalDataName);
}

namespace {

enum class TsxStoredTotal
{
  stSkipped,   // not read: no year, no value, or a year shown in the all-years mode
  stShownYear, // the year shown in the one-year mode: data, but its operations give it
  stAdded      // added to the incoming totals
};

// What the reading does with one child of a stored "Category".
TsxStoredTotal ClassifyTotal(const pugi::xml_node& ATotals, bool AAllYears, int AFirst, int ALast,
                             pugi::xml_attribute& AFact, pugi::xml_attribute& APlan)
{
  AFact = ATotals.attribute("FactValue");
  if (!AFact)
    AFact = ATotals.attribute("Value"); // files of older versions
  APlan = ATotals.attribute("PlanValue");
  const pugi::xml_attribute yearAttribute = ATotals.attribute("Year");
  std::int64_t year = 0;
  if (std::strcmp(ATotals.name(), "TotalsOfYear") != 0 || !yearAttribute || (!AFact && !APlan) ||
      !TryTextToInt(yearAttribute.value(), year) || year <= 0)
    return TsxStoredTotal::stSkipped;
  if (AAllYears && year >= AFirst && year <= ALast)
    return TsxStoredTotal::stSkipped;
  if (!AAllYears && year == AFirst)
    return TsxStoredTotal::stShownYear;
  return TsxStoredTotal::stAdded;
}

} // namespace

void TsxMoneyControlLoader::CheckDataBody(const pugi::xml_node& AData)
{
  const pugi::xml_node summary = AData.parent();
  std::int64_t active = 0;
  if (const pugi::xml_attribute attribute = summary.attribute("ActivePeriod");
      attribute && (!TryTextToInt(attribute.value(), active) || active < 0 || active > 9999))
    RaiseCorrupt(SummarySection, QStringLiteral("неверное значение \"ActivePeriod\": \"%1\"")
                                   .arg(QString::fromUtf8(attribute.value())));
  // Only the totals the reading adds up are checked: those of categories without a row and of
  // the years it passes over are never read.
  int first = 0, last = 0;
  ShownYears(first, last);
  const TsxPeriodController* controller = FControl->PeriodController();
  const bool allYears = controller && controller->AllYearsMode();
  if (!allYears && active > 0)
    first = last = static_cast<int>(active);
  double value = 0;
  QHash<QUuid, QSet<std::int64_t>> yearsOf;
  for (pugi::xml_node category = AData.first_child(); category; category = category.next_sibling()) {
    if (std::strcmp(category.name(), "Category") != 0)
      continue;
    // A year past the last a date can have is refused, in every category; a year of 0 or less
    // or one that is no number is passed over (and dropped by the next save).
    for (pugi::xml_node totals = category.first_child(); totals; totals = totals.next_sibling()) {
      std::int64_t year = 0;
      if (const pugi::xml_attribute attribute = totals.attribute("Year");
          std::strcmp(totals.name(), "TotalsOfYear") == 0 && TryTextToInt(attribute.value(), year) && year > 9999)
        RaiseCorrupt(SummarySection, QStringLiteral("неверное значение \"%1\" в атрибуте \"Year\"")
                                       .arg(QString::fromUtf8(attribute.value())));
    }
    const QUuid id = TextToGUID(category.attribute("ID").value());
    if (!category.attribute("ID") || !FControl->RowByID(id))
      continue;
    // A year's totals stand once in a category, whatever elements hold it: twice, they would be
    // added twice.
    QSet<std::int64_t>& years = yearsOf[id];
    for (pugi::xml_node totals = category.first_child(); totals; totals = totals.next_sibling()) {
      pugi::xml_attribute fact, plan;
      if (ClassifyTotal(totals, allYears, first, last, fact, plan) != TsxStoredTotal::stAdded)
        continue;
      std::int64_t year = 0;
      const pugi::xml_attribute yearAttribute = totals.attribute("Year");
      TryTextToInt(yearAttribute.value(), year);
      if (years.contains(year))
        RaiseCorrupt(SummarySection,
                     QStringLiteral("неверное значение \"%1\" в атрибуте \"Year\": итоги %2 года категории %3 записаны дважды")
                       .arg(QString::fromUtf8(yearAttribute.value()))
                       .arg(year)
                       .arg(QString::fromUtf8(category.attribute("ID").value())));
      years.insert(year);
      for (const pugi::xml_attribute& a : {fact, plan})
        if (a && !TryTextToTotal(a.value(), value))
          RaiseCorrupt(SummarySection, QStringLiteral("неверное значение \"%1\" в атрибуте \"%2\"")
                                         .arg(QString::fromUtf8(a.value()), QString::fromUtf8(a.name())));
    }
  }
}

bool TsxMoneyControlLoader::ReadGridData()
{
  FControl->SetStoredTotals({});
  return TsxTreeGridLoader::ReadGridData();
}

void TsxMoneyControlLoader::ReadDataBody(const pugi::xml_node& AData)
{
  std::int64_t active = 0;
  if (TryTextToInt(AData.parent().attribute("ActivePeriod").value(), active) && active > 0)
    FControl->SetYear(static_cast<int>(active));
  int first = 0, last = 0;
  ShownYears(first, last);
  const TsxPeriodController* controller = FControl->PeriodController();
  const bool allYears = controller && controller->AllYearsMode();
  TsxMoneyControlGridColumns* columns = FControl->Columns();
  TsxMoneyControl::TsxStoredTotals stored;
  // A category may stand in more than one element (another writer's spelling of its ID beside
  // the program's own): its incoming totals sum them all.
  std::map<TsxCustomRow*, std::pair<double, double>> sums;
  for (pugi::xml_node category = AData.last_child(); category; category = category.previous_sibling()) {
    if (std::strcmp(category.name(), "Category") != 0 || !category.attribute("ID"))
      continue;
    TsxCustomRow* row = FControl->RowByID(TextToGUID(category.attribute("ID").value()));
    if (!row)
      continue;
    auto& [factSum, planSum] = sums[row];
    for (pugi::xml_node totals = category.first_child(); totals; totals = totals.next_sibling()) {
      pugi::xml_attribute fact, plan;
      const TsxStoredTotal kind = ClassifyTotal(totals, allYears, first, last, fact, plan);
      if (kind == TsxStoredTotal::stSkipped)
        continue;
      FControl->SetDataWasEmptyOnLoad(false);
      if (kind == TsxStoredTotal::stShownYear)
        continue;
      std::int64_t year = 0;
      TsxMoneyControl::TsxYearFigures figures;
      double value = 0;
      if (fact && TryTextToTotal(fact.value(), value))
        figures.Fact = value;
      if (plan && TryTextToTotal(plan.value(), value))
        figures.Plan = value;
      factSum += figures.Fact;
      planSum += figures.Plan;
      if (TryTextToInt(totals.attribute("Year").value(), year))
        stored[{row->ID(), static_cast<int>(year)}] = figures;
    }
  }
  for (const auto& [row, sum] : sums) {
    const auto& [factSum, planSum] = sum;
    if (TsxCustomNode* node = row->GetNode(columns->IncomingTotals() ? columns->IncomingTotals()->GetIndex() : -1))
      node->SetValue(factSum);
    if (TsxCustomNode* node =
          row->GetNode(columns->IncomingTotalsPlan() ? columns->IncomingTotalsPlan()->GetIndex() : -1))
      node->SetValue(planSum);
  }
  FControl->SetStoredTotals(std::move(stored));
}

bool TsxMoneyControlLoader::MergeDataInto(pugi::xml_document& ADocument, pugi::xml_node ANewSection)
{
  pugi::xml_node stored =
    EnsureChild(EnsureChild(EnsureSection(ADocument, DataSectionName), SummaryName), TemporalDataName);
  pugi::xml_attribute version = stored.attribute("ParserVersion");
  if (!version)
    version = stored.append_attribute("ParserVersion");
  version.set_value(GetParserVersion().constData());
  int first = 0, last = 0;
  ShownYears(first, last);
  for (pugi::xml_node category = stored.last_child(); category; category = category.previous_sibling())
    for (pugi::xml_node totals = category.last_child(); totals;) {
      const pugi::xml_node previous = totals.previous_sibling();
      std::int64_t year = 0;
      if (std::strcmp(totals.name(), "TotalsOfYear") == 0 &&
          (!TryTextToInt(totals.attribute("Year").value(), year) || year < 1 || (year >= first && year <= last)))
        category.remove_child(totals);
      totals = previous;
    }
  for (pugi::xml_node category = ANewSection.first_child(); category; category = category.next_sibling()) {
    if (std::strcmp(category.name(), "Category") != 0)
      continue;
    pugi::xml_node target = stored.find_child_by_attribute("Category", "ID", category.attribute("ID").value());
    if (!target) {
      stored.append_copy(category);
      continue;
    }
    for (pugi::xml_node child = category.first_child(); child; child = child.next_sibling())
      target.append_copy(child);
  }
  MergeReplacedTotals(stored, first, last);
  return true;
}

void TsxMoneyControlLoader::MergeReplacedTotals(pugi::xml_node AStored, int AFirst, int ALast)
{
  // The totals of years not shown that their operations replaced go in as the operations make
  // them (a total of 0 goes out); the years this save covers were written above.
  char buffer[TextBufferSize];
  for (const auto& [key, figures] : FControl->ReplacedTotals()) {
    const int year = key.second;
    if (year < 1 || (year >= AFirst && year <= ALast))
      continue;
    // Every element of the category, whatever the case of its ID, gives up the year.
    pugi::xml_node category;
    for (pugi::xml_node element = AStored.first_child(); element;) {
      const pugi::xml_node nextElement = element.next_sibling();
      if (std::strcmp(element.name(), "Category") == 0 && TextToGUID(element.attribute("ID").value()) == key.first) {
        for (pugi::xml_node totals = element.first_child(); totals;) {
          const pugi::xml_node next = totals.next_sibling();
          std::int64_t stored = 0;
          if (std::strcmp(totals.name(), "TotalsOfYear") == 0 &&
              TryTextToInt(totals.attribute("Year").value(), stored) && stored == year)
            element.remove_child(totals);
          totals = next;
        }
        if (!element.first_child())
          AStored.remove_child(element);
        else if (!category)
          category = element;
      }
      element = nextElement;
    }
    if ((figures.Fact == 0 && figures.Plan == 0) || !StorableTotals(figures.Fact, figures.Plan))
      continue;
    if (!category) {
      category = AStored.append_child("Category");
      category.append_attribute("ID").set_value(GUIDToText(key.first, buffer));
    }
    AddTotals(category, year, figures.Fact, figures.Plan);
  }
}

// --- class object ----------------------------------------------------------------------------

TsxCustomGridLoader* TsxMoneyControlLoaderClass::CreateLoader(TsxTreeGrid* AOwnerGrid) const
{
  return new TsxMoneyControlLoader(AOwnerGrid);
}

const TsxMoneyControlLoaderClass& TsxMoneyControlLoaderClass::Instance()
{
  static const TsxMoneyControlLoaderClass instance;
  return instance;
}
