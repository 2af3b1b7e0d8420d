#pragma once
// The body of the cheque editor: one row per purchase (category, description, quantity,
// price, sum) under a head line with the cheque's date and comment, and the total below.
// The last row is always empty; choosing its category turns it into a purchase and appends a
// new empty row.

#include "core/sxCommonTypes.h"
#include "ui/sxCustomIDCombo.h"

#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QDateEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWheelEvent;
class TsxMoneyEdit;

// One purchase of the cheque.
class TfrMoneyCheckRow : public QWidget
{
public:
  using TsxRowEvent = std::function<void(TfrMoneyCheckRow* ASender)>;

  explicit TfrMoneyCheckRow(QWidget* AParent = nullptr);

  TsxCategoryCombo* cbCategory() const { return FcbCategory; }
  QLineEdit* edtComment() const { return FedtComment; }
  TsxMoneyEdit* edtQuantity() const { return FedtQuantity; }
  QLabel* lblMultiply() const { return FlblMultiply; }
  TsxMoneyEdit* edtPrice() const { return FedtPrice; }
  QPushButton* lnkCalcSum() const { return FlnkCalcSum; }
  TsxMoneyEdit* edtSum() const { return FedtSum; }
  QLabel* lblRowNumber() const { return FlblRowNumber; }
  QPushButton* lnkDeleteRow() const { return FlnkDeleteRow; }
  QWidget* pnlCategoryRowValues() const { return FpnlValues; }

  QUuid OperationID() const { return FOperationID; }
  void SetOperationID(const QUuid& AValue) { FOperationID = AValue; }
  // A category the user may keep is selected (groups of the first level are not).
  bool HasCategory() const;
  int OldCategoryIndex() const { return FOldCategoryIndex; }
  void SetRowNumberText(const QString& AText);

  // Sum = quantity x price, then the values changed.
  void RecalcSum();
  // The focused one of quantity, price, sum, description and category; null when none.
  QWidget* FocusedControl() const;
  // The category box's change handling (the user's choice runs it too).
  void CategoryChanged();

  TsxRowEvent OnDeleteRow;
  TsxRowEvent OnRowValuesChanged;
  TsxRowEvent OnCategorySelected;
  // A key pressed in one of the row's boxes, offered to the list first; true consumes it.
  std::function<bool(TfrMoneyCheckRow* ASender, QObject* ABox, QKeyEvent* AEvent)> OnKey;
  // The wheel over the description, offered to the list; true consumes it.
  std::function<bool(QWheelEvent* AEvent)> OnWheel;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  bool event(QEvent* AEvent) override;
  // A new font or style sizes the amount boxes again.
  void changeEvent(QEvent* AEvent) override;

private:
  void ValuesChanged();
  // Each amount box as wide as the widest amount it shows whole, the links as their text.
  void FitAmountBoxes();
  // The category takes no more than half of the room it shares with a shown description.
  void ShareRoomWithDescription();

  TsxCategoryCombo* FcbCategory = nullptr;
  QWidget* FpnlValues = nullptr;
  QLineEdit* FedtComment = nullptr;
  TsxMoneyEdit* FedtQuantity = nullptr;
  QLabel* FlblMultiply = nullptr;
  TsxMoneyEdit* FedtPrice = nullptr;
  QPushButton* FlnkCalcSum = nullptr;
  TsxMoneyEdit* FedtSum = nullptr;
  QLabel* FlblRowNumber = nullptr;
  QPushButton* FlnkDeleteRow = nullptr;
  QUuid FOperationID;
  int FOldCategoryIndex = -1;
  bool FRecalculating = false;
};

// The list of purchases with the cheque's head line and total.
class TfrExpensesCheque : public QWidget
{
public:
  // Choosing a category in the last row adds a row only while the cheque holds at most this
  // many rows.
  static constexpr int MaxRows = 100;
  static constexpr int MaxCommentLength = 50;

  explicit TfrExpensesCheque(QWidget* AParent = nullptr);
  ~TfrExpensesCheque() override;

  // The category items every row offers.
  void SetCategoriesList(const TsxCustomIDComboItemList& AValue)
  {
    FCategoriesList.Assign(AValue);
    FLeastCategoryWidth = 0;
  }

  // A new cheque: three rows with the given category and the next selectable ones, and the
  // empty row.
  void InitRows(const QUuid& ACategoryID);
  // An existing cheque: its rows by ascending RowOrder, then the empty row. Placed elements
  // have their OperationID cleared in ARows (the OK step writes the IDs back).
  void InitRows(TsxChequeRows& ARows);
  // The OK step: one element per purchase row, the empty last row and rows left at amount 0
  // left out. An element keeps the RowOrder ARows held at its position (0 for a new one).
  void ReadRows(TsxChequeRows& ARows) const;
  // The row at AIndex is a purchase the OK step keeps: not the empty last row, a category
  // chosen and an amount other than 0.
  bool IsPurchaseRow(int AIndex) const;

  int RowCount() const { return static_cast<int>(FRowList.size()); }
  TfrMoneyCheckRow* Row(int AIndex) const { return FRowList.at(static_cast<std::size_t>(AIndex)).get(); }
  int AddRow();
  // Removes and frees the row at once; the delete link defers it to the event loop.
  void DelRow(int AIndex);
  QString RowNumberText(int AIndex) const { return QString::number(AIndex + 1); }
  double TotalSum() const;

  // The highest row holding the focus, -1 for none. Setting moves the focus to the same
  // column of that row; an index outside the rows raises an exception.
  int ActiveRowIndex() const;
  void SetActiveRowIndex(int AIndex);

  bool CommentVisible() const { return FCommentVisible; }
  void SetCommentVisible(bool AValue);
  bool QuantityVisible() const { return FQuantityVisible; }
  void SetQuantityVisible(bool AValue);
  bool IsLoading() const { return FIsLoading; }
  // How much taller the rows are than the rows box shows; 0 when they all fit.
  int RowsOverflow() const;
  void ScrollToTop();
  QScrollArea* sbxRows() const { return FsbxRows; }

  QDateEdit* edtDate() const { return FedtDate; }
  QLineEdit* edtComment() const { return FedtComment; }
  TsxMoneyEdit* edtTotalSum() const { return FedtTotalSum; }
  QUuid ChequeID() const { return FChequeID; }
  void SetChequeID(const QUuid& AValue) { FChequeID = AValue; }

  // Runs after the total changed.
  std::function<void()> OnTotalChanged;

private:
  void RowAdded(int AIndex);
  void RowDeleted(int AIndex);
  void RowValuesChanged();
  void AppendRowOnCategorySelected(TfrMoneyCheckRow* ARow);
  // Scrolls the rows by the wheel's turn while they do not all fit; false when they do.
  bool ScrollRows(QWheelEvent* AEvent);
  // Up and Down move between rows in the same column; Ctrl+Delete in a filled row of a
  // cheque with more than two rows moves the focus on and deletes the row.
  bool RowKey(TfrMoneyCheckRow* ARow, QObject* ABox, QKeyEvent* AEvent);
  void UpdateLastRowCategoryEnabled();
  void ApplyColumns(TfrMoneyCheckRow* ARow) const;
  // Gives the rows' list the least width of a row with the columns shown.
  void FitRowsWidth();
  int IndexOfRow(const TfrMoneyCheckRow* ARow) const;

  std::vector<std::unique_ptr<TfrMoneyCheckRow>> FRowList;
  TsxCustomIDComboItemList FCategoriesList;
  // The width every row's category box needs for the list's longest category (0: not measured
  // since the list was set): the rows share one list, so it is measured once.
  int FLeastCategoryWidth = 0;
  QUuid FChequeID;
  bool FQuantityVisible = true;
  bool FCommentVisible = true;
  bool FIsLoading = false;

  QDateEdit* FedtDate = nullptr;
  QLineEdit* FedtComment = nullptr;
  QScrollArea* FsbxRows = nullptr;
  QVBoxLayout* FRowsLayout = nullptr;
  TsxMoneyEdit* FedtTotalSum = nullptr;
};
