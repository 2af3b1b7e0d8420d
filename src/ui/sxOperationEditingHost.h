#pragma once
// The operation dialogs' view of the main window's money pages: the money control's and the
// portfolio's rows, the picker lists, the operations list's cheques and the modal dialogs.

#include "ui/sxOperationEditing.h"

#include <QStringList>
#include <functional>

class TsxCloudTagList;
class TsxMoneyPages;

class TsxMoneyPagesOperationHost : public IsxOperationEditingHost
{
public:
  // The dialog in place of the modal one (tests script it); unset: the real dialog.
  using TsxDialogRunner = std::function<bool(TsxOperationDialogKind AKind, TsxOperationEditData& AData,
                                             TsxChequeRows& ARows, const TsxOperationCaptions& ACaptions)>;

  // The pages must outlive the host.
  explicit TsxMoneyPagesOperationHost(TsxMoneyPages* APages) : FPages(APages) {}

  void SetDialogRunner(TsxDialogRunner AValue) { FDialogRunner = std::move(AValue); }

  TsxCustomRow* CategoryRow(const QUuid& AID) override;
  TsxOperationRows ResolveRows(TsxMoneyOperationInfo& AInfo) override;
  void FillEditData(const TsxOperationRows& ARows, TsxOperationEditData& AData) override;
  TsxOperationRows RowsAfterOK(TsxMoneyOperationInfo& AInfo, bool ATransferOrLoan) override;
  QUuid DefaultAccountID() override;
  QUuid MainCurrencyID() override;
  TsxChequeRows GetChequeRows(const TsxMoneyOperationInfo& AHead) override;
  void SetChequeRows(const TsxMoneyOperationInfo& AHead, const TsxChequeRows& ARows) override;
  bool RunDialog(TsxOperationDialogKind AKind, TsxOperationEditData& AData, TsxChequeRows& ARows,
                 const TsxOperationCaptions& ACaptions) override;
  void SetAssetRate(TsxConfigurableMoneyCategoryRow* APortfolioRow, double ARate) override;
  sxOperationEditing::TsxTagRowFinder TagRowFinder() override;

  TsxConfigurableMoneyCategoryRow* ExpensesGroup() override;
  void FillChequeEditData(TsxOperationEditData& AData) override;
  bool FindOperation(const QUuid& AID, TsxMoneyOperationInfo& AInfo) override;
  TDateTime DateForNewOperation() override;
  QUuid FocusedCategoryID() override;
  void AddCheque(const TsxMoneyOperationInfo& AHead, const TsxChequeRows& ARows) override;

  // The dialogs' new tag: made in the tags control without a group (the one of that name
  // when it exists) and added to AList; its index there, -1 without a tags control.
  int AddNewTag(const QString& AName, TsxCloudTagList& AList);

private:
  // The place and facts of a holding's row.
  void DescribeHolding(TsxConfigurableMoneyCategoryRow* ARow, TsxOperationRows& ARows);

  TsxMoneyPages* FPages;
  TsxDialogRunner FDialogRunner;
  // The picker lists the edit data point at; they live as long as the host.
  QStringList FCategories;
  QStringList FAccounts;
  QStringList FCurrencies;
};
