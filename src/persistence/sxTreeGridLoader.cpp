/*
 * Loads and saves a tree grid's configuration (its rows, columns and active period) and its data
 * as XML, and merges what a save writes into the document the file already holds. Each public
 * entry point opens a bracket of grid hooks, takes the grid's and the loader's locks, and works on
 * the shared document FFileData, which InitFileData(true) resets before and after. A configuration
 * is read in two passes. CheckConfig validates everything and PlanRows decides, for codes written
 * with different IDs, which elements are read, skipped or given a fresh code; only then does
 * ReadConfigBody rebuild the grid. The plan (FRowPlan) is keyed by XML node, so it holds only for
 * the document it was made on and is made again before reading.
 */
#include "persistence/sxTreeGridLoader.h"
#include "persistence/sxXMLLimits.h"

#include "core/sxAppointments.h"
#include "core/sxCachedCast.h"
#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxCustomNode.h"
#include "grid/sxRowKeyIndex.h"
#include "grid/sxTreeGrid.h"
#include "grid/sxTreeRow.h"
#include "money/sxCategoryRow.h"
#include "money/sxMoneyRowClasses.h"
#include "persistence/sxXMLValues.h"
#include "platform/sxClassRegistry.h"

#include <QSet>
#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>

namespace {

using namespace sxXMLValues;

// The predefined unit-trust holdings that were once removed from the defaults: a file
// that still holds them gets them back.
const char* const KeepLoadingList[] = {
  "PORTFOLIO:INVESTMENTS:UNITTRUST:TROIKA:ELECTRO",   "PORTFOLIO:INVESTMENTS:UNITTRUST:TROIKA:FINANS",
  "PORTFOLIO:INVESTMENTS:UNITTRUST:TROIKA:BRIC",      "PORTFOLIO:INVESTMENTS:UNITTRUST:TROIKA:METALL",
  "PORTFOLIO:INVESTMENTS:UNITTRUST:TROIKA:OILGAS",    "PORTFOLIO:INVESTMENTS:UNITTRUST:VTB:BALANCED",
  "PORTFOLIO:INVESTMENTS:UNITTRUST:FINAM:INDEXMICEX", "PORTFOLIO:INVESTMENTS:UNITTRUST:FINAM:NAROD",
  "PORTFOLIO:INVESTMENTS:UNITTRUST:FINAM:DEPOSIT",    "PORTFOLIO:INVESTMENTS:UNITTRUST:BM:KRASNAYA",
  "PORTFOLIO:INVESTMENTS:UNITTRUST:BM:SEREBR",        "PORTFOLIO:INVESTMENTS:UNITTRUST:BM:KUZNETS",
  "PORTFOLIO:INVESTMENTS:UNITTRUST:RAIFFEISEN:FUNDS"};

// Pairs the grid's before-load hook with its loaded hook, or with its aborted hook and the
// failure (which the grid raises again when no handler takes it).
class TsxLoadBracket
{
public:
  // Which pair of grid hooks a bracket calls: those of the configuration or those of the data.
  enum class TKind
  {
    Config,
    Data
  };
  // The before-hook runs as soon as the bracket is built. A caller that builds it before its
  // guards has that hook run outside them.
  TsxLoadBracket(TsxTreeGrid& AGrid, const QString& AFileName, TKind AKind)
    : FGrid(AGrid), FFileName(AFileName), FKind(AKind)
  {
    if (FKind == TKind::Config)
      FGrid.DoBeforeLoadConfig(&FGrid, FFileName);
    else
      FGrid.DoBeforeLoadData(&FGrid, FFileName);
  }
  // Reached with FOpen still set only when Close was never called, that is when an exception left
  // the scope first. EndLoading then runs here, and its own failure is logged rather than thrown,
  // since a destructor that throws while the stack unwinds ends the program.
  ~TsxLoadBracket()
  {
    if (!FOpen)
      return;
    try {
      FGrid.EndLoading();
    } catch (...) {
      sxNotificator::LogCurrentException(QStringLiteral("EndLoading: "));
    }
  }
  // FOpen is cleared first, so the destructor does nothing once a hook has been chosen. A non-null
  // failure always goes to the aborted hook, whatever the kind.
  void Close(const std::exception_ptr& AFailure)
  {
    FOpen = false;
    if (AFailure)
      FGrid.DoLoadAborted(&FGrid, FFileName, AFailure);
    else if (FKind == TKind::Config)
      FGrid.DoConfigLoaded(&FGrid, FFileName);
    else
      FGrid.DoDataLoaded(&FGrid, FFileName);
  }
  TsxLoadBracket(const TsxLoadBracket&) = delete;
  TsxLoadBracket& operator=(const TsxLoadBracket&) = delete;

private:
  TsxTreeGrid& FGrid;
  QString FFileName;
  TKind FKind;
  bool FOpen = true;
};

// The same for saves.
class TsxSaveBracket
{
public:
  using TKind = TsxLoadBracket::TKind;
  // As with loading, the before-save hook runs at construction. The save bracket has no destructor
  // of its own: every caller reaches Close because it catches all exceptions.
  TsxSaveBracket(TsxTreeGrid& AGrid, const QString& AFileName, TKind AKind)
    : FGrid(AGrid), FFileName(AFileName), FKind(AKind)
  {
    if (FKind == TKind::Config)
      FGrid.DoBeforeSaveConfig(&FGrid, FFileName);
    else
      FGrid.DoBeforeSaveData(&FGrid, FFileName);
  }
  // A failure goes to the aborted hook; otherwise the saved hook of the bracket's kind runs.
  void Close(const std::exception_ptr& AFailure)
  {
    if (AFailure)
      FGrid.DoSaveAborted(&FGrid, FFileName, AFailure);
    else if (FKind == TKind::Config)
      FGrid.DoConfigSaved(&FGrid, FFileName);
    else
      FGrid.DoDataSaved(&FGrid, FFileName);
  }

private:
  TsxTreeGrid& FGrid;
  QString FFileName;
  TKind FKind;
};

// Appends an attribute on every call without looking for one of the same name, so each name must
// be written once per element.
void SetText(pugi::xml_node AElement, const char* AName, const char* AValue)
{
  AElement.append_attribute(AName).set_value(AValue);
}

// The GUID's text is formed in a stack buffer; pugixml's set_value copies it into the document, so
// the buffer may end with the call.
void SetGUID(pugi::xml_node AElement, const char* AName, const QUuid& AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, GUIDToText(AValue, buffer));
}

void SetInt(pugi::xml_node AElement, const char* AName, std::int64_t AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, IntToText(AValue, buffer));
}

// ConfigName values match case-insensitively, both when a configuration is found and when older
// ones are replaced.
bool SameName(const char* A, const char* B)
{
  return qstricmp(A, B) == 0;
}

} // namespace

// The owner grid must be non-null and must publish the loadable events
// (IsxLoadableEventsPublisher); otherwise an error is reported naming its class, or "nil" when
// there is no grid.
TsxTreeGridLoader::TsxTreeGridLoader(TsxTreeGrid* AOwnerGrid) : TsxCustomGridLoader(AOwnerGrid), FGrid(AOwnerGrid)
{
  if (!FGrid || !dynamic_cast<IsxLoadableEventsPublisher*>(FGrid))
    sxNotificator::Error(QString::fromLatin1(FGrid ? FGrid->className() : "nil") + QStringLiteral(" refcount error"));
  FFullColsConfig.reserve(100);
}

TsxTreeGridLoader::~TsxTreeGridLoader() = default;

// A case-insensitive linear search of the fixed list; AAppointment is compared through its
// constData, so it is read as a zero-terminated text.
bool TsxTreeGridLoader::IsOnKeepLoadingList(const QByteArray& AAppointment)
{
  return std::any_of(std::begin(KeepLoadingList), std::end(KeepLoadingList),
                     [&](const char* ACode) { return qstricmp(ACode, AAppointment.constData()) == 0; });
}

// The grid's class name is the ConfigName that tells this grid's configuration apart from the
// others kept in the same section.
QByteArray TsxTreeGridLoader::GridClassName() const
{
  return QByteArray(FGrid->className());
}

// --- sections --------------------------------------------------------------------------------

pugi::xml_node TsxTreeGridLoader::FindSection(const pugi::xml_document& ADocument, const char* ASectionName)
{
  // Two layouts are accepted: the section as a child of RootName, or the section as the document
  // element itself. Anything else gives a null node.
  pugi::xml_node node = ADocument.document_element();
  if (node && qstrcmp(node.name(), RootName) == 0)
    node = node.child(ASectionName);
  return node && qstrcmp(node.name(), ASectionName) == 0 ? node : pugi::xml_node();
}

// An empty document gets a RootName element first. The new section is appended under whatever
// element is the document's root.
pugi::xml_node TsxTreeGridLoader::EnsureSection(pugi::xml_document& ADocument, const char* ASectionName)
{
  if (pugi::xml_node section = FindSection(ADocument, ASectionName))
    return section;
  pugi::xml_node root = ADocument.document_element();
  if (!root)
    root = ADocument.append_child(RootName);
  return root.append_child(ASectionName);
}

// Returns the first child of that name and makes one only when there is none, so repeated calls
// never add duplicates.
pugi::xml_node TsxTreeGridLoader::EnsureChild(pugi::xml_node AParent, const char* AName)
{
  pugi::xml_node child = AParent.child(AName);
  return child ? child : AParent.append_child(AName);
}

// Raises EsxFileCorrupt. The message names the section, taken by the callers from FReadingSection.
void TsxTreeGridLoader::RaiseCorrupt(const QString& ASection, const QString& ADetail)
{
  sxNotificator::Error<EsxFileCorrupt>(QStringLiteral("Файл данных повреждён (раздел \"%1\"): %2").arg(ASection, ADetail));
}

// --- entry points ----------------------------------------------------------------------------

void TsxTreeGridLoader::LoadGridConfig(const QString& AFileName)
{
  // The bracket is built before the guards, so the before-load hook runs outside the update and
  // the locks. Every exception is caught, so the file data is reset and the bracket closed on both
  // paths, with the failure handed to the aborted hook.
  TsxLoadBracket bracket(*FGrid, AFileName, TsxLoadBracket::TKind::Config);
  std::exception_ptr failure;
  try {
    TsxUpdateGuard update(*FGrid);
    TsxItemsLockGuard items(*this);
    TsxDataLockGuard data(*this);
    InitFileData(true);
    // A file that does not load, or that holds no configuration for this grid, leaves the grid on
    // its default configuration.
    const bool read = LoadDocument(FFileData, AFileName) && ReadConfigDocument();
    if (!read)
      SetDefaultConfig();
    // Reached only when reading finished; on a throw the update guard ends without Close.
    update.Close();
  } catch (...) {
    failure = std::current_exception();
  }
  // Runs on success and on failure alike, so the loader leaves the call with the same reset file
  // data it started from.
  InitFileData(true);
  bracket.Close(failure);
}

// Unlike the configuration load, the guards are taken before the bracket. Its hooks therefore run
// under the update and the items locks, and the bracket is destroyed before them.
void TsxTreeGridLoader::LoadGridData(const QString& AFileName)
{
  TsxUpdateGuard update(*FGrid);
  TsxItemsLockGuard gridItems(*FGrid);
  TsxItemsLockGuard items(*this);
  TsxDataLockGuard data(*this);
  TsxLoadBracket bracket(*FGrid, AFileName, TsxLoadBracket::TKind::Data);
  std::exception_ptr failure;
  try {
    InitFileData(true);
    const bool read = LoadDocument(FFileData, AFileName) && ReadDataDocument();
    // When nothing was read and the grid does not add to its data, its data is cleared, so a
    // missing file shows an empty grid rather than the data loaded before.
    if (!read && !AddsToGridData())
      FGrid->ClearGridData();
  } catch (...) {
    failure = std::current_exception();
  }
  InitFileData(true);
  bracket.Close(failure);
}

// No update guard is taken: a save does not change the grid.
void TsxTreeGridLoader::SaveGridConfig(const QString& AFileName)
{
  TsxSaveBracket bracket(*FGrid, AFileName, TsxSaveBracket::TKind::Config);
  std::exception_ptr failure;
  try {
    TsxItemsLockGuard items(*this);
    TsxDataLockGuard data(*this);
    InitFileData(true);
    SaveConfigDocument(AFileName);
  } catch (...) {
    failure = std::current_exception();
  }
  InitFileData(true);
  bracket.Close(failure);
}

// The data save follows the same pattern: the bracket outside, the loader's locks inside the try,
// and a reset of the file data on both paths.
void TsxTreeGridLoader::SaveGridData(const QString& AFileName)
{
  TsxSaveBracket bracket(*FGrid, AFileName, TsxSaveBracket::TKind::Data);
  std::exception_ptr failure;
  try {
    TsxItemsLockGuard items(*this);
    TsxDataLockGuard data(*this);
    InitFileData(true);
    WriteDataInto(AFileName);
  } catch (...) {
    failure = std::current_exception();
  }
  InitFileData(true);
  bracket.Close(failure);
}

// --- the configuration -----------------------------------------------------------------------

void TsxTreeGridLoader::BuildConfigDocument()
{
  // The grid's items lock is held while its rows and columns are walked.
  TsxItemsLockGuard gridItems(*FGrid);
  WriteConfigBody(CreateConfigRoot(*FFileData));
}

// ActivePeriod is written only when non-zero. ReadConfigDocument sets the period only when the
// attribute is present.
pugi::xml_node TsxTreeGridLoader::CreateConfigRoot(pugi::xml_node AParent)
{
  pugi::xml_node root = AParent.append_child(GridConfigName);
  if (const int period = FGrid->TemporalActivePeriod(); period != 0)
    SetInt(root, "ActivePeriod", period);
  return root;
}

void TsxTreeGridLoader::WriteConfigBody(pugi::xml_node AConfig)
{
  // Only rows without a parent are written from this loop; WriteRowConfig nests their children
  // inside their elements.
  SetText(AConfig, "ParserVersion", GetParserVersion().constData());
  pugi::xml_node categories = AConfig.append_child("Categories");
  for (int r = 0; r < FGrid->RowCount(); ++r)
    if (TsxCustomRow* row = FGrid->GetRow(r); row && !row->HasParentRow())
      WriteRowConfig(categories, row);
  pugi::xml_node cols = AConfig.append_child("DataCols");
  // Columns are written from the last to the first, and ReadConfigBody reads DataCols from the
  // last child back. Columns A, B, C become C, B, A in the file and are visited again as A, B, C.
  for (int c = FGrid->ColCount() - 1; c >= 0; --c)
    if (TsxCustomCol* col = FGrid->GetCol(c))
      WriteColConfig(cols, col);
}

namespace {

// The attributes every loader writes for a row or a column.
void WriteSharedAttributes(pugi::xml_node AElement, TsxVisualNodeContainer* AContainer, bool ASaveTitle)
{
  // The ID is always written; the title only when ASaveTitle is set; the value type only when
  // non-zero; the appointment only when it is not empty.
  SetGUID(AElement, "ID", AContainer->ID());
  if (ASaveTitle)
    SetText(AElement, "Title", AContainer->Title().toUtf8().constData());
  if (const int type = static_cast<int>(AContainer->NodesValueType()); type != 0)
    SetInt(AElement, "NodesValueType", type);
  if (const QByteArray code = AContainer->Appointment(); !code.isEmpty())
    SetText(AElement, "Appointment", code.constData());
  if (const int count = AContainer->ValueAccumulationTargetsCount(); count > 0) {
    pugi::xml_node targets = AElement.append_child("AccumulationTargets");
    // Accumulation targets are written in reverse index order, each with its target's ID and the
    // aggregation kind stored at the same index.
    for (int i = count - 1; i >= 0; --i)
      if (TsxCustomNodeContainer* target = AContainer->GetValueAccumulationTargets(i)) {
        pugi::xml_node element = targets.append_child("AccTarget");
        SetGUID(element, "ID", target->ID());
        SetInt(element, "AggregationKind", static_cast<int>(AContainer->GetValueAggregationKinds(i)));
      }
  }
}

} // namespace

void TsxTreeGridLoader::WriteRowConfig(pugi::xml_node AParentElement, TsxCustomRow* ARow)
{
  // Collapsed is always written, as "false" for a row that is not a tree row.
  pugi::xml_node element = AParentElement.append_child("Category");
  WriteSharedAttributes(element, ARow, FSaveTitle);
  auto* tree = sxCachedCast<TsxTreeRow>(ARow);
  SetText(element, "Collapsed", tree && tree->Collapsed() ? "true" : "false");
  if (ARow->HasChildRows())
    WriteChildRows(element, ARow);
}

void TsxTreeGridLoader::WriteChildRows(pugi::xml_node AParentElement, TsxCustomRow* ARow)
{
  // Only tree rows have nested rows written; a null child is passed over.
  auto* tree = sxCachedCast<TsxTreeRow>(ARow);
  if (!tree)
    return;
  for (int i = 0; i < tree->ChildRowsCount(); ++i)
    if (TsxTreeRow* child = tree->ChildRow(i))
      WriteRowConfig(AParentElement, child);
}

void TsxTreeGridLoader::WriteColConfig(pugi::xml_node AParentElement, TsxCustomCol* ACol)
{
  // Width is the column's stored width; TsxTagsControlLoader replaces it afterwards through
  // last_child().
  pugi::xml_node element = AParentElement.append_child("DataCol");
  WriteSharedAttributes(element, ACol, FSaveTitle);
  SetInt(element, "Width", ACol->StoredWidth());
  SetText(element, "GroupNodesValueType", ACol->AutoCalcGroups() ? "true" : "false");
}

// FReadingSection names the section in any corrupt-file message. FindConfigNode is virtual: a
// derived loader may decide its reading mode there.
bool TsxTreeGridLoader::ReadConfigDocument()
{
  TsxUpdateGuard update(*FGrid);
  FReadingSection = QString::fromLatin1(ConfigSectionName);
  const pugi::xml_node config = FindConfigNode();
  if (!config)
    return false;
  // Everything is checked before the grid changes, so that a file that cannot be read
  // leaves the grid as it was.
  CheckConfig(config);
  const pugi::xml_attribute active = config.attribute("ActivePeriod");
  std::int64_t period = 0;
  // CheckConfig has already raised for text that is not a number or lies out of range, so this
  // result need not be tested.
  TryTextToInt(active.value(), period);
  if (active) {
    // Whether the number is one of the grid's periods (a month of 1 to 12, a year shown) only
    // the grid knows: a value it refuses is a damaged value of the file, said like the others.
    try {
      // The grid may still refuse a number that passed the range check; its EsxException becomes a
      // corrupt-file error of the same form as the others.
      FGrid->SetTemporalActivePeriod(static_cast<int>(period));
    } catch (const EsxException&) {
      RaiseCorrupt(FReadingSection,
                   QStringLiteral("неверное значение \"ActivePeriod\": \"%1\"").arg(QString::fromUtf8(active.value())));
    }
  }
  // The rows are read after the period is set.
  ReadConfigBody(config);
  update.Close();
  return true;
}

void TsxTreeGridLoader::CheckConfig(const pugi::xml_node& AConfig)
{
  // "abc" fails to parse and raises; so does any number above MaxActivePeriod.
  std::int64_t period = 0;
  const pugi::xml_attribute active = AConfig.attribute("ActivePeriod");
  // A year (0 or less: every year) or a period's number: nothing past the last year a date
  // can hold, which the period controller would refuse with an error of its own.
  if (active && (!TryTextToInt(active.value(), period) || period < std::numeric_limits<int>::min() ||
                 period > MaxActivePeriod))
    RaiseCorrupt(FReadingSection, QStringLiteral("неверное значение \"ActivePeriod\": \"%1\"")
                                    .arg(QString::fromUtf8(active.value())));
  if (const pugi::xml_node categories = AConfig.child("Categories")) {
    // The plan the checks consult is made for the rows the grid holds now, within a TsxPlanScope
    // over FRowPlan.
    const TsxPlanScope plan(FRowPlan);
    PlanRows(categories);
    // Counts the element levels from Categories up to the document, Categories included. For Root,
    // then the section, then the grid's configuration, then Categories, the count is 4.
    int depth = 0;
    for (pugi::xml_node node = categories; node.type() == pugi::node_element; node = node.parent())
      ++depth;
    // Both depths start at Categories: the first follows the file's nesting, the second is the
    // base for rows found in the grid.
    CheckConfigRows(categories, depth, depth);
  }
  // Only DataCol children are checked; other elements under DataCols are ignored.
  for (pugi::xml_node col = AConfig.child("DataCols").first_child(); col; col = col.next_sibling())
    if (qstrcmp(col.name(), "DataCol") == 0)
      CheckColConfig(col);
  // A derived loader adds its own checks here. All of them run before any change to the grid.
  CheckConfigBody(AConfig);
}

// Checks a given document with the same checks a read makes, without changing the grid. The locks
// are taken because the checks look up the grid's rows by appointment. The data section is checked
// only when AData is set.
void TsxTreeGridLoader::CheckDocument(const pugi::xml_document& ADocument, bool AData)
{
  TsxItemsLockGuard gridItems(*FGrid);
  TsxItemsLockGuard items(*this);
  TsxDataLockGuard data(*this);
  FReadingSection = QString::fromLatin1(ConfigSectionName);
  if (const pugi::xml_node config = FindConfigIn(ADocument))
    CheckConfig(config);
  if (!AData)
    return;
  FReadingSection = QString::fromLatin1(DataSectionName);
  if (const pugi::xml_node data = FindDataIn(ADocument))
    CheckDataBody(data);
}

void TsxTreeGridLoader::CheckConfigRows(const pugi::xml_node& AParent, int ADepth, int ACategoriesDepth)
{
  // Only what the reading will read is checked: an element that finds no row and makes none
  // is passed over, its nested rows with it. The save writes a row found by its appointment
  // where the grid holds it, wherever the file nested it: a row is taken only where the save
  // can write it with its settings, so that what was loaded can always be saved.
  for (pugi::xml_node row = AParent.first_child(); row; row = row.next_sibling())
    if (qstrcmp(row.name(), "Category") != 0)
      continue;
    else if (const TsxRowPlan* plan = PlanOf(row); plan && plan->Kind == TsxRowPlan::TKind::Skip)
      continue;
    else if (const TsxCustomRow* existing = ExistingRowFor(row); existing || AcceptsMissingRow(row) || plan) {
      // A row to be made sits one level below its parent element. A row found in the grid is
      // measured where the save will write it: Categories' depth plus one per row from it up
      // through its parents. With Categories at 4, a found row with one parent lies at 6.
      int depth = ADepth + 1;
      if (existing) {
        depth = ACategoriesDepth;
        for (const TsxCustomRow* up = existing; up; up = up->GetParentRow())
          ++depth;
      }
      if (depth + RowSettingsLevels() > sxXMLLimits::MaxDepth) {
        // The message names the row by its title, else its appointment, else its ID text.
        const char* name = *row.attribute("Title").value()         ? row.attribute("Title").value()
                           : *row.attribute("Appointment").value() ? row.attribute("Appointment").value()
                                                                   : row.attribute("ID").value();
        RaiseCorrupt(FReadingSection, QStringLiteral("категория \"%1\" вложена глубже, чем программа может записать: "
                                                     "на уровень %2 из %3")
                                        .arg(QString::fromUtf8(name))
                                        .arg(depth + RowSettingsLevels())
                                        .arg(sxXMLLimits::MaxDepth));
      }
      CheckRowConfig(row);
      // The nested elements are measured below this row's depth, which for a found row is its
      // depth in the grid.
      CheckConfigRows(row, depth, ACategoriesDepth);
    }
}

TsxCustomRow* TsxTreeGridLoader::ExistingRowFor(const pugi::xml_node& AElement) const
{
  // A Skip or Another plan means no existing row is used: the element is passed over, or it is
  // made afresh.
  if (const TsxRowPlan* plan = PlanOf(AElement); plan && plan->Kind != TsxRowPlan::TKind::Code)
    return nullptr;
  const QByteArray code = PlannedCode(AElement);
  return code.isEmpty() ? nullptr : FGrid->RowByAppointment(code);
}

// Plans are keyed by pugixml's internal node object, so they hold only for the document PlanRows
// walked. An empty plan answers null without a lookup.
const TsxTreeGridLoader::TsxRowPlan* TsxTreeGridLoader::PlanOf(const pugi::xml_node& AElement) const
{
  if (FRowPlan.isEmpty())
    return nullptr;
  const auto found = FRowPlan.constFind(AElement.internal_object());
  return found == FRowPlan.constEnd() ? nullptr : &found.value();
}

// An Another plan carries the fresh code; with no plan the element's own Appointment is used.
QByteArray TsxTreeGridLoader::PlannedCode(const pugi::xml_node& AElement) const
{
  const TsxRowPlan* plan = PlanOf(AElement);
  return plan ? plan->Code : QByteArray(AElement.attribute("Appointment").value());
}

namespace {

QUuid ElementID(const pugi::xml_node& AElement)
{
  // The ID starts null and the result of TryTextToGUID is not looked at, so callers test isNull.
  QUuid id;
  TryTextToGUID(AElement.attribute("ID").value(), id);
  return id;
}

template <typename TVisit>
void ForEachCategory(const pugi::xml_node& AParent, const TVisit& AVisit)
{
  // Visits Category elements depth-first, each before its nested ones. Other children are skipped
  // together with everything below them.
  for (pugi::xml_node element = AParent.first_child(); element; element = element.next_sibling())
    if (qstrcmp(element.name(), "Category") == 0) {
      AVisit(element);
      ForEachCategory(element, AVisit);
    }
}

// The IDs of AIDs that something in the document names besides the configuration's rows
// themselves: an operation (its category, account or holding, a tag of its list), a stored
// total, a setting of another row.
QSet<QUuid> NamedIDs(const pugi::xml_node& ADocument, const QSet<QUuid>& AIDs)
{
  QSet<QUuid> named;
  // Every '{' with at least 38 characters after it is parsed as a braced UUID (36 characters
  // between two braces); one matching a candidate counts as named.
  const auto look = [&](const char* AValue) {
    for (const char* brace = std::strchr(AValue, '{'); brace; brace = std::strchr(brace + 1, '{'))
      if (std::strlen(brace) >= 38)
        if (const QUuid id = QUuid::fromString(QLatin1StringView(brace, 38)); AIDs.contains(id))
          named.insert(id);
  };
  // Only attribute values are scanned, never text nodes. The walk marks everything below an
  // element named ConfigSectionName as configuration.
  const auto walk = [&](const auto& ASelf, const pugi::xml_node& ANode, bool AConfig) -> void {
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element)
        continue;
      const bool config = AConfig || qstrcmp(child.name(), TsxTreeGridLoader::ConfigSectionName) == 0;
      const bool row = config && qstrcmp(child.name(), "Category") == 0;
      // Inside the configuration the ID attribute of a Category is the row's own and does not
      // count. Its other attributes, and every attribute of other elements such as an AccTarget's
      // ID, do.
      for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
        if (!(row && qstrcmp(a.name(), "ID") == 0))
          look(a.value());
      ASelf(ASelf, child, config);
    }
  };
  // The walk starts at the root of the whole document, so the data section and the other grids'
  // configurations are searched too.
  walk(walk, ADocument, false);
  return named;
}

} // namespace

QString TsxTreeGridLoader::RowNotesText(const QStringList& ANotes)
{
  // No notes gives an empty text; otherwise the count, then the notes joined, ending with a full
  // stop.
  if (ANotes.isEmpty())
    return QString();
  return QStringLiteral("В файле данных есть строки с одним кодом и разными идентификаторами (%1). Каждая загружена "
                        "отдельной строкой со своими операциями; строка, прочитанная второй, получила собственный "
                        "код и будет записана под ним при сохранении:\r\n")
           .arg(ANotes.size()) +
         ANotes.join(QStringLiteral(";\r\n")) + QLatin1Char('.');
}

void TsxTreeGridLoader::PlanRows(const pugi::xml_node& ACategories)
{
  FRowPlan.clear();
  FPlanNotes.clear();
  // 1. the appointments written with different IDs (every load passes here: the texts are
  // compared, an ID is read only where two differ)
  QHash<QByteArray, pugi::xml_node> firstWithID;
  QSet<QByteArray> twice;
  QSet<QUuid> candidates;
  // Finds the code keys written with more than one ID. Each key remembers its first element whose
  // ID parses. Elements without a code or an ID take no part.
  ForEachCategory(ACategories, [&](const pugi::xml_node& AElement) {
    const char* code = AElement.attribute("Appointment").value();
    const char* idText = AElement.attribute("ID").value();
    if (!*code || !*idText)
      return;
    // fromRawData wraps the attribute text without copying it; the key is what sxCodeKey gives, so
    // codes are compared through sxCodeKey.
    const QByteArray key = sxCodeKey(QByteArray::fromRawData(code, static_cast<qsizetype>(std::strlen(code))));
    const auto first = firstWithID.constFind(key);
    if (first == firstWithID.constEnd()) {
      if (!ElementID(AElement).isNull())
        firstWithID.insert(key, AElement);
    } else if (qstricmp(first.value().attribute("ID").value(), idText) != 0)
      if (const QUuid id = ElementID(AElement), firstID = ElementID(first.value()); !id.isNull() && id != firstID) {
        twice.insert(key);
        candidates.insert(firstID);
        candidates.insert(id);
      }
  });
  // With no duplicates FRowPlan stays empty, and every element is then read by its own attribute
  // code.
  if (twice.isEmpty())
    return;
  // Every code key in the file, so that a fresh code never collides with one the file uses
  // elsewhere.
  QSet<QByteArray> fileCodes;
  ForEachCategory(ACategories, [&](const pugi::xml_node& AElement) {
    if (const QByteArray code(AElement.attribute("Appointment").value()); !code.isEmpty())
      fileCodes.insert(sxCodeKey(code));
  });
  // Only the IDs involved in duplicates are looked for elsewhere in the document.
  const QSet<QUuid> named = NamedIDs(ACategories.root(), candidates);

  // 2. the reading's walk: an element is read when its row is found or made, and only then its
  // nested rows
  struct TsxClaim
  {
    // The ID of the element first read into the row of the code, null when that element had none.
    QUuid ID;
    // Whether that element is an empty duplicate.
    bool Empty = false;
    // The elements read into the row so far: an empty duplicate's are not read after all
    // when an element of the code that is not empty follows.
    QList<pugi::xml_node> Elements;
  };
  QHash<QByteArray, TsxClaim> claims;
  // For a code key and an ID, the code the row of that ID was read under: the file's code, or the
  // fresh one it was given.
  QHash<QPair<QByteArray, QUuid>, QByteArray> readByID;
  // Keys whose row is found in the grid or made by an earlier element, so later elements of the
  // same code are read into it.
  QSet<QByteArray> made;
  // The keys of the fresh codes handed out so far.
  QSet<QByteArray> given;
  const auto gridHas = [&](const QByteArray& ACode) { return FGrid->RowByAppointment(ACode) != nullptr; };
  // Bare: no UserAdd mark and no nested Category.
  const auto bare = [](const pugi::xml_node& AElement) {
    return !AElement.attribute("UserAdd") && !AElement.child("Category");
  };
  // An element counts as an empty duplicate when it is bare and no other part of the document
  // names its ID.
  const auto emptyDuplicate = [&](const pugi::xml_node& AElement, const QUuid& AID) {
    return bare(AElement) && !named.contains(AID);
  };
  // The search for a free number resumes where the last one of the code stopped: the numbers
  // below it are taken for the rest of the plan, and a file of many rows of one code is read in
  // time proportional to its rows.
  QHash<QByteArray, int> nextNumber;
  // Numbers are tried from 2 up through sxNumberedCode. When the file holds the code numbered 2
  // and the one numbered 3 is free, 3 is given and the next search for that code starts at 4.
  const auto freshCode = [&](const QByteArray& ACode) {
    const QByteArray base = sxCodeKey(ACode);
    auto found = nextNumber.find(base);
    if (found == nextNumber.end())
      found = nextNumber.insert(base, 2);
    int& next = found.value();
    for (;; ++next) {
      const QByteArray code = sxNumberedCode(ACode, next);
      const QByteArray key = sxCodeKey(code);
      if (!fileCodes.contains(key) && !given.contains(key) && !gridHas(code)) {
        given.insert(key);
        ++next;
        return code;
      }
    }
  };
  // A note names the row by its title, or by its code when the title is empty.
  const auto title = [](const pugi::xml_node& AElement, const QByteArray& ACode) {
    const char* text = AElement.attribute("Title").value();
    return *text ? QString::fromUtf8(text) : QString::fromUtf8(ACode);
  };
  // The walk follows the reading: an element's nested rows are visited only when the element
  // itself is read.
  const auto walk = [&](const auto& ASelf, const pugi::xml_node& AParent) -> void {
    for (pugi::xml_node element = AParent.first_child(); element; element = element.next_sibling()) {
      if (qstrcmp(element.name(), "Category") != 0)
        continue;
      const QByteArray code(element.attribute("Appointment").value());
      const QByteArray key = sxCodeKey(code);
      bool read = false;
      // An element without a code can only be made, so it is read only when a missing row is
      // accepted.
      if (code.isEmpty())
        read = AcceptsMissingRow(element);
      else if (!twice.contains(key)) {
        read = made.contains(key) || gridHas(code) || AcceptsMissingRow(element);
        if (read)
          made.insert(key);
      } else {
        const QUuid id = ElementID(element);
        TsxRowPlan plan{TsxRowPlan::TKind::Code, code};
        const auto again = id.isNull() ? readByID.constEnd() : readByID.constFind({key, id});
        const auto claim = claims.find(key);
        // The same (code, ID) pair seen before is read again under the code recorded for it. It
        // joins the claim's elements only when it is the claim's row.
        if (again != readByID.constEnd()) {
          // the same row written again, under the code it was read with
          plan.Code = again.value();
          read = true;
          if (claim != claims.end() && claim->ID == id)
            claim->Elements.append(element);
        } else if (claim == claims.end()) {
          read = made.contains(key) || gridHas(code) || AcceptsMissingRow(element);
          if (read) {
            made.insert(key);
            claims.insert(key, {id, !id.isNull() && emptyDuplicate(element, id), {element}});
            if (!id.isNull())
              readByID.insert({key, id}, code);
          }
        } else if (claim->ID.isNull() || id.isNull()) {
          read = true;
          claim->Elements.append(element);
          if (claim->ID.isNull() && !id.isNull()) {
            claim->ID = id;
            claim->Empty = emptyDuplicate(element, id);
            readByID.insert({key, id}, code);
          }
        } else if (emptyDuplicate(element, id)) {
          plan.Kind = TsxRowPlan::TKind::Skip;
          sxNotificator::LogEvent(QStringLiteral("Пустая строка-дубликат %1 (%2) не загружена: строка этого кода "
                                                 "уже прочитана с идентификатором %3")
                                    .arg(QString::fromUtf8(code), id.toString(QUuid::WithBraces).toUpper(),
                                         claim->ID.toString(QUuid::WithBraces).toUpper()));
        } else if (claim->Empty && std::all_of(claim->Elements.cbegin(), claim->Elements.cend(), bare)) {
          // The empty duplicate came first: it is not read at all, so that nothing it says (a
          // removal mark, a hidden setting, a price) sticks to the row the operations point to.
          read = true;
          sxNotificator::LogEvent(QStringLiteral("Пустая строка-дубликат %1 (%2) не загружена: строка этого кода "
                                                 "прочитана с идентификатором %3")
                                    .arg(QString::fromUtf8(code), claim->ID.toString(QUuid::WithBraces).toUpper(),
                                         id.toString(QUuid::WithBraces).toUpper()));
          for (const pugi::xml_node& earlier : std::as_const(claim->Elements))
            FRowPlan.insert(earlier.internal_object(), {TsxRowPlan::TKind::Skip, code});
          readByID.remove({key, claim->ID});
          // Made when the grid has no row of the code: the skipped element may have been what
          // made it.
          if (!gridHas(code))
            plan.Kind = TsxRowPlan::TKind::Another;
          *claim = {id, false, {element}};
          readByID.insert({key, id}, code);
        } else {
          plan = {TsxRowPlan::TKind::Another, freshCode(code)};
          readByID.insert({key, id}, plan.Code);
          read = true;
          FPlanNotes.append(QStringLiteral("«%1» (%2): строка с идентификатором %3 загружена с кодом %4")
                              .arg(title(element, code), QString::fromUtf8(code),
                                   id.toString(QUuid::WithBraces).toUpper(), QString::fromUtf8(plan.Code)));
        }
        // An element neither read nor skipped gets no entry, so its reading falls back to its own
        // code and marks.
        if (read || plan.Kind == TsxRowPlan::TKind::Skip)
          FRowPlan.insert(element.internal_object(), plan);
      }
      if (read)
        ASelf(ASelf, element);
    }
  };
  walk(walk, ACategories);
}

void TsxTreeGridLoader::CheckRowConfig(const pugi::xml_node& AElement)
{
  // A row that would be made again must name a class the program knows; a row found by its
  // appointment is not made, whatever class the element names.
  if (const pugi::xml_attribute name = AElement.attribute("RowClassName");
      name && *name.value() && AcceptsMissingRow(AElement) && !ExistingRowFor(AElement))
    if (!sxClassRegistry::FindClass(QString::fromUtf8(name.value())))
      RaiseCorrupt(FReadingSection,
                   QStringLiteral("класс строки \"%1\" не найден").arg(QString::fromUtf8(name.value())));
}

void TsxTreeGridLoader::CheckColConfig(const pugi::xml_node& AElement)
{
  std::int64_t width = 0;
  // The width must be an integer from 0 to 100000; "-5" or "wide" raises.
  if (const pugi::xml_attribute attribute = AElement.attribute("Width");
      attribute && (!TryTextToInt(attribute.value(), width) || width < 0 || width > 100000))
    RaiseCorrupt(FReadingSection,
                 QStringLiteral("неверная ширина столбца: \"%1\"").arg(QString::fromUtf8(attribute.value())));
}

pugi::xml_node TsxTreeGridLoader::FindConfigNode()
{
  // A missing section only warns; FindConfigIn then returns a null node and the read falls back to
  // the default configuration.
  if (!FindSection(*FFileData, ConfigSectionName))
    sxNotificator::Warn(QStringLiteral("Несоответствие структуры файла настроек %1!").arg(QString()));
  return FindConfigIn(*FFileData);
}

pugi::xml_node TsxTreeGridLoader::FindConfigIn(const pugi::xml_document& ADocument) const
{
  const pugi::xml_node section = FindSection(ADocument, ConfigSectionName);
  const QByteArray name = GridClassName();
  // Searched from the last child back: when a section holds several configurations of this grid,
  // the last one wins.
  for (pugi::xml_node node = section.last_child(); node; node = node.previous_sibling())
    if (qstrcmp(node.name(), GridConfigName) == 0)
      if (const pugi::xml_attribute configName = node.attribute("ConfigName");
          configName && SameName(configName.value(), name.constData()))
        return node;
  return pugi::xml_node();
}

pugi::xml_node TsxTreeGridLoader::FindDataIn(const pugi::xml_document& ADocument) const
{
  return FindSection(ADocument, DataSectionName);
}

bool TsxTreeGridLoader::ReplacesRows(const pugi::xml_node& AConfig)
{
  // Rows are rebuilt only when both the Categories and the DataCols elements are present.
  return AConfig.child("Categories") && AConfig.child("DataCols");
}

void TsxTreeGridLoader::ReadConfigBody(const pugi::xml_node& AConfig)
{
  // Every configuration starts from the grid's default rows, made here once: one that holds
  // no rows shows the defaults, never the rows of the file loaded before.
  FGrid->ClearGrid();
  // The notes describe the configuration read last only.
  FRowNotes.clear();
  if (!ReplacesRows(AConfig))
    return;
  const pugi::xml_node categories = AConfig.child("Categories");
  const pugi::xml_node cols = AConfig.child("DataCols");
  {
    // Planned again on the rows the reset left: the check planned on the rows it found.
    const TsxPlanScope plan(FRowPlan);
    PlanRows(categories);
    // Each note is logged and kept in FRowNotes; RowNotesText turns that list into the message
    // shown.
    for (const QString& note : std::as_const(FPlanNotes)) {
      sxNotificator::LogEvent(QStringLiteral("Строка с кодом другой строки: ") + note);
      FRowNotes.append(note);
    }
    // Top-level elements are read with no parent row. Loaded is called once a row's element and
    // its nested rows are read.
    for (pugi::xml_node element = categories.first_child(); element; element = element.next_sibling())
      if (qstrcmp(element.name(), "Category") == 0)
        if (TsxCustomRow* row = FindOrAddRow(element, nullptr)) {
          ReadRowConfig(element, row);
          row->Loaded();
        }
  }
  // Read from the last DataCol back, restoring the columns' order (see WriteConfigBody).
  for (pugi::xml_node element = cols.last_child(); element; element = element.previous_sibling()) {
    if (qstrcmp(element.name(), "DataCol") != 0)
      continue;
    const QByteArray code(element.attribute("Appointment").value());
    TsxCustomCol* col = code.isEmpty() ? nullptr : FGrid->ColByAppointment(code);
    // A column missing from the grid is made only when FLoadMissingCols is set, using the grid's
    // column class.
    if (!col && FLoadMissingCols)
      col = FGrid->GetCol(FGrid->AddNewCustomCol(FGrid->ColClass(), nullptr));
    if (col) {
      ReadColConfig(element, col);
      col->Loaded();
    }
    // The first width seen for a code is kept, even for a column the grid lacks; a width that does
    // not parse is kept as 0.
    if (!code.isEmpty() && !FFullColsConfig.contains(code)) {
      std::int64_t width = 0;
      TryTextToInt(element.attribute("Width").value(), width);
      FFullColsConfig.insert(code, TsxColConfigInfo{static_cast<int>(width), true});
    }
  }
}

bool TsxTreeGridLoader::AcceptsMissingRow(const pugi::xml_node& AElement) const
{
  // Only whether the marks are there counts, not what they say.
  if (FLoadMissingRows || AElement.attribute("UserAdd") ||
      (AElement.attribute("OffyAdd") && !AElement.attribute("OffyRem")))
    return true;
  return IsOnKeepLoadingList(QByteArray(AElement.attribute("Appointment").value()));
}

TsxCustomRow* TsxTreeGridLoader::FindOrAddRow(const pugi::xml_node& AElement, TsxCustomRow* AParentRow)
{
  // Skip gives no row. Code, or no plan, looks up the planned code first and makes a row only when
  // a missing row is accepted. Another makes one without either step.
  const TsxRowPlan* plan = PlanOf(AElement);
  if (plan && plan->Kind == TsxRowPlan::TKind::Skip)
    return nullptr;
  if (!plan || plan->Kind == TsxRowPlan::TKind::Code) {
    const QByteArray code = PlannedCode(AElement);
    if (!code.isEmpty())
      if (TsxCustomRow* row = FGrid->RowByAppointment(code))
        return row;
    if (!AcceptsMissingRow(AElement))
      return nullptr;
  }
  TsxRowClass rowClass = FGrid->RowClass();
  // An unknown class raises. A class that is found but is not a row class leaves the grid's own
  // row class in place.
  if (const pugi::xml_attribute name = AElement.attribute("RowClassName"); name && *name.value()) {
    const TsxPersistentClass* found = sxClassRegistry::FindClass(QString::fromUtf8(name.value()));
    if (!found)
      RaiseCorrupt(FReadingSection,
                   QStringLiteral("класс строки \"%1\" не найден").arg(QString::fromUtf8(name.value())));
    if (const auto* rowClassObject = dynamic_cast<const TsxRowClassObject*>(found))
      rowClass = rowClassObject->RowClass();
  }
  // AddNewCustomRow returns the new row's index, which GetRow turns into the row.
  return FGrid->GetRow(FGrid->AddNewCustomRow(rowClass, nullptr, AParentRow));
}

void TsxTreeGridLoader::ReadRowConfig(const pugi::xml_node& AElement, TsxCustomRow* ARow)
{
  if (!ARow)
    sxNotificator::Error<EsxReadingDataForNilObject>(
      QStringLiteral("Не инициализирован объект для которого читаются данные!"));
  // The file's ID replaces the row's own, so a found row takes the ID written in the file.
  if (const pugi::xml_attribute id = AElement.attribute("ID"))
    ARow->SetID(TextToGUID(id.value()));
  if (const pugi::xml_attribute title = AElement.attribute("Title"))
    ARow->SetTitle(QString::fromUtf8(title.value()));
  // The planned code is set, so a row planned as Another takes its fresh code here.
  if (AElement.attribute("Appointment"))
    ARow->SetAppointment(PlannedCode(AElement));
  // Nested rows are read and loaded before Collapsed is applied to this row.
  for (pugi::xml_node child = AElement.first_child(); child; child = child.next_sibling())
    if (qstrcmp(child.name(), "Category") == 0)
      if (TsxCustomRow* row = FindOrAddRow(child, ARow)) {
        ReadRowConfig(child, row);
        row->Loaded();
      }
  if (const pugi::xml_attribute collapsed = AElement.attribute("Collapsed"))
    if (auto* tree = dynamic_cast<TsxTreeRow*>(ARow))
      tree->SetCollapsed(TextToBool(collapsed.value()));
}

namespace {

bool IsDescendantOf(const TsxCustomRow* ARow, const TsxCustomRow* AAncestor)
{
  // Starts at the parent, so a row is never its own descendant; a null row has none.
  for (const TsxCustomRow* row = ARow ? ARow->GetParentRow() : nullptr; row; row = row->GetParentRow())
    if (row == AAncestor)
      return true;
  return false;
}

} // namespace

void TsxTreeGridLoader::WriteDefaultItem(pugi::xml_node AElement, TsxCustomRow* ARow) const
{
  // The default item is written only when it lies below the row and has a code to name it by.
  if (auto* category = sxCachedCast<TsxCategoryRow>(ARow))
    if (TsxVisualRow* item = category->DefaultItem(); item && IsDescendantOf(item, ARow))
      if (const QByteArray code = item->Appointment(); !code.isEmpty())
        SetText(AElement, "DefaultItem", code.constData());
}

void TsxTreeGridLoader::ReadDefaultItem(const pugi::xml_node& AElement, TsxCustomRow* ARow) const
{
  const pugi::xml_attribute a = AElement.attribute("DefaultItem");
  auto* category = dynamic_cast<TsxCategoryRow*>(ARow);
  if (!a || !*a.value() || !category)
    return;
  // A child first (a code may repeat in other branches), then any descendant.
  const QByteArray code(a.value());
  TsxCustomRow* item = FGrid->RowByAppointment(code, ARow);
  if (!item)
    item = FGrid->RowByAppointment(code);
  // A row found anywhere in the grid is kept only when it lies below ARow and is a visual row.
  if (auto* visual = dynamic_cast<TsxVisualRow*>(item); visual && IsDescendantOf(visual, ARow))
    category->SetDefaultItem(visual);
}

void TsxTreeGridLoader::ReadColConfig(const pugi::xml_node& AElement, TsxCustomCol* ACol)
{
  if (!ACol)
    sxNotificator::Error<EsxReadingDataForNilObject>(
      QStringLiteral("Не инициализирован объект для которого читаются данные!"));
  if (const pugi::xml_attribute id = AElement.attribute("ID"))
    ACol->SetID(TextToGUID(id.value()));
  if (const pugi::xml_attribute title = AElement.attribute("Title"))
    ACol->SetTitle(QString::fromUtf8(title.value()));
  if (const pugi::xml_attribute code = AElement.attribute("Appointment"))
    ACol->SetAppointment(QByteArray(code.value()));
  std::int64_t width = 0;
  // Width is applied only when it parses. CheckColConfig has already held it to 0 to 100000 on a
  // checked read.
  if (const pugi::xml_attribute attribute = AElement.attribute("Width"); attribute && TryTextToInt(attribute.value(), width))
    ACol->SetWidth(static_cast<int>(width));
  if (const pugi::xml_attribute groups = AElement.attribute("GroupNodesValueType"))
    ACol->SetAutoCalcGroups(TextToBool(groups.value()));
}

void TsxTreeGridLoader::SetDefaultConfig()
{
  // The default configuration is the grid's own.
  FGrid->SetDefaultConfig();
}

// --- the data --------------------------------------------------------------------------------

void TsxTreeGridLoader::BuildDataDocument()
{
  TsxItemsLockGuard gridItems(*FGrid);
  // The data is built into FFileData under the grid's items lock.
  WriteDataBody(CreateDataRoot());
}

pugi::xml_node TsxTreeGridLoader::CreateDataRoot()
{
  // Appended to the document itself, so in an empty document it becomes the document element,
  // which SaveDataDocument then merges.
  return FFileData->append_child(TemporalDataName);
}

void TsxTreeGridLoader::WriteDataBody(pugi::xml_node AData)
{
  // The base body holds only the per-row column values.
  WriteCategoriesOf(AData);
}

void TsxTreeGridLoader::WriteCategoriesOf(pugi::xml_node AData)
{
  SetText(AData, "ParserVersion", GetParserVersion().constData());
  QSet<QUuid> written;
  // Rows sharing an ID are written into one Category. If rows 0 and 3 share an ID, both rows'
  // values go into the element made at row 0, and row 3 is passed over. Headers and rows with a
  // zero ID are never written.
  const int count = FGrid->RowCount();
  for (int r = 0; r < count; ++r) {
    TsxCustomRow* row = FGrid->GetRow(r);
    if (!row || row->IsHeader() || row->HasZeroID())
      continue;
    const QUuid id = row->ID();
    if (written.contains(id))
      continue;
    written.insert(id);
    pugi::xml_node category = AData.append_child("Category");
    SetGUID(category, "ID", id);
    for (int later = r; later < count; ++later)
      if (TsxCustomRow* same = FGrid->GetRow(later); same && !same->IsHeader() && same->ID() == id)
        WriteRowValues(category, same);
    // A Category that got no value is taken out again.
    if (!category.first_child())
      AData.remove_child(category);
  }
}

void TsxTreeGridLoader::WriteRowValues(pugi::xml_node ACategory, TsxCustomRow* ARow)
{
  // Nodes are walked from the last to the first. Nodes of header columns, and nodes without a
  // column, are skipped.
  for (int n = ARow->NodesCount() - 1; n >= 0; --n) {
    TsxCustomNode* node = ARow->GetNode(n);
    TsxCustomCol* col = node ? node->Col() : nullptr;
    if (!col || col->IsHeader())
      continue;
    const TsxNodeValueType type = node->ValueType();
    const bool numeric = type == TsxNodeValueType::ndvNumeric || type == TsxNodeValueType::ndvInteger ||
                         type == TsxNodeValueType::ndvDate;
    // A numeric, integer or date node equal to 0 and any other node with empty text are left out,
    // so absent values read back as empty.
    if (numeric ? node->Value() == 0 : node->Text().isEmpty())
      continue;
    pugi::xml_node value = ACategory.append_child("ColValue");
    SetGUID(value, "ColID", col->ID());
    SetText(value, "Value", node->Text().toUtf8().constData());
  }
}

// The data is checked before the grid's data is cleared, so a damaged section leaves the grid's
// data as it was.
bool TsxTreeGridLoader::ReadDataDocument()
{
  TsxUpdateGuard update(*FGrid);
  TsxItemsLockGuard gridItems(*FGrid);
  FReadingSection = QString::fromLatin1(DataSectionName);
  const pugi::xml_node data = FindDataNode();
  if (!data)
    return false;
  CheckDataBody(data);
  if (!AddsToGridData())
    FGrid->ClearGridData();
  ReadDataBody(data);
  update.Close();
  return true;
}

pugi::xml_node TsxTreeGridLoader::FindDataNode()
{
  return FindDataIn(*FFileData);
}

// The base loader reads no data: a derived loader reads its own body.
void TsxTreeGridLoader::ReadDataBody(const pugi::xml_node& /*AData*/) {}

// --- merging ---------------------------------------------------------------------------------

TsxXMLDocument TsxTreeGridLoader::DocumentToMergeInto(const QString& AFileName)
{
  // A file that does not load gives an empty document, and then a document holding only a RootName
  // element.
  TsxXMLDocument document = sxNewXMLDocument();
  const bool loaded = LoadDocument(document, AFileName);
  const pugi::xml_node oldRoot = loaded ? document->document_element() : pugi::xml_node();
  if (oldRoot && qstrcmp(oldRoot.name(), RootName) == 0)
    return document;
  // A document of another layout keeps its root element inside the new root.
  TsxXMLDocument wrapped = sxNewXMLDocument();
  pugi::xml_node root = wrapped->append_child(RootName);
  if (oldRoot)
    root.append_copy(oldRoot);
  return wrapped;
}

bool TsxTreeGridLoader::KeepExistingGridConfig(pugi::xml_node /*AOldConfig*/, pugi::xml_node /*ANewConfig*/)
{
  // The base keeps no earlier configuration, so every older configuration of the same grid is
  // replaced.
  return false;
}

bool TsxTreeGridLoader::MergeConfigInto(pugi::xml_document& ADocument, pugi::xml_node ANewSection)
{
  pugi::xml_node section = EnsureSection(ADocument, ConfigSectionName);
  const char* name = ANewSection.attribute("ConfigName").value();
  // Walks backward and takes the previous sibling before removing a node, since a removed node no
  // longer leads to its siblings. The new configuration itself is never removed.
  for (pugi::xml_node node = section.last_child(); node;) {
    const pugi::xml_node previous = node.previous_sibling();
    if (node != ANewSection && qstrcmp(node.name(), GridConfigName) == 0 &&
        SameName(node.attribute("ConfigName").value(), name) &&
        !KeepExistingGridConfig(node, ANewSection))
      section.remove_child(node);
    node = previous;
  }
  return true;
}

bool TsxTreeGridLoader::MergeDataInto(pugi::xml_document& /*ADocument*/, pugi::xml_node /*ANewSection*/)
{
  // The base merges no data, so SaveDataDocument writes nothing for it.
  return false;
}

void TsxTreeGridLoader::SaveConfigDocument(const QString& AFileName)
{
  // The configuration is written straight into the file's document, at the end of its section
  // where the merge would put a copy of it: a configuration of hundreds of rows is built once.
  // A failure on the way takes it out again, so the document stays as it was.
  TsxXMLDocument document = DocumentToMergeInto(AFileName);
  // Remembered so that a failure removes a section this save created and leaves one that was there
  // already.
  const bool hadSection = FindSection(*document, ConfigSectionName);
  pugi::xml_node section = EnsureSection(*document, ConfigSectionName);
  pugi::xml_node config;
  try {
    TsxItemsLockGuard gridItems(*FGrid);
    config = CreateConfigRoot(section);
    // ConfigName is put before every other attribute, ahead of ActivePeriod.
    config.prepend_attribute("ConfigName").set_value(GridClassName().constData());
    WriteConfigBody(config);
    // A refused merge takes the new configuration out again, and nothing is written.
    if (!MergeConfigInto(*document, config)) {
      section.remove_child(config);
      return;
    }
  } catch (...) {
    if (!hadSection)
      section.parent().remove_child(section);
    else if (config)
      section.remove_child(config);
    // Rethrown, so that SaveGridConfig passes the failure to the save bracket.
    throw;
  }
  // Only the settings section changed: the rest of the document still counts as what the file
  // holds (the settings are checked at every write).
  SaveSettingsDocument(document, AFileName);
}

void TsxTreeGridLoader::WriteDataInto(const QString& AFileName)
{
  // The data is built into FFileData first, then merged through its document element.
  BuildDataDocument();
  SaveDataDocument(AFileName);
}

void TsxTreeGridLoader::SaveDataDocument(const QString& AFileName)
{
  TsxXMLDocument document = DocumentToMergeInto(AFileName);
  // The merged document is written only when MergeDataInto accepts the new section.
  if (MergeDataInto(*document, FFileData->document_element()))
    SaveDocument(document, AFileName);
}
