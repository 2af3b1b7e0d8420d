#pragma once
// The binder of the money grids: the one object that connects the operations grid, the
// money control, the portfolio, the analytics view, the history grid and the tags control,
// which know nothing of each other. It takes over their cross-grid events and load cycle:
// clearing the dependent grids before a load, hiding deprecated and removed rows and
// rebuilding the linked-category table after a configuration load, reporting a failed load.
//
// After every write of an operation (new, edited, loaded) the binder registers the value
// nodes of its row at the summary nodes of the rows it concerns: its category in the money
// control, its account and holding in the portfolio, the money-control rows linked to them,
// and its tags. Which cells those are is decided by TsxOperationLinks; the binder resolves
// the rows and applies the list. The registrations an operation holds are its value nodes'
// summaries in those three grids: the formula graph keeps them on both sides, so an edit lets
// go of every one of them and registers the new list, whatever changed, and the binder keeps
// no copy of its own that could go stale. Once data are loaded, the saldo of each period is
// shown on the operations list's period rows and every grid recalculates once.
//
// The tab and history bindings and the typing of operations into cells are the hooks marked
// below; this class installs them and leaves them empty.
//
// The binder refers to its grids without owning them, each through a guarded pointer, so
// a grid that goes is simply forgotten; the handlers it installs reach it through a token
// that dies with it, so a grid that outlives the binder calls nothing.

#include "money/sxMoneyOperationInfo.h"
#include "money/sxOperationLinks.h"
#include "pages/sxBindManager.h"
#include "pages/sxCarriedInTotals.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <exception>
#include <memory>
#include <set>
#include <vector>

class TsxCustomMoneyOperations;
class TsxCustomRow;
class TsxHistoryOperations;
class TsxMoneyAnalytics;
class TsxMoneyAnalyticsGrid;
class TsxMoneyCategoryRow;
class TsxMoneyControl;
class TsxMoneyOperations;
class TsxMoneyOperationRow;
class TsxPortfolioControl;
class TsxTagsControl;
struct TsxOperationLink;
struct TsxOperationLinkContext;

class TsxBinderMoneyCoOps : public TsxCustomBinder
{
public:
  TsxBinderMoneyCoOps(TsxMoneyControl* AMoneyControl, TsxMoneyOperations* AMoneyOperations);
  ~TsxBinderMoneyCoOps() override;
  TsxBinderMoneyCoOps(const TsxBinderMoneyCoOps&) = delete;
  TsxBinderMoneyCoOps& operator=(const TsxBinderMoneyCoOps&) = delete;

  QObject* Parent() const override;
  QObject* Child() const override;
  // Joins the portfolio, the analytics view, the history grid, the tags control, an
  // operations grid of a tab or an analytics data grid; anything else is ignored.
  void BindMore(QObject* AParent) override;

  TsxMoneyControl* MoneyControl() const;
  TsxMoneyOperations* MoneyOperations() const;
  TsxPortfolioControl* PortfolioControl() const;
  TsxMoneyAnalytics* MoneyAnalytics() const;
  TsxHistoryOperations* HistoryOperations() const;
  TsxTagsControl* TagsControl() const;

  // --- the load cycle, in the order the grids announce it ---
  // The money control's data load clears the grids that follow from it; the history's own
  // load (which may come after the others were shown) leaves them and their unsaved marks.
  void BeforeLoadData(QObject* ASender, const QString& AFileName);
  // An operation of the past years was added, changed or deleted outside a load.
  void PastOperationsChanged();
  void BeforeLoadConfig(QObject* ASender, const QString& AFileName);
  void DataLoaded(QObject* ASender, const QString& AFileName);
  // The grid that was saved (the operations grid, else the money control) marks its
  // changes applied.
  void BeforeSaveData(QObject* ASender, const QString& AFileName);
  void DataSaved(QObject* ASender, const QString& AFileName);
  void ConfigLoaded(QObject* ASender, const QString& AFileName);
  // Ends what the binder opened on the analytics view and raises the failure again with
  // "Не удалось загрузить файл ..." and its message.
  void LoadAborted(QObject* ASender, const QString& AFileName, std::exception_ptr E);
  void SaveAborted(QObject* /*ASender*/, const QString& /*AFileName*/, std::exception_ptr /*E*/) {}

  // The money-control row of a category; null when none.
  TsxCustomRow* CategoryRow(const QUuid& AID) const;
  // The portfolio row of an account or holding; null when none.
  TsxCustomRow* PortfolioRow(const QUuid& AID) const;
  // The money category of an appointment code, for the analytics: the money control's first,
  // then the portfolio's.
  TsxMoneyCategoryRow* CategoryByAppointment(const QByteArray& AAppointment) const;

  // Held while this year's operations and then the past years load one after the other: the
  // grids bound to both (the money control, the portfolio, the analytics, the tags) recalculate
  // once, after the past years, not after each. What is still to recalculate when the last
  // bracket closes (the past years deferred or failed) recalculates then.
  class TsxJointLoadGuard
  {
  public:
    explicit TsxJointLoadGuard(TsxBinderMoneyCoOps* ABinder);
    ~TsxJointLoadGuard();
    TsxJointLoadGuard(const TsxJointLoadGuard&) = delete;
    TsxJointLoadGuard& operator=(const TsxJointLoadGuard&) = delete;

  private:
    // Gone with the binder: a guard that outlives it does nothing
    std::weak_ptr<TsxBinderMoneyCoOps*> FBinder;
  };

  // Held while a pass writes back many operations of one grid outside a load (a migration of
  // an older file): the rows each operation resolves to (its category, account and holding,
  // the linked rows, the main currency) are looked up once for the pass, as a load looks them
  // up, instead of once per operation. The pass changes no row of the other grids while it is
  // held; the registrations are made at once, as for any edit, except that an operation the
  // pass changed only in what no link follows keeps those it has (TsxOperationLinks::KeepsLinks).
  class TsxRebindPassGuard
  {
  public:
    TsxRebindPassGuard(TsxBinderMoneyCoOps* ABinder, const TsxCustomMoneyOperations* AGrid);
    ~TsxRebindPassGuard();
    TsxRebindPassGuard(const TsxRebindPassGuard&) = delete;
    TsxRebindPassGuard& operator=(const TsxRebindPassGuard&) = delete;

  private:
    // Gone with the binder: a guard that outlives it does nothing
    std::weak_ptr<TsxBinderMoneyCoOps*> FBinder;
  };

  // Operations the binder deleted while the operations grid was loading because their
  // category, holding or currency does not exist (each is logged with its whole record),
  // since the last data load began: the data-file service backs the loaded file up before a
  // save would lose them. Operations of rows the user removed are not counted.
  int DroppedOperationCount() const { return FDroppedOperations; }

  // What one operation adds to a row of the money control when every year is shown: the
  // row, whether into its plan, and the signed amount.
  struct TsxMoneyFigure
  {
    TsxCustomRow* Row = nullptr;
    bool Plan = false;
    double Value = 0;
  };
  // The figures the operation of AGrid's row ARow adds to the money control's own rows (its
  // category, the account's group, the loans' and accounts' expenses, the investments'
  // result), as the all-years view counts them and its year's stored totals sum them; the
  // tag rows are left out (ATagRows: the rows of its tags under its category's parent, where
  // they are, counted too). Reads the operation's cells as they are; changes nothing.
  void MoneyControlFigures(TsxCustomMoneyOperations* AGrid, int ARow, std::vector<TsxMoneyFigure>& AOut,
                           bool ATagRows = false) const;

  // The operation of AGrid's row ARow (the operations list or the history grid) is bound anew
  // as it stands: what it counts follows the currencies of its rows and the main currency,
  // which may change without an edit of the operation. Other grids are ignored.
  void RebindOperation(TsxCustomMoneyOperations* AGrid, int ARow);

  // Works out the carried-in totals the data file keeps none of from the past years'
  // operations, taking back what the last work-out since the data read added: run once the
  // past years are read; from then on the binder runs it again whenever one of their
  // operations is added, changed or deleted (once the event loop runs again).
  void WorkOutCarriedInTotals();
  // The money control's incoming totals were multiplied by AScale (a conversion into another
  // main currency): what the last work-out added to them is multiplied with them, so that the
  // next work-out takes back what they hold. Answers what it held before.
  sxCarriedInTotals::TsxWorkedOut ScaleCarriedIn(double AScale);
  // What ScaleCarriedIn answered put back (the conversion taken back).
  void RestoreCarriedIn(sxCarriedInTotals::TsxWorkedOut AAdded) { FWorkedOut.Added = std::move(AAdded); }
  // The years not shown whose totals the data file keeps otherwise than their operations make
  // them, found by the first work-out after the data read (their operations' totals replace
  // them and are written with the next save of the data).
  const std::set<int>& RecomputedYears() const { return FRecomputedYears; }
  // What the user is told of them, in Russian; empty when there are none.
  QString RecomputedTotalsNote() const;

  // Counts the steps of the load cycle (a load begun, ended or aborted): what a handler keeps
  // about rows for the length of one load is stale once the count moved.
  unsigned LoadCycle() const { return FLoadCycle; }

protected:
  // --- the operation binding ---
  // The operations grid wrote an operation (new, edited or loaded; AOldInfo empty for new
  // ones): its registrations are made anew.
  virtual void OperationEdited(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo);
  // The operations grid or the money control finished loading data: the saldo reaches the
  // period rows of the operations list and every grid recalculates once.
  virtual void OperationsLoaded(QObject* ASender);
  // An operation left a grid (its nodes took their registrations with them): tag rows that
  // lost their last operation hide.
  virtual void OperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperationInfo);
  // The history grid wrote an operation: it counts in the portfolio's incoming or following
  // columns and in the tags' all-years totals, its registrations made anew as above.
  virtual void HistoryOperationEdited(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo);
  // A tab's grid wrote an operation: it shows its amount in the tab's terms and counts in
  // its period's row; what it counted before (in whatever row, with whatever kind) goes first.
  virtual void TabOperationEdited(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo);

private:
  // A handler that calls the member while the binder lives, and nothing after.
  template <typename... Args>
  auto Bound(void (TsxBinderMoneyCoOps::*AMethod)(Args...));

  void BindPortfolio(TsxPortfolioControl* APortfolio);
  void BindAnalytics(TsxMoneyAnalytics* AAnalytics);
  void BindHistory(TsxHistoryOperations* AHistory);
  void BindTags(TsxTagsControl* ATags);
  void BindOperations(TsxMoneyOperations* AOperations);
  void BindAnalyticsGrid(TsxMoneyAnalyticsGrid* AGrid);
  void HandTagRepository();

  // --- binding one operation ---
  struct TsxBinding;
  // The rows resolved while one grid loads, by the rows they follow from, and what else the
  // load keeps of its grid; gone at every step of the load cycle and at the first bind
  // outside a load.
  struct TsxLoadRows;
  // Every registration of the row's value nodes in the money control, the portfolio and
  // the tags control goes.
  // With APortfolioRows, the portfolio rows that held a registration are added to it.
  // ALoadRows, when the grid loads, finds the row's nodes.
  void Unbind(TsxCustomMoneyOperations* AGrid, TsxMoneyOperationRow* ARow,
              std::vector<const TsxCustomRow*>* APortfolioRows = nullptr, TsxLoadRows* ALoadRows = nullptr);
  // The row goes (inside its own after-edit); with a message, the failure is raised after it.
  void DropOperation(TsxCustomMoneyOperations* AGrid, int ARow, const TsxMoneyOperationInfo& AInfo,
                     const QString& AMessage);
  // The after-edit of the operations list (AHistory false) or of the history grid.
  void BindOperation(TsxCustomMoneyOperations* AGrid, int ARow, const TsxMoneyOperationInfo* AOldInfo, bool AHistory);
  // What follows from the rows of an operation alone (K and its own row, the account, the
  // holding, whether it moves between holdings): the places, currencies and linked rows.
  void ResolveRows(TsxBinding& b, bool moves) const;
  // The resolved rows of a binding as its link context names them: the category AKind, the
  // portfolio's account and holding only where the binder has a portfolio.
  static void ContextRows(const TsxBinding& b, TsxCustomRow* AKind, bool APortfolio, TsxOperationLinkContext& c);
  void ForgetLoadRows();
  // The rows resolved while AGrid loads, made anew for another grid.
  TsxLoadRows& LoadRowsOf(const TsxCustomMoneyOperations* AGrid);
  // The figures of the money control's own rows listed by ALinks (the links of the operation
  // of row ARow with every date inside the shown periods), read from its cells.
  void FiguresOfLinks(const TsxOperationLinkList& ALinks, const TsxBinding& b, TsxCustomMoneyOperations* AGrid,
                      TsxMoneyOperationRow* ARow, TsxLoadRows* ALoadRows, bool ATagRows,
                      std::vector<TsxMoneyFigure>& AOut) const;
  // What the past operation just bound adds to the money control's own rows, kept for the
  // carried-in totals (the binding resolved its rows already).
  // With ALoadRows, AResolved is the entry of the rows the load resolved for it (null: none).
  void NotePastFigures(TsxCustomMoneyOperations* AGrid, TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo& AInfo,
                       const TsxBinding& b, TsxOperationLinkContext c, TsxLoadRows* ALoadRows,
                       const void* AResolved);
  // The past operations' figures made anew from every operation the history holds.
  void NoteAllPastFigures();
  // Those of the past operations tagged with one of FPastTagsAnew made anew.
  void NotePastFiguresOfTags();
  // Those of the history's row ARow made anew (ALoading: summed when next asked for).
  void NotePastFiguresOf(int ARow, bool ALoading);
  // The tag row of ATag under AParent, when there is one.
  static TsxCustomRow* ExistingTagRow(TsxCustomRow* AParent, TsxCustomRow* ATag);
  // The five counter rows of each tag show only while they count an operation, the tag's
  // no-operations row only while none does.
  void UpdateTagRows(const QByteArray& ATagList);
  // The row of the holding, or of the tag, under AParent: found, or made, titled and linked.
  TsxCustomRow* InvestTagRow(TsxCustomRow* AParent, TsxCustomRow* AHolding);
  TsxCustomRow* TagRow(TsxCustomRow* AParent, TsxCustomRow* ATag);
  template <typename TRow>
  TsxCustomRow* ExternalRow(TsxCustomRow* AParent, TsxCustomRow* AOwner);

  // The grids that follow from the operations recalculate, the tags show their counters and
  // the analytics view shows its diagram again.
  void RecalcBoundGrids();
  void EndJointLoad();

  void MoneyControlConfigLoaded();
  void PortfolioConfigLoaded();
  void CloseAnalyticsUpdates();

  // The grids (not owned; each forgotten when it goes)
  QPointer<TsxMoneyControl> FMoneyControl;
  QPointer<TsxMoneyOperations> FMoneyOperations;
  QPointer<TsxPortfolioControl> FPortfolioControl;
  QPointer<TsxMoneyAnalytics> FMoneyAnalytics;
  QPointer<TsxHistoryOperations> FHistoryOperations;
  QPointer<TsxTagsControl> FTagsControl;
  // Operations dropped while loading (see DroppedOperationCount)
  int FDroppedOperations = 0;
  // Update sections the binder opened on the analytics view for a data load
  int FAnalyticsUpdates = 0;
  std::unique_ptr<TsxLoadRows> FLoadRows;
  // The list of links the last binding used, lent to the next one (a binding run from inside
  // another finds none and makes its own).
  std::vector<TsxOperationLink> FSpareLinks;
  unsigned FLoadCycle = 0;
  // The grid of the pass held open (TsxRebindPassGuard); null outside one
  const TsxCustomMoneyOperations* FRebindPassGrid = nullptr;
  // Joint-load brackets open, and whether this year's operations left the recalculation to
  // the past years' load
  int FJointLoads = 0;
  bool FBoundGridsStale = false;
  // The unsaved marks of the money control and the portfolio when the history began a load
  // of its own
  struct
  {
    bool MoneyControl = false;
    bool Portfolio = false;
  } FMarksBeforeHistoryLoad;
  // What the carried-in totals' work-out added since the money control's data read, and
  // whether it ran (the past years' changes then work it out again)
  sxCarriedInTotals::TsxWorkOut FWorkedOut;
  bool FCarriedInWorkedOut = false;
  // What each operation of the history adds to the money control's own rows, noted as it is
  // bound; and the lists a note is made in, lent to each
  sxCarriedInTotals::TsxPastFigures FPastFigures;
  TsxOperationLinkList FPastLinks;
  std::vector<TsxMoneyFigure> FPastRowFigures;
  std::vector<sxCarriedInTotals::TsxPastFigures::TsxFigure> FPastNoted;
  std::vector<sxCarriedInTotals::TsxPastFigures::TsxPlacedFigure> FPastPlaced;
  // The tags whose row under a group was made after past operations were noted: those
  // operations of theirs count in it from the next work-out on
  QSet<QUuid> FPastTagsAnew;
  // The years whose stored totals the first work-out after the read replaced
  std::set<int> FRecomputedYears;
  // A work-out posted for a change of the past years, and the money control's data reads
  // (one that came between makes the posted work-out stale)
  bool FWorkOutPosted = false;
  unsigned FDataReads = 0;
  // Lives as long as the binder: the installed handlers hold it weakly
  std::shared_ptr<TsxBinderMoneyCoOps*> FSelf;
};
