// Past years' operations with commissions and charges, saved and read back through the real money
// pages: the history's cells of the commission and the charge in the account's currency and of
// the transfer's commission hold what the file keeps and what the model works out from each
// record, whether the past years are read at once or a year at a time after the first paint; and
// a save of every past year after the read writes the same sums again.

#include "sxMoneyModel.h"
#include "sxSequencePages.h"

#include "core/sxFile.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxPortfolioControl.h"
#include "money/sxAccountingGroups.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxXMLValues.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <random>

namespace {

using Col = TsxMoneyOperationsColumn;
using MOT = TsxMoneyOperationType;
using sxTest::Date;

// The three sums of one operation: as a file keeps them, as the grid's cells hold them, as the
// model works them out.
struct TsxFeeSums
{
  double AccCommission = 0, AccCharge = 0, TransferCommission = 0;
  bool operator==(const TsxFeeSums&) const = default;
};

std::ostream& operator<<(std::ostream& AOut, const TsxFeeSums& ASums)
{
  return AOut << "{AccCommissSums " << ASums.AccCommission << ", AccChargeSums " << ASums.AccCharge
              << ", TransferCommissSum " << ASums.TransferCommission << "}";
}

// The sums every operation of the file keeps (an absent one is 0), by the operation's ID.
std::map<QUuid, TsxFeeSums> StoredSums(const QString& AFile)
{
  TsxFiles::FlushBuffers();
  QByteArray text = sxTest::ReadFile(AFile);
  if (!text.startsWith('<'))
    text = sxCompressedForm::Decode(text);
  pugi::xml_document document;
  EXPECT_TRUE(document.load_buffer(text.constData(), static_cast<std::size_t>(text.size())));
  std::map<QUuid, TsxFeeSums> sums;
  const auto value = [](const pugi::xml_node& AOperation, const char* AName) {
    double read = 0;
    if (const pugi::xml_attribute attribute = AOperation.attribute(AName)) {
      EXPECT_TRUE(sxXMLValues::TryTextToFloat(attribute.value(), read)) << AName << ": " << attribute.value();
    }
    return read;
  };
  for (const pugi::xpath_node& found : document.select_nodes("//OperationsDetails/TemporalData/Period/Category/Operation")) {
    const pugi::xml_node operation = found.node();
    sums[sxXMLValues::TextToGUID(operation.attribute("OperationID").value())] = {
      value(operation, "AccCommissSums"), value(operation, "AccChargeSums"), value(operation, "TransferCommissSum")};
  }
  return sums;
}

// The cells of the operation's row, read as every reader reads them (a cell not made yet is made).
TsxFeeSums CellSums(TsxCustomMoneyOperations& AGrid, const QUuid& AID)
{
  TsxMoneyOperationRow* row = AGrid.GetOperationRows(AGrid.OperationByID(AID));
  if (!row)
    return {};
  return {AGrid.OperationNode(row, Col::AccCommissSums)->Value(), AGrid.OperationNode(row, Col::AccChargeSums)->Value(),
          AGrid.OperationNode(row, Col::TransferCommissSums)->Value()};
}

TsxFeeSums ModelSums(const TsxMoneyOperationInfo& AInfo)
{
  sxModel::TsxModelFees fees;
  fees.Commissioned = AInfo.CommissCalcType != TsxCommissCalcType::cmtNone;
  fees.Commission = AInfo.CommissCurrencySum;
  fees.Charge = AInfo.ChargeCurrencySum;
  fees.AccRate = AInfo.AccRate;
  fees.TransferRate = AInfo.TransferRate;
  const sxModel::TsxModelFeeSums sums = sxModel::FeeSums(fees);
  return {sums.AccCommission, sums.AccCharge, sums.TransferCommission};
}

} // namespace

TEST(PastYearFees, ThePastYearsReadBackHoldTheCommissionAndChargeSumsTheFileKeepsAndASaveWritesThemAgain)
{
  const struct
  {
    const char* Name;
    bool Deferred; // read a year at a time after the first paint, as the program's start reads them
  } cases[] = {{"read at once", false}, {"read a year at a time after the first paint", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::function<void(TsxMoneyOperationInfo&)> dialog;
    std::unique_ptr<TsxMoneyPages> pages = sxSequencePages::Make(QStringLiteral("fees.xml"), 800, 600, dialog);
    const QString file = pages->DataFilePathName();
    QFile::remove(file);
    pages->LoadConfig(file);
    pages->LoadData(file);
    ASSERT_TRUE(pages->DataLoadOK());
    const int year = pages->GetPeriodController()->Year();
    TsxCustomRow* categories[] = {pages->MoneyControl()->Expenses()->Kind(0), pages->MoneyControl()->Expenses()->Kind(1),
                                  pages->MoneyControl()->Incomes()->OtherIncomes()};
    TsxCustomRow* accounts[] = {pages->Portfolio()->AccountCurrents()->Cash(),
                                pages->Portfolio()->AccountCurrents()->BankAccount()};
    for (TsxCustomRow* row : categories)
      if (row->ID().isNull())
        row->SetID(QUuid::createUuid());
    for (TsxCustomRow* row : accounts)
      if (row->ID().isNull())
        row->SetID(QUuid::createUuid());
    const QUuid currencies[] = {sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID(),
                                sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID()};

    // Past years' operations, most with a commission or a charge (or both), at rates of every
    // kind; a few of the year shown beside them.
    std::mt19937 random(20261216);
    const auto pick = [&random](int ACount) { return std::uniform_int_distribution<int>(0, ACount - 1)(random); };
    const auto money = [&pick](int AMax) { return pick(AMax * 100) / 100.0 + 0.01; };
    std::map<QUuid, TsxMoneyOperationInfo> past;
    for (int i = 0; i < 120; ++i) {
      const bool shown = i % 10 == 0;
      TsxMoneyOperationInfo info;
      info.OperationID = QUuid::createUuid();
      const int category = pick(3);
      info.CategoryID = categories[category]->ID();
      info.OperationType = category == 2 ? MOT::mtpIncomes : MOT::mtpExpenses;
      info.AccountID = accounts[pick(2)]->ID();
      info.CurrencyID = currencies[pick(2)];
      info.IsPlan = pick(5) == 0;
      info.OperationDate = Date(shown ? year : year - 1 - pick(3), 1 + pick(12), 1 + pick(28));
      info.Sum = info.AccSum = info.CurrencySum = money(5000);
      info.CurrencyRate = pick(2) ? 1.0 : money(100);
      info.AccRate = pick(2) ? 1.0 : money(100);
      info.TransferRate = pick(3) == 0 ? 0.0 : money(100);
      if (pick(4) != 0) {
        info.CommissCalcType = pick(2) ? TsxCommissCalcType::cmtIncluded : TsxCommissCalcType::cmtAdditional;
        info.CommissCurrencySum = money(50);
        info.CommissPercent = pick(2) ? 0.0 : money(3);
      }
      if (pick(3) != 0)
        info.ChargeCurrencySum = money(40);
      TsxCustomMoneyOperations* grid = shown ? static_cast<TsxCustomMoneyOperations*>(pages->Operations())
                                             : static_cast<TsxCustomMoneyOperations*>(pages->HystOps());
      ASSERT_NE(grid->AddOperation(info), nullptr) << i;
      if (!shown)
        past[info.OperationID] = info;
    }
    for (const auto& [id, info] : past)
      ASSERT_EQ(CellSums(*pages->HystOps(), id), ModelSums(info)) << "as added";
    sxSequencePages::SaveAndClose(pages);
    const std::map<QUuid, TsxFeeSums> stored = StoredSums(file);
    int kept = 0;
    for (const auto& [id, info] : past) {
      ASSERT_EQ(stored.at(id), ModelSums(info)) << "as saved";
      kept += stored.at(id) != TsxFeeSums{};
    }
    ASSERT_GT(kept, 40) << "too few past operations keep a commission or a charge";

    pages = sxSequencePages::Make(QStringLiteral("fees.xml"), 800, 600, dialog);
    pages->LoadConfig(file);
    if (c.Deferred)
      pages->DeferHistoryLoad();
    pages->LoadData(file);
    ASSERT_TRUE(pages->DataLoadOK());
    if (c.Deferred) {
      ASSERT_TRUE(pages->HistoryPending());
      pages->show();
      pages->MoneyControl()->repaint();
      for (int i = 0; i < 200 && pages->HistoryPending(); ++i)
        QCoreApplication::processEvents();
      ASSERT_FALSE(pages->HistoryPending());
    }
    TsxHistoryOperations& history = *pages->HystOps();
    ASSERT_EQ(history.OperationCount(), static_cast<int>(past.size()));
    for (const auto& [id, info] : past) {
      TsxMoneyOperationInfo read;
      history.GetOperations(history.OperationByID(id), read);
      EXPECT_EQ(ModelSums(read), ModelSums(info)) << "the record read back";
      EXPECT_EQ(CellSums(history, id), stored.at(id)) << "read back";
    }

    // Every past year saved again: one operation of each edited as the dialog writes it.
    for (int y = year - 3; y < year; ++y)
      for (const auto& [id, info] : past)
        if (static_cast<int>(info.OperationDate) >= static_cast<int>(Date(y, 1, 1)) &&
            static_cast<int>(info.OperationDate) <= static_cast<int>(Date(y, 12, 31))) {
          TsxMoneyOperationInfo edited;
          const int row = history.OperationByID(id);
          history.GetOperations(row, edited);
          edited.Comment = QStringLiteral("сохранить год");
          history.SetOperations(row, edited);
          break;
        }
    sxSequencePages::SaveAndClose(pages);
    const std::map<QUuid, TsxFeeSums> saved = StoredSums(file);
    for (const auto& [id, info] : past)
      EXPECT_EQ(saved.at(id), stored.at(id)) << "saved after the read";
    QFile::remove(file);
  }
}
