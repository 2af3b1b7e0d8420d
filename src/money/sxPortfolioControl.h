#pragma once
// The portfolio of the money workspace: the portfolio grid with the formula network of every
// holding (wired as the holding joins a kind), the chained period rests, the rates of the
// currency list and of the three instrument lists, a visible cash account in the main
// currency, the rules of focus and drag and drop, the record for a new operation started from
// a cell, and an entity for every holding and group.
//
// Rates and threads: the quote feeds change instrument rates on worker threads. A handler
// made by InstrumentUpdatedHandler only queues the (instrument, owner) pair there and posts
// one hand-over to the GUI thread, which writes the queued rates into the rows under the
// grid's update count and locks; the worker never waits for the GUI thread. Called on the GUI
// thread, the handler writes at once.

#include "core/sxAppointments.h"
#include "core/sxMoneyInstruments.h"
#include "money/sxEntityRepository.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControlGrid.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TsxConfigurableMoneyCategoryRow;
class TsxCustomEntityFactory;
class TsxPortfolioCategoryRow;

using TsxNewPortfolioInstrumentOwnerEvent =
  std::function<void(const QByteArray& AOwnerCode, const QString& AOwnerTitle)>;

class TsxPortfolioControl : public TsxPortfolioControlGrid, public IsxPortfolioHoldingRules
{
public:
  explicit TsxPortfolioControl(QWidget* AParent = nullptr);
  ~TsxPortfolioControl() override;
  // Row class, sorter, the calculations' handlers, the entity factory and repository.
  void init() override;
  void teardown() override;
  const char* className() const override { return "TsxPortfolioControl"; }

  // --- instrument lists (not owned) ---
  // A new list takes the place of the old one, whose handler is cleared; its rates go into
  // the rows.
  void SetMutualFundsList(TsxCustomMoneyInstrumentList* AValue);
  void SetSecuritiesList(TsxCustomMoneyInstrumentList* AValue);
  void SetMetalsList(TsxCustomMoneyInstrumentList* AValue);
  TsxCustomMoneyInstrumentList* MutualFundsList() const { return FMutualFundsList; }
  TsxCustomMoneyInstrumentList* SecuritiesList() const { return FSecuritiesList; }
  TsxCustomMoneyInstrumentList* MetalsList() const { return FMetalsList; }
  // Calls the list's handler for every instrument (last to first) under the grid's items and
  // data locks and the list's items lock.
  void SetCurrentInstrumentRateInRows(TsxCustomMoneyInstrumentList* AList) override;

  // --- rates from any thread ---
  // A handler for the list's OnInstrumentUpdated that hands each change to QueueInstrumentRate.
  // It may outlive the control (a worker may hold a copy): after teardown it does nothing.
  TsxOnItemByIDChangedEvent InstrumentUpdatedHandler(TsxCustomMoneyInstrumentList* AList);
  // On the GUI thread: writes the rate now. On any other thread: queues the pair and makes
  // sure one hand-over to the GUI thread is on its way; never blocks on the grid.
  void QueueInstrumentRate(TsxCustomMoneyInstrumentList* AList, const QUuid& AID, const QByteArray& AOwnerCode);
  // Writes the instrument's current rate into the Rate node of every row that holds it; an
  // unknown list or instrument changes nothing. GUI thread only.
  void ApplyInstrumentRate(TsxCustomMoneyInstrumentList* AList, const QUuid& AID, const QByteArray& AOwnerCode);
  // Pairs queued by workers and not yet written.
  int PendingRateCount();

  // --- holdings ---
  // The row is, or lies under, the funds, securities or metals of the investments.
  bool IsAutoPricedCategory(const TsxCustomRow* ARow) const;
  // The index among ACategory's children (searched from the last) of the first holding in the
  // currency; -1 when none. Kinds and "Dummy" placeholders are no holdings.
  int IndexOfCurrency(const QUuid& ACurrencyID, TsxCustomRow* ACategory) const;
  // The same for holdings in use (shown, not hidden by the user); a child with children is
  // searched in turn and its answer (an index among its own children) returned as it is.
  int IndexOfCurrencyInUse(const QUuid& ACurrencyID, TsxCustomRow* ACategory) const;
  // Makes sure a cash account in the main currency is shown: one in use is enough, a hidden
  // one is shown again, else "Наличные" is added under the cash kind.
  void CheckForMainCurrencyDefaultAccount();
  // Adds "code=title" once per owner code and fires OnNewPortfolioInstrumentOwner.
  void RegisterNewPortfolioInstrumentOwner(const QByteArray& AOwnerCode, const QString& AOwnerTitle);
  const TsxCodeStringList& UnusedInstrumentOwners() const { return FUnusedInstrumentOwners; }
  // The last row (among AParent's children, or all rows) with the title (ignoring case) and
  // currency that is not AExceptRow; null when none.
  TsxCustomRow* RowByTitleAndCurrency(const QString& ATitle, const QUuid& ACurrencyID, TsxCustomRow* AParent,
                                      TsxCustomRow* AExceptRow);
  // Whether a holding of ARow whose code starts with the (completed) code may not be removed.
  bool IsAppointmentInUse(TsxCustomRow* ARow, const QByteArray& AAppointment);
  // Whether a holding of ARow with the (completed) code, or a code starting with it, is shown.
  bool IsAppointmentShown(TsxCustomRow* ARow, const QByteArray& AAppointment, bool AStartsWith);

  // Welfare and the instruments of the investments (not deposits nor realty) keep the title
  // and currency their kind gives them.
  void AdjustConfigurableProperties(TsxPortfolioCategoryRow* ARow) override;

  // --- category grid answers ---
  // Loans subtract; everything else adds.
  int GetCategoryAggregationKind(TsxCustomRow* ACategory) override;
  // The holding, the unit price and the type and category of a new operation from the cell.
  void GetCategoryInfoByNode(TsxCustomNode* ANode, TsxMoneyOperationInfo& AInfo) override;

  // --- structure ---
  void SetDefaultStruct() override;
  void LinkPeriodRests(int ARowIndex) override;
  void DoConfigLoaded(QObject* ASender, const QString& AFileName) override;

  // --- focus and drag and drop ---
  // Only the leaf current accounts take the focus (and so may be dragged).
  bool CanFocusNode(TsxCustomNode* ANode) override;
  bool CanDropNodeAt(int ACol, int ARow) override;

  // --- entities ---
  const std::shared_ptr<TsxEntityRepository>& EntityRepository() const { return FEntityRepository; }

  // --- stated figures ---
  // The one update section now open changed the operations of these rows alone: its end
  // republishes the stated figures of them and their groups instead of every holding's (a
  // holding's figures read only its own operations, and there may be thousands of them).
  // Ignored unless exactly one section is open.
  void LimitStatedFiguresTo(std::vector<const TsxCustomRow*> ARows);

  // --- events ---
  void SetOnInvestResultComputed(const TsxOnNodeValueComputed& AValue) { FOnInvestResultComputed = AValue; }
  void SetOnNewPortfolioInstrumentOwner(const TsxNewPortfolioInstrumentOwnerEvent& AValue)
  {
    FOnNewPortfolioInstrumentOwner = AValue;
  }

protected:
  // The factory of the repository's entities; the money entities of this grid.
  virtual std::unique_ptr<TsxCustomEntityFactory> CreateEntityFactory();
  // Whether the node dragged may be dropped on the cell: both rows are current accounts, the
  // target takes it, and the currencies agree (or one of them is the main currency).
  bool AcceptsDrop(TsxCustomNode* ADragged, int ACol, int ARow);

  // grid hooks
  void RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow) override;
  void AfterAddRow(int AIndex) override;
  void RowLoaded(TsxCustomRow* ARow) override;
  void RowRemoving(int AIndex) override;
  void ClearRowValues(int AIndex) override;
  // The entities go with the rows.
  void BeforeClearGrid() override;
  // The stated figures follow every recalculation and every edit bracket (before the repaint).
  void AfterFullRecalc() override;
  void AfterEndUpdate() override;

private:
  struct TsxQueuedRate
  {
    TsxCustomMoneyInstrumentList* List;
    QUuid ID;
    QByteArray Owner;
  };
  // What the handlers share with the control: the queue, and the control while it lives (the
  // lock guards both; it is never held while waiting for another thread).
  struct TsxRateHandOver
  {
    std::mutex Lock;
    TsxPortfolioControl* Control = nullptr;
    std::vector<TsxQueuedRate> Queue;
    bool Posted = false;
  };
  // Queues the pair, or writes it on the GUI thread; nothing once the control is gone.
  static void HandOver(const std::shared_ptr<TsxRateHandOver>& AHandOver, TsxCustomMoneyInstrumentList* AList,
                       const QUuid& AID, const QByteArray& AOwnerCode);

  void WireHolding(TsxPortfolioCategoryRow* ARow, TsxCustomRow* AParent);
  void RegisterFormulaNetwork(TsxCustomRow* ARow);
  void DisableForGroup(TsxPortfolioCategoryRow* ARow, TsxCustomRow* AParent);
  void RowCurrencyChanged(TsxConfigurableMoneyCategoryRow* ARow);
  void GiveMainCurrency(TsxCustomRow* ARow);
  void InstallTextHandlers();
  void ReplaceList(TsxCustomMoneyInstrumentList*& AField, TsxCustomMoneyInstrumentList* AValue);
  void ApplyQueuedRates();
  bool IsKnownList(const TsxCustomMoneyInstrumentList* AList) const;
  // The kind whose holdings are quoted by the list; null for the currency list.
  TsxCustomRow* KindQuotedBy(const TsxCustomMoneyInstrumentList* AList) const;
  QUuid MainCurrencyID() const;

  // Events
  TsxOnNodeValueComputed FOnInvestResultComputed;
  TsxNewPortfolioInstrumentOwnerEvent FOnNewPortfolioInstrumentOwner;
  // Instrument lists of the quote updater (not owned)
  TsxCustomMoneyInstrumentList* FMutualFundsList = nullptr;
  TsxCustomMoneyInstrumentList* FSecuritiesList = nullptr;
  TsxCustomMoneyInstrumentList* FMetalsList = nullptr;
  // Owners of instruments met in quotes but not yet used ("code=title")
  TsxCodeStringList FUnusedInstrumentOwners;
  // Entities of the holdings and groups
  std::unique_ptr<TsxCustomEntityFactory> FEntityFactory;
  std::shared_ptr<TsxEntityRepository> FEntityRepository;
  // Rates queued by worker threads for the GUI thread
  std::shared_ptr<TsxRateHandOver> FRateHandOver = std::make_shared<TsxRateHandOver>();
  // The rows whose stated figures the end of the open update section republishes; every
  // holding's when none is set
  std::optional<std::vector<const TsxCustomRow*>> FStatedFiguresOnly;
};
