#pragma once
// The decisions behind the main window's answers to the manager's and the pages' requests:
// which edit dialog an accounting item gets, and the composed questions before deleting or
// copying operations.

#include "core/sxCommonTypes.h"

#include <QString>
#include <optional>

namespace sxMainFormHandlers {

// The entity edit dialog an accounting item is edited with.
enum class TsxEntityDialogKind : std::uint8_t
{
  edkNone,
  edkCategory,          // a top entity (not a tag)
  edkOverturnCategory,  // income, expense
  edkPortfolioAccount,  // investment, asset, account, loan
  edkTag
};
TsxEntityDialogKind ChooseEntityDialog(bool AIsTopEntity, TsxAccountingRole ARole);

// The question before deleting every operation of a category. From the portfolio, the
// subject follows the focused column.
enum class TsxDeleteSource : std::uint8_t
{
  dsPortfolio,
  dsMoneyControlPlan, // the money control with plans shown and a plan column focused
  dsMoneyControl
};
enum class TsxPortfolioColumnKind : std::uint8_t
{
  pckOther,
  pckBringIn,            // bring-in sum or amount
  pckBringOut,           // bring-out sum or amount
  pckAccumulatedInterest,
  pckAccumulatedFee
};
// APeriodText is the period's name, or for the portfolio the year shown (empty in the
// all-years mode: "По всем годам").
QString DeleteOperationsByCategoryText(TsxDeleteSource ASource, TsxPortfolioColumnKind AColumn,
                                       const QString& ACategoryTitle, const QString& APeriodText);

// The question before copying a cell's operations; none when nothing is to be asked.
struct TsxCopyQuestion
{
  int Count = 0;
  bool SourceIsPlan = false;
  QString SourcePeriodName;
  int SourcePeriodValue = 0;
  // Below 1: into every month (below -100: up to ACurrentMonth); else a destination period.
  int Option = 0;
  int CurrentMonth = 1;
  bool ToPlan = false;
  QString DestPeriodName;
  // The title of the destination row when it is another row than the source's; empty else.
  QString OtherRowTitle;
  // The source row's name path (or its title) and whether it has child rows.
  QString SourcePath;
  bool SourceHasChildren = false;
};
std::optional<QString> CopyOperationsQuestion(const TsxCopyQuestion& AQuestion);

} // namespace sxMainFormHandlers
