// The start-up clean-up of the portfolio's mutual funds.

#include "core/sxGlobalInstruments.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTestEntity.h"
#include "money/sxTestPortfolioFixture.h"
#include "ui/sxPatchCleanupPortfolio.h"

#include <gtest/gtest.h>

using namespace sxPatchCleanupPortfolio;

namespace {

// Portfolio control for the tests: AddFund places rows under the mutual funds group with the flags
// a case needs, and entities are built by the test factory.
class CleanupControl : public TsxPortfolioControl
{
public:
  using TsxPortfolioControl::TsxPortfolioControl;

  // Adds a row under Investments()->MutualFunds() with ACode as both its code and its name, priced
  // in RUB, with the user-added, officially-added and hidden flags set as given; the row is
  // returned so the test can read its removal flag after the clean-up.
  TsxPortfolioCategoryRow* AddFund(const QByteArray& ACode, bool AUserAdded, bool AOfficial, bool AHidden)
  {
    TsxCustomRow* funds = Investments()->MutualFunds();
    const TsxAppointment appointment{ACode, QString::fromLatin1(ACode)};
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(GetRow(AddNewRow(&appointment, funds)));
    row->SetCurrencyID(sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID());
    row->SetUserbyAdded(AUserAdded);
    row->SetOfficiallyAdded(AOfficial);
    // Hidden is set on the row's own user configuration, which is the flag the clean-up reads, not
    // the visibility of the group.
    row->UserConfig()->SetHidden(AHidden);
    return row;
  }

protected:
  // The override makes the rows' entities come from sxTest::TsxTestEntityFactory.
  std::unique_ptr<TsxCustomEntityFactory> CreateEntityFactory() override
  {
    return std::make_unique<sxTest::TsxTestEntityFactory>();
  }
};

class CleanupPortfolioTest : public sxTest::TsxPortfolioGridTest<CleanupControl>
{
};

} // namespace

// One clean-up pass over five funds, each checked against its own expected removal flag with its
// Name as the failure message; one fund is hidden and unused but user-added and stays, so the
// group must stay shown too.
TEST_F(CleanupPortfolioTest, MarksOnlyFundsNobodyNeeds)
{
  struct Fund
  {
    const char* Name;
    QByteArray Code;
    bool UserAdded, Official, Hidden;
    bool Removed;
  };
  // ALPHA:TWO stays though hidden and not added because its prefix before the colon is shared with
  // ALPHA:ONE, which is in use; GAMMA:ONE shows that an official addition outweighs the user flag.
  const std::vector<Fund> funds = {
    {"added by the user and shown: stays", "ALPHA:ONE", true, false, false, false},
    {"hidden, company has a fund in use: stays", "ALPHA:TWO", false, false, true, false},
    {"hidden, unused, not added: removed", "BETA:ONE", false, false, true, true},
    {"added officially, hidden, unused: removed", "GAMMA:ONE", true, true, true, true},
    {"added by the user, hidden, unused: stays", "DELTA:ONE", true, false, true, false},
  };
  std::vector<TsxPortfolioCategoryRow*> rows;
  for (const auto& f : funds)
    rows.push_back(FGrid->AddFund(f.Code, f.UserAdded, f.Official, f.Hidden));
  CleanupPortfolio(*FGrid);
  for (size_t i = 0; i < funds.size(); ++i)
    EXPECT_EQ(rows[i]->UserbyRemoved(), funds[i].Removed) << funds[i].Name;
  EXPECT_FALSE(FGrid->Investments()->MutualFunds()->UserConfig()->Hidden());
}

// Both funds are hidden, unused and not added, so both go, nothing is left in the group, and the
// group's own hidden flag is set.
TEST_F(CleanupPortfolioTest, HidesTheGroupWhenNoFundIsLeft)
{
  FGrid->AddFund("BETA:ONE", false, false, true);
  FGrid->AddFund("BETA:TWO", false, false, true);
  CleanupPortfolio(*FGrid);
  EXPECT_TRUE(FGrid->Investments()->MutualFunds()->UserConfig()->Hidden());
}

// A new file starts in the simple accounting, which hides the funds' group: its funds counted
// as unavailable with it, the group was hidden for good and never came back in the advanced
// accounting.
TEST_F(CleanupPortfolioTest, AGroupHiddenByTheAccountingModeKeepsItsFundsAndIsNotHidden)
{
  TsxPortfolioCategoryRow* fund = FGrid->AddFund("ALPHA:ONE", false, true, false);
  // Only the group's visibility is turned off, the way the accounting mode does it; its UserConfig
  // hidden flag stays false and the clean-up must not set it.
  FGrid->Investments()->MutualFunds()->SetVisible(false);
  CleanupPortfolio(*FGrid);
  EXPECT_FALSE(fund->UserbyRemoved());
  EXPECT_FALSE(FGrid->Investments()->MutualFunds()->UserConfig()->Hidden());
  // With the group shown again, the fund must not count as hidden.
  FGrid->Investments()->MutualFunds()->SetVisible(true);
  EXPECT_FALSE(fund->IsHidden());
}
