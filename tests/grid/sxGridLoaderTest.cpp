// The load and save hooks of the tree grid as a loader drives them: their order, the
// aborted path, and what each leaves of the data-changed mark.

#include "core/sxExceptions.h"
#include "grid/sxCustomGridLoader.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxTreeGrid.h"

#include <QApplication>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Grid whose Log collects, in order, the names the fixture's hooks write, the loader's steps and
// "default" whenever the default configuration is built, so each test checks one list.
class TsxLoaderTestGrid : public TsxTreeGrid
{
public:
  using TsxTreeGrid::TsxTreeGrid;
  const char* className() const override { return "TsxLoaderTestGrid"; }
  // Reached from LoadGridConfig when the document is absent or holds no configuration, so
  // "default" lands between "before load config" and "config loaded".
  void SetDefaultConfig() override
  {
    Log << "default";
    TsxTreeGrid::SetDefaultConfig();
  }
  QStringList Log;
};

// What the document holds, for every test loader.
enum class TsxDoc
{
  // Config builds a Grid/Config tree that ReadGridConfig accepts, NoFile makes LoadDocument return
  // false, and Corrupt makes it throw EsxFileCorrupt with the message "broken".
  Config,
  NoFile,
  Corrupt
};
// Read by every TsxTestLoader at load time; SetUp sets it back to Config, so a test that changes
// it does not affect the next one.
TsxDoc gDoc = TsxDoc::Config;

// A small loader following the order every grid loader keeps.
class TsxTestLoader : public TsxCustomGridLoader
{
public:
  explicit TsxTestLoader(TsxLoaderTestGrid* AGrid) : FGrid(AGrid) {}
  QByteArray GetParserVersion() const override { return "test 1"; }

  bool LoadDocument(TsxXMLDocument& ADocument, const QString&) override
  {
    if (gDoc == TsxDoc::Corrupt)
      throw EsxFileCorrupt(QStringLiteral("broken"));
    if (gDoc == TsxDoc::NoFile)
      return false;
    ADocument->append_child("Grid").append_child("Config");
    return true;
  }
  void SaveDocument(const TsxXMLDocument&, const QString&) override { FGrid->Log << "write"; }
  void WriteGridConfig() override { FGrid->Log << "write config"; }
  bool ReadGridConfig() override
  {
    FGrid->Log << "read config";
    // Succeeds only when the Grid/Config node exists, which means only after LoadDocument built
    // it.
    return bool(FFileData->child("Grid").child("Config"));
  }
  void WriteGridData() override { FGrid->Log << "write data"; }
  bool ReadGridData() override
  {
    FGrid->Log << "read data";
    return true;
  }

  void LoadGridConfig(const QString& AFileName) override
  {
    // The load guard encloses the update guard's inner scope, so the update ends before Commit
    // runs the "config loaded" hook. The aborted test expects only "before load config", so the
    // Commit that follows an Abort adds nothing to the log.
    TsxGridLoadGuard load(*FGrid, TsxGridLoadGuard::glpConfig, FGrid, AFileName);
    {
      TsxUpdateGuard<TsxTreeGrid> update(*FGrid);
      InitFileData(true);
      try {
        // Short-circuit: when LoadDocument returns false, ReadGridConfig is never called, so the
        // NoFile test sees "default" but no "read config".
        if (!LoadDocument(FFileData, AFileName) || !ReadGridConfig())
          FGrid->SetDefaultConfig();
      } catch (const std::exception&) {
        // Drops whatever the failed document left behind before the abort hook runs.
        InitFileData(true);
        load.Abort();
      }
    }
    load.Commit();
    InitFileData(true);
  }
  void LoadGridData(const QString& AFileName) override
  {
    // The update guard is declared first here, so it outlives the load guard and is still open
    // when Commit runs the loaded hook.
    TsxUpdateGuard<TsxTreeGrid> update(*FGrid);
    TsxGridLoadGuard load(*FGrid, TsxGridLoadGuard::glpData, FGrid, AFileName);
    InitFileData(true);
    try {
      if (!LoadDocument(FFileData, AFileName) || !ReadGridData())
        FGrid->ClearGridData();
    } catch (const std::exception&) {
      InitFileData(true);
      // With no aborted handler, the exception leaves through Abort: the aborted test expects
      // EsxFileCorrupt to come out of LoadData. The return skips Commit, so no "data loaded"
      // follows an abort.
      load.Abort();
      return;
    }
    load.Commit();
    InitFileData(true);
  }
  void SaveGridConfig(const QString& AFileName) override
  {
    // The order is the before hook, a fresh document, the write step, "write" from SaveDocument,
    // then the saved hook; the first test's expected list fixes this order.
    FGrid->DoBeforeSaveConfig(FGrid, AFileName);
    InitFileData(true);
    WriteGridConfig();
    SaveDocument(FFileData, AFileName);
    FGrid->DoConfigSaved(FGrid, AFileName);
    InitFileData(true);
  }
  void SaveGridData(const QString& AFileName) override
  {
    FGrid->DoBeforeSaveData(FGrid, AFileName);
    InitFileData(true);
    WriteGridData();
    SaveDocument(FFileData, AFileName);
    // Of the two save paths, only this one clears the data-changed mark; SaveGridConfig leaves it
    // set.
    FGrid->DoDataSaved(FGrid, AFileName);
    InitFileData(true);
  }

private:
  TsxLoaderTestGrid* FGrid;
};

class TsxTestLoaderClass : public TsxGridLoaderClass
{
public:
  const char* className() const override { return "TsxTestLoader"; }
  TsxCustomGridLoader* CreateLoader(TsxTreeGrid* AOwnerGrid) const override
  {
    // The cast holds because the class is registered under the name "TsxLoaderTestGrid", and SetUp
    // creates only that grid.
    return new TsxTestLoader(static_cast<TsxLoaderTestGrid*>(AOwnerGrid));
  }
};
// Global, so it outlives the registration made in SetUp and removed in TearDown.
const TsxTestLoaderClass gLoaderClass;

class LoaderFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    gDoc = TsxDoc::Config;
    // Called before registering and again at the end of TearDown, so each test's registration is
    // bracketed by these calls.
    TsxGridUtilClassesManager::Initialise();
    TsxGridUtilClassesManager::RegisterUtilClass("TsxLoaderTestGrid", gLoaderClass, TsxUtilClassType::uctLoader);
    FParent = std::make_unique<QWidget>();
    // The grid is a child of FParent, which owns it; FGrid itself is never deleted.
    FGrid = TsxCustomGrid::Create<TsxLoaderTestGrid>(FParent.get());
    FGrid->AddNewCol(nullptr);
    // Builds a handler that logs AName and adds " (other sender)" when the sender is not the grid,
    // so the plain entries in the expected lists also confirm the sender.
    auto log = [this](const char* AName) {
      return [this, AName](QObject* ASender, const QString&) {
        FGrid->Log << QString::fromLatin1(AName) + (ASender == FGrid ? "" : " (other sender)");
      };
    };
    FGrid->SetOnBeforeLoadConfig(log("before load config"));
    FGrid->SetOnConfigLoaded(log("config loaded"));
    // Marks the first data load: the first test expects "(empty)" because no data has been loaded
    // into the grid yet.
    FGrid->SetOnBeforeLoadData([this](QObject*, const QString&) {
      FGrid->Log << (FGrid->DataWasEmptyOnLoad() ? "before load data (empty)" : "before load data");
    });
    FGrid->SetOnDataLoaded(log("data loaded"));
    FGrid->SetOnBeforeSaveConfig(log("before save config"));
    FGrid->SetOnConfigSaved(log("config saved"));
    FGrid->SetOnBeforeSaveData(log("before save data"));
    FGrid->SetOnDataSaved(log("data saved"));
  }
  void TearDown() override
  {
    // The grid is destroyed with its parent before the loader class is unregistered.
    FParent.reset();
    TsxGridUtilClassesManager::UnRegisterUtilClass(gLoaderClass, TsxUtilClassType::uctLoader);
    TsxGridUtilClassesManager::Initialise();
  }

  std::unique_ptr<QWidget> FParent;
  TsxLoaderTestGrid* FGrid = nullptr;
};

TEST_F(LoaderFixture, HooksRunInOrderAroundEachOperation)
{
  FGrid->LoadConfig("f.xml");
  EXPECT_TRUE(FGrid->ConfigLoaded());
  FGrid->LoadData("f.xml");
  FGrid->SaveConfig("f.xml");
  FGrid->SaveData("f.xml");
  const QStringList expected{"before load config",
                             "read config",
                             "config loaded",
                             "before load data (empty)",
                             "read data",
                             "data loaded",
                             "before save config",
                             "write config",
                             "write",
                             "config saved",
                             "before save data",
                             "write data",
                             "write",
                             "data saved"};
  EXPECT_EQ(FGrid->Log, expected);
  // Every load and save bracket has closed, leaving no loading count and no saving state.
  EXPECT_EQ(FGrid->LoadingCount(), 0);
  EXPECT_FALSE(FGrid->GridState().Contains(TsxGridStates::gsSaving));
}

TEST_F(LoaderFixture, ADocumentWithoutConfigurationBuildsTheDefault)
{
  gDoc = TsxDoc::NoFile;
  FGrid->LoadConfig("f.xml");
  // No "read config" appears because the document step failed; the default was built, and the
  // loaded hook still ran.
  EXPECT_EQ(FGrid->Log, (QStringList{"before load config", "default", "config loaded"}));
}

TEST_F(LoaderFixture, AFailingDocumentGoesToTheAbortedHookOnly)
{
  gDoc = TsxDoc::Corrupt;
  QObject* sender = nullptr;
  QString message;
  FGrid->SetOnLoadAborted([&](QObject* ASender, const QString&, std::exception_ptr E) {
    sender = ASender;
    try {
      // Rethrowing reads the failure carried by the exception_ptr; EsxFileCorrupt is caught here
      // as an EsxException.
      std::rethrow_exception(E);
    } catch (const EsxException& X) {
      message = X.Message();
    }
  });
  FGrid->LoadConfig("f.xml");
  EXPECT_EQ(FGrid->Log, QStringList{"before load config"});
  EXPECT_EQ(sender, FGrid);
  EXPECT_EQ(message, QStringLiteral("broken"));
  EXPECT_FALSE(FGrid->ConfigLoaded());
  EXPECT_EQ(FGrid->LoadingCount(), 0);
  // Without a handler the same exception comes out, with the loading bracket closed.
  FGrid->SetOnLoadAborted(nullptr);
  EXPECT_THROW(FGrid->LoadData("f.xml"), EsxFileCorrupt);
  EXPECT_EQ(FGrid->LoadingCount(), 0);
  EXPECT_FALSE(FGrid->Log.contains("data loaded"));
}

TEST_F(LoaderFixture, OnlySavingOrLoadingDataClearsTheDataChangedMark)
{
  FGrid->SetDataChanged();
  FGrid->SaveConfig("f.xml");
  EXPECT_TRUE(FGrid->DataChanged()); // the layout was saved, the edits were not
  FGrid->SaveData("f.xml");
  EXPECT_FALSE(FGrid->DataChanged());
  FGrid->SetDataChanged();
  FGrid->LoadConfig("f.xml");
  // Loading the configuration clears the mark, although saving it did not.
  EXPECT_FALSE(FGrid->DataChanged());
  FGrid->SetDataChanged();
  FGrid->LoadData("f.xml");
  EXPECT_FALSE(FGrid->DataChanged());
}

// How a load guard's scope is left decides how the bracket ends; a guard never lets a
// second failure out while one unwinds, whatever the hooks raise.
TEST_F(LoaderFixture, TheLoadGuardEndsTheBracketHoweverItsScopeIsLeft)
{
  // Each case says whether the guarded work throws, whether either hook throws, which log is
  // expected and whether the EsxFileCorrupt reaches the catch.
  struct TsxCase
  {
    const char* Name;
    bool WorkFails;
    bool AbortedHandlerFails;
    bool LoadedHandlerFails;
    QStringList Log;
    bool FailureComesOut;
  };
  // In the last two cases a hook throws from the guard's end. The catch takes only EsxFileCorrupt,
  // so these rows pass only if the hook's EsxException never leaves the block.
  const TsxCase cases[] = {
    {"left normally", false, false, false, {"before load data (empty)", "data loaded"}, false},
    {"left by a failure", true, false, false, {"before load data (empty)", "aborted"}, true},
    {"left by a failure, the aborted handler fails too", true, true, false, {"before load data (empty)", "aborted"},
     true},
    {"left normally, the loaded handler fails", false, false, true, {"before load data (empty)", "data loaded"},
     false},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FGrid->Log.clear();
    bool abortedWithoutFailure = false;
    FGrid->SetOnLoadAborted([&](QObject*, const QString&, std::exception_ptr E) {
      FGrid->Log << "aborted";
      abortedWithoutFailure = !E; // no catch block holds the failure while it unwinds
      if (c.AbortedHandlerFails)
        throw EsxException(QStringLiteral("handler"));
    });
    FGrid->SetOnDataLoaded([&](QObject*, const QString&) {
      FGrid->Log << "data loaded";
      if (c.LoadedHandlerFails)
        throw EsxException(QStringLiteral("handler"));
    });
    bool failureCameOut = false;
    try {
      // Neither Commit nor Abort is called, so the guard's destructor ends the bracket: with "data
      // loaded" on normal exit and "aborted" while unwinding.
      TsxGridLoadGuard load(*FGrid, TsxGridLoadGuard::glpData, FGrid, "f.xml");
      EXPECT_EQ(FGrid->LoadingCount(), 1);
      if (c.WorkFails)
        throw EsxFileCorrupt(QStringLiteral("broken"));
    } catch (const EsxFileCorrupt&) {
      failureCameOut = true;
    }
    EXPECT_EQ(failureCameOut, c.FailureComesOut);
    EXPECT_EQ(FGrid->Log, c.Log);
    // E is null exactly in the failing cases.
    EXPECT_EQ(abortedWithoutFailure, c.WorkFails);
    EXPECT_EQ(FGrid->LoadingCount(), 0);
    EXPECT_FALSE(FGrid->GridState().Contains(TsxGridStates::gsLoading));
  }
}

TEST_F(LoaderFixture, AnExplicitCommitLetsTheHooksFailureOutAndEndsTheBracketOnce)
{
  // Unlike the destructor path above, an explicit Commit lets this hook's exception out.
  FGrid->SetOnConfigLoaded([](QObject*, const QString&) { throw EsxException(QStringLiteral("handler")); });
  TsxGridLoadGuard load(*FGrid, TsxGridLoadGuard::glpConfig, FGrid, "f.xml");
  EXPECT_THROW(load.Commit(), EsxException);
  // The bracket is closed even though Commit threw, so the guard's destructor at the end of the
  // test does not end it a second time.
  EXPECT_FALSE(load.Open());
  EXPECT_EQ(FGrid->LoadingCount(), 0);
}

TEST_F(LoaderFixture, AGridStateGuardTakesItsStateAwayHoweverItsScopeIsLeft)
{
  using GS = TsxGridStates;
  try {
    const TsxGridStateGuard cleaning(*FGrid, GS::gsCleaning);
    EXPECT_TRUE(FGrid->GridState().Contains(GS::gsCleaning));
    // IsCleared follows gsCleaning: it is true inside the guard and false once the guard is gone.
    EXPECT_TRUE(FGrid->IsCleared());
    throw EsxException(QStringLiteral("stop"));
  } catch (const EsxException&) {
  }
  EXPECT_FALSE(FGrid->GridState().Contains(GS::gsCleaning));
  EXPECT_FALSE(FGrid->IsCleared());
}

TEST_F(LoaderFixture, ALoadingGuardWhoseEndFailsWhileAFailureUnwindsLogsItAndGoesOn)
{
  // The hook throws at the end of loading, which the guard reaches while EsxFileCorrupt unwinds.
  FGrid->SetOnAfterEndLoading([](QObject*) { throw EsxException(QStringLiteral("end")); });
  EXPECT_THROW(
    {
      const TsxLoadingGuard loading(*FGrid);
      throw EsxFileCorrupt(QStringLiteral("broken"));
    },
    EsxFileCorrupt);
  // Only the original EsxFileCorrupt comes out, and the count still returns to zero.
  EXPECT_EQ(FGrid->LoadingCount(), 0);
  // Removed so the throwing hook stays confined to this test.
  FGrid->SetOnAfterEndLoading(nullptr);
}

} // namespace
