#pragma once
// The first money layer of the grid: its rows are category rows. It finds categories by ID,
// by appointment and by linked category, fills category info records, tells the kind of a
// category (the class of the top-level group it sits under), sorts its rows with a category
// sorter of the concrete grid's class, keeps invisible "Dummy" sub-rows, and asks its owner
// to show a category's card when the user double-clicks a leaf category's title.
//
// Every money grid stands on it; no grid of this class alone is made.

#include "core/sxAppointments.h"
#include "core/sxCommonTypes.h"
#include "core/sxCustomSorter.h"
#include "core/sxStringList.h"
#include "grid/sxVisualGrid.h"

#include <QUuid>
#include <functional>
#include <memory>

class TsxCategoryRow;
class TsxMoneyCategoryRow;
class TsxVisualCol;

using TsxOnShowCategoryCardEvent = std::function<void(QObject* Sender, const QUuid& ACategoryID)>;
// A sorter class reference: a new sorter of the class.
using TsxCategorySorterClass = TsxCustomSorter* (*)();

template <typename T>
TsxCustomSorter* sxNewSorter()
{
  return new T();
}

class TsxCategorizedVisualGrid : public TsxVisualGrid
{
public:
  explicit TsxCategorizedVisualGrid(QWidget* AParent = nullptr);
  ~TsxCategorizedVisualGrid() override;
  void teardown() override;
  const char* className() const override { return "TsxCategorizedVisualGrid"; }

  // --- categories ---
  // The row at AIndex as a money category row; null for -1 or another kind of row.
  TsxMoneyCategoryRow* GetCategories(int AIndex) const;
  bool CategoryExists(const QUuid& ACategoryID);
  bool CategoryExists(const QByteArray& ACategoryAppointment, TsxCustomRow* AParentCategory);
  // The record is emptied first; Result tells whether the category was found.
  virtual void GetCategoryInfo(TsxCustomRow* ACategory, TsxMoneyCategoryInfo& AInfo);
  virtual void GetCategoryInfo(int ACategoryIndex, TsxMoneyCategoryInfo& AInfo);
  virtual void GetCategoryInfo(const QUuid& ACategoryID, TsxMoneyCategoryInfo& AInfo);
  // How the concrete grid sums the category (0, 1 or 2); every concrete grid answers.
  virtual int GetCategoryAggregationKind(TsxCustomRow* ACategory) = 0;
  // The class name of the top-level category row above the category (the row itself at
  // the top); empty for none or when the top-level row is no category row.
  TsxCategoryKind GetCategoryKind(TsxCustomRow* ACategory) const;
  TsxCategoryKind GetCategoryKind(const QUuid& ACategoryID);
  // The ID of the parent of the row with AID; the zero GUID for a missing or top-level row.
  void GetRowParentID(const QUuid& AID, QUuid& AParentID);
  // The last category row whose linked categories hold ALinkedCategoryID; null when none.
  TsxCategoryRow* RowByLinkedCategoryID(const QUuid& ALinkedCategoryID);
  // The column of the category titles: visual column 0, or column 0 before the grid is laid
  // out.
  TsxVisualCol* CategoryTitles();

  // A node text hook for value nodes: the row's currency code after a number that shows it.
  void GetCurrencyValueDisplayText(TsxCustomNode* ANode, QString& AText);

  // --- "Dummy" sub-rows ---
  // Adds an invisible "Dummy" row under the row at AParentRowIndex; its index.
  virtual int AddEmptySubRow(int AParentRowIndex);
  // Deletes the "Dummy" child of the row at ARowIndex when it has one.
  virtual void DeleteEmptySubRow(int ARowIndex);

  // --- sorter ---
  TsxCategorySorterClass CategorySorterClass() const { return FCategorySorterClass; }
  // A new class replaces the sorter (under an update and the item lock) and becomes the
  // grid's row sorter; null leaves the grid without one.
  void SetCategorySorterClass(TsxCategorySorterClass AValue);
  TsxCustomSorter* CategorySorter() const { return FCategorySorter.get(); }

  // --- the rest ---
  const TsxAppointment& Appointment() const { return FAppointment; }
  void SetAppointment(const TsxAppointment& AValue) { FAppointment = AValue; }
  // Appointment paths that descendants no longer show.
  TStringList& DeprecatedCategories() { return FDeprecatedCategories; }
  void SetOnShowCategoryCard(const TsxOnShowCategoryCardEvent& AValue) { FOnShowCategoryCard = AValue; }
  const TsxOnShowCategoryCardEvent& OnShowCategoryCard() const { return FOnShowCategoryCard; }

  // The column set hears of every change of a column's appointment.
  void ColAppointmentChanged(TsxCustomCol* ACol, const QByteArray& AOldCode, const QByteArray& ANewCode) override;

protected:
  // A leaf category's title cell shows the category's card; any other cell the grid's
  // double-click event.
  void DoNodeDblClick(int ACol, int ARow) override;
  // The row's internal-links counter goes back to 0 with its values.
  void ClearRowValues(int AIndex) override;
  // A column that goes leaves the column set's properties.
  void ColRemoving(int AIndex) override;

private:
  TsxAppointment FAppointment;
  TsxOnShowCategoryCardEvent FOnShowCategoryCard;
  // Sorting (the sorter is owned and is the grid's row sorter)
  std::unique_ptr<TsxCustomSorter> FCategorySorter;
  TsxCategorySorterClass FCategorySorterClass = nullptr;
  TStringList FDeprecatedCategories;
};
