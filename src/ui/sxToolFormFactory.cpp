/*
 * Maps a tool-window kind to a new widget owned by AOwner: a popup menu, a dropdown or a
 * repository search window; any other kind yields null.
 */
#include "ui/sxToolFormFactory.h"

#include "ui/frmSelectRepoItem.h"
#include "ui/sxCustomPopupForm.h"

QWidget* sxToolFormFactory::CreateToolForm(TsxToolFormType AFormType, QWidget* AOwner)
{
  switch (AFormType) {
  case TsxToolFormType::fmtpPopup:
    return new TsxPopupMenuForm(AOwner);
  case TsxToolFormType::fmtpDropdown:
    return new TsxDropdownForm(AOwner);
  case TsxToolFormType::fmtpRepositorySearch:
    return new TfrmSelectRepoItem(AOwner);
  case TsxToolFormType::fmtpEditForm:
  case TsxToolFormType::fmtpFullScreenToolBar:
    break;
  }
  return nullptr;
}
