// The util-class registry: exact class names, first registration wins, case-insensitive
// lookups, unregistering, and the grid finding its loader through it.

#include "grid/sxCustomGridLoader.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxTreeGrid.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

using UCT = TsxUtilClassType;

// Persistent class whose className() is whatever string it was built with, so one type stands in
// for several differently named loader classes.
class TsxNamedClass : public TsxPersistentClass
{
public:
  explicit TsxNamedClass(const char* AName) : FName(AName) {}
  const char* className() const override { return FName; }

private:
  // Not owned: every instance here is given a string literal, which outlives it.
  const char* FName;
};

class RegistryFixture : public testing::Test
{
protected:
  void SetUp() override { TsxGridUtilClassesManager::Initialise(); }
  void TearDown() override
  {
    // RegisterUtilClass also makes a class known to sxClassRegistry, which outlives the fixture,
    // so each class a test may have registered is removed there too; Initialise afterwards undoes
    // a Finalise a test may have called.
    for (const TsxNamedClass* c : {&FControlLoader, &FOtherLoader, &FOperationsLoader, &FOperationsRelay})
      sxClassRegistry::UnRegisterClass(*c);
    TsxGridUtilClassesManager::Initialise();
  }

  // Lookups hand back the addresses of these members, so they must be unregistered before the
  // fixture is destroyed.
  TsxNamedClass FControlLoader{"TsxTestControlLoader"};
  TsxNamedClass FOtherLoader{"TsxTestOtherLoader"};
  TsxNamedClass FOperationsLoader{"TsxTestOperationsLoader"};
  TsxNamedClass FOperationsRelay{"TsxTestOperationsEventsSubscriber"};
};

// An entry is keyed by name and kind together: the name matches in any case but must match whole,
// and the same name may hold a different class for each kind.
TEST_F(RegistryFixture, ExactNameAnyCaseOneClassPerKind)
{
  TsxGridUtilClassesManager::RegisterUtilClass("TsxMoneyControl", FControlLoader, UCT::uctLoader);
  TsxGridUtilClassesManager::RegisterUtilClass("TsxMoneyOperations", FOperationsLoader, UCT::uctLoader);
  TsxGridUtilClassesManager::RegisterUtilClass("TsxMoneyOperations", FOperationsRelay, UCT::uctEventSubscriber);
  EXPECT_EQ(TsxGridUtilClassesManager::GetUtilClass("TsxMoneyControl", UCT::uctLoader), &FControlLoader);
  EXPECT_EQ(TsxGridUtilClassesManager::GetUtilClass("tsxmoneycontrol", UCT::uctLoader), &FControlLoader);
  EXPECT_EQ(TsxGridUtilClassesManager::GetUtilClass("TsxMoneyOperations", UCT::uctLoader), &FOperationsLoader);
  EXPECT_EQ(TsxGridUtilClassesManager::GetUtilClass("TsxMoneyOperations", UCT::uctEventSubscriber), &FOperationsRelay);
  // A derived class finds nothing through its ancestor's entry, nor does another kind.
  EXPECT_EQ(TsxGridUtilClassesManager::GetUtilClass("TsxMoneyControlDerived", UCT::uctLoader), nullptr);
  EXPECT_EQ(TsxGridUtilClassesManager::GetUtilClass("TsxMoneyControl", UCT::uctEventSubscriber), nullptr);
  // Entries lists each registration as the name, the kind's marker and the class name, here
  // "TsxMoneyControl", ":-!loader!-" and "TsxTestControlLoader".
  EXPECT_TRUE(TsxGridUtilClassesManager::Entries().contains("TsxMoneyControl:-!loader!-TsxTestControlLoader"));
}

TEST_F(RegistryFixture, SecondRegistrationIsIgnoredButTheClassBecomesKnown)
{
  TsxGridUtilClassesManager::RegisterUtilClass("TsxMoneyControl", FControlLoader, UCT::uctLoader);
  // The name differs only in case, so it counts as the entry already filed and this call changes
  // nothing, leaving one entry.
  TsxGridUtilClassesManager::RegisterUtilClass("TSXMONEYCONTROL", FOtherLoader, UCT::uctLoader);
  EXPECT_EQ(TsxGridUtilClassesManager::Entries().size(), 1);
  EXPECT_EQ(TsxGridUtilClassesManager::GetUtilClass("TsxMoneyControl", UCT::uctLoader), &FControlLoader);
  // The ignored class is still filed in the class registry under its own name.
  EXPECT_EQ(sxClassRegistry::FindClass("TsxTestOtherLoader"), &FOtherLoader);
}

TEST_F(RegistryFixture, UnregisteringRemovesEveryEntryOfTheClassAndFinalisingStopsAll)
{
  TsxGridUtilClassesManager::RegisterUtilClass("TsxA", FControlLoader, UCT::uctLoader);
  TsxGridUtilClassesManager::RegisterUtilClass("TsxB", FControlLoader, UCT::uctLoader);
  TsxGridUtilClassesManager::RegisterUtilClass("TsxC", FOperationsLoader, UCT::uctLoader);
  // Unregistering by class and kind drops both TsxA and TsxB and takes the class out of the class
  // registry as well.
  TsxGridUtilClassesManager::UnRegisterUtilClass(FControlLoader, UCT::uctLoader);
  EXPECT_EQ(TsxGridUtilClassesManager::Entries(), QStringList{"TsxC:-!loader!-TsxTestOperationsLoader"});
  EXPECT_EQ(sxClassRegistry::FindClass("TsxTestControlLoader"), nullptr);
  // After Finalise, lookups of entries filed earlier return null and new registrations are not
  // recorded, until Initialise is called again.
  TsxGridUtilClassesManager::Finalise();
  EXPECT_EQ(TsxGridUtilClassesManager::GetUtilClass("TsxC", UCT::uctLoader), nullptr);
  TsxGridUtilClassesManager::RegisterUtilClass("TsxD", FOtherLoader, UCT::uctLoader);
  EXPECT_TRUE(TsxGridUtilClassesManager::Entries().isEmpty());
}

// A grid class of its own name, for the loader lookup.
class TsxRegistryTestGrid : public TsxTreeGrid
{
public:
  using TsxTreeGrid::TsxTreeGrid;
  // A name with no loader filed under it, so GridLoader() below is null.
  const char* className() const override { return "TsxRegistryTestGrid"; }
};

TEST_F(RegistryFixture, AGridWithoutALoaderBuildsItsDefaultConfiguration)
{
  QWidget parent;
  auto* grid = TsxCustomGrid::Create<TsxRegistryTestGrid>(&parent);
  // On a grid with no columns, the first AddNewCol also brings the first row, hence one row.
  grid->AddNewCol(nullptr);
  ASSERT_EQ(grid->RowCount(), 1);
  EXPECT_EQ(grid->GridLoader(), nullptr);
  // Without a loader, LoadConfig ignores the missing file and rebuilds the grid's default
  // configuration, which here has no rows or columns.
  grid->LoadConfig(QStringLiteral("/nowhere.xml"));
  EXPECT_EQ(grid->RowCount(), 0);
  EXPECT_EQ(grid->ColCount(), 0);
  // Nothing is asserted: with no loader and a missing file these calls only have to return.
  grid->LoadData(QStringLiteral("/nowhere.xml"));
  grid->SaveData(QStringLiteral("/nowhere.xml"));
}

} // namespace
