#pragma once
// Finding an entity in a repository, and letting the user pick one in the selection dialog.
//
// The dialog is the tool window that the manager's OnToolFormNeeded gives for a repository
// search, or what an installed runner makes (tests script it). The service orders the
// entities and says which one is focused; the dialog shows them as rows and answers the one
// the user confirmed.

#include "app/sxCustomAppService.h"
#include "money/sxIEntity.h"

#include <functional>
#include <memory>
#include <vector>

// The selection dialog: the entities in the order to show, the one focused at the start
// (may be empty). True on OK, with AChosen the entity of the focused row.
class IsxEntitySelectionDialog
{
public:
  virtual ~IsxEntitySelectionDialog() = default;
  virtual bool Execute(const std::vector<std::shared_ptr<IsxEntity>>& AItems, const std::shared_ptr<IsxEntity>& AFocused,
                       std::shared_ptr<IsxEntity>& AChosen) = 0;
};

class IsxRepositoryService
{
public:
  // Does the entity match?
  using TsxMatchMethod = std::function<bool(const std::shared_ptr<IsxEntity>& AItem)>;
  // The order of the rows: does A come before B?
  using TsxEntitySorter = std::function<bool(const std::shared_ptr<IsxEntity>& A, const std::shared_ptr<IsxEntity>& B)>;

  virtual ~IsxRepositoryService() = default;
  // True when the user confirmed a pick; ASelectedItem is then the picked entity.
  virtual bool BrowseAndSelect(const std::shared_ptr<IsxEntityRepository>& ARepo,
                               std::shared_ptr<IsxEntity>& ASelectedItem, const TsxEntitySorter& ASorter) = 0;
  // The first entity in the repository's order that matches; AItem stays as it was when none does.
  virtual bool FindItem(const std::shared_ptr<IsxEntityRepository>& ARepo, const TsxMatchMethod& AMatchMethod,
                        std::shared_ptr<IsxEntity>& AItem) = 0;
};

class TsxRepositoryService : public TsxCustomAppService, public IsxRepositoryService
{
public:
  // Makes the selection dialog; nothing means there is no dialog to show.
  using TsxSelectionDialogRunner = std::function<std::unique_ptr<IsxEntitySelectionDialog>()>;

  explicit TsxRepositoryService(TsxAppManagerEx& AAppManager) : TsxCustomAppService(AAppManager) {}

  // False without a repository or a dialog, or when the dialog is cancelled.
  bool BrowseAndSelect(const std::shared_ptr<IsxEntityRepository>& ARepo, std::shared_ptr<IsxEntity>& ASelectedItem,
                       const TsxEntitySorter& ASorter) override;
  bool FindItem(const std::shared_ptr<IsxEntityRepository>& ARepo, const TsxMatchMethod& AMatchMethod,
                std::shared_ptr<IsxEntity>& AItem) override;

  void SetSelectionDialogRunner(TsxSelectionDialogRunner ARunner) { FDialogRunner = std::move(ARunner); }

private:
  // The selection dialog the manager's tool-window event gives; nothing without one.
  std::unique_ptr<IsxEntitySelectionDialog> AskSelectionDialog() const;

  TsxSelectionDialogRunner FDialogRunner;
};
