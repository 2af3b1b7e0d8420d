#pragma once
// The governor: fixed rules that veto commands and narrow what an edit dialog may change.
//
// - A money-control group refuses a new user subcategory once it holds cUserSubcategoriesLimit
//   of them (the 12th is still allowed, the 13th is not): the command raises a warning.
// - A predefined category (added officially) can be neither deleted nor added to, and its
//   title stays read-only, until the data file holds cOperationsToUnlock operations: by then
//   the user knows the categories well enough to reshape them.
//
// What the rules need of the money pages (the group test, the binder's count of user
// subcategories, the number of operations) comes in through the facts below, so the rules
// stay free of the pages and are tested with plain answers.

#include "app/sxActionIntf.h"
#include "app/sxCustomAppService.h"
#include "core/sxCommonTypes.h"

#include <functional>
#include <optional>

class IsxGovernorService
{
public:
  virtual ~IsxGovernorService() = default;

  // Narrows AEditableValues to what the user may change on the subject.
  virtual void ConfirmEditableValues(IsxActionContext* AContext, IsxActionSubject* ASubj,
                                     TsxCategoryRowConfigProperties& AEditableValues) = 0;
  // True unless a rule refuses; a refusal may raise its warning instead of answering.
  virtual bool ConfirmAppCommand(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj) = 0;
  // False when the command is not available for the subject now.
  virtual bool CanPerformAppCommand(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj) = 0;
};

// What the governor's rules ask of the rest of the program. The governor starts with the
// money control's own answers for the first two; an unset answer means no money-control
// group, no user subcategories, no operations service.
struct TsxGovernorFacts
{
  // Is the context's sender the money control and the subject a money category group row?
  std::function<bool(IsxActionContext* AContext, IsxActionSubject* ASubj)> IsMoneyControlGroup;
  // The subcategories the user added under the group (neither removed by the user nor
  // officially removed).
  std::function<int(IsxActionSubject* ASubj)> UserAddedSubcategoriesCount;
  // The number of operations; nothing when there is no operations service.
  std::function<std::optional<int>()> OperationsCount;
};

namespace sxGovernor {

inline constexpr int cUserSubcategoriesLimit = 12;
inline constexpr int cOperationsToUnlock = 300;

// The warning shown when a group already holds the limit of user subcategories.
extern const QString cSubcategoriesLimitWarning;

// May one more user subcategory be added to a group holding ACount of them?
constexpr bool CanAddUserSubcategory(int ACount)
{
  return ACount < cUserSubcategoriesLimit;
}
// Are predefined categories open to change with AOperationsCount operations (nothing: no
// operations service)?
constexpr bool PredefinedUnlocked(std::optional<int> AOperationsCount)
{
  return AOperationsCount && *AOperationsCount >= cOperationsToUnlock;
}

} // namespace sxGovernor

class TsxGovernorService : public TsxCustomAppService, public IsxGovernorService
{
public:
  using TsxConfirmAppCommandEvent =
    std::function<void(IsxActionContext* AContext, IsxAction* AAction, bool& AAllow, IsxActionSubject* ASubj)>;

  explicit TsxGovernorService(TsxAppManagerEx& AAppManager) : TsxCustomAppService(AAppManager) {}

  void ConfirmEditableValues(IsxActionContext* AContext, IsxActionSubject* ASubj,
                             TsxCategoryRowConfigProperties& AEditableValues) override;
  // Raises the limit warning (after the event line "User defined subcategories limit warn")
  // when a new user subcategory would pass the limit; else asks OnConfirmAppCommand.
  bool ConfirmAppCommand(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj) override;
  bool CanPerformAppCommand(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj) override;

  const TsxGovernorFacts& Facts() const { return FFacts; }
  void SetFacts(TsxGovernorFacts AFacts) { FFacts = std::move(AFacts); }
  void SetOnConfirmAppCommand(TsxConfirmAppCommandEvent AEvent) { FOnConfirmAppCommand = std::move(AEvent); }

  // The row (or a cell's row) a subject stands for, as a configurable instance; null when
  // it is none.
  static IsxConfigurableEntityInstance* ConfigurableOf(IsxActionSubject* ASubj);
  // Is the subject's entity an income or expense category?
  static bool IsCategory(IsxActionSubject* ASubj);

protected:
  void Creating() override;

private:
  std::optional<int> OperationsCount() const;

  TsxGovernorFacts FFacts;
  TsxConfirmAppCommandEvent FOnConfirmAppCommand;
};
