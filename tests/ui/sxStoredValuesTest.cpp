// The numbers the program makes from what is typed or worked out: one the next load would
// refuse is refused where it is made, with one Russian message, and the file keeps opening;
// every other one is written and reads back with the same figures. Through the operation
// dialog, the conversion of a change of the main currency and a switch of year.

#include "app/sxMainCurrencyService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxCustomNode.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxClock.h"
#include "platform/sxMessageBox.h"
#include "platform/sxMessageEvent.h"
#include "support/sxTestSupport.h"
#include "ui/frmMain.h"
#include "ui/frmOperation.h"
#include "ui/sxWndDialogs.h"

#include <QComboBox>
#include <QFile>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <pugixml.hpp>

namespace {

const TsxMoneyFiles cAllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};

// A picker line of the operation dialog.
using sxTest::Guid;
using sxTest::Line;

QUuid CurrencyID(const char* ACode)
{
  const TsxCurrency* currency = sxConstants::GlobalCurrencyList().GetCurrency(ACode);
  return currency ? currency->ID() : QUuid();
}

QUuid MainCurrencyID()
{
  const TsxCurrency* main = sxConstants::GlobalCurrencyList().MainCurrency();
  return main ? main->ID() : QUuid();
}

TsxCustomRow* WithID(TsxCustomRow* ARow)
{
  if (ARow && ARow->ID().isNull())
    ARow->SetID(QUuid::createUuid());
  return ARow;
}

// An expense of the year shown in the first expense category, from the cash account, in the
// main currency unless the dialog gave it another.
TsxMoneyOperationInfo Expense(TsxMoneyPages* APages, double AAmount)
{
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = TsxMoneyOperationType::mtpExpenses;
  info.CategoryID = WithID(APages->MoneyControl()->Expenses()->Kind(0))->ID();
  info.AccountID = WithID(APages->Portfolio()->AccountCurrents()->Cash())->ID();
  TsxDateRoutines::TryEncodeDate(APages->GetPeriodController()->Year(), 3, 10, info.OperationDate);
  info.Sum = info.AccSum = info.CurrencySum = AAmount;
  info.CurrencyID = MainCurrencyID();
  info.CurrencyRate = info.AccRate = 1;
  return info;
}

// The dollar expense of AAmount at ARate as the operation dialog reads it on OK: the message
// that refuses it, or the operation it gives.
QString ThroughTheDialog(TsxMoneyPages* APages, double AAmount, double ARate, TsxMoneyOperationInfo& AResult)
{
  const QUuid usd = CurrencyID("USD");
  const TsxMoneyOperationInfo expense = Expense(APages, 0);
  QStringList currencies = {Line({QStringLiteral("Рубль"), Guid(MainCurrencyID()), Guid(MainCurrencyID()),
                                  QStringLiteral("RUB"), QStringLiteral("1"), QStringLiteral("-1")}),
                            Line({QStringLiteral("Доллар"), Guid(usd), Guid(usd), QStringLiteral("USD"),
                                  QString::number(ARate, 'g', 17), QStringLiteral("-1")})};
  QStringList categories = {
    Line({QStringLiteral("Еда"), Guid(expense.CategoryID), QString(), QString(), QStringLiteral("0"),
          QStringLiteral("16777215"), QStringLiteral("2"), QStringLiteral("0")})};
  QStringList accounts = {
    Line({QStringLiteral("Наличные"), Guid(expense.AccountID), Guid(MainCurrencyID()), QStringLiteral("RUB"),
          QStringLiteral("0"), QStringLiteral("16777215"), QStringLiteral("2")})};
  TsxOperationEditData data;
  data.CategoriesList = &categories;
  data.AccountsList = &accounts;
  data.CurrenciesList = &currencies;
  data.Attributes = {TsxOperationAttribute::atrAccount, TsxOperationAttribute::atrCurrency};
  const TsxOperationEditOptions both{TsxOperationEditOption::oeoPlanAllowed, TsxOperationEditOption::oeoFactAllowed};
  data.ElementaryCategoryOptions = data.GroupCategoryOptions = both;
  data.OperationEditData = expense;
  data.OperationEditData.CurrencyID = usd;
  data.OperationEditData.CurrencyRate = ARate;
  data.OperationEditData.CurrencySum = AAmount;
  data.OperationEditData.AccRate = 0;
  // Typed as a new operation: the dialog works out every amount from what its boxes hold.
  data.OperationEditData.OperationID = QUuid();
  TfrmOperation dialog;
  dialog.SetMainCurrencyID(MainCurrencyID());
  dialog.InitEdit(data, QStringLiteral("Расходы"), QString());
  try {
    if (!dialog.Accept())
      return QStringLiteral("(refused without a message)");
  } catch (const EsxException& E) {
    return E.Message();
  }
  AResult = dialog.OperationInfo();
  AResult.OperationID = QUuid::createUuid();
  return QString();
}

TsxCustomNode* IncomingTotal(TsxMoneyPages* APages)
{
  TsxMoneyControl* control = APages->MoneyControl();
  return control->Expenses()->Kind(0)->GetNode(control->Columns()->IncomingTotals()->GetIndex());
}

// Puts AText as the fact total of year AYear of every category of the data file.
void StoreTotal(const QString& AFile, int AYear, const char* AText)
{
  pugi::xml_document document;
  ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(document, AFile));
  pugi::xml_node data =
    document.document_element().child("MoneyControlData").child("OperationsSummary").child("TemporalData");
  bool found = false;
  for (pugi::xml_node category : data.children("Category"))
    for (pugi::xml_node totals : category.children("TotalsOfYear"))
      if (totals.attribute("Year").as_int() == AYear) {
        totals.attribute("FactValue").set_value(AText);
        found = true;
      }
  ASSERT_TRUE(found);
  TsxCustomDataFileLoader::SaveTo(document, AFile);
}

} // namespace

TEST(StoredValues, ANumberTheNextLoadWouldRefuseIsRefusedWhereItIsMadeAndEveryOtherReadsBackEqual)
{
  enum class TsxPath
  {
    Dialog,     // a dollar expense of Amount typed at the rate Rate
    Conversion, // an expense of Amount, the main currency changed at the rate Rate
    YearSwitch, // two expenses of Amount in one category, then the year before shown
  };
  const struct
  {
    const char* name;
    TsxPath path;
    double amount;
    double rate;
    bool refused;
    const char* damagedTotal = nullptr; // the shown year's total put into the file before the switch
  } cases[] = {
    {"a dollar expense whose roubles no file can keep", TsxPath::Dialog, 999999999999, 2000, true},
    {"a dollar expense whose roubles a file keeps", TsxPath::Dialog, 999999999999, 1000, false},
    {"a dollar expense with kopecks", TsxPath::Dialog, 12345.67, 91.2345, false},
    {"a conversion that carries an amount past what a file keeps", TsxPath::Conversion, 6e14, 2, true},
    {"a conversion a file keeps", TsxPath::Conversion, 4e14, 2, false},
    {"two of the largest amounts, their total past one amount's limit", TsxPath::YearSwitch, 999999999999999, 0, false},
    {"a total of the shown year that does not read", TsxPath::YearSwitch, 10, 0, true, "12abc"},
  };
  auto boxes = sxTest::InstallRecordingMessageBox();
  const int year = sxClock::Today().year();
  // Shows the year before: it loads and its incoming totals are the two amounts of the year
  // shown, or its load fails (and is reported where the switch is made).
  const auto switchYear = [year](TfrmMain& AForm, bool ARefused, double ATotal) {
    const int previous = AForm.YearCombo()->findText(QString::number(year - 1));
    ASSERT_GT(previous, 0);
    try {
      sxMessages::SendMessage(&AForm, 1925, previous);
    } catch (const std::exception&) {
    }
    EXPECT_EQ(AForm.Pages()->DataLoadOK(), !ARefused);
    if (!ARefused) {
      EXPECT_EQ(AForm.Pages()->GetPeriodController()->Year(), year - 1);
      EXPECT_EQ(IncomingTotal(AForm.Pages())->Value(), ATotal);
    }
  };
  // The dialog's rows share one file, each other row makes its own.
  std::unique_ptr<TfrmMain> form;
  std::vector<TsxMoneyOperationInfo> made;
  QString file;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    if (!form) {
      TsxFiles::Clear();
      form = std::make_unique<TfrmMain>();
      form->show();
    }
    TsxMoneyPages* pages = form->Pages();
    file = pages->DataFilePathName();
    ASSERT_EQ(pages->GetPeriodController()->Year(), year);
    std::vector<TsxMoneyOperationInfo> added;
    if (c.path == TsxPath::Dialog) {
      TsxMoneyOperationInfo info;
      const QString message = ThroughTheDialog(pages, c.amount, c.rate, info);
      EXPECT_EQ(!message.isEmpty(), c.refused) << message.toStdString();
      if (c.refused) {
        EXPECT_TRUE(message.startsWith(QStringLiteral("Слишком большое значение"))) << message.toStdString();
      } else {
        added.push_back(info);
      }
    } else {
      added.push_back(Expense(pages, c.amount));
      if (c.path == TsxPath::YearSwitch)
        added.push_back(Expense(pages, c.amount));
    }
    for (const TsxMoneyOperationInfo& info : added) {
      ASSERT_NE(pages->Operations()->AddOperation(info), nullptr);
      made.push_back(info);
    }
    form->App()->Save(cAllParts);
    if (c.path == TsxPath::Dialog && i + 1 < std::size(cases) && cases[i + 1].path == TsxPath::Dialog)
      continue;

    if (c.path == TsxPath::Conversion) {
      auto* currency = form->App()->Supports<TsxMainCurrencyService>();
      ASSERT_NE(currency, nullptr);
      const QByteArray before = currency->GetMainCurrency();
      const QByteArray other = before == "USD" ? QByteArray("EUR") : QByteArray("USD");
      QString message;
      try {
        currency->MainCurrencyChange(nullptr, other, false, c.rate, QByteArray());
      } catch (const EsxException& E) {
        message = E.Message();
      }
      EXPECT_EQ(!message.isEmpty(), c.refused) << message.toStdString();
      EXPECT_EQ(currency->GetMainCurrency(), c.refused ? before : other);
      // What the grid holds now is what the file must give back.
      for (TsxMoneyOperationInfo& info : made)
        pages->Operations()->GetOperations(pages->Operations()->OperationByID(info.OperationID), info);
      form->App()->Save(cAllParts);
    }
    if (c.path == TsxPath::YearSwitch && !c.damagedTotal)
      switchYear(*form, c.refused, c.amount * 2);
    boxes->Answers = {IDNO};
    form->close();
    form.reset();
    if (c.damagedTotal) {
      TsxFiles::Clear();
      StoreTotal(file, year, c.damagedTotal);
      TsxFiles::Clear();
      TfrmMain switched;
      switched.show();
      ASSERT_TRUE(switched.Pages()->DataLoadOK());
      switchYear(switched, c.refused, 0);
      boxes->Answers = {IDNO};
      switched.close();
    }
    // The file opens again, on the year it was left on when the switch was refused, and every
    // operation made reads back with the figures it was written with.
    TsxFiles::Clear();
    TfrmMain again;
    again.show();
    again.Pages()->EnsureHistoryLoaded();
    ASSERT_TRUE(again.Pages()->DataLoadOK());
    if (c.path == TsxPath::YearSwitch) {
      EXPECT_EQ(again.Pages()->GetPeriodController()->Year(), c.refused ? year : year - 1);
    }
    for (const TsxMoneyOperationInfo& info : made) {
      TsxCustomMoneyOperations* grid = again.Pages()->Operations();
      int row = grid->OperationByID(info.OperationID);
      if (row < 0) {
        grid = again.Pages()->HystOps();
        row = grid->OperationByID(info.OperationID);
      }
      ASSERT_GE(row, 0);
      TsxMoneyOperationInfo read;
      grid->GetOperations(row, read);
      EXPECT_EQ(read.Sum, info.Sum);
      EXPECT_EQ(read.AccSum, info.AccSum);
      EXPECT_EQ(read.CurrencySum, info.CurrencySum);
      EXPECT_EQ(read.CurrencyRate, info.CurrencyRate);
      EXPECT_EQ(read.OperationDate, info.OperationDate);
    }
    boxes->Answers = {IDNO};
    again.close();
    TsxFiles::Clear();
    QFile::remove(file);
    made.clear();
  }
}
