#pragma once
// The dialog in which the user picks one entity of a repository: the entities as the rows of
// a one-column grid, the focused row is the choice. OK, a double click on the grid and Enter
// on a row confirm; Cancel and Escape leave without a choice.
//
// The form is exactly as tall as its rows need, but no taller than the screen allows; a list
// that does not fit scrolls with the bar at the right edge.

#include "app/sxRepositoryService.h"
#include "ui/frmCustomEditForm.h"

#include <memory>
#include <vector>

class IsxVisualGrid;
class QScrollBar;
class TsxVisualGrid;

class TfrmSelectRepoItem : public TfrmCustomEditForm, public IsxEntitySelectionDialog
{
public:
  explicit TfrmSelectRepoItem(QWidget* AParent = nullptr);
  ~TfrmSelectRepoItem() override;

  // The rows shown, AFocused's row focused (the first row when it is not among them); after
  // OK AChosen is the entity of the focused row (nothing for an empty list).
  bool Execute(const std::vector<std::shared_ptr<IsxEntity>>& AItems, const std::shared_ptr<IsxEntity>& AFocused,
               std::shared_ptr<IsxEntity>& AChosen) override;

  // The grid the choice is read from.
  IsxVisualGrid* Grid() const;
  TsxVisualGrid* grdRepositoryValues() const { return FGrid; }
  QScrollBar* sbVert() const { return FsbVert; }

  // Loads the rows, one per entity, and focuses AFocused's row.
  void SetItems(const std::vector<std::shared_ptr<IsxEntity>>& AItems, const std::shared_ptr<IsxEntity>& AFocused);
  // The entity of the focused row; nothing when no row is focused.
  std::shared_ptr<IsxEntity> FocusedItem() const;

  // Each ends the dialog with OK.
  void btnOkClick();
  void grdRepositoryValuesDblClick();
  void grdRepositoryValuesNodeDblClick(int ACol, int ARow);

  // What a row shows of its entity: its title, and its name beside a code ("USD — Доллар
  // США"); empty for no entity.
  static QString ItemText(const IsxEntity* AEntity);

  // The height the form takes for the grid's content: the content plus what is not grid,
  // bounded by the screen less two caption heights.
  static int FittedHeight(int AContentHeight, int AChromeHeight, int AScreenHeight, int ACaptionHeight);

protected:
  void showEvent(QShowEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void FormShow();

  TsxVisualGrid* FGrid = nullptr;
  QScrollBar* FsbVert = nullptr;
  std::vector<std::shared_ptr<IsxEntity>> FItems;
};
