#include "sxLoadPath.h"

#include "app/sxDataFileService.h"
#include "app/sxMainCurrencyService.h"
#include "app/sxMoneyAppManager.h"
#include "app/sxMoneyPagesAdapter.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxGlobalInstruments.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxPeriodController.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxAccountingGroups.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxDataFileHeaderLoader.h"
#include "persistence/sxPatchNewFile.h"
#include "persistence/sxSimpleXMLFileLoader.h"
#include "persistence/sxXMLValues.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <pugixml.hpp>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace sxLoadPath {

namespace {

const TsxMoneyFiles cAllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};

TsxDataFileService& Service(const TsxMoneyAppManager& AManager)
{
  TsxDataFileService* service = AManager.DataFileService();
  if (!service)
    qFatal("sxLoadPath: the manager made no data-file service");
  return *service;
}

// A file of the current format whose every grid takes its default configuration and holds no
// data: what the seeds are made on.
const QByteArray cBlankFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<TallyraFile AppVersionNumber="1.0.0.1"><Header><FileFormat FormatVersion="2020377"/></Header><MoneyControlConfig/></TallyraFile>
)";

QByteArray XMLOf(const pugi::xml_document& ADocument)
{
  std::ostringstream out;
  ADocument.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
  return QByteArray::fromStdString(out.str());
}

// The row's ID, given one when it has none (a default row is saved without).
QUuid IdentityOf(TsxCustomRow* ARow)
{
  if (!ARow)
    qFatal("sxLoadPath: the default rows lack a row the seeds need");
  if (ARow->ID().isNull())
    ARow->SetID(QUuid::createUuid());
  return ARow->ID();
}

// Every attribute value under ANode.
void CollectValues(pugi::xml_node ANode, std::set<std::string>& AValues)
{
  for (const pugi::xml_attribute attribute : ANode.attributes())
    AValues.insert(attribute.value());
  for (const pugi::xml_node child : ANode.children())
    CollectValues(child, AValues);
}

// Leaves only the row elements under AParent whose ID is one of AIDs or that hold one that
// is, and whether one is left.
bool KeepRowsWithIDs(pugi::xml_node AParent, const std::set<std::string>& AIDs)
{
  bool kept = false;
  for (pugi::xml_node row = AParent.first_child(); row;) {
    const pugi::xml_node next = row.next_sibling();
    if (qstrcmp(row.name(), "Category") == 0) {
      if (KeepRowsWithIDs(row, AIDs) || AIDs.count(row.attribute("ID").value()))
        kept = true;
      else
        AParent.remove_child(row);
    }
    row = next;
  }
  return kept;
}

TDateTime Date(int AYear, int AMonth, int ADay)
{
  TDateTime result = 0;
  TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result);
  return result;
}

} // namespace

QList<std::uint32_t> OlderFormatVersions()
{
  return {1, 2016316, 2016318, 2016330, 2017341, 2018345, 2018353};
}

std::vector<TsxSeed> MakeSeeds(TsxLoadPath& APath)
{
  const TsxOutcome blank = APath.Load(cBlankFile, TsxEntry::PlainXML);
  if (!blank.DataLoaded)
    qFatal("sxLoadPath: a blank file does not load: %s", qPrintable(blank.Failure));
  TsxMoneyPages& pages = APath.Pages();
  // The accounts a new file starts with: the default one takes the operations.
  TsxPatcher_InitDefaultAccounts().Patch(&pages, nullptr);
  const QUuid food = IdentityOf(pages.MoneyControl()->Expenses()->Kind(0));
  const QUuid salary = IdentityOf(pages.MoneyControl()->Incomes()->JobIncomes());
  const QUuid cash = IdentityOf(pages.Portfolio()->AccountCurrents()->DefaultItem());
  TsxTagGroup* places = pages.Tags()->AddTagGroup(QStringLiteral("Места"), QString(), TsxTagSemanticGroup::tgMap);
  const QUuid shop = IdentityOf(pages.Tags()->AddTag(QStringLiteral("Магазин"), QString(), IdentityOf(places)));

  // Operations of the year shown and of the two before it (those go to the history), one of
  // them a plan.
  const int year = pages.GetPeriodController()->Year();
  const TsxCurrency* main = sxConstants::GlobalCurrencyList().MainCurrency();
  const QUuid mainCurrency = main ? main->ID() : QUuid();
  struct TsxOperation
  {
    int YearsBack, Month, Day;
    bool Expense, Plan, Tagged;
    double Sum;
  };
  const TsxOperation operations[] = {
    {0, 1, 10, true, false, true, 1530.4}, {0, 2, 0, true, true, false, 12000}, {0, 2, 5, false, false, false, 85000},
    {0, 6, 17, true, false, false, 0.3},   {1, 3, 14, true, false, true, 99.9}, {1, 12, 5, false, false, false, 90000},
    {2, 7, 9, true, false, false, 3200},
  };
  static_assert(std::size(operations) == SeedOperationCount);
  for (const TsxOperation& o : operations) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = o.Expense ? TsxMoneyOperationType::mtpExpenses : TsxMoneyOperationType::mtpIncomes;
    info.CategoryID = o.Expense ? food : salary;
    info.AccountID = cash;
    info.OperationDate = Date(year - o.YearsBack, o.Month, o.Day == 0 ? 1 : o.Day);
    info.IsPlan = o.Plan;
    info.Sum = info.AccSum = info.CurrencySum = o.Sum;
    // In the main currency, as the program's own dialogs write them: a change of the main
    // currency converts or relabels exactly these.
    info.CurrencyID = mainCurrency;
    info.CurrencyRate = info.AccRate = 1;
    if (o.Tagged)
      info.TagList = shop.toString(QUuid::WithBraces).toUpper().toLatin1();
    info.Comment = o.Tagged ? QStringLiteral("Пятёрочка \"у дома\"") : QString();
    TsxCustomMoneyOperations* grid = o.YearsBack == 0 ? static_cast<TsxCustomMoneyOperations*>(pages.Operations())
                                                      : static_cast<TsxCustomMoneyOperations*>(pages.HystOps());
    if (!grid->AddOperation(info))
      qFatal("sxLoadPath: a seed's operation was refused");
  }
  const QByteArray whole = APath.Save();
  pugi::xml_document document;
  if (whole.isEmpty() || !document.load_buffer(whole.constData(), static_cast<size_t>(whole.size())))
    qFatal("sxLoadPath: the pages saved no readable file");

  std::vector<TsxSeed> seeds{{QStringLiteral("whole"), whole}};
  // The data with the rows the operations name, the other rows and the columns left to their
  // defaults: a fifth of the whole file (the whole configuration, most of the file, is the
  // whole seed's and the configuration seeds'), so that the fuzzer's inputs stay small.
  pugi::xml_document trimmed;
  trimmed.reset(document);
  {
    pugi::xml_node root = trimmed.child("TallyraFile");
    std::set<std::string> named;
    CollectValues(root.child("MoneyControlData"), named);
    for (pugi::xml_node config : root.child("MoneyControlConfig").children("GridConfig")) {
      KeepRowsWithIDs(config.child("Categories"), named);
      pugi::xml_node cols = config.child("DataCols");
      while (pugi::xml_node col = cols.first_child())
        cols.remove_child(col);
    }
  }
  // That data again with each step the program takes over a loaded file: the main currency
  // changed (its amounts converted at a rate, or its operations relabelled) and a new file made
  // over its configuration.
  const QByteArray data = XMLOf(trimmed);
  seeds.push_back({QStringLiteral("data-convert-currency"), data, TsxFollowUp::ConvertMainCurrency, 1});
  seeds.push_back({QStringLiteral("data-replace-currency"), data, TsxFollowUp::ReplaceMainCurrency, 6});
  seeds.push_back({QStringLiteral("data-new-file"), data, TsxFollowUp::NewFile, 0});
  // The stored totals gone while the operations stay: the load repairs them.
  {
    pugi::xml_document repair;
    repair.reset(trimmed);
    repair.child("TallyraFile").child("MoneyControlData").remove_child("OperationsSummary");
    seeds.push_back({QStringLiteral("totals-missing"), XMLOf(repair)});
  }
  // Under every older format version: the migrations run on that data.
  for (const std::uint32_t version : OlderFormatVersions()) {
    pugi::xml_document older;
    older.reset(trimmed);
    pugi::xml_node root = older.child("TallyraFile");
    if (version == 1)
      root.remove_child("Header");
    else
      root.child("Header").child("FileFormat").attribute("FormatVersion").set_value(version);
    seeds.push_back({QStringLiteral("version-%1").arg(version), XMLOf(older)});
  }
  // Every grid's configuration on its own, the others taking their defaults.
  for (pugi::xml_node config : document.child("TallyraFile").child("MoneyControlConfig").children("GridConfig")) {
    pugi::xml_document part;
    part.reset(document);
    pugi::xml_node root = part.child("TallyraFile");
    root.remove_child("MoneyControlData");
    root.remove_child("AppConfig");
    pugi::xml_node section = root.child("MoneyControlConfig");
    for (pugi::xml_node other = section.first_child(); other;) {
      const pugi::xml_node next = other.next_sibling();
      if (qstrcmp(other.attribute("ConfigName").value(), config.attribute("ConfigName").value()) != 0)
        section.remove_child(other);
      other = next;
    }
    seeds.push_back(
      {QStringLiteral("config-") + QString::fromUtf8(config.attribute("ConfigName").value()), XMLOf(part)});
  }
  APath.Clear();
  return seeds;
}

namespace {

// The bytes of an input of ASize bytes (the tag included) that its step tag covers: all but the
// last eighth of the file before the tag.
std::size_t TaggedPart(std::size_t ASize)
{
  return ASize - StepTagLength - (ASize - StepTagLength - 1) / 8;
}

// The step tag of an input of ASize bytes (the tag included) that starts with AData: FNV-1a over
// its length and the part the tag covers.
std::uint32_t StepTag(const std::uint8_t* AData, std::size_t ASize)
{
  std::uint32_t hash = 2166136261u;
  const auto mix = [&hash](std::uint8_t AByte) { hash = (hash ^ AByte) * 16777619u; };
  for (int shift = 0; shift < 64; shift += 8)
    mix(static_cast<std::uint8_t>(static_cast<std::uint64_t>(ASize) >> shift));
  for (const std::uint8_t *at = AData, *end = AData + TaggedPart(ASize); at != end; ++at)
    mix(*at);
  return hash;
}

} // namespace

TsxInput ReadInput(const std::uint8_t* AData, std::size_t ASize)
{
  TsxInput input;
  if (ASize == 0)
    return input;
  const std::uint8_t head = AData[0];
  input.Entry = (head & 1) ? TsxEntry::PlainXML : TsxEntry::Compressed;
  input.FileOffset = 1;
  input.FileSize = ASize - 1;
  const int step = (head >> 1) & 15;
  if (step == 0 || step > static_cast<int>(TsxFollowUp::NewFile) || ASize < 1 + StepTagLength)
    return input;
  const std::uint8_t* tag = AData + ASize - StepTagLength;
  const std::uint32_t stored =
    std::uint32_t(tag[0]) | std::uint32_t(tag[1]) << 8 | std::uint32_t(tag[2]) << 16 | std::uint32_t(tag[3]) << 24;
  if (stored != StepTag(AData, ASize))
    return input;
  input.FollowUp = static_cast<TsxFollowUp>(step);
  input.Choice = head >> 5;
  input.FileSize -= StepTagLength;
  return input;
}

QByteArray MakeInput(TsxEntry AEntry, const QByteArray& AFile, TsxFollowUp AFollowUp, int AChoice)
{
  const auto head = static_cast<std::uint8_t>((AEntry == TsxEntry::PlainXML ? 1 : 0) |
                                              (static_cast<int>(AFollowUp) << 1) | ((AChoice & 7) << 5));
  QByteArray input = QByteArray(1, static_cast<char>(head)) + AFile;
  if (AFollowUp == TsxFollowUp::None)
    return input;
  const std::uint32_t tag = StepTag(reinterpret_cast<const std::uint8_t*>(input.constData()),
                                    static_cast<std::size_t>(input.size()) + StepTagLength);
  for (int shift = 0; shift < 32; shift += 8)
    input.append(static_cast<char>((tag >> shift) & 0xFF));
  return input;
}

TsxStepInput ReadStepInput(const std::uint8_t* AData, std::size_t ASize)
{
  TsxStepInput input;
  if (ASize < StepInputHeadLength)
    return input;
  input.Entry = (AData[0] & 1) ? TsxEntry::PlainXML : TsxEntry::Compressed;
  constexpr TsxFollowUp steps[] = {TsxFollowUp::ConvertMainCurrency, TsxFollowUp::ReplaceMainCurrency,
                                   TsxFollowUp::NewFile, TsxFollowUp::ConvertMainCurrency};
  input.Step = steps[(AData[0] >> 1) & 3];
  input.Choice = AData[1];
  input.FileOffset = StepInputHeadLength;
  input.FileSize = ASize - StepInputHeadLength;
  return input;
}

QByteArray MakeStepInput(TsxEntry AEntry, const QByteArray& AFile, TsxFollowUp AStep, int AChoice)
{
  const int step = AStep == TsxFollowUp::ReplaceMainCurrency ? 1 : AStep == TsxFollowUp::NewFile ? 2 : 0;
  QByteArray input(static_cast<qsizetype>(StepInputHeadLength), '\0');
  input[0] = static_cast<char>((AEntry == TsxEntry::PlainXML ? 1 : 0) | (step << 1));
  input[1] = static_cast<char>(AChoice & 0xFF);
  return input + AFile;
}

bool IsCleanFailure(const std::exception& E)
{
  return dynamic_cast<const EsxFileCorrupt*>(&E) || dynamic_cast<const EsxVersionMismatch*>(&E);
}

QString FileNameFor(TsxEntry AEntry)
{
  return AEntry == TsxEntry::Compressed ? QStringLiteral("data.idt") : QStringLiteral("data.xml");
}

TsxLoadPath::TsxLoadPath(const QString& AFolder)
  : FFolder(AFolder.endsWith(QLatin1Char('/')) ? AFolder : AFolder + QLatin1Char('/'))
{
  FPages = std::make_unique<TsxMoneyPages>();
  FPages->resize(800, 600);
  FPages->SetFileFolder(FFolder);
  FPages->SetConfigFileName(FileNameFor(TsxEntry::PlainXML));
  FPages->SetDataFileName(FileNameFor(TsxEntry::PlainXML));
  FManager = std::make_unique<TsxMoneyAppManager>(nullptr, FPages.get());
  FManager->init();
  // No backups: the files are thrown away, and a copy before every migration would take
  // longer than the load itself.
  Service(*FManager).SetBackupService(nullptr);
}

TsxLoadPath::~TsxLoadPath()
{
  FManager.reset();
  FPages.reset();
  try {
    TsxFiles::Clear();
  } catch (...) {
  }
}

void TsxLoadPath::Clear()
{
  TsxFiles::Clear();
  FPages->Tags()->ClearGrid();
  FPages->Portfolio()->ClearGrid();
  FPages->MoneyControl()->ClearGrid();
  FPages->Operations()->ClearGrid();
  FPages->HystOps()->ClearGrid();
  FPages->Analytics()->ClearGrid();
  FPagesTouched = false;
}

TsxOutcome TsxLoadPath::Load(const QByteArray& ABytes, TsxEntry AEntry)
{
  // The grids with rows of their own (the money control, the portfolio, the tags, the
  // analytics) start from their default rows when their configuration loads, whatever the
  // file held before: remaking those rows here too would double the time of most inputs. The
  // operations' grids take their rows from the data, and are cleared here.
  TsxFiles::Clear();
  if (FPagesTouched) {
    FPages->Operations()->ClearGrid();
    FPages->HystOps()->ClearGrid();
  }
  const QString name = FileNameFor(AEntry);
  const QString fileName = FFolder + name;
  {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ABytes) != ABytes.size())
      qFatal("sxLoadPath: cannot write %s", qPrintable(fileName));
  }
  FPages->SetConfigFileName(name);
  FPages->SetDataFileName(name);

  TsxDataFileService& service = Service(*FManager);
  TsxOutcome outcome;
  FPagesTouched = true;
  try {
    // As at the program's start: the past years wait for the money control's first paint,
    // and then come in a year per turn of the event loop, as the program reads them.
    FPages->DeferHistoryLoad();
    service.Load(cAllParts);
    outcome.HistoryDeferred = FPages->HistoryPending();
    outcome.PastYearSteps = ReadPastYears();
  } catch (const std::exception& E) {
    if (!IsCleanFailure(E))
      throw;
    const auto* own = dynamic_cast<const EsxException*>(&E);
    outcome.Failure = own && !own->Message().isEmpty() ? own->Message() : QStringLiteral("(no message)");
    outcome.Corrupt = dynamic_cast<const EsxFileCorrupt*>(&E) != nullptr;
    outcome.VersionMismatch = dynamic_cast<const EsxVersionMismatch*>(&E) != nullptr;
  }
  outcome.HeaderRead = service.HeaderLoadOK();
  FPagesTouched = outcome.HeaderRead;
  outcome.ConfigLoaded = FPages->ConfigLoadOK();
  outcome.DataLoaded = FPages->DataLoadOK();
  outcome.FormatVersion = service.GetLoadedFormatVersion();
  if (const TsxMoneyPagesAdapter* adapter = FManager->PagesAdapter()) {
    outcome.Operations = adapter->OperationCount();
    outcome.Dropped = adapter->DroppedOperationCount();
  }
  return outcome;
}

int TsxLoadPath::ReadPastYears()
{
  if (!FPages->HistoryPending())
    return 0;
  // The first paint of the money control starts the steps.
  FPages->show();
  FPages->MoneyControl()->repaint();
  int steps = 0;
  for (int turn = 0; turn < MaxPastYearTurns && FPages->HistoryPending(); ++turn) {
    const int before = FPages->HystOps()->OperationCount();
    QCoreApplication::processEvents();
    if (FPages->HystOps()->OperationCount() != before)
      ++steps;
  }
  // What a file of more years than the turns leaves comes at once, as at the program's close.
  FPages->EnsureHistoryLoaded();
  return steps;
}

namespace {

// The currency lists' main currencies and default owners, put back when the step is over: a
// change of the main currency alters these process-wide lists, and the next input must find
// them as every input does.
class TsxCurrencyListsKept
{
public:
  TsxCurrencyListsKept()
  {
    TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
    FGlobalMain = global.MainCurrency() ? global.MainCurrency()->Code() : QByteArray();
    FGlobalOwner = global.DefaultOwner();
    FMetalsOwner = sxConstants::GlobalMetalList().DefaultOwner();
  }
  ~TsxCurrencyListsKept()
  {
    TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
    global.SetDefaultOwner(FGlobalOwner);
    global.SetMainCurrency(global.GetCurrency(FGlobalMain));
    sxConstants::GlobalMetalList().SetDefaultOwner(FMetalsOwner);
  }
  TsxCurrencyListsKept(const TsxCurrencyListsKept&) = delete;
  TsxCurrencyListsKept& operator=(const TsxCurrencyListsKept&) = delete;

private:
  QByteArray FGlobalMain, FGlobalOwner, FMetalsOwner;
};

// The rates a conversion takes: an ordinary one, one far above 1, one near the smallest a
// rate keeps (10 decimals) and 1 itself (no amount changes).
constexpr double cRates[] = {0.0125, 80, 1e-9, 1};

} // namespace

TsxMainCurrencyService& TsxLoadPath::CurrencyService() const
{
  auto* currency = dynamic_cast<TsxMainCurrencyService*>(FManager->Service(TsxAppServiceKind::askCurrency));
  if (!currency)
    qFatal("sxLoadPath: the manager made no main-currency service");
  return *currency;
}

const TsxCurrency* TsxLoadPath::ChosenCurrency(int AChoice) const
{
  const TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
  if (global.Count() < 2)
    return nullptr;
  // The chosen one of the list, the next when that is the main one.
  const QByteArray main = CurrencyService().GetMainCurrency();
  int index = (AChoice >> 2) % global.Count();
  if (global.GetCurrencies(index) && global.GetCurrencies(index)->Code() == main)
    index = (index + 1) % global.Count();
  return global.GetCurrencies(index);
}

bool TsxLoadPath::ChangeMainCurrency(const QByteArray& ACode, bool AReplace, double ARate)
{
  TsxMainCurrencyService& currency = CurrencyService();
  try {
    currency.MainCurrencyChange(nullptr, ACode, AReplace, ARate, sxConstants::GlobalCurrencyList().DefaultOwner());
  } catch (const EsxException&) {
    // The change was refused or put back, and told the user: a clean end.
    return false;
  }
  return currency.GetMainCurrency() == ACode;
}

void TsxLoadPath::FollowUp(TsxFollowUp AStep, int AChoice)
{
  if (AStep == TsxFollowUp::None || !FPages->ConfigLoadOK() || !FPages->DataLoadOK())
    return;
  FPagesTouched = true;
  if (AStep == TsxFollowUp::NewFile) {
    // Refused or failed, it says so by its result and the log; what it made is cleared with
    // the next input.
    Service(*FManager).CreateNewFile();
    return;
  }
  const TsxCurrency* target = ChosenCurrency(AChoice);
  if (!target)
    return;
  const TsxCurrencyListsKept kept;
  ChangeMainCurrency(target->Code(), AStep == TsxFollowUp::ReplaceMainCurrency, cRates[AChoice & 3]);
}

std::map<const TsxCustomRow*, TsxAccountFlows> TsxLoadPath::AccountFlows() const
{
  std::map<const TsxCustomRow*, TsxAccountFlows> result;
  TsxPortfolioControl* portfolio = FPages->Portfolio();
  const TsxPortfolioControlGridColumns* columns = portfolio ? portfolio->PortfolioColumns() : nullptr;
  if (!columns)
    return result;
  const auto value = [](TsxCustomRow* ARow, const TsxVisualCol* AColumn) {
    TsxCustomNode* node = AColumn ? ARow->MadeNode(AColumn->GetIndex()) : nullptr;
    return node ? node->Value() : 0.0;
  };
  const auto sum = [&](TsxCustomRow* ARow, std::initializer_list<const TsxVisualCol*> AColumns) {
    double total = 0;
    for (const TsxVisualCol* column : AColumns)
      total += value(ARow, column);
    return total;
  };
  for (int r = 0; r < portfolio->RowListCount(); ++r) {
    TsxCustomRow* row = portfolio->GetRow(r);
    if (!dynamic_cast<TsxPortfolioCategoryRow*>(row) || row->IsHeader() || row->HasChildRows())
      continue;
    TsxAccountFlows flows;
    flows.Title = row->Title();
    flows.In = sum(row, {columns->Incoming_BringInAmount(), columns->BringInAmount(), columns->CapitalizedAmount(),
                         columns->Incoming_CapitalizedAmount()});
    flows.Out = sum(row, {columns->Incoming_BringOutAmount(), columns->BringOutAmount()});
    flows.Left = value(row, columns->CurrentAmount());
    result.emplace(row, flows);
  }
  return result;
}

namespace {

bool Near(double A, double B)
{
  return std::fabs(A - B) <= 1e-6 + 1e-9 * std::max(std::fabs(A), std::fabs(B));
}

// The first account whose money left is not what came in less what went out, described; empty
// when every account adds up.
QString UnbalancedAccount(const std::map<const TsxCustomRow*, TsxAccountFlows>& AFlows, const QString& AWhen)
{
  for (const auto& [row, flows] : AFlows)
    if (!Near(flows.In - flows.Out, flows.Left))
      return QStringLiteral("%1: account \"%2\" took in %3 and gave out %4, but %5 is left")
        .arg(AWhen, flows.Title)
        .arg(flows.In, 0, 'g', 17)
        .arg(flows.Out, 0, 'g', 17)
        .arg(flows.Left, 0, 'g', 17);
  return QString();
}

} // namespace

QString TsxLoadPath::ConvertThereAndBack(int AChoice)
{
  if (!FPages->ConfigLoadOK() || !FPages->DataLoadOK())
    return QString();
  FPagesTouched = true;
  const std::map<const TsxCustomRow*, TsxAccountFlows> before = AccountFlows();
  if (QString wrong = UnbalancedAccount(before, QStringLiteral("after the load")); !wrong.isEmpty())
    return wrong;
  const TsxCurrency* target = ChosenCurrency(AChoice);
  if (!target)
    return QString();
  const QByteArray old = CurrencyService().GetMainCurrency();
  const QByteArray code = target->Code();
  const double rate = cRates[AChoice & 3];
  const TsxCurrencyListsKept kept;
  if (!ChangeMainCurrency(code, false, rate))
    return QString();
  const QString there = QStringLiteral("after the conversion to %1 at %2").arg(QString::fromLatin1(code)).arg(rate);
  if (QString wrong = UnbalancedAccount(AccountFlows(), there); !wrong.isEmpty())
    return wrong;
  if (!ChangeMainCurrency(old, false, 1 / rate))
    return QString();
  const std::map<const TsxCustomRow*, TsxAccountFlows> after = AccountFlows();
  const QString back = there + QStringLiteral(" and back to %1").arg(QString::fromLatin1(old));
  if (QString wrong = UnbalancedAccount(after, back); !wrong.isEmpty())
    return wrong;
  // An account keeps its own currency: a change of the main one leaves what it holds.
  for (const auto& [row, flows] : before)
    if (const auto found = after.find(row); found != after.end() && !Near(found->second.Left, flows.Left))
      return QStringLiteral("%1: account \"%2\" held %3 and holds %4")
        .arg(back, flows.Title)
        .arg(flows.Left, 0, 'g', 17)
        .arg(found->second.Left, 0, 'g', 17);
  return QString();
}

QByteArray TsxLoadPath::Save()
{
  if (!FPages->ConfigLoadOK() || !FPages->DataLoadOK())
    return QByteArray();
  FPagesTouched = true;
  Service(*FManager).Save(cAllParts);
  TsxFiles::Clear();
  QFile file(FPages->DataFilePathName());
  if (!file.open(QIODevice::ReadOnly))
    return QByteArray();
  const QByteArray bytes = file.readAll();
  return FPages->DataFileName() == FileNameFor(TsxEntry::Compressed) ? sxCompressedForm::Decode(bytes) : bytes;
}

namespace {

// The values of one stored operation that a load and a save must keep.
struct TsxStoredOperation
{
  QByteArray Year;             // its "Period"'s "Year" as written; empty when it stands in none
  const char* Month = nullptr; // null when the operation has none
  const char* Day = nullptr;
  const char* Plan = "";
  std::vector<const char*> Amounts;
  int Count = 0; // the times the file holds its ID
};

// Every number of an operation that a load reads (the commission's only with its type).
constexpr const char* cComparedAmounts[] = {"Fact",      "AccSum",       "TransferSum",   "CurrencySum", "CurrencyRate",
                                            "AccRate",   "TransferRate", "UnitQuantity",  "UnitPrice",   "InvestResult",
                                            "ChargeSum", "CommissSum",   "CommissPercent"};
constexpr std::size_t cCommissionAmounts = 2; // the last two

// The year of the "Period" AOperation stands in, as written; empty when there is none.
QByteArray YearOf(pugi::xml_node AOperation)
{
  for (pugi::xml_node node = AOperation.parent(); node; node = node.parent())
    if (qstrcmp(node.name(), "Period") == 0)
      return node.attribute("Year") ? QByteArray(node.attribute("Year").value()) : QByteArray("(none)");
  return QByteArray();
}

void CollectOperations(pugi::xml_node ANode, std::map<std::string, TsxStoredOperation>& AResult)
{
  for (pugi::xml_node operation = ANode.first_child(); operation; operation = operation.next_sibling()) {
    if (operation.type() != pugi::node_element)
      continue;
    CollectOperations(operation, AResult);
    if (qstrcmp(operation.name(), "Operation") != 0)
      continue;
    // Matched by the ID a load reads (any case of its letters); one that reads as none is no match.
    const QUuid id = sxXMLValues::TextToGUID(operation.attribute("OperationID").value());
    if (id.isNull())
      continue;
    char buffer[sxXMLValues::TextBufferSize];
    TsxStoredOperation& stored = AResult[sxXMLValues::GUIDToText(id, buffer)];
    if (++stored.Count > 1)
      continue;
    stored.Year = YearOf(operation);
    if (const pugi::xml_attribute month = operation.attribute("Month"))
      stored.Month = month.value();
    if (const pugi::xml_attribute day = operation.attribute("Day"))
      stored.Day = day.value();
    stored.Plan = operation.attribute("IsPlan").value();
    const bool commission =
      operation.attribute("CommissCalcType") && qstrcmp(operation.attribute("CommissCalcType").value(), "0") != 0;
    for (std::size_t i = 0; i < std::size(cComparedAmounts); ++i)
      stored.Amounts.push_back(i + cCommissionAmounts >= std::size(cComparedAmounts) && !commission
                                 ? nullptr
                                 : operation.attribute(cComparedAmounts[i]).value());
  }
}

// The operations of a data file by their ID, wherever they stand in its operations section.
std::map<std::string, TsxStoredOperation> StoredOperations(const pugi::xml_document& ADocument)
{
  std::map<std::string, TsxStoredOperation> result;
  CollectOperations(ADocument.child("TallyraFile").child("MoneyControlData").child("OperationsDetails"), result);
  return result;
}

std::int64_t IntOf(const char* AText)
{
  std::int64_t value = 0;
  return AText && sxXMLValues::TryTextToInt(AText, value) ? value : 0;
}

// A year as a load reads it; the text itself when it reads as none.
QByteArray YearValue(const QByteArray& AYear)
{
  std::int64_t value = 0;
  return sxXMLValues::TryTextToInt(AYear.constData(), value) ? QByteArray::number(value) : AYear;
}

// The day a loaded operation is on: its own, or, without one, the last of its month for a plan
// and the 1st for a fact; 0 when it has no month to be in.
std::int64_t LoadedDay(const TsxStoredOperation& AOperation)
{
  const std::int64_t month = IntOf(AOperation.Month);
  const std::int64_t year = IntOf(AOperation.Year.constData());
  if (!AOperation.Month || month < 1 || month > 12 || year < 1 || year > 9999)
    return 0;
  if (const std::int64_t day = IntOf(AOperation.Day); day != 0)
    return day;
  return sxXMLValues::TextToBool(AOperation.Plan)
           ? QDate(static_cast<int>(year), static_cast<int>(month), 1).daysInMonth()
           : 1;
}

// The titles a user gave the rows of a data file: per grid and row ID, the title of a row the
// user added and of every tag, and the title and description a user gave a row of the
// program's ("UserConfig"), with the times the grid holds the ID. (The titles of the program's
// own rows follow the program: a save may write them otherwise.)
struct TsxStoredTitle
{
  const char* Title = "";
  // Null when the row's "UserConfig" holds none (a row whose title or description the user may
  // not change is written without them).
  const char* UserTitle = nullptr;
  const char* UserDescr = nullptr;
  int Count = 0;
};

void CollectTitles(pugi::xml_node ARows, const QByteArray& AGrid, std::map<std::string, TsxStoredTitle>& AResult)
{
  for (pugi::xml_node row = ARows.first_child(); row; row = row.next_sibling()) {
    if (qstrcmp(row.name(), "Category") != 0)
      continue;
    CollectTitles(row, AGrid, AResult);
    const QUuid id = sxXMLValues::TextToGUID(row.attribute("ID").value());
    if (id.isNull())
      continue;
    char buffer[sxXMLValues::TextBufferSize];
    TsxStoredTitle& stored = AResult[(AGrid + ' ' + sxXMLValues::GUIDToText(id, buffer)).toStdString()];
    if (++stored.Count > 1)
      continue;
    if (row.attribute("UserAdd") || AGrid == "tsxtagscontrol")
      stored.Title = row.attribute("Title").value();
    if (const pugi::xml_attribute title = row.child("UserConfig").attribute("Title"))
      stored.UserTitle = title.value();
    if (const pugi::xml_attribute descr = row.child("UserConfig").attribute("Descr"))
      stored.UserDescr = descr.value();
  }
}

std::map<std::string, TsxStoredTitle> StoredTitles(const pugi::xml_document& ADocument)
{
  std::map<std::string, TsxStoredTitle> result;
  for (pugi::xml_node config : ADocument.child("TallyraFile").child("MoneyControlConfig").children("GridConfig"))
    CollectTitles(config.child("Categories"), QByteArray(config.attribute("ConfigName").value()).toLower(), result);
  return result;
}

bool ParseForComparison(pugi::xml_document& ADocument, const QByteArray& AXML)
{
  try {
    TsxSimpleXMLFileLoader::ParseXML(ADocument, AXML);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

} // namespace

QString SilentChange(const QByteArray& ALoaded, const QByteArray& ASaved)
{
  // A replacement character stands for bytes a decoder could not read: a save that writes
  // one the file did not hold has changed a text. Files in UTF-16 or UTF-32 are not compared
  // byte by byte.
  static const QByteArray replacement = QByteArrayLiteral("\xEF\xBF\xBD");
  const bool wide = ALoaded.size() >= 2 && (ALoaded.at(0) == '\0' || ALoaded.at(1) == '\0' ||
                                            ALoaded.startsWith("\xFF\xFE") || ALoaded.startsWith("\xFE\xFF"));
  if (!wide && ASaved.contains(replacement) && !ALoaded.contains(replacement))
    return QStringLiteral("the save wrote a replacement character (U+FFFD) the file did not hold");

  pugi::xml_document loaded, saved;
  if (!ParseForComparison(loaded, ALoaded) || !ParseForComparison(saved, ASaved))
    return QString();
  if (qstrcmp(loaded.child("TallyraFile").child("Header").child("FileFormat").attribute("FormatVersion").value(),
              QByteArray::number(TsxDataFileHeaderLoader::CurrentFormatVersion).constData()) != 0)
    return QString();
  const std::map<std::string, TsxStoredOperation> before = StoredOperations(loaded);
  const std::map<std::string, TsxStoredOperation> after = StoredOperations(saved);
  for (const auto& [id, was] : before) {
    if (was.Count > 1)
      continue;
    const QString where = QStringLiteral("operation %1: ").arg(QString::fromStdString(id));
    const auto found = after.find(id);
    if (found == after.end())
      return where +
             QStringLiteral("the save dropped it (it stood in the year \"%1\")").arg(QString::fromUtf8(was.Year));
    if (found->second.Count > 1)
      continue;
    const TsxStoredOperation& now = found->second;
    if (YearValue(now.Year) != YearValue(was.Year))
      return where + QStringLiteral("year \"%1\" saved as \"%2\"")
                       .arg(QString::fromUtf8(was.Year), QString::fromUtf8(now.Year));
    if (sxXMLValues::TextToBool(now.Plan) != sxXMLValues::TextToBool(was.Plan))
      return where + QStringLiteral("plan flag \"%1\" saved as \"%2\"")
                       .arg(QString::fromUtf8(was.Plan), QString::fromUtf8(now.Plan));
    if (was.Month && IntOf(now.Month) != IntOf(was.Month))
      return where + QStringLiteral("month \"%1\" saved as \"%2\"").arg(QString::fromUtf8(was.Month),
                                                                       QString::fromUtf8(now.Month));
    if (!was.Month && now.Month)
      return where +
             QStringLiteral("an operation without a month saved in month \"%1\"").arg(QString::fromUtf8(now.Month));
    // A day the save left out as the file did reads again as the same day.
    if (const std::int64_t day = LoadedDay(was); day != 0 && LoadedDay(now) != day)
      return where + QStringLiteral("day \"%1\" saved as \"%2\"").arg(QString::fromUtf8(was.Day ? was.Day : ""),
                                                                     QString::fromUtf8(now.Day));
    for (std::size_t i = 0; i < std::size(cComparedAmounts); ++i) {
      double a = 0, b = 0;
      if (was.Amounts[i] && now.Amounts[i] && sxXMLValues::TryTextToFloat(was.Amounts[i], a) &&
          sxXMLValues::TryTextToFloat(now.Amounts[i], b) && a != b)
        return where + QStringLiteral("\"%1\" \"%2\" saved as \"%3\"")
                         .arg(QLatin1String(cComparedAmounts[i]), QString::fromUtf8(was.Amounts[i]),
                              QString::fromUtf8(now.Amounts[i]));
    }
  }
  // Every title of a row the save keeps is the title the file gave it.
  const std::map<std::string, TsxStoredTitle> titlesBefore = StoredTitles(loaded);
  const std::map<std::string, TsxStoredTitle> titlesAfter = StoredTitles(saved);
  for (const auto& [row, was] : titlesBefore) {
    const auto found = titlesAfter.find(row);
    if (was.Count > 1 || found == titlesAfter.end() || found->second.Count > 1)
      continue;
    const TsxStoredTitle& now = found->second;
    const struct
    {
      const char* Name;
      const char* Was;
      const char* Now;
    } texts[] = {{"Title", was.Title, now.Title},
                 {"UserConfig Title", was.UserTitle, now.UserTitle},
                 {"UserConfig Descr", was.UserDescr, now.UserDescr}};
    for (const auto& text : texts)
      if (text.Was && *text.Was && text.Now && qstrcmp(text.Was, text.Now) != 0)
        return QStringLiteral("row %1: %2 \"%3\" saved as \"%4\"")
          .arg(QString::fromStdString(row), QLatin1String(text.Name), QString::fromUtf8(text.Was),
               QString::fromUtf8(text.Now));
  }
  return QString();
}

QStringList RegisteredGrids()
{
  const QString separator = QStringLiteral(":-!loader!-");
  QStringList result;
  for (const QString& entry : TsxGridUtilClassesManager::Entries())
    if (const qsizetype at = entry.indexOf(separator); at > 0)
      result.append(entry.left(at));
  return result;
}

QStringList GridsThePagesLack(const TsxMoneyPages& APages)
{
  const QStringList held = {
    QString::fromLatin1(APages.MoneyControl()->className()), QString::fromLatin1(APages.Operations()->className()),
    QString::fromLatin1(APages.HystOps()->className()),      QString::fromLatin1(APages.Portfolio()->className()),
    QString::fromLatin1(APages.Tags()->className()),         QString::fromLatin1(APages.Analytics()->className())};
  QStringList result;
  for (const QString& name : RegisteredGrids())
    if (!held.contains(name, Qt::CaseInsensitive))
      result.append(name);
  return result;
}

} // namespace sxLoadPath
