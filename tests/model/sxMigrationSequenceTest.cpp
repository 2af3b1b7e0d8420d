// Seeded random sequences over the data of an older program: for every older format version the
// program still opens, random operations (incomes, expenses, transfers to a card and a deposit and
// back, purchases of a dacha; facts and plans; roubles, dollars and euros, some naming no currency;
// a wallet that keeps dollars; cheques; the year shown, years before it and the next one; tags; the
// totals kept for every year) are written in that version's layout by the simple writer below, not
// by the program, in the compressed form: as the one data file, or as the older pair of a settings
// file and a data file. They are found and opened as the program starts (the search of the
// program's folder, header, settings, data, the migrations to the current version, the pair made
// into the one file); then every figure the user sees equals the independent model's, and so it
// does after every random step that follows (an operation added, edited or deleted, another year
// chosen, all years shown, the file saved and opened again).
// TALLYRA_MIGRATION_STEPS lengthens each sequence; TALLYRA_MIGRATION_SEED_BASE, added to every
// seed, runs other sequences.

#include "sxCurrencyModel.h"
#include "sxFigureComparisons.h"
#include "sxSequencePages.h"
#include "sxSequenceOperations.h"
#include "sxTagGroupsModel.h"
#include "sxMoneyModel.h"

#include "app/sxAccountingService.h"
#include "app/sxDataFileSearch.h"
#include "app/sxDataFileService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxDataFileHeaderLoader.h"
#include "platform/sxClock.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <random>
#include <sstream>
#include <tuple>

namespace sxMigrationSequence {

using namespace sxModel;
using MOT = TsxMoneyOperationType;

// The format versions an older program wrote, oldest first (1: a file whose header names none).
constexpr std::uint32_t cNoHeader = 1;
constexpr std::uint32_t cAccountAmounts = 2016316;  // from here on: the amounts in the account's currency
constexpr std::uint32_t cTransferAmounts = 2016318; // the amounts in the holding's currency
constexpr std::uint32_t cTagIDs = 2016330;          // the operations name their tags by ID
constexpr std::uint32_t cTagGroups = 2017341;       // every tag lies in a group
const std::uint32_t cOlderVersions[] = {cNoHeader,  cAccountAmounts, cTransferAmounts, cTagIDs,
                                        cTagGroups, 2018345,         2018353};

// The rows the file names, each with an identity of its own.
struct TsxRows : sxSequenceOperations::TsxBookRows
{
  TsxRows()
  {
    for (QUuid* row : {&Food, &Bread, &Transport, &Job, &OtherIncomes, &Cash, &Bank, &Deposit, &Realty,
                       &MovementAccounts, &MovementInvestments})
      *row = QUuid::createUuid();
  }
  QUuid ExpensesGroup = QUuid::createUuid(); // "Расходы", where a cheque's head lies
  QUuid DollarCash = QUuid::createUuid();    // a wallet that keeps dollars
  QUuid TagGroup = QUuid::createUuid();
  std::vector<std::pair<QUuid, QString>> Tags{{QUuid::createUuid(), QStringLiteral("отпуск")},
                                              {QUuid::createUuid(), QStringLiteral("дача")},
                                              {QUuid::createUuid(), QStringLiteral("ремонт")},
                                              {QUuid::createUuid(), QStringLiteral("свет")}};
};

// An operation in dollars or euros: its own amount and the roubles per unit of it (the model
// counts its amount in roubles, as the main table shows it).
struct TsxForeign
{
  QByteArray Code;
  double OwnSum = 0, Rate = 1;
};

std::string Braced(const QUuid& AID)
{
  return AID.toString(QUuid::WithBraces).toUpper().toStdString();
}
std::string Number(double AValue)
{
  return QString::number(AValue, 'g', 17).toStdString();
}

// --- the older layout, written here and not by the program --------------------------------------

class TsxOlderWriter
{
public:
  TsxOlderWriter(std::uint32_t AVersion, const TsxRows& ARows) : FVersion(AVersion), FRows(ARows) {}

  // The file of AOperations with AActiveYear shown; ATotals are the totals it keeps by row and
  // year.
  void Write(pugi::xml_document& ADocument, int AActiveYear, const std::vector<TsxModelOperation>& AOperations,
             const std::map<QUuid, TsxForeign>& AForeign, const TsxModelYearTotals& ATotals) const
  {
    pugi::xml_node root = ADocument.append_child("TallyraFile");
    root.append_attribute("AppVersionNumber") = "1.0.0.1";
    if (FVersion != cNoHeader)
      root.append_child("Header").append_child("FileFormat").append_attribute("FormatVersion") = FVersion;
    pugi::xml_node config = root.append_child("MoneyControlConfig");
    WriteTags(config);
    WritePortfolio(config);
    WriteMoneyControl(config, AActiveYear);
    pugi::xml_node data = root.append_child("MoneyControlData");
    pugi::xml_node periods = data.append_child("OperationsDetails").append_child("TemporalData");
    std::map<int, std::map<QUuid, std::vector<const TsxModelOperation*>>> byYear;
    for (const TsxModelOperation& op : AOperations)
      byYear[op.Year][op.Category].push_back(&op);
    for (const auto& [year, categories] : byYear) {
      pugi::xml_node period = periods.append_child("Period");
      period.append_attribute("Year") = year;
      period.append_attribute("ParserVersion") = "mo 1.0.2";
      for (const auto& [category, operations] : categories) {
        pugi::xml_node node = period.append_child("Category");
        node.append_attribute("ID") = Braced(category).c_str();
        for (const TsxModelOperation* op : operations) {
          const auto foreign = AForeign.find(op->ID);
          WriteOperation(node.append_child("Operation"), *op, foreign == AForeign.end() ? nullptr : &foreign->second);
        }
      }
    }
    WriteTotals(data, ATotals);
  }

private:
  static std::string Code(const char* ACurrency)
  {
    return Braced(sxConstants::GlobalCurrencyList().GetCurrency(ACurrency)->ID());
  }
  static pugi::xml_node Row(pugi::xml_node AParent, const std::string& AAppointment, const QUuid& AID = QUuid())
  {
    pugi::xml_node row = AParent.append_child("Category");
    row.append_attribute("ID") = Braced(AID.isNull() ? QUuid::createUuid() : AID).c_str();
    row.append_attribute("Appointment") = AAppointment.c_str();
    return row;
  }
  // A row the user added under AParent.
  static void UserRow(pugi::xml_node AParent, const QUuid& AID, const char* ATitle, bool AHolding,
                      const char* ACurrency = "RUB")
  {
    const std::string appointment = std::string(AParent.attribute("Appointment").value()) +
                                    ":UserDefined:" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    pugi::xml_node row = Row(AParent, appointment, AID);
    row.append_attribute("Title") = ATitle;
    row.append_attribute("UserAdd") = "true";
    if (AHolding) {
      row.append_attribute("Rate") = "1";
      row.append_attribute("CurrencyID") = Code(ACurrency).c_str();
    }
    row.append_child("UserConfig").append_attribute("Hidden") = "false";
  }
  // A grid's settings: its rows (the columns keep their defaults).
  static pugi::xml_node Grid(pugi::xml_node AConfig, const char* AName, const char* AParser)
  {
    pugi::xml_node grid = AConfig.append_child("GridConfig");
    grid.append_attribute("ConfigName") = AName;
    grid.append_attribute("ParserVersion") = AParser;
    grid.append_child("DataCols");
    return grid;
  }
  // Before tag groups every tag stood on its own.
  void WriteTags(pugi::xml_node AConfig) const
  {
    pugi::xml_node rows = Grid(AConfig, "TsxTagsControl", "tg 1.0.0.2").prepend_child("Categories");
    std::string prefix;
    if (FVersion >= cTagGroups) {
      prefix = "Tags:" + Braced(FRows.TagGroup);
      rows = Row(rows, prefix, FRows.TagGroup);
      rows.append_attribute("Title") = "Дом";
      rows.append_attribute("TagType") = "0";
      rows.append_attribute("RowClassName") = "TsxTagGroup";
      rows.append_attribute("UserAdd") = "true";
      prefix += ":";
    }
    for (const auto& [id, title] : FRows.Tags) {
      pugi::xml_node tag = Row(rows, prefix + "Tags:" + Braced(id), id);
      tag.append_attribute("Title") = title.toStdString().c_str();
      tag.append_attribute("UserAdd") = "true";
    }
  }
  void WritePortfolio(pugi::xml_node AConfig) const
  {
    pugi::xml_node rows = Grid(AConfig, "TsxPortfolioControl", "pc 1.0.0.1").prepend_child("Categories");
    pugi::xml_node accounts = Row(rows, "Portfolio:AccountCurrent");
    pugi::xml_node cash = Row(accounts, "Portfolio:AccountCurrent:Cash");
    UserRow(cash, FRows.Cash, "Кошелёк", true);
    UserRow(cash, FRows.DollarCash, "Кошелёк $", true, "USD");
    UserRow(Row(accounts, "Portfolio:AccountCurrent:BankAccounts"), FRows.Bank, "Карта", true);
    pugi::xml_node investments = Row(rows, "Portfolio:Investments");
    UserRow(Row(investments, "Portfolio:Investments:Deposit"), FRows.Deposit, "Вклад", true);
    UserRow(Row(investments, "Portfolio:Investments:Realty"), FRows.Realty, "Дача", true);
  }
  void WriteMoneyControl(pugi::xml_node AConfig, int AActiveYear) const
  {
    pugi::xml_node grid = Grid(AConfig, "TsxMoneyControl", "mc 1.0.0.1");
    grid.append_attribute("ActivePeriod") = AActiveYear;
    pugi::xml_node rows = grid.prepend_child("Categories");
    pugi::xml_node incomes = Row(rows, "Overturns:Incomes");
    Row(incomes, "Overturns:Incomes:Job", FRows.Job);
    Row(incomes, "Overturns:Incomes:OtherIncomes", FRows.OtherIncomes);
    pugi::xml_node expenses = Row(rows, "Overturns:Expenses", FRows.ExpensesGroup);
    UserRow(Row(expenses, "Overturns:Expenses:Food", FRows.Food), FRows.Bread, "Хлеб", false);
    Row(expenses, "Overturns:Expenses:Transfer", FRows.Transport);
    pugi::xml_node movement = Row(rows, "Overturns:Accounts");
    Row(Row(movement, "Overturns:Accounts:AccountCurrent"), "Overturns:Accounts:AccountCurrent:Cash",
        FRows.MovementAccounts);
    Row(movement, "Overturns:Accounts:Investments", FRows.MovementInvestments);
  }
  // The oldest files keep a year's fact total as "Value", later ones as "FactValue".
  void WriteTotals(pugi::xml_node AData, const TsxModelYearTotals& ATotals) const
  {
    pugi::xml_node rows = AData.append_child("OperationsSummary").append_child("TemporalData");
    rows.append_attribute("ParserVersion") = "mc 1.0.0.1";
    std::map<QUuid, pugi::xml_node> byRow;
    for (const auto& [key, total] : ATotals) {
      pugi::xml_node& row = byRow[key.first];
      if (!row) {
        row = rows.append_child("Category");
        row.append_attribute("ID") = Braced(key.first).c_str();
      }
      pugi::xml_node year = row.append_child("TotalsOfYear");
      year.append_attribute("Year") = key.second;
      year.append_attribute(FVersion < cTagIDs ? "Value" : "FactValue") = Number(total.first).c_str();
      year.append_attribute("PlanValue") = Number(total.second).c_str();
    }
  }
  void WriteOperation(pugi::xml_node ANode, const TsxModelOperation& AOp, const TsxForeign* AForeign) const
  {
    static const int types[] = {1, 2, 4, 5}; // income, expense, position up, position down
    ANode.append_attribute("Day") = AOp.Day;
    ANode.append_attribute("Month") = AOp.Month;
    if (AOp.Plan)
      ANode.append_attribute("IsPlan") = "true";
    ANode.append_attribute("Fact") = Number(AOp.Sum).c_str();
    ANode.append_attribute("OperationID") = Braced(AOp.ID).c_str();
    if (!AOp.Cheque.isNull())
      ANode.append_attribute("ChequeID") = Braced(AOp.Cheque).c_str();
    ANode.append_attribute("OperationType") = types[static_cast<int>(AOp.Type)];
    ANode.append_attribute("AccountID") = Braced(AOp.Account).c_str();
    if (!AOp.Holding.isNull())
      ANode.append_attribute("PortfolioCategoryID") = Braced(AOp.Holding).c_str();
    // Some rouble operations name no currency and no rate: they are in the file's main currency.
    if (AForeign || AOp.Day % 3 != 0) {
      ANode.append_attribute("CurrencyID") = Code(AForeign ? AForeign->Code.constData() : "RUB").c_str();
      ANode.append_attribute("CurrencyRate") = Number(AForeign ? AForeign->Rate : 1).c_str();
    }
    ANode.append_attribute("CurrencySum") = Number(AForeign ? AForeign->OwnSum : AOp.Sum).c_str();
    // The accounts and holdings keep roubles, but for the dollar wallet, which keeps the
    // dollars of its operations.
    if (FVersion >= cAccountAmounts) {
      const bool dollars = AOp.Account == FRows.DollarCash;
      ANode.append_attribute("AccSum") = Number(dollars ? AForeign->OwnSum : AOp.Sum).c_str();
      ANode.append_attribute("AccRate") = Number(dollars || !AForeign ? 1 : AForeign->Rate).c_str();
    }
    if (FVersion >= cTransferAmounts) {
      ANode.append_attribute("TransferSum") = Number(AOp.Holding.isNull() ? 0 : AOp.Sum).c_str();
      ANode.append_attribute("TransferRate") = Number(AOp.Holding.isNull() ? 0 : AForeign ? AForeign->Rate : 1).c_str();
    }
    if (!AOp.Tags.empty()) {
      std::string tags;
      for (const QUuid& tag : AOp.Tags) {
        if (!tags.empty())
          tags += ";";
        if (FVersion >= cTagIDs)
          tags += Braced(tag);
        else
          for (const auto& [id, title] : FRows.Tags)
            if (id == tag)
              tags += title.toStdString();
      }
      ANode.append_attribute("TagList") = tags.c_str();
    }
  }

  std::uint32_t FVersion;
  const TsxRows& FRows;
};

// How the older program kept its data: one file, or the settings and the data in two.
enum class TsxLayout
{
  OneFile,
  TwoFiles
};
void PrintTo(TsxLayout ALayout, std::ostream* AOut)
{
  *AOut << (ALayout == TsxLayout::TwoFiles ? "two files" : "one file");
}

// The compressed form: the first four bytes of the zlib stream, "velmora" in UTF-16LE, the
// stream.
void WriteCompressed(const QString& APath, const pugi::xml_document& ADocument)
{
  std::ostringstream out;
  ADocument.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
  const QByteArray stream = qCompress(QByteArray::fromStdString(out.str())).mid(4); // without Qt's length
  QByteArray bytes = stream.left(4);
  for (const char c : std::string_view("velmora"))
    bytes.append(c).append('\0');
  QFile file(APath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes + stream) == bytes.size() + stream.size())
    << APath.toStdString();
}

// The XML of a file in the compressed form; empty when there is none.
QByteArray ReadCompressed(const QString& APath)
{
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly))
    return QByteArray();
  // qUncompress takes the length first; a guess is enough, it grows its buffer.
  return qUncompress(QByteArray("\0\0\x10\0", 4) + file.readAll().mid(18));
}

// --- the random operations ---------------------------------------------------------------------

class TsxRandom
{
public:
  TsxRandom(unsigned ASeed, const TsxRows& ARows) : FRandom(ASeed), FRows(ARows) {}

  int Pick(int AUpTo) { return std::uniform_int_distribution<int>(0, AUpTo - 1)(FRandom); }

  TsxModelOperation NewOperation(int AYear, std::map<QUuid, TsxForeign>& AForeign)
  {
    TsxModelOperation op;
    op.ID = QUuid::createUuid();
    Kind(op);
    Date(op, AYear);
    op.Plan = Pick(4) == 0;
    Amount(op, AForeign);
    op.Tags = Tags();
    return op;
  }
  // A cheque of the year AYear in roubles: its head under "Расходы" with the items' sum, and two
  // or three items in categories of their own, all else the head's.
  std::vector<TsxModelOperation> NewCheque(int AYear)
  {
    TsxModelOperation head;
    head.ID = head.Cheque = QUuid::createUuid();
    head.Type = TsxModelType::Expense;
    head.Category = FRows.ExpensesGroup;
    head.Account = Pick(3) ? FRows.Cash : FRows.Bank;
    Date(head, AYear);
    head.Plan = Pick(4) == 0;
    head.Tags = Tags();
    std::vector<TsxModelOperation> cheque{head};
    for (int i = 2 + Pick(2); i > 0; --i) {
      TsxModelOperation item = head;
      item.ID = QUuid::createUuid();
      Category(item);
      item.Sum = (1 + Pick(300)) * (Pick(2) ? 1.0 : 0.25);
      cheque.front().Sum += item.Sum;
      cheque.push_back(item);
    }
    return cheque;
  }
  // An income or expense of the year AYear in dollars, from the dollar wallet.
  TsxModelOperation NewDollarOperation(int AYear, std::map<QUuid, TsxForeign>& AForeign)
  {
    TsxModelOperation op;
    op.ID = QUuid::createUuid();
    op.Type = Pick(3) ? TsxModelType::Expense : TsxModelType::Income;
    op.Account = FRows.DollarCash;
    Category(op);
    Date(op, AYear);
    op.Plan = Pick(4) == 0;
    const double own = (1 + Pick(200)) * (Pick(2) ? 1.0 : 0.25), rate = Pick(2) ? 80 : 92.5;
    AForeign[op.ID] = TsxForeign{"USD", own, rate};
    op.Sum = own * rate;
    op.Tags = Tags();
    return op;
  }
  // One field changed, as one edit in the operation dialog changes it.
  TsxModelOperation Changed(TsxModelOperation AOld, std::map<QUuid, TsxForeign>& AForeign, std::string& AWhat)
  {
    switch (Pick(6)) {
    case 0:
      AWhat = "category";
      Category(AOld);
      break;
    case 1:
      AWhat = "date";
      Date(AOld, AOld.Year);
      break;
    case 2:
      AWhat = "plan/fact";
      AOld.Plan = !AOld.Plan;
      break;
    case 3:
      AWhat = "amount";
      Amount(AOld, AForeign);
      break;
    case 4:
      AWhat = "account";
      if (AOld.Holding != FRows.Bank) // a transfer to the card stays one from the wallet
        AOld.Account = AOld.Account == FRows.Cash ? FRows.Bank : FRows.Cash;
      break;
    default:
      AWhat = "tags";
      AOld.Tags = Tags();
      break;
    }
    return AOld;
  }

private:
  void Kind(TsxModelOperation& AOp) { sxSequenceOperations::PickKind(PickFn(), FRows, AOp); }
  void Category(TsxModelOperation& AOp) { sxSequenceOperations::PickCategory(PickFn(), FRows, AOp); }
  sxSequenceOperations::TsxPick PickFn()
  {
    return [this](int AUpTo) { return Pick(AUpTo); };
  }

  void Date(TsxModelOperation& AOp, int AYear)
  {
    AOp.Year = AYear;
    AOp.Month = 1 + Pick(12);
    AOp.Day = 1 + Pick(28);
  }
  // Roubles, whole or with kopecks; a third in dollars or euros at a rate whose products with
  // quarters are exact. A withdrawal is stored negative.
  void Amount(TsxModelOperation& AOp, std::map<QUuid, TsxForeign>& AForeign)
  {
    const double sum = (1 + Pick(1000)) * (Pick(3) ? 1.0 : 0.25);
    const double sign = AOp.Type == TsxModelType::Withdraw ? -1 : 1;
    AForeign.erase(AOp.ID);
    if (Pick(3) == 0) {
      static const std::pair<const char*, double> rates[] = {{"USD", 80}, {"USD", 92.5}, {"EUR", 100.25}};
      const auto& [code, rate] = rates[Pick(3)];
      AForeign[AOp.ID] = TsxForeign{code, sign * sum, rate};
      AOp.Sum = sign * sum * rate;
    } else
      AOp.Sum = sign * sum;
  }
  std::vector<QUuid> Tags()
  {
    std::vector<QUuid> result;
    for (const auto& tag : FRows.Tags)
      if (Pick(4) == 0)
        result.push_back(tag.first);
    return result;
  }

  std::mt19937 FRandom;
  const TsxRows& FRows;
};

// Unoptimised sanitizer builds run each version in one layout (the two in turn) and a shorter
// sequence: the open with its migrations is what they watch, and the steps after it are those
// the other sequences run there at length.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool cSanitized = true;
constexpr int cSteps = 12;
#else
constexpr bool cSanitized = false;
constexpr int cSteps = 40;
#endif

std::vector<std::tuple<std::uint32_t, TsxLayout>> Cases()
{
  std::vector<std::tuple<std::uint32_t, TsxLayout>> cases;
  bool twoFiles = false;
  for (const std::uint32_t version : cOlderVersions) {
    for (const TsxLayout layout : {TsxLayout::OneFile, TsxLayout::TwoFiles})
      if (!cSanitized || (layout == TsxLayout::TwoFiles) == twoFiles)
        cases.emplace_back(version, layout);
    twoFiles = !twoFiles;
  }
  return cases;
}

int StepsPerSequence()
{
  bool ok = false;
  const int steps = qEnvironmentVariableIntValue("TALLYRA_MIGRATION_STEPS", &ok);
  return ok && steps > 0 ? steps : cSteps;
}
unsigned SeedBase()
{
  return static_cast<unsigned>(qEnvironmentVariableIntValue("TALLYRA_MIGRATION_SEED_BASE"));
}

// --- the program ---------------------------------------------------------------------------------

class MigrationSequence : public testing::TestWithParam<std::tuple<std::uint32_t, TsxLayout>>
{
protected:
  void SetUp() override { FUserFiles = sxFolders::UserFilesFolder(); }
  void TearDown() override
  {
    Close();
    sxFolders::SetUserFilesFolder(FUserFiles);
    TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
    global.SetDefaultOwner("RUS");
    global.SetMainCurrency(global.GetCurrency("RUB"));
  }

  static QString Folder() { return sxTest::HomeFolder() + QLatin1Char('/'); }
  static QString File() { return Folder() + sxDataFileSearch::DataFileName; }

  // The older program's files in the program's folder, where the start-up looks first.
  void WriteOlderFiles(std::uint32_t AVersion, TsxLayout ALayout, int AActiveYear)
  {
    pugi::xml_document document;
    TsxOlderWriter(AVersion, Rows).Write(document, AActiveYear, Operations, Foreign, KeptTotals());
    if (ALayout == TsxLayout::OneFile) {
      WriteCompressed(File(), document);
      return;
    }
    // The settings in one file, the data in the other, each under the header.
    pugi::xml_document config, data;
    config.reset(document);
    data.reset(document);
    config.child("TallyraFile").remove_child("MoneyControlData");
    data.child("TallyraFile").remove_child("MoneyControlConfig");
    WriteCompressed(Folder() + sxDataFileSearch::OldConfigFileName, config);
    WriteCompressed(Folder() + sxDataFileSearch::OldDataFileName, data);
  }

  // The pages and the application manager over the file, opened as the program opens it: the
  // past years come after the money control's first paint, a year per turn of the event loop.
  void Open()
  {
    Pages = std::make_unique<TsxMoneyPages>();
    Pages->resize(800, 600);
    Manager = std::make_unique<TsxMoneyAppManager>(nullptr, Pages.get());
    Manager->init();
    // Backups are not what is checked here, and each migration step would make one.
    Service().SetBackupService(nullptr);
    Service().SetAppFolder(Folder());
    Service().SetAppOnRemovableDrive(0);
    ASSERT_TRUE(Service().CheckDataFilesOnAppStart());
    // The operation dialog: a new operation is taken as asked, an edit answers with the record
    // the step wants.
    Pages->SetOnNewOperationRequest([](QObject*, TsxMoneyOperationInfo& AInfo) { AInfo.Result = true; });
    Pages->SetOnEditOperationRequest([this](QObject*, TsxMoneyOperationInfo& AInfo) {
      if (FDialog)
        FDialog(AInfo);
    });
    // Another year chosen: its data read, then the settings written, as the main window does.
    Pages->SetOnPeriodChanged([this](QObject*) {
      Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
      if (Pages->DataLoadOK())
        Manager->Save(TsxMoneyFiles{TsxMoneyFile::mofConfig});
    });
    Pages->DeferHistoryLoad();
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    ASSERT_TRUE(Pages->ConfigLoadOK());
    ASSERT_TRUE(Pages->DataLoadOK());
    Pages->show();
    Pages->MoneyControl()->repaint();
    // Once the data are shown, the older pair of files becomes the one file.
    Service().ConvertDataFilesToLatestFormat();
    Service().FlushDataCache();
    for (int turn = 0; turn < 16 && Pages->HistoryPending(); ++turn)
      QCoreApplication::processEvents();
    Pages->EnsureHistoryLoaded();
    Year = Pages->GetPeriodController()->Year();
    MakeChart();
  }
  void Close()
  {
    Manager.reset();
    Pages.reset();
    TsxFiles::Clear();
    TsxBindManager::Reset();
  }
  void Save()
  {
    Manager->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    Service().FlushDataCache();
  }
  void SaveAndReopen()
  {
    Save();
    Close();
    Open();
  }
  TsxDataFileService& Service() const { return *Manager->DataFileService(); }
  static std::uint32_t VersionInFile()
  {
    const QByteArray bytes = ReadCompressed(File());
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size())))
      return 0;
    return document.child("TallyraFile").child("Header").child("FileFormat").attribute("FormatVersion").as_uint();
  }

  // What the model knows of the rows, from the rows as the file named them.
  void MakeChart()
  {
    TsxMoneyControl* control = Pages->MoneyControl();
    auto id = [](TsxCustomRow* ARow) {
      if (ARow->ID().isNull())
        ARow->SetID(QUuid::createUuid());
      return ARow->ID();
    };
    // The rows of the file are the program's own rows.
    const std::pair<QUuid, TsxCustomRow*> named[] = {{Rows.Food, control->Expenses()->Kind(0)},
                                                     {Rows.Transport, control->Expenses()->Kind(2)},
                                                     {Rows.Job, control->Incomes()->JobIncomes()},
                                                     {Rows.OtherIncomes, control->Incomes()->OtherIncomes()},
                                                     {Rows.MovementAccounts, control->Movement()->Accounts()->Cash()},
                                                     {Rows.MovementInvestments, control->Movement()->Investments()}};
    for (const auto& [rowID, row] : named)
      ASSERT_EQ(id(row), rowID) << row->Title().toStdString();
    ASSERT_NE(control->RowByID(Rows.Bread), nullptr);
    for (const QUuid& holding : {Rows.Cash, Rows.DollarCash, Rows.Bank, Rows.Deposit, Rows.Realty})
      ASSERT_NE(Pages->Portfolio()->RowByID(holding), nullptr);
    Chart = sxSequenceOperations::BookChart(control, Rows);
    Chart.Accounts.insert(Rows.DollarCash);
    Chart.MovementKinds[Rows.DollarCash] = Chart.MovementKinds.at(Rows.Cash);
    for (const auto& tag : Rows.Tags)
      Chart.Tags.insert(tag.first);
  }

  // --- the figures ------------------------------------------------------------------------------

  // Every figure of the real grids that differs from the model's, one a line.
  std::string Differences() const
  {
    const TsxModelFigures model = Fold(Chart, Operations, Year);
    std::ostringstream out;
    const sxFigureComparisons::TsxCheck check = sxFigureComparisons::LineForEachDifference(out);
    const sxFigureComparisons::TsxName name = [this](const QUuid& AID) { return Name(AID); };
    sxFigureComparisons::MainTable(check, out, name, Pages->MoneyControl(), model, Year);
    // The dollar wallet's balance is in dollars.
    std::vector<TsxModelOperation> own = Operations;
    for (TsxModelOperation& op : own)
      if (op.Account == Rows.DollarCash)
        op.Sum = Foreign.at(op.ID).OwnSum;
    sxFigureComparisons::Portfolio(check, out, name, Pages->Portfolio(), model, Fold(Chart, own, Year));
    sxFigureComparisons::Tags(check, out, name, Pages->Tags(), model);
    TagGroupDifferences(check, out, model);
    sxFigureComparisons::OperationMonths(check, Pages->Operations(), model);
    return out.str();
  }

  // The tags lie in one group: the file's own, or, in a file from before tag groups, the group
  // of miscellaneous tags they are filed under when it is opened (none of their titles starts
  // with a group's prefix); the group shows its tags' count and sum of the year shown.
  void TagGroupDifferences(const sxFigureComparisons::TsxCheck& ACheck, std::ostream& AOut,
                           const TsxModelFigures& AModel) const
  {
    TsxTagsControl* tags = Pages->Tags();
    TsxTagGroup* group = FileVersion >= cTagGroups ? tags->TagGroupByID(Rows.TagGroup) : tags->MiscTags();
    if (!group) {
      AOut << "  the tags' group: no row\n";
      return;
    }
    std::vector<QUuid> all;
    for (const auto& [id, title] : Rows.Tags) {
      all.push_back(id);
      if (TsxCustomRow* tag = tags->TagByID(id); tag && tag->GetParentRow() != group)
        AOut << "  " << Name(id) << ": not in the group " << group->Title().toStdString() << "\n";
    }
    const TsxModelTag expected = FoldTagGroup(AModel.Tags, all);
    auto value = [&](TsxVisualCol* AColumn) { return group->GetNode(AColumn->GetIndex())->Value(); };
    ACheck("tag group count", value(tags->Columns()->OpsCount()), expected.Count);
    ACheck("tag group sum", value(tags->Columns()->OpsTotals()), expected.Sum);
  }

  std::string Name(const QUuid& AID) const
  {
    if (std::string name = sxSequenceOperations::BookRowName(Rows, Chart, AID); !name.empty())
      return name;
    if (AID == Rows.DollarCash)
      return "Кошелёк $";
    for (const auto& [id, title] : Rows.Tags)
      if (id == AID)
        return "метка " + title.toStdString();
    if (TsxCustomRow* row = Pages->MoneyControl()->RowByID(AID))
      return "движение: " + row->Title().toStdString();
    return AID.toString().toStdString();
  }
  std::string Describe(const TsxModelOperation& AOp) const
  {
    static const char* types[] = {"income", "expense", "transfer", "withdrawal"};
    std::ostringstream out;
    out << (AOp.Plan ? "plan " : "") << types[static_cast<int>(AOp.Type)] << " of " << AOp.Sum;
    if (const auto foreign = Foreign.find(AOp.ID); foreign != Foreign.end())
      out << " (" << foreign->second.OwnSum << " " << foreign->second.Code.constData() << ")";
    out << " on " << AOp.Day << "." << AOp.Month << "." << AOp.Year << " in " << Name(AOp.Category) << " from "
        << Name(AOp.Account);
    if (!AOp.Holding.isNull())
      out << " to " << Name(AOp.Holding);
    for (const QUuid& tag : AOp.Tags)
      out << ", " << Name(tag);
    return out.str();
  }

  // --- the steps, the way the program makes them ------------------------------------------------

  // The record the operation dialog writes for a model operation.
  TsxMoneyOperationInfo InfoOf(const TsxModelOperation& AOp) const
  {
    static const MOT types[] = {MOT::mtpIncomes, MOT::mtpExpenses, MOT::mtpPortfolioIncPos, MOT::mtpPortfolioDecPos};
    TsxMoneyOperationInfo info;
    info.OperationID = AOp.ID;
    info.CategoryID = AOp.Category;
    info.AccountID = AOp.Account;
    info.PortfolioCategoryID = AOp.Holding;
    info.OperationType = types[static_cast<int>(AOp.Type)];
    info.OperationDate = sxTest::Date(AOp.Year, AOp.Month, AOp.Day);
    info.IsPlan = AOp.Plan;
    const auto foreign = Foreign.find(AOp.ID);
    const bool own = foreign == Foreign.end();
    info.Sum = info.AccSum = AOp.Sum;
    info.TransferSum = AOp.Holding.isNull() ? 0 : AOp.Sum;
    info.CurrencySum = own ? AOp.Sum : foreign->second.OwnSum;
    info.CurrencyRate = info.AccRate = own ? 1 : foreign->second.Rate;
    info.TransferRate = AOp.Holding.isNull() ? 0 : info.CurrencyRate;
    info.CurrencyID = sxConstants::GlobalCurrencyList().GetCurrency(own ? "RUB" : foreign->second.Code)->ID();
    for (const QUuid& tag : AOp.Tags)
      info.TagList += (info.TagList.isEmpty() ? "" : ";") + QByteArray::fromStdString(Braced(tag));
    return info;
  }
  void Add(const TsxModelOperation& AOp)
  {
    TsxMoneyOperationInfo info = InfoOf(AOp);
    Pages->Operations()->NewOperationRequest(info);
    Operations.push_back(AOp);
  }
  void Edit(const TsxModelOperation& AOp)
  {
    const TsxMoneyOperationInfo info = InfoOf(AOp);
    sxSequencePages::EditAnswered(*Pages, FDialog, AOp.ID, info);
    for (TsxModelOperation& op : Operations)
      if (op.ID == AOp.ID)
        op = AOp;
  }
  void Delete(const QUuid& AID)
  {
    Pages->Operations()->DeleteOperationRequest(AID);
    std::erase_if(Operations, [&](const TsxModelOperation& AOp) { return AOp.ID == AID; });
    Foreign.erase(AID);
  }
  // Another year chosen in the year list (-1: "Все года"), as the main window takes it: what
  // is unsaved saved first (the user answers "Да"), else the settings when the view changes
  // between one year and all years; then the year.
  void ChooseYear(int AYear)
  {
    TsxAccountingService* accounting = Manager->Supports<TsxAccountingService>();
    if (Pages->DataChanged())
      Save();
    else if ((AYear < 0) != accounting->GetAllYearsMode())
      Manager->Save(TsxMoneyFiles{TsxMoneyFile::mofConfig});
    accounting->SetSelectedYear(AYear);
    Pages->EnsureHistoryLoaded();
    Year = Pages->GetPeriodController()->Year();
  }

  // The main table in the all-years view: each year shown, plan and fact, "Итого" and "По всем
  // годам" of every category, group and the saldo.
  std::string AllYearsDifferences() const
  {
    const TsxPeriodController* periods = Pages->GetPeriodController();
    if (!periods->AllYearsMode())
      return "  not in the all-years view\n";
    const TsxModelYearsFigures model =
      FoldAllYears(Chart, Operations, periods->MinPeriodValue(), periods->MaxPeriodValue());
    std::ostringstream out;
    const sxFigureComparisons::TsxCheck check = sxFigureComparisons::LineForEachDifference(out);
    TsxMoneyControlGridColumns* columns = Pages->MoneyControl()->Columns();
    const auto row = [&](const std::string& AName, TsxCustomRow* ARow, const TsxModelYearsRow& AExpected) {
      if (!ARow) {
        out << "  " << AName << ": no row\n";
        return;
      }
      auto value = [&](int ACol) { return ARow->GetNode(ACol)->Value(); };
      for (const auto& [year, expected] : AExpected.Years) {
        const std::string what = AName + " " + std::to_string(year);
        check(what, value(columns->PeriodCol(false, sxTest::Date(year, 1, 1))), expected.first);
        check(what + " plan", value(columns->PeriodCol(true, sxTest::Date(year, 1, 1))), expected.second);
      }
      check(AName + " Итого", value(columns->YearTotals()->GetIndex()), AExpected.RangeFact);
      check(AName + " Итого plan", value(columns->YearTotalsPlan()->GetIndex()), AExpected.RangePlan);
      check(AName + " По всем годам", value(columns->AllYearsTotals()->GetIndex()), AExpected.AllYearsFact);
      check(AName + " По всем годам plan", value(columns->AllYearsTotalsPlan()->GetIndex()), AExpected.AllYearsPlan);
    };
    for (const auto& [id, expected] : model.Categories)
      row(Name(id), Pages->MoneyControl()->RowByID(id), expected);
    row("Сальдо", Pages->MoneyControl()->Saldo(), model.Saldo);
    return out.str();
  }

  // The totals an older program kept: each year's sums of its categories and groups.
  TsxModelYearTotals KeptTotals() const
  {
    TsxModelChart chart;
    chart.Incomes = Incomes;
    chart.Expenses = Expenses;
    chart.Parents = {{Rows.Food, Expenses},
                     {Rows.Bread, Rows.Food},
                     {Rows.Transport, Expenses},
                     {Rows.Job, Incomes},
                     {Rows.OtherIncomes, Incomes}};
    return YearTotals(chart, Operations);
  }

  QString FUserFiles;
  TsxRows Rows;
  // the two top groups (their totals are not kept)
  const QUuid Incomes = QUuid::createUuid(), Expenses = QUuid::createUuid();
  TsxModelChart Chart;
  std::vector<TsxModelOperation> Operations;
  std::map<QUuid, TsxForeign> Foreign;
  int Year = 0;
  std::uint32_t FileVersion = 0; // the older file's
  std::unique_ptr<TsxMoneyPages> Pages;
  std::unique_ptr<TsxMoneyAppManager> Manager;
  std::function<void(TsxMoneyOperationInfo&)> FDialog;
};

TEST_P(MigrationSequence, EveryFigureEqualsTheModelAfterTheMigrationAfterEveryStepAndAfterASaveAndAnOpen)
{
  const std::uint32_t version = std::get<0>(GetParam());
  const TsxLayout layout = std::get<1>(GetParam());
  // Each version and layout a sequence of its own.
  const unsigned seed = version * 2 + (layout == TsxLayout::TwoFiles ? 1 : 0) + SeedBase();
  std::ostringstream caseName;
  caseName << "version " << version << (layout == TsxLayout::TwoFiles ? " in two files" : "") << ", seed " << seed;
  const std::string name = caseName.str();
  TsxRandom random(seed, Rows);
  FileVersion = version;
  const int shown = sxClock::Today().year();
  // The file the older program left: operations of the year shown, of the three before it and
  // of the next.
  for (int i = 0; i < 30; ++i)
    Operations.push_back(random.NewOperation(shown - 3 + random.Pick(5), Foreign));
  // and cheques of the year shown and the one before, and dollars spent and earned from the
  // dollar wallet; the steps leave them as they are
  for (int i = 0; i < 6; ++i)
    Operations.push_back(random.NewDollarOperation(shown - 3 + random.Pick(5), Foreign));
  for (int i = 0; i < 3; ++i)
    for (const TsxModelOperation& op : random.NewCheque(shown - 1 + random.Pick(2)))
      Operations.push_back(op);
  WriteOlderFiles(version, layout, shown);
  if (HasFatalFailure())
    return;
  Open();
  if (HasFatalFailure())
    return;
  ASSERT_EQ(Year, shown);
  // The migrations ran, and their data are in the one file under the current version; the
  // older pair is gone.
  EXPECT_TRUE(Service().DataPatched());
  EXPECT_EQ(Service().GetLoadedFormatVersion(), TsxDataFileHeaderLoader::CurrentFormatVersion);
  EXPECT_EQ(VersionInFile(), TsxDataFileHeaderLoader::CurrentFormatVersion);
  EXPECT_EQ(Pages->DataFilePathName(), File());
  EXPECT_FALSE(QFile::exists(Folder() + sxDataFileSearch::OldConfigFileName));
  EXPECT_FALSE(QFile::exists(Folder() + sxDataFileSearch::OldDataFileName));
  std::string differences = Differences();
  ASSERT_TRUE(differences.empty()) << name << ", opened:\n" << differences;

  const int steps = StepsPerSequence();
  for (int step = 1; step <= steps; ++step) {
    std::vector<TsxModelOperation> ofYear;
    for (const TsxModelOperation& op : Operations)
      if (op.Year == Year && op.Cheque.isNull() && op.Account != Rows.DollarCash)
        ofYear.push_back(op);
    const TsxModelOperation* old =
      ofYear.empty() ? nullptr : &ofYear[static_cast<std::size_t>(random.Pick(static_cast<int>(ofYear.size())))];
    std::string what;
    const int kind = random.Pick(20);
    if (kind < 7 || !old) {
      const TsxModelOperation op = random.NewOperation(Year, Foreign);
      what = "add " + Describe(op);
      Add(op);
    } else if (kind < 13) {
      const std::string before = Describe(*old);
      const TsxModelOperation changed = random.Changed(*old, Foreign, what);
      what = "edit the " + what + " of " + before + " into " + Describe(changed);
      Edit(changed);
    } else if (kind < 16) {
      what = "delete " + Describe(*old);
      Delete(old->ID);
    } else if (kind < 18) {
      const int year = shown - 3 + random.Pick(5);
      if (random.Pick(3) == 0) {
        // A look at all years on the way.
        ChooseYear(-1);
        differences = AllYearsDifferences();
        ASSERT_TRUE(differences.empty()) << name << ", step " << step << " (all years shown):\n" << differences;
        what = "all years, then ";
      }
      what += "choose the year " + std::to_string(year);
      ChooseYear(year);
      ASSERT_EQ(Year, year) << name << ", step " << step << " (" << what << ")";
    } else {
      what = "save and open again";
      SaveAndReopen();
      if (HasFatalFailure())
        return;
    }
    QCoreApplication::processEvents(); // what the program's event loop does between two steps
    differences = Differences();
    ASSERT_TRUE(differences.empty()) << name << ", step " << step << " (" << what << "):\n" << differences;
  }
  SaveAndReopen();
  if (HasFatalFailure())
    return;
  differences = Differences();
  ASSERT_TRUE(differences.empty()) << name << ", saved and opened at the end:\n" << differences;
}

INSTANTIATE_TEST_SUITE_P(OlderVersions, MigrationSequence, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<MigrationSequence::ParamType>& AInfo) {
                           return "version" + std::to_string(std::get<0>(AInfo.param)) +
                                  (std::get<1>(AInfo.param) == TsxLayout::TwoFiles ? "_twoFiles" : "_oneFile");
                         });


// A file of the current format whose stored year totals disagree with the operations of their
// year: once the past years are read, every figure of the main table follows the operations, in
// the year shown and in the all-years view, the user is told once which years were recomputed,
// and the save writes the operations' totals, so that the next start tells nothing and shows the
// same. A year the file keeps totals of but no operation of at all keeps its totals.
class StoredTotalsAgainstOperations : public MigrationSequence
{
protected:
  // The main table of the year shown against the model, with AExtra folded in beside the
  // operations (a total kept for a year without operations stands for one of them).
  std::string MainTableDifferences(const std::vector<TsxModelOperation>& AExtra) const
  {
    std::vector<TsxModelOperation> all = Operations;
    all.insert(all.end(), AExtra.begin(), AExtra.end());
    std::ostringstream out;
    const sxFigureComparisons::TsxCheck check = sxFigureComparisons::LineForEachDifference(out);
    const sxFigureComparisons::TsxName name = [this](const QUuid& AID) { return Name(AID); };
    sxFigureComparisons::MainTable(check, out, name, Pages->MoneyControl(), Fold(Chart, all, Year), Year);
    return out.str();
  }
  // The main table of the year or of the all-years view shown, against the model.
  std::string AllYearsOrYearDifferences() const
  {
    return Pages->GetPeriodController()->AllYearsMode() ? AllYearsDifferences() : MainTableDifferences({});
  }
  TsxModelOperation Op(const QUuid& ACategory, int AYear, double ASum, bool APlan = false, bool AIncome = false) const
  {
    TsxModelOperation op;
    op.ID = QUuid::createUuid();
    op.Category = ACategory;
    op.Account = Rows.Cash;
    op.Type = AIncome ? TsxModelType::Income : TsxModelType::Expense;
    op.Year = AYear;
    op.Month = 3;
    op.Day = 10;
    op.Plan = APlan;
    op.Sum = ASum;
    return op;
  }
};

TEST_P(StoredTotalsAgainstOperations, EveryFigureFollowsThePastYearsOperationsInBothViewsAndAfterASave)
{
  const int shown = sxClock::Today().year();
  // A year before any the all-years view shows: its totals are carried in there too.
  const int past = shown - 1, older = shown - 2, empty = shown - 20;
  const struct
  {
    const char* Name;
    QUuid Row;      // a group's own operations count in its "Прочее"
    int Year;
    double Fact, Plan;  // added to what the operations make
    bool Told;          // the year is among those recomputed
  } cases[] = {
    {"a user's leaf row (a group's child)", Rows.Bread, past, 500, 0, true},
    {"a built-in row", Rows.Transport, older, 300, 0, true},
    {"a plan", Rows.Job, past, 0, 70, true},
    {"a row without operations in a year that has some", Rows.OtherIncomes, past, 45, 0, true},
    {"a group (its rows' totals count)", Rows.Food, past, 1000, 0, false},
    {"a year without operations", Rows.Bread, empty, 250, 0, false},
    {"equal up to rounding", Rows.Transport, past, 0.004, -0.003, false},
  };
  for (const auto& c : cases) {
    Close();
    Operations = {Op(Rows.Bread, past, 120),       Op(Rows.Transport, past, 80),
                  Op(Rows.Job, past, 1000, false, true), Op(Rows.Job, past, 400, true, true),
                  Op(Rows.Transport, older, 50),   Op(Rows.Bread, shown, 30)};
    pugi::xml_document document;
    TsxOlderWriter(TsxDataFileHeaderLoader::CurrentFormatVersion, Rows)
      .Write(document, shown, Operations, Foreign, KeptTotals());
    WriteCompressed(File(), document);
    FileVersion = TsxDataFileHeaderLoader::CurrentFormatVersion;
    // The program's own file first: its rows as it keeps them.
    Open();
    ASSERT_FALSE(HasFatalFailure()) << c.Name;
    TsxCustomRow* target = Pages->MoneyControl()->RowByID(c.Row);
    ASSERT_NE(target, nullptr) << c.Name;
    if (auto* group = dynamic_cast<TsxMoneyCategoryGroup*>(target); group && c.Row != Rows.Food && group->Unknown())
      target = group->Unknown();
    if (target->ID().isNull())
      target->SetID(QUuid::createUuid());
    const QUuid targetID = target->ID();
    const QUuid movementID = Pages->MoneyControl()->Movement()->Accounts()->Cash()->ID();
    Save();
    Close();
    // Then its total of the year made to disagree with the operations by the case's amounts.
    double fact = c.Fact, plan = c.Plan;
    for (const TsxModelOperation& op : Operations)
      if (op.Category == c.Row && op.Year == c.Year)
        (op.Plan ? plan : fact) += op.Sum;
    std::map<QUuid, std::pair<double, double>> tampered{{targetID, {fact, plan}}};
    std::vector<TsxModelOperation> extra;
    if (c.Year == empty) {
      // A year without operations stands for one of them in the model; the cash it took is
      // kept among the movement's totals.
      extra.push_back(Op(c.Row, empty, c.Fact));
      tampered[movementID] = {-c.Fact, 0};
    }
    {
      const QByteArray plain = ReadCompressed(File());
      pugi::xml_document stored;
      ASSERT_TRUE(stored.load_buffer(plain.constData(), static_cast<std::size_t>(plain.size())));
      pugi::xml_node temporal =
        stored.child("TallyraFile").child("MoneyControlData").child("OperationsSummary").child("TemporalData");
      ASSERT_TRUE(temporal);
      for (const auto& [id, figures] : tampered) {
        pugi::xml_node category = temporal.find_child_by_attribute("Category", "ID", Braced(id).c_str());
        if (!category) {
          category = temporal.append_child("Category");
          category.append_attribute("ID") = Braced(id).c_str();
        }
        for (pugi::xml_node year = category.child("TotalsOfYear"); year;) {
          const pugi::xml_node next = year.next_sibling("TotalsOfYear");
          if (year.attribute("Year").as_int() == c.Year)
            category.remove_child(year);
          year = next;
        }
        pugi::xml_node year = category.append_child("TotalsOfYear");
        year.append_attribute("Year") = c.Year;
        year.append_attribute("FactValue") = Number(figures.first).c_str();
        year.append_attribute("PlanValue") = Number(figures.second).c_str();
      }
      WriteCompressed(File(), stored);
    }
    Open();
    ASSERT_FALSE(HasFatalFailure()) << c.Name;
    ASSERT_EQ(Year, shown) << c.Name;
    const QString told = Service().TakeStartupProblems().join(QLatin1Char('\n'));
    const QString note = QStringLiteral("Итоги категорий за %1 год в файле данных не совпадали с операциями").arg(c.Year);
    EXPECT_EQ(told.contains(note), c.Told) << c.Name << ": " << told.toStdString();
    std::string differences = MainTableDifferences(extra);
    EXPECT_TRUE(differences.empty()) << c.Name << ", opened:\n" << differences;
    // Saved in the year shown and opened again: the same figures, and nothing to tell.
    SaveAndReopen();
    ASSERT_FALSE(HasFatalFailure()) << c.Name;
    EXPECT_FALSE(Service().TakeStartupProblems().join(QLatin1Char('\n')).contains(QStringLiteral("Итоги категорий")))
      << c.Name;
    differences = MainTableDifferences(extra);
    EXPECT_TRUE(differences.empty()) << c.Name << ", saved and opened:\n" << differences;
    // The all-years view and back.
    ChooseYear(-1);
    Operations.insert(Operations.end(), extra.begin(), extra.end());
    differences = AllYearsDifferences();
    Operations.resize(Operations.size() - extra.size());
    EXPECT_TRUE(differences.empty()) << c.Name << ", all years:\n" << differences;
    ChooseYear(shown);
    differences = MainTableDifferences(extra);
    EXPECT_TRUE(differences.empty()) << c.Name << ", the year again:\n" << differences;
  }
}

// A category's totals that another writer kept under its ID in lower case, or split over two
// elements, count once each in every year and view, before and after the program's own save
// (which writes the year shown in an element of its own spelling).
TEST_P(StoredTotalsAgainstOperations, ACategoryKeptInTwoElementsOrInLowerCaseCountsEachYearOnce)
{
  const int shown = sxClock::Today().year();
  const int past = shown - 1, older = shown - 2;
  const struct
  {
    const char* Name;
    bool Split; // the past year's totals in a second element, else the one element in lower case
  } cases[] = {{"the ID in lower case", false}, {"a year in a second element", true}};
  for (const auto& c : cases) {
    Close();
    Operations = {Op(Rows.Transport, past, 80), Op(Rows.Transport, older, 50), Op(Rows.Transport, shown, 30),
                  Op(Rows.Bread, past, 120)};
    pugi::xml_document document;
    TsxOlderWriter(TsxDataFileHeaderLoader::CurrentFormatVersion, Rows)
      .Write(document, shown, Operations, Foreign, KeptTotals());
    WriteCompressed(File(), document);
    FileVersion = TsxDataFileHeaderLoader::CurrentFormatVersion;
    Open();
    ASSERT_FALSE(HasFatalFailure()) << c.Name;
    // The row the operations count in, as the program keeps it (a built-in group's own go to its
    // "Прочее").
    TsxCustomRow* target = Pages->MoneyControl()->RowByID(Rows.Transport);
    ASSERT_NE(target, nullptr) << c.Name;
    if (auto* group = dynamic_cast<TsxMoneyCategoryGroup*>(target); group && group->Unknown())
      target = group->Unknown();
    if (target->ID().isNull())
      target->SetID(QUuid::createUuid());
    const std::string id = Braced(target->ID());
    Save();
    Close();
    {
      const QByteArray plain = ReadCompressed(File());
      pugi::xml_document stored;
      ASSERT_TRUE(stored.load_buffer(plain.constData(), static_cast<std::size_t>(plain.size())));
      pugi::xml_node temporal =
        stored.child("TallyraFile").child("MoneyControlData").child("OperationsSummary").child("TemporalData");
      pugi::xml_node category = temporal.find_child_by_attribute("Category", "ID", id.c_str());
      ASSERT_TRUE(category) << c.Name;
      if (c.Split) {
        // The past year's total, as its operations make it, in a second element.
        ASSERT_FALSE(category.find_child_by_attribute("TotalsOfYear", "Year", std::to_string(past).c_str()))
          << c.Name;
        pugi::xml_node second = temporal.append_child("Category");
        second.append_attribute("ID") = id.c_str();
        pugi::xml_node year = second.append_child("TotalsOfYear");
        year.append_attribute("Year") = past;
        year.append_attribute("FactValue") = "80";
        year.append_attribute("PlanValue") = "0";
      } else {
        category.attribute("ID") = QString::fromStdString(id).toLower().toStdString().c_str();
      }
      WriteCompressed(File(), stored);
    }
    const auto check = [&](const char* AStep) {
      const std::string differences = AllYearsOrYearDifferences();
      EXPECT_TRUE(differences.empty()) << c.Name << ", " << AStep << ":\n" << differences;
      EXPECT_FALSE(Service().TakeStartupProblems().join(QLatin1Char('\n')).contains(QStringLiteral("Итоги категорий")))
        << c.Name << ", " << AStep;
    };
    Open();
    ASSERT_FALSE(HasFatalFailure()) << c.Name;
    check("opened");
    SaveAndReopen();
    ASSERT_FALSE(HasFatalFailure()) << c.Name;
    check("saved and opened");
    for (int year : {past, older, -1, shown}) {
      ChooseYear(year);
      check(year < 0 ? "all years" : std::to_string(year).c_str());
    }
  }
}

// An operation written twice counts once in every figure: the copies of one stored under the ID
// another operation holds, and the copies of one stored without an ID. The user is told.
TEST_P(StoredTotalsAgainstOperations, AnOperationWrittenTwiceCountsOnceInEveryFigureWhateverIDItIsStoredUnder)
{
  const int shown = sxClock::Today().year();
  const int past = shown - 1;
  Close();
  Operations = {Op(Rows.Transport, past, 80), Op(Rows.Bread, past, 120), Op(Rows.Bread, past, 55),
                Op(Rows.Bread, past, 7), Op(Rows.Transport, shown, 30)};
  pugi::xml_document document;
  TsxOlderWriter(TsxDataFileHeaderLoader::CurrentFormatVersion, Rows)
    .Write(document, shown, Operations, Foreign, KeptTotals());
  const auto stored = [&](const QUuid& AID) {
    const std::string id = Braced(AID);
    return document.find_node([&id](const pugi::xml_node& ANode) {
      return std::strcmp(ANode.name(), "Operation") == 0 && id == ANode.attribute("OperationID").value();
    });
  };
  pugi::xml_node sharing = stored(Operations[2].ID), withoutID = stored(Operations[3].ID);
  ASSERT_TRUE(sharing);
  ASSERT_TRUE(withoutID);
  sharing.attribute("OperationID") = Braced(Operations[0].ID).c_str();
  sharing.parent().append_copy(sharing);
  withoutID.remove_attribute("OperationID");
  withoutID.parent().append_copy(withoutID);
  WriteCompressed(File(), document);
  FileVersion = TsxDataFileHeaderLoader::CurrentFormatVersion;
  Open();
  ASSERT_FALSE(HasFatalFailure());
  const QString told = Service().TakeStartupProblems().join(QLatin1Char('\n'));
  EXPECT_TRUE(told.contains(QStringLiteral("записана в файле дважды: учтена один раз"))) << told.toStdString();
  for (int year : {past, -1, shown}) {
    ChooseYear(year);
    const std::string differences = AllYearsOrYearDifferences();
    EXPECT_TRUE(differences.empty()) << year << ":\n" << differences;
  }
  SaveAndReopen();
  ASSERT_FALSE(HasFatalFailure());
  for (int year : {past, -1, shown}) {
    ChooseYear(year);
    const std::string differences = AllYearsOrYearDifferences();
    EXPECT_TRUE(differences.empty()) << "saved and opened, " << year << ":\n" << differences;
  }
}

// Two operations alike in every figure, stored without an ID, entered at different moments:
// the same purchase made twice, not one written twice. Both count in every figure, after an open
// and after a save.
TEST_P(StoredTotalsAgainstOperations, TwoOperationsAlikeWithoutAnIDEnteredAtDifferentMomentsBothCount)
{
  const int shown = sxClock::Today().year();
  const int past = shown - 1;
  Close();
  Operations = {Op(Rows.Bread, past, 7), Op(Rows.Bread, past, 7), Op(Rows.Transport, shown, 30)};
  pugi::xml_document document;
  TsxOlderWriter(TsxDataFileHeaderLoader::CurrentFormatVersion, Rows)
    .Write(document, shown, Operations, Foreign, KeptTotals());
  const char* created[] = {"134000000000000000", "134000000000000001"};
  for (int i = 0; i < 2; ++i) {
    const std::string id = Braced(Operations[i].ID);
    pugi::xml_node twin = document.find_node([&id](const pugi::xml_node& ANode) {
      return std::strcmp(ANode.name(), "Operation") == 0 && id == ANode.attribute("OperationID").value();
    });
    ASSERT_TRUE(twin);
    twin.remove_attribute("OperationID");
    twin.remove_attribute("DateCreate");
    twin.append_attribute("DateCreate") = created[i];
  }
  WriteCompressed(File(), document);
  FileVersion = TsxDataFileHeaderLoader::CurrentFormatVersion;
  Open();
  ASSERT_FALSE(HasFatalFailure());
  for (const bool saved : {false, true}) {
    if (saved) {
      SaveAndReopen();
      ASSERT_FALSE(HasFatalFailure());
    }
    for (int year : {past, -1, shown}) {
      ChooseYear(year);
      const std::string differences = AllYearsOrYearDifferences();
      EXPECT_TRUE(differences.empty()) << (saved ? "saved and opened, " : "") << year << ":\n" << differences;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CurrentVersion, StoredTotalsAgainstOperations,
                         testing::Values(std::make_tuple(TsxDataFileHeaderLoader::CurrentFormatVersion,
                                                         TsxLayout::OneFile)),
                         [](const testing::TestParamInfo<StoredTotalsAgainstOperations::ParamType>&) {
                           return std::string("oneFile");
                         });

} // namespace sxMigrationSequence
