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
  Columns()->SetupColumns();
  DetachAccountsTotals();
  for (TsxCustomRow* row :
       std::initializer_list<TsxCustomRow*>{FSaldo, FMovement, FMovement->Investments(), FMovement->Accounts(),
                                            FMovement->Loans(), FIncomes->Investment(), FExpenses->Investment()})
    row->SetReadonly(true);
  FIncomes->SetReadonly(false);
  FExpenses->SetReadonly(false);
}

void TsxMoneyControlGrid::DetachAccountsTotals()
{
  if (!FMovement)
    return;
  TsxCustomRow* accounts = FMovement->Accounts();
  for (const TsxVisualCol* col : {Columns()->AllYearsTotals(), Columns()->AllYearsTotalsPlan(), Columns()->YearTotals(),
                                  Columns()->YearTotalsPlan()})
    if (col)
      if (TsxCustomNode* node = accounts->GetNode(col->GetIndex()))
        node->UnRegisterFromSummaryNode(FMovement->GetNode(col->GetIndex()), false);
}

void TsxMoneyControlGrid::RebuildColumns()
{
  TsxUpdateGuard update(*this);
  TsxCustomMoneyControlGrid::RebuildColumns();
  // The totals columns are new: the accounts' nodes in them joined the movement's again.
  DetachAccountsTotals();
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
