/*
 * Builds, drives and tears down the money pages the sequences use. Make sizes the pages, points
 * the configuration and data at one file in the test home and wires the dialog hooks; EditAnswered
 * plants a one-shot answer in the dialog function Make captured, runs an edit and clears the
 * answer. SaveAndClose writes the configuration, then the data, flushes the file buffers and calls
 * Close. Close clears the shared file buffers and bindings, so the next pages start without them.
 */
#include "sxSequencePages.h"

#include "core/sxAppointments.h"
#include "core/sxFile.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyOperations.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxPatchPages.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>

namespace sxSequencePages {

std::unique_ptr<TsxMoneyPages> Make(const QString& AFileName, int AWidth, int AHeight,
                                    const std::function<void(TsxMoneyOperationInfo&)>& ADialog)
{
  auto pages = std::make_unique<TsxMoneyPages>();
  pages->resize(AWidth, AHeight);
  pages->SetFileFolder(sxTest::HomeFolder());
  pages->SetConfigFileName(AFileName);
  pages->SetDataFileName(AFileName);
  // The operation dialog: a new operation is taken as asked, an edit answers with the record
  // the step wants.
  pages->SetOnNewOperationRequest([](QObject*, TsxMoneyOperationInfo& AInfo) { AInfo.Result = true; });
  // ADialog is captured by reference, so the caller's function must outlive the pages and may be
  // reassigned between edits; an empty one leaves the record as the edit passed it.
  pages->SetOnEditOperationRequest([&ADialog](QObject*, TsxMoneyOperationInfo& AInfo) {
    if (ADialog)
      ADialog(AInfo);
  });
  return pages;
}

void EditAnswered(TsxMoneyPages& APages, std::function<void(TsxMoneyOperationInfo&)>& ADialog, const QUuid& AID,
                  const TsxMoneyOperationInfo& AInfo)
{
  // AInfo is captured by reference and read only during the request below; clearing ADialog
  // afterwards leaves a later edit, made after AInfo is gone, with no answer.
  ADialog = [&AInfo](TsxMoneyOperationInfo& AAnswer) {
    AAnswer = AInfo;
    AAnswer.Result = true;
  };
  APages.Operations()->EditOperationRequest(AID, 0.0);
  ADialog = nullptr;
}

void Close(std::unique_ptr<TsxMoneyPages>& APages)
{
  // The pages go first, then the shared file buffers and bindings they used are cleared.
  APages.reset();
  TsxFiles::Clear();
  TsxBindManager::Reset();
}

void SaveAndClose(std::unique_ptr<TsxMoneyPages>& APages)
{
  const QString file = APages->DataFilePathName();
  APages->SaveConfig(file);
  APages->SaveData(file);
  // Flushed before Close so a reader opening the file finds everything written.
  TsxFiles::FlushBuffers();
  Close(APages);
}

QUuid UserRow(TsxCustomGrid* AGrid, TsxCustomRow* AParent, const QString& ATitle)
{
  TsxAppointment appointment;
  // The parent's appointment gets a fresh identity in Id128 form appended, so two rows added under
  // one parent never share a name.
  appointment.Name = AParent->Appointment() + ":UserDefined:" + QUuid::createUuid().toByteArray(QUuid::Id128);
  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(AGrid->GetRow(AGrid->AddNewRow(&appointment, AParent)));
  EXPECT_NE(row, nullptr);
  // A new row that is not a configurable category row fails the test and yields a null identity.
  if (!row)
    return QUuid();
  row->SetUserbyAdded(true);
  if (TsxCategoryRowConfig* config = row->UserConfig())
    config->SetHidden(false);
  row->SetUserDefinedTitle(ATitle);
  row->SetTitle(row->UserDefinedTitle());
  // Runs after the title and visibility are set, as the last step of adding the row.
  row->Loaded();
  if (row->ID().isNull())
    row->SetID(QUuid::createUuid());
  return row->ID();
}

std::unique_ptr<IsxPatchPages> PatchView(TsxMoneyPages& APages)
{
  // An adapter that forwards each call to the pages it holds by reference, so the pages must
  // outlive the returned object.
  class TsxPages : public IsxPatchPages
  {
  public:
    explicit TsxPages(TsxMoneyPages& APages) : FPages(APages) {}
    void BeginUpdate() override { FPages.BeginUpdate(); }
    void EndUpdate() override { FPages.EndUpdate(); }
    TsxMoneyControlGrid* MoneyControl() const override { return FPages.MoneyControl(); }
    TsxPortfolioControlGrid* PortfolioControl() const override { return FPages.Portfolio(); }
    TsxTagsControlGrid* TagsControl() const override { return FPages.Tags(); }
    TsxCustomMoneyOperationsGrid* MoneyOperations() const override { return FPages.Operations(); }
    TsxCustomMoneyOperationsGrid* HistoryOperations() const override { return FPages.HystOps(); }

  private:
    TsxMoneyPages& FPages;
  };
  return std::make_unique<TsxPages>(APages);
}

} // namespace sxSequencePages
