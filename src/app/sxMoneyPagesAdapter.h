#pragma once
// The money pages as the services and the file patchers see them. One object over the
// program's TsxMoneyPages answers every narrow interface the services ask the manager's
// pages for (the pages themselves stay free of the application layer), and resolves the
// patchers' target to the real grids.

#include "app/sxAppServicesIntf.h"
#include "app/sxCustomAppService.h"
#include "app/sxDataFileService.h"
#include "app/sxOperationsService.h"
#include "persistence/sxPatchPages.h"

class TsxAppManagerAggregated;
class TsxMoneyPages;

class TsxMoneyPagesAdapter : public IsxAppMoneyPages,
                             public IsxDataFilePages,
                             public IsxMoneyPagesGrids,
                             public IsxMoneyControlControllers,
                             public IsxPatchPages,
                             public IsxPatchAccounting
{
public:
  // The pages must outlive the adapter; AManager gives the accounting a patcher reaches.
  TsxMoneyPagesAdapter(TsxMoneyPages* APages, TsxAppManagerAggregated* AManager);
  ~TsxMoneyPagesAdapter() override;
  TsxMoneyPagesAdapter(const TsxMoneyPagesAdapter&) = delete;
  TsxMoneyPagesAdapter& operator=(const TsxMoneyPagesAdapter&) = delete;

  TsxMoneyPages* Pages() const { return FPages; }
  // The adapter of the pages, nullptr when none lives.
  static TsxMoneyPagesAdapter* Of(const TsxMoneyPages* APages);

  // IsxAppMoneyPages (BeginUpdate and EndUpdate are shared with IsxPatchPages)
  void BeginUpdate() override;
  void EndUpdate() override;
  void RecalcPart(TsxMoneyPagesPart APart) override;
  QString ConfigFolder() const override;
  QString ConfigFileName() const override;
  QString ActivePageName() const override;
  void ActivatePageByIndex(int AIndex) override;
  void ActivatePageByName(const QString& AName) override;
  std::vector<std::pair<int, QString>> UserTabs() const override;
  double MoneyControlZoom() const override;
  void SetMoneyControlZoom(double AValue) override;
  int RecalcMoneyControlGridWidth() override;
  int MoneyControlRoom() const override;

  // IsxDataFilePages
  QString FileFolder() const override;
  void SetFileFolder(const QString& AFolder) override;
  void SetConfigFileName(const QString& AName) override;
  QString DataFileName() const override;
  void SetDataFileName(const QString& AName) override;
  bool ConfigLoadOK() const override;
  bool DataLoadOK() const override;
  void BeginPagesUpdate() override { BeginUpdate(); }
  void EndPagesUpdate() override { EndUpdate(); }
  void LoadConfig() override;
  void LoadData() override;
  void LoadAllYears() override;
  void WhenAllYearsLoaded(std::function<void()> AStep) override;
  void SaveConfig() override;
  void SaveData() override;
  int ConfigParts() const override;
  void SaveConfigPart(int APart) override;
  bool DataChanged() const override;
  QString PeriodText() const override;
  int OperationCount() const override;
  int DroppedOperationCount() const override;
  QString OperationIDNotes() const override;
  void ResetTagsControl() override;
  TsxMoneyPages* PatchTarget() override { return FPages; }
  void SetFileNotices(TsxFileNotice ABackup, TsxCorruptFileNotice ACorrupt) override;
  std::unique_ptr<IsxUnsavedMarks> KeepUnsavedMarks() override;

  // IsxMoneyPagesGrids
  TsxCustomMoneyOperations* OperationsGrid() const override;
  TsxCustomMoneyOperations* HistoryOperationsGrid() const override;
  TsxMoneyControl* MoneyControlGrid() const override;
  TsxPortfolioControl* PortfolioControlGrid() const override;

  // IsxMoneyControlControllers
  TsxPeriodController* PeriodController() const override;
  TsxZoomController* ZoomController() const override;
  TsxDisplaySettingsController* DisplaySettingsController() const override;

  // IsxPatchPages
  TsxMoneyControlGrid* MoneyControl() const override;
  TsxPortfolioControlGrid* PortfolioControl() const override;
  TsxTagsControlGrid* TagsControl() const override;
  TsxCustomMoneyOperationsGrid* MoneyOperations() const override;
  TsxCustomMoneyOperationsGrid* HistoryOperations() const override;

  // IsxPatchAccounting, through the manager's operations and accounting services
  double MinOperationDate() override;
  void SetStartYear(int AYear) override;
  // Both services are there.
  bool HasAccounting() const;

private:
  TsxMoneyPages* FPages;
  TsxAppManagerAggregated* FManager;
};
