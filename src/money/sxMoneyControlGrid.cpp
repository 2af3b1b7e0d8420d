#include "money/sxMoneyControlGrid.h"

#include "core/sxConstAppointments.h"
#include "core/sxDateRoutines.h"
#include "core/sxIThreadSafe.h"

namespace {

// The expense groups whose catch-all path "Overturns:Expenses:<group>:Other" is no longer
// shown.
const char* const DeprecatedExpenseGroups[] = {"Food",     "Communications", "Baby",         "Cosmetics",
                                               "Farmland", "Services",       "OtherExpenses"};

// A top row is coded under the grid's own appointment ("Overturns:Incomes"), as stored rows,
// the deprecated paths and the analytics view look it up.
template <typename T>
T* AddTopRow(TsxMoneyControlGrid* AGrid, const TsxAppointment& AAppointment, int AInternalIndex)
{
  T* row = new T();
  row->initUnder(AGrid, &AAppointment, &AGrid->Appointment());
  row->endCreating();
  row->SetInternalIndex(AInternalIndex);
  return row;
}

} // namespace

void TsxMoneyControlGrid::init()
{
  TsxCustomMoneyControlGrid::init();
  TStringList& deprecated = DeprecatedCategories();
  deprecated.SetSorted(true);
  for (const char* group : DeprecatedExpenseGroups)
    deprecated.Add(QString::fromLatin1(TsxAppointmentsList::Concat(
      TsxAppointmentsList::Concat(sxAppointments::appMC_Overturns.Name, sxAppointments::appExp_Expenses.Name, group),
      "Other")));
}

void TsxMoneyControlGrid::SetDefaultStruct()
{
  FIncomes = nullptr;
  FExpenses = nullptr;
  FSaldo = nullptr;
  FMovement = nullptr;
  TsxCustomMoneyControlGrid::SetDefaultStruct();
  SetAppointment(sxAppointments::appMC_Overturns);
  FIncomes = AddTopRow<TsxMoneyGroupIncomes>(this, sxAppointments::appInc_Incomes, 1);
  FExpenses = AddTopRow<TsxMoneyGroupExpenses>(this, sxAppointments::appExp_Expenses, 2);
  FSaldo = AddTopRow<TsxMoneyGroupSaldo>(this, sxAppointments::appMC_Saldo, 3);
  FMovement = AddTopRow<TsxMoneyGroupPortfolioGroups>(this, sxAppointments::appFlow_Accounts, 4);
  if (TsxVisualNodeContainer* titles = dynamic_cast<TsxVisualNodeContainer*>(GetCol(0)))
    titles->SetTextLinkColor(TitleLinkColor);
  if (!FIncomes || !FExpenses || !FSaldo || !FMovement)
    return;
  FIncomes->Investment()->SetColor(FIncomes->Color());
  FIncomes->Investment()->BorderWidths().Top = 1;
  FMovement->SetFixedIndentY(MovementIndentY);
  for (TsxCustomRow* group :
       std::initializer_list<TsxCustomRow*>{FMovement->Investments(), FMovement->Accounts(), FMovement->Loans()})
    group->BorderWidths().Top = 1;
  // The movement sums all four of its groups in every column, the current accounts too: its
  // year total is the sum of its months.
  Columns()->SetupColumns();
  for (TsxCustomRow* row :
       std::initializer_list<TsxCustomRow*>{FSaldo, FMovement, FMovement->Investments(), FMovement->Accounts(),
                                            FMovement->Loans(), FIncomes->Investment(), FExpenses->Investment()})
    row->SetReadonly(true);
  FIncomes->SetReadonly(false);
  FExpenses->SetReadonly(false);
}

void TsxMoneyControlGrid::SetDefaultConfig()
{
  TsxUpdateGuard update(*this);
  ClearGrid();
  Columns()->SetDefaultConfig();
  SetYear(TsxDateRoutines::CurrentYear());
  for (int r = 0; r < RowCount(); ++r)
    if (TsxCustomRow* row = GetRow(r))
      row->Loaded();
}
