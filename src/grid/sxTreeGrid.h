#pragma once
// The first grid layer above the custom grid: keeps the tree consistent when rows move
// between parents or go, expands and collapses branches, and loads and saves its layout
// and data through the loader registered for its exact class name, firing before, after
// and aborted events around each of the four operations.

#include "grid/sxCustomGrid.h"
#include "grid/sxFormula.h"
#include "grid/sxTreeRow.h"

#include <exception>
#include <functional>
#include <memory>

class TsxCustomGridLoader;

using TsxFileNotifyEvent = std::function<void(QObject* ASender, const QString& AFileName)>;
// E is the exception that stopped the load or save.
using TsxLoadFromFileAbortedEvent =
  std::function<void(QObject* ASender, const QString& AFileName, std::exception_ptr E)>;
using TsxSaveToFileAbortedEvent = TsxLoadFromFileAbortedEvent;

class IsxLoadable
{
public:
  virtual ~IsxLoadable() = default;
  virtual void LoadConfig(const QString& AFileName) = 0;
  virtual void LoadData(const QString& AFileName) = 0;
  virtual void SaveConfig(const QString& AFileName) = 0;
  virtual void SaveData(const QString& AFileName) = 0;
};

class IsxLoadLocked
{
public:
  virtual ~IsxLoadLocked() = default;
  virtual void BeginLoading() = 0;
  virtual void EndLoading() = 0;
};

// The hooks a loader calls around its work. Sender is what the loader passes; the events
// receive the grid, except OnLoadAborted, which receives the Sender.
class IsxLoadableEventsPublisher
{
public:
  virtual ~IsxLoadableEventsPublisher() = default;
  virtual void DoBeforeLoadData(QObject* ASender, const QString& AFileName) = 0;
  virtual void DoBeforeSaveData(QObject* ASender, const QString& AFileName) = 0;
  virtual void DoBeforeLoadConfig(QObject* ASender, const QString& AFileName) = 0;
  virtual void DoBeforeSaveConfig(QObject* ASender, const QString& AFileName) = 0;
  virtual void DoDataLoaded(QObject* ASender, const QString& AFileName) = 0;
  virtual void DoDataSaved(QObject* ASender, const QString& AFileName) = 0;
  virtual void DoConfigLoaded(QObject* ASender, const QString& AFileName) = 0;
  virtual void DoConfigSaved(QObject* ASender, const QString& AFileName) = 0;
  // Without a handler the exception is raised again (after the grid's state is restored).
  // E is null when a load guard was left by a failure that no catch block held (see
  // TsxGridLoadGuard): that failure travels on to the caller by itself.
  virtual void DoLoadAborted(QObject* ASender, const QString& AFileName, std::exception_ptr E) = 0;
  virtual void DoSaveAborted(QObject* ASender, const QString& AFileName, std::exception_ptr E) = 0;
};

// Holds one load bracket of a grid for one scope: the before-hook of the configuration or
// the data on construction, then either the matching loaded hook or DoLoadAborted.
//
//   TsxGridLoadGuard load(*grid, TsxGridLoadGuard::glpData, sender, fileName);
//   try {
//     ...read the file...
//   } catch (const std::exception&) {
//     load.Abort();      // DoLoadAborted with this failure: its handler decides what goes on
//     return;
//   }
//   load.Commit();       // DoDataLoaded; its own failure reaches the caller
//
// Left without Commit or Abort, the destructor closes the bracket: with the loaded hook when
// the scope ends normally, with DoLoadAborted when a failure unwinds it
// (std::uncaught_exceptions tells the two apart). A destructor never throws: what the hook
// raises there is logged and dropped, and the failure that unwinds goes on to the caller.
// While a failure unwinds, no catch block holds it yet, so DoLoadAborted is then given the
// exception being handled, if any (often none): catch and Abort where the handler must
// see the failure itself.
class TsxGridLoadGuard
{
public:
  enum TsxGridLoadPart { glpConfig, glpData };

  TsxGridLoadGuard(IsxLoadableEventsPublisher& AGrid, TsxGridLoadPart APart, QObject* ASender,
                   const QString& AFileName);
  ~TsxGridLoadGuard() noexcept;
  TsxGridLoadGuard(const TsxGridLoadGuard&) = delete;
  TsxGridLoadGuard& operator=(const TsxGridLoadGuard&) = delete;

  // Ends the bracket with DoConfigLoaded or DoDataLoaded; nothing once it has ended.
  void Commit();
  // Call inside a catch block: ends the bracket with DoLoadAborted and the exception being
  // handled, which is raised again from here when the grid has no handler for it.
  void Abort();
  bool Open() const { return FOpen; }

private:
  IsxLoadableEventsPublisher& FGrid;
  TsxGridLoadPart FPart;
  QObject* FSender;
  QString FFileName;
  // Failures already unwinding when the bracket began: more at the end means the scope is
  // left by a failure.
  int FUncaught;
  bool FOpen = true;
};

class TsxTreeGrid : public TsxCustomGrid, public IsxLoadable, public IsxLoadLocked, public IsxLoadableEventsPublisher
{
public:
  explicit TsxTreeGrid(QWidget* AParent = nullptr);
  ~TsxTreeGrid() override;

  const char* className() const override { return "TsxTreeGrid"; }
  void teardown() override;

  TsxTreeRow* GetTreeRow(int AIndex) const { return dynamic_cast<TsxTreeRow*>(GetRow(AIndex)); }

  // --- loading and saving ---
  void LoadConfig(const QString& AFileName) override;
  void LoadData(const QString& AFileName) override;
  void SaveConfig(const QString& AFileName) override;
  void SaveData(const QString& AFileName) override;
  void BeginLoading() override { TsxCustomGrid::BeginLoading(); }
  void EndLoading() override { TsxCustomGrid::EndLoading(); }
  // The loader, made on first use; null when none is registered for the grid's class.
  TsxCustomGridLoader* GridLoader();

  void DoBeforeLoadData(QObject* ASender, const QString& AFileName) override;
  void DoBeforeSaveData(QObject* ASender, const QString& AFileName) override;
  void DoBeforeLoadConfig(QObject* ASender, const QString& AFileName) override;
  void DoBeforeSaveConfig(QObject* ASender, const QString& AFileName) override;
  void DoDataLoaded(QObject* ASender, const QString& AFileName) override;
  void DoDataSaved(QObject* ASender, const QString& AFileName) override;
  void DoConfigLoaded(QObject* ASender, const QString& AFileName) override;
  void DoConfigSaved(QObject* ASender, const QString& AFileName) override;
  void DoLoadAborted(QObject* ASender, const QString& AFileName, std::exception_ptr E) override;
  void DoSaveAborted(QObject* ASender, const QString& AFileName, std::exception_ptr E) override;

  virtual void SetConfigLoaded();
  bool ConfigLoaded() const { return FConfigLoaded; }
  // Builds the default layout: here, an empty grid.
  virtual void SetDefaultConfig();
  // Empties the lists of fixed and scrolling rows and columns, keeping rows and columns.
  virtual void SetDefaultStruct();
  virtual int TemporalActivePeriod() const { return 0; }
  virtual void SetTemporalActivePeriod(int /*AValue*/) {}
  bool DataWasEmptyOnLoad() const { return FDataWasEmptyOnLoad; }
  void SetDataWasEmptyOnLoad(bool AValue) { FDataWasEmptyOnLoad = AValue; }

  // --- tree ---
  void ExpandTillTop(int ARow);
  void ExpandToLevel(int ALevel);

  // --- formulas ---
  TsxCustomFormulaFilter* FormulaFilter() override { return FFormulaFilter; }
  // A new filter recalculates everything.
  void SetFormulaFilter(TsxCustomFormulaFilter* AValue);

  // --- events ---
  void SetOnBeforeLoadData(const TsxFileNotifyEvent& AValue) { FOnBeforeLoadData = AValue; }
  void SetOnBeforeSaveData(const TsxFileNotifyEvent& AValue) { FOnBeforeSaveData = AValue; }
  void SetOnBeforeLoadConfig(const TsxFileNotifyEvent& AValue) { FOnBeforeLoadConfig = AValue; }
  void SetOnBeforeSaveConfig(const TsxFileNotifyEvent& AValue) { FOnBeforeSaveConfig = AValue; }
  void SetOnDataLoaded(const TsxFileNotifyEvent& AValue) { FOnDataLoaded = AValue; }
  void SetOnDataSaved(const TsxFileNotifyEvent& AValue) { FOnDataSaved = AValue; }
  void SetOnConfigLoaded(const TsxFileNotifyEvent& AValue) { FOnConfigLoaded = AValue; }
  void SetOnConfigSaved(const TsxFileNotifyEvent& AValue) { FOnConfigSaved = AValue; }
  void SetOnLoadAborted(const TsxLoadFromFileAbortedEvent& AValue) { FOnLoadAborted = AValue; }
  void SetOnSaveAborted(const TsxSaveToFileAbortedEvent& AValue) { FOnSaveAborted = AValue; }
  void SetOnBeforeClearGrid(const TsxGridNotifyEvent& AValue) { FOnBeforeClearGrid = AValue; }
  void SetOnAfterClearGrid(const TsxGridNotifyEvent& AValue) { FOnAfterClearGrid = AValue; }
  const TsxGridNotifyEvent& OnAfterClearGrid() const { return FOnAfterClearGrid; }
  const TsxFileNotifyEvent& OnBeforeLoadData() const { return FOnBeforeLoadData; }
  const TsxFileNotifyEvent& OnBeforeSaveData() const { return FOnBeforeSaveData; }
  const TsxFileNotifyEvent& OnBeforeLoadConfig() const { return FOnBeforeLoadConfig; }
  const TsxFileNotifyEvent& OnBeforeSaveConfig() const { return FOnBeforeSaveConfig; }
  const TsxFileNotifyEvent& OnDataLoaded() const { return FOnDataLoaded; }
  const TsxFileNotifyEvent& OnDataSaved() const { return FOnDataSaved; }
  const TsxFileNotifyEvent& OnConfigLoaded() const { return FOnConfigLoaded; }
  const TsxFileNotifyEvent& OnConfigSaved() const { return FOnConfigSaved; }
  const TsxLoadFromFileAbortedEvent& OnLoadAborted() const { return FOnLoadAborted; }
  const TsxSaveToFileAbortedEvent& OnSaveAborted() const { return FOnSaveAborted; }

protected:
  virtual TsxCustomGridLoader* CreateGridLoader();
  void RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow) override;
  void RowRemoving(int AIndex) override;
  void BeforeClearGrid() override;
  void AfterClearGrid() override;
  // The links of cells deferred while the grid loaded are filed first (TsxTreeNode::
  // DeferSummaryLinks): what the end of a load does may read or change them.
  void AfterEndLoading() override;

private:
  void SetSaving(bool AValue);

  // The loader, made on first use
  std::unique_ptr<TsxCustomGridLoader> FGridLoader;
  // Load and save events
  TsxFileNotifyEvent FOnDataLoaded;
  TsxFileNotifyEvent FOnConfigSaved;
  TsxFileNotifyEvent FOnConfigLoaded;
  TsxFileNotifyEvent FOnDataSaved;
  TsxFileNotifyEvent FOnBeforeSaveConfig;
  TsxFileNotifyEvent FOnBeforeLoadData;
  TsxFileNotifyEvent FOnBeforeLoadConfig;
  TsxFileNotifyEvent FOnBeforeSaveData;
  TsxLoadFromFileAbortedEvent FOnLoadAborted;
  TsxSaveToFileAbortedEvent FOnSaveAborted;
  // State of loads
  bool FDataWasEmptyOnLoad = false;
  bool FConfigLoaded = false;
  // Clearing events
  TsxGridNotifyEvent FOnAfterClearGrid;
  TsxGridNotifyEvent FOnBeforeClearGrid;
  // Not owned
  TsxCustomFormulaFilter* FFormulaFilter = nullptr;
};
