#pragma once
// The category grid the user configures: in configuration mode the categories show check
// boxes on their titles, and a hidden category stays in the grid unchecked instead of
// disappearing; leaving the mode commits the boxes into the categories' configurations. The
// grid also keeps the categories the user removed and finds categories by external ID
// through an index of its rows.

#include "money/sxCategorizedVisualGrid.h"
#include "money/sxConfigurableMoneyCategoryRow.h"

#include <QByteArray>
#include <QHash>
#include <QUuid>

class TsxConfigurableCategoryGrid : public TsxCategorizedVisualGrid, public IsxCategoryExternalIDIndex
{
public:
  explicit TsxConfigurableCategoryGrid(QWidget* AParent = nullptr);
  ~TsxConfigurableCategoryGrid() override;
  void init() override;
  const char* className() const override { return "TsxConfigurableCategoryGrid"; }

  // --- configuration mode ---
  // Enters the mode for the row and its subtree; with null, for every configurable row that
  // is no fixed header and has a parent (or may be configured at the top level).
  virtual void InitCategoryConfigurator(TsxConfigurableMoneyCategoryRow* AConfiguredCategory);
  // Leaves the mode for the row and its subtree; with null, for every configurable row that
  // is no header.
  virtual void SaveCategoryConfigurator(TsxConfigurableMoneyCategoryRow* AConfiguredCategory);
  bool TopRowsConfigurable() const { return FTopRowsConfigurable; }
  void SetTopRowsConfigurable(bool AValue) { FTopRowsConfigurable = AValue; }

  // --- external IDs ---
  // The last configurable row (among the children of AParentCategory when given) whose
  // configuration's external ID is the braced form of AExternalID; null for the zero GUID
  // or when none is.
  TsxConfigurableMoneyCategoryRow* RowByExternalID(const QUuid& AExternalID, TsxCustomRow* AParentCategory = nullptr);
  void CategoryExternalIDChanged(TsxConfigurableMoneyCategoryRow* ARow, const QUuid& AOldID,
                                 const QUuid& ANewID) override;

  // The categories the user removed (GUID -> code), for descendants and their loaders.
  QHash<QUuid, QByteArray>& RemByUserCategories() { return FRemByUserCategories; }

protected:
  // A row moved under a category in configuration mode joins the mode.
  void RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow) override;
  // A left click on a category's check box (title column, configuration mode) hides or shows
  // the category.
  void NodeButtonClick(int ACol, int ARow, Qt::MouseButton AMouseButton, TsxVisualNodeButton AButton) override;

private:
  void ConfiguratorStep(TsxConfigurableMoneyCategoryRow* ARow);
  void SaveConfiguratorStep(TsxConfigurableMoneyCategoryRow* ARow);

  QHash<QUuid, QByteArray> FRemByUserCategories;
  bool FTopRowsConfigurable = false;
  int FExternalIDSlot = -1; // the grid's row index by external ID
};
