// The portfolio loader: a portfolio built through the grid's API comes back whole from its
// file (every kind of holding, the instruments of all four lists); the rouble's and the
// securities' old codes are read as today's; a file cannot rename the kinds nor remove a
// quoted holding; and a bad value either fails the load, leaving the grid as it was, or is
// read as missing. A save never writes a list a quote feed is halfway through.

#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxISerializableXML.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxCustomNode.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeGrid.h"
#include "grid/sxTreeRow.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxEventRelays.h"
#include "persistence/sxPortfolioControlLoader.h"
#include "persistence/sxXMLLimits.h"
#include "persistence/sxXMLValues.h"
#include "support/sxTestSupport.h"

#include <QWidget>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using CFP = TsxCategoryRowConfigProperty;

// A holding's configuration that keeps a value of its own in the file, as a targeted loan's
// terms are kept.
class TestHoldingConfig : public TsxCategoryRowConfig, public IsxSerializableXML
{
public:
  using TsxCategoryRowConfig::TsxCategoryRowConfig;
  // Writes Terms as a UTF-8 attribute of the node the configuration is saved into. DeSerialize
  // reads it back, and a missing attribute reads as an empty string, as pugixml gives for an
  // absent attribute.
  void Serialize(pugi::xml_node ANode) override { ANode.append_attribute("Terms").set_value(Terms.toUtf8().constData()); }
  void DeSerialize(pugi::xml_node ANode) override { Terms = QString::fromUtf8(ANode.attribute("Terms").value()); }
  QString Terms;
};

class TestConfigFactory : public TsxCategoryRowConfigFactory
{
public:
  // Gives a TestHoldingConfig only to rows that are portfolio holdings and leaves every other row
  // to the base factory. This lets the tests cast a holding's configuration to TestHoldingConfig
  // and check that its terms survive a save.
  std::unique_ptr<TsxCategoryRowConfig> CreateFor(IsxCategoryRowConfigOwner* AOwner) override
  {
    if (AOwner && dynamic_cast<TsxPortfolioCategoryRow*>(AOwner->ConfiguredRow()))
      return std::make_unique<TestHoldingConfig>(AOwner);
    return TsxCategoryRowConfigFactory::CreateFor(AOwner);
  }
};

// One portfolio with its own four instrument lists.
struct TsxPortfolio
{
  // Deleted in TearDown before the struct, and with it the lists the grid points to, is destroyed.
  TsxPortfolioControl* Grid = nullptr;
  std::unique_ptr<TsxCurrencyList> Currencies = TsxCurrencyList::CreateList();
  std::unique_ptr<TsxCustomMoneyInstrumentList> Funds = TsxCustomMoneyInstrumentList::CreateList();
  std::unique_ptr<TsxCustomMoneyInstrumentList> Securities = TsxCustomMoneyInstrumentList::CreateList();
  std::unique_ptr<TsxInternationalInstrumentList> Metals = TsxInternationalInstrumentList::CreateList();
};

std::string Text(const QString& AText)
{
  return AText.toStdString();
}

std::string Text(const QUuid& AID)
{
  return AID.toString().toStdString();
}

std::string Number(double AValue)
{
  // Formats with the same routine as the XML values, so a number compares equal when the file kept
  // it exactly.
  return sxXMLValues::FloatToText(AValue).toStdString();
}

class PortfolioLoader : public testing::Test
{
protected:
  void SetUp() override
  {
    // Installs the test factory before the first grid exists, so every holding this fixture makes
    // gets a TestHoldingConfig.
    sxCategoryRowConfigFactory::Install(std::make_unique<TestConfigFactory>());
    FFile = sxTest::HomeFolder() + QStringLiteral("/data.xml");
    // The loader follows the file into the program-wide lists: they are put back afterwards.
    FSavedCurrencies->Assign(sxConstants::GlobalCurrencyList());
    // The main currency is saved by its abbreviation, because after the Assign in TearDown it has
    // to be found again in the restored list.
    FSavedMainCurrency = sxConstants::GlobalCurrencyList().MainCurrencyAbbr().toLatin1();
    FSavedFunds->Assign(sxConstants::GlobalMutualFundList());
    FSavedSecurities->Assign(sxConstants::GlobalSecuritiesList());
    FSavedMetals->Assign(sxConstants::GlobalMetalList());
    FPortfolio = NewPortfolio();
  }
  void TearDown() override
  {
    // Deletes every grid a test made, then their parent widget, then resets the event relays. The
    // program-wide lists are restored and the test factory is removed only after that.
    for (auto& portfolio : FPortfolios) {
      portfolio->Grid->teardown();
      delete portfolio->Grid;
    }
    FPortfolios.clear();
    TsxFiles::Clear();
    FParent.reset();
    sxEventRelays::Reset(); // the grids are gone: so are their subscriptions
    TsxCurrencyList& currencies = sxConstants::GlobalCurrencyList();
    currencies.Assign(*FSavedCurrencies);
    // The main currency is restored after Assign by looking the saved code up in the list just
    // restored.
    currencies.SetMainCurrency(currencies.GetCurrency(FSavedMainCurrency));
    sxConstants::GlobalMutualFundList().Assign(*FSavedFunds);
    sxConstants::GlobalSecuritiesList().Assign(*FSavedSecurities);
    sxConstants::GlobalMetalList().Assign(*FSavedMetals);
    sxCategoryRowConfigFactory::reset();
  }

  // A portfolio in its default structure; its currency list starts as a copy of the
  // program-wide one, the other lists empty.
  TsxPortfolio* NewPortfolio()
  {
    // Each portfolio has its own four lists, so a load into a fresh portfolio cannot take entries
    // from the saved portfolio's lists. The metals' default owner is fixed at RUS, and the
    // currencies take the program-wide default owner.
    auto portfolio = std::make_unique<TsxPortfolio>();
    portfolio->Grid = TsxCustomGrid::Create<TsxPortfolioControl>(FParent.get());
    portfolio->Grid->SetPeriodController(FController.get());
    portfolio->Grid->ClearGrid();
    portfolio->Currencies->SetDefaultOwner(sxConstants::GlobalCurrencyList().DefaultOwner());
    portfolio->Metals->SetDefaultOwner(QByteArrayLiteral("RUS"));
    portfolio->Grid->SetCurrencies(portfolio->Currencies.get());
    portfolio->Grid->SetMutualFundsList(portfolio->Funds.get());
    portfolio->Grid->SetSecuritiesList(portfolio->Securities.get());
    portfolio->Grid->SetMetalsList(portfolio->Metals.get());
    // Kept in FPortfolios so that TearDown deletes every grid a test made, including the extra
    // ones.
    FPortfolios.push_back(std::move(portfolio));
    return FPortfolios.back().get();
  }

  // A configuration load that finds nothing to read.
  static void LoadNothing(TsxPortfolioControl* AGrid)
  {
    // Runs the end of a configuration load with no file: the grid is cleared under the guard, and
    // the commit then finishes the load. This is how a test reaches the state a read file gives,
    // such as the cash account the other tests expect.
    TsxGridLoadGuard load(*AGrid, TsxGridLoadGuard::glpConfig, nullptr, QString());
    AGrid->ClearGrid();
    load.Commit();
  }

  // Every kind of holding (the rows at level 2 under the four groups).
  static std::vector<TsxPortfolioCategoryRow*> Kinds(TsxPortfolioControl* AGrid)
  {
    std::vector<TsxPortfolioCategoryRow*> kinds;
    for (int r = 0; r < AGrid->RowCount(); ++r)
      if (auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(AGrid->GetRow(r)); row && row->Level() == 2)
        kinds.push_back(row);
    return kinds;
  }

  static TsxPortfolioCategoryRow* AddHolding(TsxPortfolioControl* AGrid, TsxCustomRow* AKind, const QByteArray& ACode,
                                             const QString& ATitle)
  {
    // The holding's code extends the kind's: for kind K and code H3 the appointment is K:H3.
    // SetUserbyAdded marks the holding as added by the user, which Rows records as useradd.
    const TsxAppointment appointment{AKind->Appointment() + ':' + ACode, ATitle};
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(AGrid->GetRow(AGrid->AddNewRow(&appointment, AKind)));
    if (row)
      row->SetUserbyAdded(true);
    return row;
  }

  static TsxCustomNode* Node(TsxCustomRow* ARow, TsxVisualCol* ACol)
  {
    // Null for a column the grid lacks, so Rows simply skips that value.
    return ACol ? ARow->GetNode(ACol->GetIndex()) : nullptr;
  }

  // Everything the file keeps of each row, by row ID. A holding's rate is compared only where
  // the user prices it: elsewhere the quote feeds set it.
  static std::map<std::string, std::string> Rows(TsxPortfolioControl* AGrid)
  {
    // Each row becomes one line keyed by its ID and appointment, so a row the load made with
    // another ID shows as lost and new instead of changed. Example: the holding made with n = 3 in
    // the round-trip test carries yield 0.375 (0.125 × 3). It carries rate 1003.5 only if it is a
    // realty, vehicle or equipment holding.
    std::map<std::string, std::string> rows;
    TsxPortfolioControlGridColumns* columns = AGrid->PortfolioColumns();
    // Rates count only under realty, vehicles and equipment, the kinds a user prices.
    const auto priced = [&](TsxCustomRow* ARow) {
      return TsxPortfolioControlGrid::IsRowUnder(ARow, AGrid->Investments()->Realty()) ||
             TsxPortfolioControlGrid::IsRowUnder(ARow, AGrid->Actives()->Vehicles()) ||
             TsxPortfolioControlGrid::IsRowUnder(ARow, AGrid->Actives()->Equipment());
    };
    for (int r = 0; r < AGrid->RowCount(); ++r) {
      TsxCustomRow* row = AGrid->GetRow(r);
      std::string text = row->Appointment().toStdString() + " '" + Text(row->StoredTitle()) + "'";
      if (TsxCustomRow* parent = row->GetParentRow())
        text += " in " + parent->Appointment().toStdString();
      if (auto* tree = dynamic_cast<TsxTreeRow*>(row); tree && tree->Collapsed())
        text += " collapsed";
      if (auto* money = dynamic_cast<TsxMoneyCategoryRow*>(row))
        text += " currency " + Text(money->CurrencyID());
      if (TsxCustomNode* yield = Node(row, columns->Yield()))
        text += " yield " + Number(yield->Value());
      if (TsxCustomNode* rate = Node(row, columns->Rate()); rate && priced(row))
        text += " rate " + Number(rate->Value());
      if (auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(row)) {
        text += holding->ForceIncomeToIncomes() ? " force" : "";
        text += holding->IncomeCapitalized() ? " capitalized" : "";
      }
      if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row)) {
        text += configurable->OfficiallyAdded() ? " offyadd" : "";
        text += configurable->OfficiallyRemoved() ? " offyrem" : "";
        text += configurable->UserbyAdded() ? " useradd" : "";
        text += configurable->UserbyRemoved() ? " userrem" : "";
        if (configurable->HasUserConfig()) {
          const TsxCategoryRowConfig* config = configurable->UserConfig();
          text += std::string(" config{") + (config->Hidden() ? "hidden " : "") + Text(config->Title()) + "|" +
                  Text(config->Descr()) + "|" + Text(config->ExternalIDInfo());
          if (const auto* test = dynamic_cast<const TestHoldingConfig*>(config))
            text += "|" + Text(test->Terms);
          text += "}";
        }
      }
      // Appends rather than assigns, so a second row with the same key adds its text to the entry
      // instead of overwriting it.
      rows[Text(row->ID()) + " " + row->Appointment().toStdString()] += text;
    }
    return rows;
  }

  static std::map<std::string, int> Widths(TsxPortfolioControl* AGrid)
  {
    std::map<std::string, int> widths;
    // Keyed by the column's appointment, so widths are matched column for column whatever order
    // the load gives the columns.
    for (int c = 0; c < AGrid->ColCount(); ++c)
      widths[AGrid->GetCol(c)->Appointment().toStdString()] = AGrid->GetCol(c)->Width();
    return widths;
  }

  // Every entry of the list, by ID, with its rate for each owner.
  static std::map<std::string, std::string> Entries(TsxCustomMoneyInstrumentList& AList)
  {
    // The "list" entry carries the list-wide values: default owner, quote version and, for a
    // currency list, its main currency. Every other entry is one instrument keyed by ID.
    // International instruments are described by their rates per owner, and the others by their
    // single owner and rate.
    std::map<std::string, std::string> entries;
    entries["list"] = "default owner " + AList.DefaultOwner().toStdString() + ", quotes " +
                      AList.QuoteVersion().toStdString();
    if (auto* currencies = dynamic_cast<TsxCurrencyList*>(&AList))
      entries["list"] += ", main " + Text(currencies->MainCurrencyAbbr());
    for (int i = 0; i < AList.Count(); ++i) {
      const TsxCustomMoneyInstrument* instrument = AList.GetInstruments(i);
      std::string text = instrument->Code().toStdString() + " '" + Text(instrument->Title()) + "' in " +
                         instrument->Currency().toStdString();
      if (const auto* international = dynamic_cast<const TsxInternationalInstrument*>(instrument))
        text += " rates " + Text(international->RatesText().join(QLatin1Char(',')));
      else
        text += " by " + instrument->OwnerCode().toStdString() + " '" + Text(instrument->OwnerTitle()) + "' rate " +
                Number(instrument->Rate());
      entries[Text(instrument->ID())] = text;
    }
    return entries;
  }

  // A configuration file of the portfolio with the categories and the lists given.
  static QByteArray File(const QByteArray& ACategories, const QByteArray& ALists)
  {
    // Wraps the given categories and lists in the file's outer elements, with the lists placed
    // after an empty DataCols inside GridConfig; either argument may be empty.
    return "<TallyraFile><MoneyControlConfig><GridConfig ConfigName=\"TsxPortfolioControl\" ParserVersion=\"pc "
           "1.0.0.1\"><Categories>" +
           ACategories + "</Categories><DataCols/>" + ALists + "</GridConfig></MoneyControlConfig></TallyraFile>";
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  std::unique_ptr<TsxPeriodController> FController = std::make_unique<TsxPeriodController>();
  std::vector<std::unique_ptr<TsxPortfolio>> FPortfolios;
  TsxPortfolio* FPortfolio = nullptr;
  QString FFile;

private:
  std::unique_ptr<TsxCurrencyList> FSavedCurrencies = TsxCurrencyList::CreateList();
  QByteArray FSavedMainCurrency;
  std::unique_ptr<TsxCustomMoneyInstrumentList> FSavedFunds = TsxCustomMoneyInstrumentList::CreateList();
  std::unique_ptr<TsxCustomMoneyInstrumentList> FSavedSecurities = TsxCustomMoneyInstrumentList::CreateList();
  std::unique_ptr<TsxInternationalInstrumentList> FSavedMetals = TsxInternationalInstrumentList::CreateList();
};

// What differs between two descriptions: the entries of either that the other lacks or
// describes otherwise.
template <typename TValue>
std::string Differences(const std::map<std::string, TValue>& ALoaded, const std::map<std::string, TValue>& ASaved)
{
  // An empty result means the maps match; otherwise EXPECT_EQ prints exactly what differs.
  // Example: saved {a: 1} and loaded {a: 2, b: 3} give "changed a: 1 -> 2" and then "new b: 3". A
  // key that only the saved map has is reported as lost.
  std::ostringstream out;
  for (const auto& [key, value] : ASaved)
    if (auto found = ALoaded.find(key); found == ALoaded.end())
      out << "lost " << key << ": " << value << "\n";
    else if (!(found->second == value))
      out << "changed " << key << ": " << value << " -> " << found->second << "\n";
  for (const auto& [key, value] : ALoaded)
    if (!ASaved.count(key))
      out << "new " << key << ": " << value << "\n";
  return out.str();
}

// Fixed IDs, so a test can check that the loader kept the ID the file gives rather than one the
// list already had.
const char* const SberID = "{5B000000-0000-0000-0000-000000000001}";
const char* const GazpID = "{5B000000-0000-0000-0000-000000000002}";

QByteArray Item(const char* AID, const char* AOwner, const char* ACode, const char* ARate)
{
  // The title repeats the code and the owner title is fixed. No Currency attribute is written,
  // which the old-codes test relies on.
  return QByteArray("<InstrumentItemTag ID=\"") + AID + "\" OwnerCode=\"" + AOwner + "\" OwnerTitle=\"Биржа\" Code=\"" +
         ACode + "\" Title=\"" + ACode + "\" Rate=\"" + ARate + "\"/>";
}

} // namespace

TEST_F(PortfolioLoader, APortfolioBuiltThroughTheAPIComesBackWholeFromItsFile)
{
  // Gives one holding to each kind, with a USD currency, a yield of 0.125 × n and a rate of 1000.5
  // + n. Each holding also gets whichever of title, description, income flags, wallet info and
  // loan terms its kind keeps. The test collapses deposits, widens two columns and fills all four
  // instrument lists. After a save, a fresh portfolio loads the file, and every description must
  // match the original's.
  TsxPortfolioControl* grid = FPortfolio->Grid;
  LoadNothing(grid); // a portfolio of a file has been through a load: it has its cash account
  // Currency IDs come from the program-wide list; Rows compares them as text.
  const QUuid usd = sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID();
  TsxPortfolioControlGridColumns* columns = grid->PortfolioColumns();
  const auto under = [](TsxCustomRow* ARow, TsxCustomRow* AKind) { return TsxPortfolioControlGrid::IsRowUnder(ARow, AKind); };
  int n = 0;
  for (TsxPortfolioCategoryRow* kind : Kinds(grid)) {
    ++n;
    TsxPortfolioCategoryRow* holding =
      AddHolding(grid, kind, "H" + QByteArray::number(n), QStringLiteral("Вклад %1").arg(n));
    ASSERT_NE(holding, nullptr) << kind->Appointment().constData();
    holding->SetCurrencyID(usd);
    Node(holding, columns->Yield())->SetValue(0.125 * n);
    Node(holding, columns->Rate())->SetValue(1000.5 + n);
    TsxCategoryRowConfig* config = holding->UserConfig();
    ASSERT_NE(config, nullptr);
    // Only the properties the row declares configurable are set.
    if (holding->ConfigurableProperties().Contains(CFP::cfpDescr))
      config->SetDescr(QStringLiteral("заметка %1").arg(n));
    if (holding->ConfigurableProperties().Contains(CFP::cfpTitle))
      config->SetTitle(QStringLiteral("Мой счёт %1").arg(n));
    // What only some kinds of holding keep.
    if (under(kind, grid->Investments()->Deposits())) {
      holding->SetForceIncomeToIncomes(true);
      holding->SetIncomeCapitalized(true);
    }
    if (under(kind, grid->AccountCurrents()->EMoney()) || under(kind, grid->AccountCurrents()->Subscriber()))
      config->SetExternalIDInfo(QStringLiteral("кошелёк %1").arg(n));
    if (under(kind, grid->Credits()->Targeted()))
      static_cast<TestHoldingConfig*>(config)->Terms = QStringLiteral("12 месяцев под %1%").arg(n);
  }
  // Guards against Kinds finding too few rows, which would let the comparison pass on almost
  // nothing.
  ASSERT_GE(n, 15);
  grid->Investments()->Deposits()->SetCollapsed(true);
  columns->Yield()->SetWidth(77);
  columns->Rate()->SetWidth(91);

  // Instruments of every list, with rates for more than one owner where the list keeps them.
  TsxCurrency* dollar = FPortfolio->Currencies->GetCurrency("USD");
  // A second owner's rate on the dollar, beside its main-owner rate, checks that rates for more
  // than one owner survive.
  dollar->SetRateEx("KAZ", 470.25);
  FPortfolio->Currencies->SetQuoteVersion("cur 7");
  FPortfolio->Funds->AddInstrument("TRK", QStringLiteral("Тройка"), 2345.5, QUuid::createUuid(), "NLU",
                                   "RUB", QStringLiteral("НЛУ"));
  FPortfolio->Funds->SetQuoteVersion("uf 3");
  FPortfolio->Securities->AddInstrument("SBER", QStringLiteral("Сбербанк"), 250.5, QUuid::createUuid(), "MICEX",
                                        "RUB", QStringLiteral("ММВБ"));
  // The same code under a second owner and in another currency: both entries must come back, each
  // with its own owner and rate.
  FPortfolio->Securities->AddInstrument("SBER", QStringLiteral("Сбербанк"), 251, QUuid::createUuid(), "RTS", "USD",
                                        QStringLiteral("РТС"));
  FPortfolio->Securities->SetQuoteVersion("sec 9");
  FPortfolio->Metals->AddInstrument("A98", QStringLiteral("Золото"), 5100.75, QUuid::createUuid(), "RUS",
                                    QStringLiteral("ЦБ"));
  FPortfolio->Metals->SetRate("USA", "A98", 62.5);
  FPortfolio->Metals->SetQuoteVersion("met 2");

  grid->SaveConfig(FFile);
  TsxFiles::Clear();
  // A second portfolio with fresh lists, so whatever it reads can only have come from the file.
  TsxPortfolio* fresh = NewPortfolio();
  fresh->Grid->LoadConfig(FFile);

  EXPECT_EQ(Differences(Rows(fresh->Grid), Rows(grid)), "");
  EXPECT_EQ(Differences(Widths(fresh->Grid), Widths(grid)), "");
  EXPECT_EQ(Differences(Entries(*fresh->Currencies), Entries(*FPortfolio->Currencies)), "");
  EXPECT_EQ(Differences(Entries(*fresh->Funds), Entries(*FPortfolio->Funds)), "");
  EXPECT_EQ(Differences(Entries(*fresh->Securities), Entries(*FPortfolio->Securities)), "");
  EXPECT_EQ(Differences(Entries(*fresh->Metals), Entries(*FPortfolio->Metals)), "");
}

TEST_F(PortfolioLoader, TheRoublesAndTheSecuritiesOldCodesAreReadAsTodays)
{
  // The file stores the rouble as RUR, SBER as SBER03 and a second security as NOTK. After the
  // load RUR is gone and RUB is the main currency with rate 1. SBER03 is read as SBER with the
  // file's ID and rate, and NOTK is read as NVTK. The count of two shows that the renamed SBER
  // replaced the entry the list already had instead of sitting beside it.
  TsxPortfolioControl* grid = FPortfolio->Grid;
  // The rouble's ID from the program-wide list in upper-case form, so the stored RUR entry names
  // the same currency.
  const QByteArray rub = sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID().toString().toUpper().toLatin1();
  // The list already knows SBER by another ID: it takes the stored one.
  FPortfolio->Securities->AddInstrument("SBER", QStringLiteral("Сбербанк"), 250, QUuid::createUuid(), "MICEX", "RUB",
                                        QStringLiteral("ММВБ"));
  sxTest::WriteFile(FFile, File("", "<Currencies MainCurrencyCode=\"RUR\" QuoteVersion=\"q1\">"
                                    "<InstrumentItemTag ID=\"" +
                                      rub + "\" OwnerCode=\"RUS\" Code=\"RUR\" Title=\"Рубль\" Rate=\"1\"/>"
                                            "</Currencies><Securities>" +
                                      Item(SberID, "MICEX", "SBER03", "260.5") +
                                      Item(GazpID, "MICEX", "NOTK", "1100") + "</Securities>"));
  grid->LoadConfig(FFile);

  TsxCurrencyList& currencies = *FPortfolio->Currencies;
  EXPECT_EQ(currencies.GetCurrency("RUR"), nullptr);
  ASSERT_NE(currencies.MainCurrency(), nullptr);
  EXPECT_EQ(currencies.MainCurrency()->Code(), QByteArray("RUB"));
  EXPECT_EQ(currencies.MainCurrency()->Rate(), 1);
  EXPECT_EQ(currencies.DefaultOwner(), QByteArray("RUS"));
  EXPECT_EQ(currencies.QuoteVersion(), QByteArray("q1"));

  TsxCustomMoneyInstrumentList& securities = *FPortfolio->Securities;
  EXPECT_EQ(securities.IndexOf("MICEX", "SBER03"), -1);
  const TsxCustomMoneyInstrument* sber = securities.GetInstrument("MICEX", "SBER");
  ASSERT_NE(sber, nullptr);
  EXPECT_EQ(sber->ID(), QUuid::fromString(QLatin1String(SberID)));
  EXPECT_EQ(sber->Rate(), 260.5);
  EXPECT_EQ(securities.Count(), 2);
  const TsxCustomMoneyInstrument* novatek = securities.GetInstrument("MICEX", "NVTK");
  ASSERT_NE(novatek, nullptr);
  EXPECT_EQ(novatek->Currency(), QByteArray("RUB")); // a quoted instrument without a currency is in roubles
}

TEST_F(PortfolioLoader, AFileCannotRenameTheKindsNorRemoveAQuotedHolding)
{
  // The file tries to retitle the built-in cash kind and marks two user holdings removed, one
  // under mutual funds and one under vehicles. The kind keeps its built-in title. The fund stays,
  // while the vehicle is removed and listed by its ID on the register of removed rows.
  TsxPortfolioControl* grid = FPortfolio->Grid;
  const QByteArray cash = grid->AccountCurrents()->Cash()->Appointment();
  const QString builtIn = grid->AccountCurrents()->Cash()->StoredTitle();
  const QByteArray funds = grid->Investments()->MutualFunds()->Appointment();
  const QByteArray vehicles = grid->Actives()->Vehicles()->Appointment();
  // Builds a kind with one child that is both user-added and user-removed, nested as the file
  // stores children under their parent.
  const auto removed = [](const QByteArray& AKind, const QByteArray& ACode) {
    return "<Category Appointment=\"" + AKind + "\"><Category Appointment=\"" + AKind + ":" + ACode +
           "\" UserAdd=\"true\" UserRem=\"true\"/></Category>";
  };
  sxTest::WriteFile(FFile, File("<Category Appointment=\"" + cash + "\" Title=\"Кошелёк\"/>" + removed(funds, "TRK") +
                                  removed(vehicles, "CAR"),
                                ""));
  grid->LoadConfig(FFile);
  // The built-in title was captured before the load, so an accepted Title attribute would show up
  // here.
  EXPECT_EQ(grid->RowByAppointment(cash)->StoredTitle(), builtIn);
  auto* fund = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(grid->RowByAppointment(funds + ":TRK"));
  auto* car = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(grid->RowByAppointment(vehicles + ":CAR"));
  ASSERT_TRUE(fund && car);
  EXPECT_FALSE(fund->UserbyRemoved()); // the feeds quote it: it stays
  EXPECT_TRUE(car->UserbyRemoved());
  // The removed holding is on the grid's register of removed rows.
  EXPECT_EQ(grid->RemByUserCategories().value(car->ID()), vehicles + ":CAR");
  EXPECT_FALSE(grid->RemByUserCategories().contains(fund->ID()));
}

TEST_F(PortfolioLoader, BadValuesFailTheLoadOrReadAsMissing)
{
  // Each case writes a file and loads it into a default portfolio. It then either expects the load
  // to go through and runs its check, or expects EsxFileCorrupt naming the configuration section,
  // the number error and the attribute. A failed load must leave rows, widths and the securities
  // list as they were before it.
  TsxPortfolioControl* grid = FPortfolio->Grid;
  const QByteArray cash = grid->AccountCurrents()->Cash()->Appointment();
  const QByteArray realty = grid->Investments()->Realty()->Appointment();
  const QByteArray flat = realty + ":FLAT";
  const auto row = [](const QByteArray& ACode, const char* AAttributes) {
    return "<Category Appointment=\"" + ACode + "\" " + AAttributes + " UserAdd=\"true\"/>";
  };
  const auto securities = [](const QByteArray& AItems) { return "<Securities>" + AItems + "</Securities>"; };
  const auto instrument = [this](const char* ACode) { return FPortfolio->Securities->GetInstrument("MICEX", ACode); };

  const struct
  {
    const char* Name;
    QByteArray Categories;
    QByteArray Lists;
    const char* Failure; // the attribute the message names; null when the load goes through
    std::function<void()> Check;
  } cases[] = {
    {"a user-priced holding's rate that is not a number",
     "<Category Appointment=\"" + realty + "\">" + row(flat, "Rate=\"12,5 руб\"") + "</Category>",
     securities(Item(SberID, "MICEX", "SBER", "7")), "Rate", nullptr},
    {"a rate that is not a number on a row that never reads one", row(cash, "Rate=\"12,5 руб\""), "", nullptr,
     [&] { EXPECT_EQ(grid->RowByAppointment(cash)->GetNode(grid->PortfolioColumns()->Rate()->GetIndex())->Value(), 0); }},
    {"an unknown row class of a row found by its appointment", row(cash, "RowClassName=\"TsxNoSuchRow\""), "", nullptr,
     [&] { EXPECT_NE(grid->RowByAppointment(cash), nullptr); }},
    {"values of a row that is neither found nor made",
     "<Category Appointment=\"" + realty + ":GONE\" Rate=\"x\" Yield=\"y\" RowClassName=\"TsxNoSuchRow\"/>", "", nullptr,
     [&] { EXPECT_EQ(grid->RowByAppointment(realty + ":GONE"), nullptr); }},
    {"a row's yield that is not a number", row(cash, "Yield=\"abc\""), "", "Yield", nullptr},
    {"a row's yield past what any number reaches", row(cash, "Yield=\"1e300\""), "", "Yield", nullptr},
    {"a user-priced holding's rate of 301 digits, with a comma",
     "<Category Appointment=\"" + realty + "\">" + row(flat, "Rate=\"1,5e300\"") + "</Category>", "", "Rate", nullptr},
    {"a yield written with a comma", row(cash, "Yield=\"2,5\""), "", nullptr,
     [&] {
       // A comma as the decimal separator is accepted: "2,5" reads as 2.5.
       EXPECT_EQ(grid->RowByAppointment(cash)->GetNode(grid->PortfolioColumns()->Yield()->GetIndex())->Value(), 2.5);
     }},
    {"a user-priced holding's rate", "<Category Appointment=\"" + realty + "\">" + row(flat, "Rate=\"4500000\"") +
                                       "</Category>",
     "", nullptr,
     [&] {
       TsxCustomRow* loaded = grid->RowByAppointment(flat);
       ASSERT_NE(loaded, nullptr);
       EXPECT_EQ(loaded->GetNode(grid->PortfolioColumns()->Rate()->GetIndex())->Value(), 4500000);
     }},
    {"an instrument's rate that is not a number", "", securities(Item(SberID, "MICEX", "SBER", "дорого")), nullptr,
     [&] {
       ASSERT_NE(instrument("SBER"), nullptr);
       // An instrument's rate that cannot be read becomes 0 and does not fail the load, unlike a
       // row's rate or yield.
       EXPECT_EQ(instrument("SBER")->Rate(), 0);
     }},
    {"an instrument's unreadable rate keeps the rate it had", "",
     securities(Item(SberID, "MICEX", "SBER", "250") + Item(SberID, "MICEX", "SBER", "1.2.3")), nullptr,
     [&] { EXPECT_EQ(instrument("SBER")->Rate(), 250); }},
    {"an instrument whose ID another one holds", "",
     securities(Item(SberID, "MICEX", "SBER", "250") + Item(SberID, "MICEX", "GAZP", "160")), nullptr,
     [&] {
       // The second item reuses SBER's ID: it is dropped, and the error log names the ID's current
       // holder and the dropped item.
       EXPECT_EQ(instrument("GAZP"), nullptr);
       const QString log = QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
       EXPECT_TRUE(log.contains(QLatin1String(SberID) + QStringLiteral(" belongs to MICEX:SBER")) &&
                   log.contains(QStringLiteral("MICEX:GAZP")))
         << log.toStdString();
     }},
    {"items without an ID, a code or an owner", "",
     securities("<InstrumentItemTag ID=\"{00000000-0000-0000-0000-000000000000}\" OwnerCode=\"MICEX\" Code=\"A\"/>"
                "<InstrumentItemTag ID=\"" +
                QByteArray(SberID) + "\" OwnerCode=\"MICEX\" Code=\"\"/><InstrumentItemTag ID=\"" + GazpID +
                "\" OwnerCode=\"\" Code=\"GAZP\"/><InstrumentItemTag ID=\"not a guid\" OwnerCode=\"MICEX\" Code=\"B\"/>"),
     nullptr, [&] { EXPECT_EQ(FPortfolio->Securities->Count(), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxFiles::Clear();
    LoadNothing(grid); // each case starts from a default portfolio with empty lists
    // Empties the securities too, so a case's list entries never come from the case before.
    FPortfolio->Securities->Clear();
    const auto rowsBefore = Rows(grid);
    const auto widthsBefore = Widths(grid);
    sxTest::WriteFile(FFile, File(c.Categories, c.Lists));
    // A null Failure means the load must succeed; the checks after this block apply only to
    // failing cases.
    if (!c.Failure) {
      EXPECT_NO_THROW(grid->LoadConfig(FFile));
      if (c.Check)
        c.Check();
      continue;
    }
    try {
      grid->LoadConfig(FFile);
      // Reached only if LoadConfig did not throw.
      ADD_FAILURE() << "the load should fail";
    } catch (const EsxFileCorrupt& E) {
      EXPECT_TRUE(E.Message().contains(QStringLiteral("MoneyControlConfig"))) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QStringLiteral("неверное число"))) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QLatin1String(c.Failure))) << E.Message().toStdString();
    }
    // Nothing of the file reached the grid nor its lists.
    EXPECT_EQ(Differences(Rows(grid), rowsBefore), "");
    EXPECT_EQ(Differences(Widths(grid), widthsBefore), "");
    // Zero entries even in the first case, whose SBER item was readable: no list entry is kept
    // from a failed load.
    EXPECT_EQ(FPortfolio->Securities->Count(), 0);
  }
}

TEST_F(PortfolioLoader, ASaveWaitsForAQuoteFeedWritingTheList)
{
  // The feed thread takes the list's lock, signals the promise, waits 100 ms and then changes
  // SBER's rate and adds GAZP. The main thread waits for the signal, so the save starts while the
  // lock is held, and the sleep leaves the save time to read the list if it did not wait. After
  // the join, a fresh portfolio reads the file and must see both changes.
  TsxCustomMoneyInstrumentList& securities = *FPortfolio->Securities;
  securities.AddInstrument("SBER", QStringLiteral("Сбербанк"), 250, QUuid::fromString(QLatin1String(SberID)), "MICEX",
                           "RUB", QStringLiteral("ММВБ"));
  // A feed holds the list while it writes a new quote; the save that starts meanwhile writes
  // the list as the feed leaves it, never half of it.
  std::promise<void> holding;
  std::thread feed([&] {
    TsxItemsLockGuard lock(securities);
    holding.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    securities.SetRate("MICEX", "SBER", 260);
    securities.AddInstrument("GAZP", QStringLiteral("Газпром"), 160, QUuid::fromString(QLatin1String(GazpID)), "MICEX",
                             "RUB", QStringLiteral("ММВБ"));
  });
  // Without this wait the save could run before the feed took the lock and write the old list.
  holding.get_future().wait();
  FPortfolio->Grid->SaveConfig(FFile);
  // Joined before the comparison, so Entries reads the list as the feed left it.
  feed.join();

  TsxFiles::Clear();
  TsxPortfolio* fresh = NewPortfolio();
  fresh->Grid->LoadConfig(FFile);
  EXPECT_EQ(Differences(Entries(*fresh->Securities), Entries(securities)), "");
}

// A group's default item comes back with the configuration, which rebuilds the rows: the
// current accounts' cash account (a child of the cash kind, as a new file chooses it) and a
// kind's own holding.
TEST_F(PortfolioLoader, AGroupsDefaultItemComesBack)
{
  // Sets two default items, the current accounts' cash account and the second of two deposits,
  // then saves. The file is loaded twice: into the same grid, whose rows the load rebuilds, and
  // into a new portfolio. The cash account must come back with the same appointment and ID, and
  // the deposit with the same appointment.
  TsxPortfolioControl* grid = FPortfolio->Grid;
  LoadNothing(grid); // the cash account in the main currency is made
  TsxPortfolioGroupAccounts* accounts = grid->AccountCurrents();
  ASSERT_NE(accounts, nullptr);
  ASSERT_NE(accounts->Cash(), nullptr);
  ASSERT_GT(accounts->Cash()->ChildRowsCount(), 0);
  auto* cash = dynamic_cast<TsxVisualRow*>(accounts->Cash()->ChildRow(0));
  ASSERT_NE(cash, nullptr);
  accounts->SetDefaultItem(cash);
  TsxConfigurableMoneyCategoryRow* deposits = grid->Investments()->Deposits();
  AddHolding(grid, deposits, "D1", QStringLiteral("Вклад 1"));
  // The second of two holdings, so a load that fell back to the first child would show here.
  TsxPortfolioCategoryRow* deposit = AddHolding(grid, deposits, "D2", QStringLiteral("Вклад 2"));
  ASSERT_NE(deposit, nullptr);
  deposits->SetDefaultItem(deposit);
  // Codes and ID are copied now, because after the load these pointers name rows that have been
  // replaced.
  const QByteArray cashCode = cash->Appointment();
  const QUuid cashID = cash->ID();
  const QByteArray depositCode = deposit->Appointment();
  grid->SaveConfig(FFile);
  TsxFiles::Clear();

  // The grid read again (its rows are made anew) and another grid.
  for (TsxPortfolioControl* loaded : {grid, NewPortfolio()->Grid}) {
    loaded->LoadConfig(FFile);
    const TsxCustomRow* item = loaded->AccountCurrents()->DefaultItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Appointment(), cashCode);
    EXPECT_EQ(item->ID(), cashID);
    item = loaded->Investments()->Deposits()->DefaultItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Appointment(), depositCode);
  }
}

// What the load takes, the save can write: a loan's terms stand a level below its holding. A
// chain of holdings under the targeted loans, each one level deeper than the last: wherever the
// load takes its deepest, that holding given terms is saved and read again with them; past that
// the file is refused as it is read.
TEST_F(PortfolioLoader, AHoldingIsTakenOnlyWhereItsTermsCanBeWrittenBelowIt)
{
  // Lengths run from 12 below the depth limit to 2 below it, eleven files in all. Each chain sits
  // inside five outer elements (TallyraFile, MoneyControlConfig, GridConfig, Categories and the
  // targeted kind), so a chain of length L puts its deepest holding at depth L + 5. Each file is
  // either refused with a nesting message, or loaded, given terms on its deepest holding, saved
  // and read back with those terms. Both counters must end above zero, so the range crosses the
  // limit.
  TsxPortfolioControl* grid = FPortfolio->Grid;
  const QByteArray targeted = grid->Credits()->Targeted()->Appointment();
  int loaded = 0, refused = 0;
  for (int length = sxXMLLimits::MaxDepth - 12; length <= sxXMLLimits::MaxDepth - 2; ++length) {
    SCOPED_TRACE(length);
    TsxFiles::Clear();
    TsxPortfolioControl* fresh = NewPortfolio()->Grid;
    QByteArray chain;
    for (int n = 1; n <= length; ++n)
      chain += "<Category Appointment=\"" + targeted + ":L" + QByteArray::number(n) + "\" Title=\"Заём " +
               QByteArray::number(n) + "\" UserAdd=\"true\">";
    // Closes the chain with one end tag per level, so a length of 3 reads as L1 containing L2
    // containing L3.
    chain += QByteArray("</Category>").repeated(length);
    sxTest::WriteFile(FFile, File("<Category Appointment=\"" + targeted + "\">" + chain + "</Category>", ""));
    try {
      fresh->LoadConfig(FFile);
    } catch (const EsxFileCorrupt& E) {
      EXPECT_TRUE(E.Message().contains(QStringLiteral("вложен"))) << E.Message().toStdString();
      ++refused;
      continue;
    }
    ++loaded;
    const QByteArray leafCode = targeted + ":L" + QByteArray::number(length);
    auto* leaf = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(fresh->RowByAppointment(leafCode));
    ASSERT_NE(leaf, nullptr);
    auto* config = dynamic_cast<TestHoldingConfig*>(leaf->UserConfig());
    ASSERT_NE(config, nullptr);
    config->Terms = QStringLiteral("12 месяцев");
    try {
      fresh->SaveConfig(FFile);
      // Flushed inside the try, so a failure while writing the file is caught here as a failed
      // save.
      TsxFiles::FlushBuffers();
    } catch (const EsxException& E) {
      ADD_FAILURE() << "not saved: " << E.Message().toStdString();
      // Cleared before the next length, so no file state carries over.
      TsxFiles::Clear();
      continue;
    }
    TsxFiles::Clear();
    // A third grid reads the file, so the terms it finds can only come from the saved file.
    TsxPortfolioControl* again = NewPortfolio()->Grid;
    again->LoadConfig(FFile);
    leaf = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(again->RowByAppointment(leafCode));
    ASSERT_NE(leaf, nullptr);
    config = dynamic_cast<TestHoldingConfig*>(leaf->UserConfig());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->Terms, QStringLiteral("12 месяцев"));
  }
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}
