#pragma once
// The tags grid: every tag of the data file under its tag group, with how often and for how
// much money it was used in the shown year and over all years, and the date of its latest
// use. The page grid (TsxTagsControl) also owns the tag entities: its tag repository is how
// operations, dialogs, the analytics view and the tag cloud resolve tag GUIDs.
//
// Rows: tag groups (a fixed "misc" group takes the tags without a group), tags, and under
// each tag six counter rows, one per kind of operation, at which the binder registers the
// operations that carry the tag.

#include "core/sxCustomSorter.h"
#include "grid/sxVisualGridColumns.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxEntity.h"
#include "money/sxEntityCategoryRow.h"
#include "money/sxTagRepository.h"
#include "money/sxTagTypes.h"
#include "money/sxTemporalGrid.h"

#include <QString>
#include <QUuid>
#include <memory>

class TsxMoneyEntityFactory;
class TsxTagsControlGrid;

// Markers: a row that is a group of tags, a row that is a tag (or a group of them).
class IsxGroup
{
public:
  virtual ~IsxGroup() = default;
};

class IsxTag
{
public:
  virtual ~IsxTag() = default;
};

// --- columns -------------------------------------------------------------------------------

class IsxTagsControlGridColumns : public virtual IsxMoneyGridColumns
{
public:
  virtual TsxVisualCol* OpsCount() const = 0;
  virtual TsxVisualCol* OpsTotals() const = 0;
  virtual TsxVisualCol* LastDate() const = 0;
  virtual TsxVisualCol* AllYearsCount() const = 0;
  virtual TsxVisualCol* AllYearsLastDate() const = 0;
  virtual TsxVisualCol* AllYearsTotals() const = 0;
  virtual TsxVisualCol* AllYearsTotalsPlan() const = 0;
};

// The eight columns: titles, then the use in the shown year (count, sum, hidden plan sum,
// latest date) and over all years (count, sum, latest date; hidden).
class TsxTagsControlGridColumns : public TsxMoneyGridColumns, public virtual IsxTagsControlGridColumns
{
public:
  static constexpr int ColumnCount = 8;
  static constexpr int TitleColWidth = 450;
  static constexpr int ValueColWidth = 100;

  explicit TsxTagsControlGridColumns(TsxCustomGrid* AOwnerGrid);

  TsxVisualCol* OpsCount() const override { return FOpsCount; }
  TsxVisualCol* OpsTotals() const override { return FOpsTotals; }
  TsxVisualCol* OpsTotalsPlan() const { return FOpsTotalsPlan; }
  TsxVisualCol* LastDate() const override { return FLastDate; }
  TsxVisualCol* AllYearsCount() const override { return FAllYearsCount; }
  TsxVisualCol* AllYearsLastDate() const override { return FAllYearsLastDate; }
  TsxVisualCol* AllYearsTotals() const override { return FAllYearsTotals; }
  TsxVisualCol* AllYearsTotalsPlan() const override { return FAllYearsTotalsPlan; }

  void Reset() override;
  // Columns 1 to 7 take their codes; each title is copied into the column's node of row 1.
  void UpdateColAppointments() override;
  // "Метки", and the two group captions of row 0.
  void UpdateColTitles() override;
  // The value handlers, kinds and display of the six value columns.
  void SetupColumns() override;
  // Title column 450, value columns 100, both zoomed.
  void SetDefaultConfig() override;
  void HideInternalColumns() override;
  void ShowInternalDataInDebug() override {}
  // The three all-years columns hidden again.
  void HideAllYearsColumns();

  // The handlers, public for the rows that read them.
  static int SummandCount(TsxCustomNode* ANode);
  // The sum of a counter row's total: what it adds less what it subtracts, where a summand
  // whose parent node (the fact sum of the plan a fact hangs under) is summed here too is
  // in that sum already and counts no second time.
  static void SumCountedOnce(TsxCustomNode* ANode, double& AValue);

private:
  TsxVisualCol* Col(int AIndex) const;
  TsxCustomNode* NodeOf(TsxCustomRow* ARow, TsxVisualCol* ACol) const;
  void CalcOpsCount(TsxCustomNode* ANode, double& AValue) const;
  void CalcAllYearsCount(TsxCustomNode* ANode, double& AValue) const;
  void CalcLastDate(TsxCustomNode* ANode, double& AValue) const;
  void CalcAllYearsLastDate(TsxCustomNode* ANode, double& AValue) const;

  TsxCustomGrid* FGrid;
  TsxVisualCol* FOpsCount = nullptr;
  TsxVisualCol* FOpsTotals = nullptr;
  TsxVisualCol* FOpsTotalsPlan = nullptr;
  TsxVisualCol* FLastDate = nullptr;
  TsxVisualCol* FAllYearsCount = nullptr;
  TsxVisualCol* FAllYearsLastDate = nullptr;
  TsxVisualCol* FAllYearsTotals = nullptr;
  TsxVisualCol* FAllYearsTotalsPlan = nullptr; // no column in this layout
};

class IsxTagsControlCategoryValues : public IsxMoneyCategoryValues
{
public:
  virtual TsxCustomNode* OpsCount() const = 0;
  virtual TsxCustomNode* OpsTotals() const = 0;
  virtual TsxCustomNode* LastDate() const = 0;
  virtual TsxCustomNode* AllYearsCount() const = 0;
  virtual TsxCustomNode* AllYearsLastDate() const = 0;
  virtual TsxCustomNode* AllYearsTotals() const = 0;
  virtual TsxCustomNode* AllYearsTotalsPlan() const = 0;
};

class TsxTagsControlCategoryValues : public TsxMoneyCategoryValues, public IsxTagsControlCategoryValues
{
public:
  TsxTagsControlCategoryValues(int ARowIndex, IsxVisualGrid* AGrid);

  TsxCustomNode* TotalPlan() const override { return TsxMoneyCategoryValues::TotalPlan(); }
  TsxCustomNode* TotalFact() const override { return TsxMoneyCategoryValues::TotalFact(); }
  TsxCustomNode* OpsCount() const override;
  TsxCustomNode* OpsTotals() const override;
  TsxCustomNode* LastDate() const override;
  TsxCustomNode* AllYearsCount() const override;
  TsxCustomNode* AllYearsLastDate() const override;
  TsxCustomNode* AllYearsTotals() const override;
  TsxCustomNode* AllYearsTotalsPlan() const override;

private:
  IsxTagsControlGridColumns* FColumns;
};

// --- rows ----------------------------------------------------------------------------------

// Counts the operations of one kind that carry its tag.
class TsxTagCounterRow : public TsxMoneyCategoryRow
{
public:
  const char* className() const override { return "TsxTagCounterRow"; }
  // (nodes summed into the row's OpsTotals node) + (nodes summed into its AllYearsTotals
  // node) - 1: the operations registered at a wired counter row; -1 for a row without
  // wiring and without operations.
  int Counter() const;
};

// A tag row: the tag's entity, a description, a kind, and the six counter rows.
class TsxTagsControlCategoryRow : public TsxEntityCategoryRow, public IsxTag
{
public:
  const char* className() const override { return "TsxTagsControlCategoryRow"; }
  TsxMoneyRowKind RowKind() const override { return TsxMoneyRowKind::mrkTag; }

  TsxTagSemanticGroup TagType() const { return FTagType; }
  void SetTagType(TsxTagSemanticGroup AValue) { FTagType = AValue; }
  QString Comment() const { return FComment; }
  void SetComment(const QString& AValue) { FComment = AValue; }
  // Whether one of the five kinds counts an operation; false for a header row.
  bool HasOps() const;
  // Each of the five counter rows shows only while it counts an operation, the "Нет
  // операций с меткой" row only while none does.
  void ShowCounters();
  std::unique_ptr<IsxTagsControlCategoryValues> Values() const;

  TsxTagCounterRow* NoOps() const { return FNoOps; }
  TsxTagCounterRow* Incomes() const { return FIncomes; }
  TsxTagCounterRow* Expenses() const { return FExpenses; }
  TsxTagCounterRow* Transfers() const { return FTransfers; }
  TsxTagCounterRow* Investments() const { return FInvestments; }
  TsxTagCounterRow* Loans() const { return FLoans; }

  // --- row hooks ---
  void InitDefaults() override;
  // The counter rows (once, not for a header row), then the row becomes an entity.
  void Loaded() override;
  void TitleChanged() override;

protected:
  void InitConfigurableProperties() override;
  void UserConfigChanged(TsxCategoryRowConfig* ASender, TsxCategoryRowConfigProperty AChangedProperty) override;

private:
  TsxTagCounterRow* AddCounter(const QByteArray& ACode, const QString& ATitle, int AInternalIndex, TColor AColor,
                               bool AVisible);
  void CreateCounters();
  // The tag changed elsewhere: the row takes its configuration and title.
  void InstancePropertiesChanged(const void* ASender) override;

  TsxTagCounterRow* FNoOps = nullptr;
  TsxTagCounterRow* FIncomes = nullptr;
  TsxTagCounterRow* FExpenses = nullptr;
  TsxTagCounterRow* FTransfers = nullptr;
  TsxTagCounterRow* FInvestments = nullptr;
  TsxTagCounterRow* FLoans = nullptr;
  QString FComment;
  TsxTagSemanticGroup FTagType = TsxTagSemanticGroup::tgUnknown;
};

// A tag group: its tags as children, and a placeholder row shown while it has none.
class TsxTagGroup : public TsxEntityCategoryRow, public IsxGroup, public IsxTag
{
public:
  const char* className() const override { return "TsxTagGroup"; }
  TsxMoneyRowKind RowKind() const override { return TsxMoneyRowKind::mrkTagGroup; }

  TsxTagSemanticGroup GroupType() const { return FGroupType; }
  // A new kind invalidates the row's position (the sorter reads it).
  void SetGroupType(TsxTagSemanticGroup AValue);
  QString Comment() const { return FComment; }
  void SetComment(const QString& AValue) { FComment = AValue; }
  QString Prefix() const { return FPrefix; }
  void SetPrefix(const QString& AValue) { FPrefix = AValue; }
  // The "Метки не заданы" row.
  TsxMoneyCategoryRow* NoTagsRow() const { return FNoTagsRow; }
  // The tags under the group (the placeholder is none).
  int TagCount() const;

  // --- row hooks ---
  // Also makes the placeholder row.
  void EndCreating() override;
  void Loaded() override;
  void TitleChanged() override;
  // The placeholder shows while the group has no tag.
  void ChildInserted();
  void ChildLeaving();
  // A tag's date cells tell the group's when they change (ALink), or stop telling them.
  void LinkTagDates(TsxCustomRow* ATag, bool ALink);
  // A group's date is the latest of its tags' dates, not their sum: its date cells take no
  // group summands.
  bool TakesGroupSummandsAt(const TsxCustomNode* ASummary) const override;

protected:
  void InitConfigurableProperties() override;
  void UserConfigChanged(TsxCategoryRowConfig* ASender, TsxCategoryRowConfigProperty AChangedProperty) override;

private:
  // The group was renamed elsewhere: the row takes its title.
  void InstancePropertiesChanged(const void* ASender) override;

  TsxMoneyCategoryRow* FNoTagsRow = nullptr;
  QString FComment;
  QString FPrefix;
  TsxTagSemanticGroup FGroupType = TsxTagSemanticGroup::tgUnknown;
};

// Groups and tags by internal index; among equals a group of unknown kind goes last; then by
// user title, title and ID text (case-sensitive, in the locale's order).
class TsxTagsControlCategorySorter : public TsxCustomSorter
{
public:
  int Compare(const TsxObject* AObj1, const TsxObject* AObj2) const override;
};

// --- grids ---------------------------------------------------------------------------------

class TsxTagsControlGrid : public TsxTemporalGrid
{
public:
  explicit TsxTagsControlGrid(QWidget* AParent = nullptr);
  ~TsxTagsControlGrid() override;
  void init() override;
  const char* className() const override { return "TsxTagsControlGrid"; }

  // --- columns: the grid answers for its column set ---
  IsxVisualGridColumns* GetColumns() override { return FColumns.get(); }
  TsxTagsControlGridColumns* Columns() const { return FColumns.get(); }

  // --- layout ---
  void SetDefaultStruct() override;
  void SetDefaultConfig() override;

  // --- tag groups ---
  // A new top-level group titled AName (code "Tags:" and a new braced GUID), loaded.
  TsxTagGroup* CreateTagGroup(const QString& AName, const QString& ADescr, TsxTagSemanticGroup AType);
  // The group titled AName (ignoring case), made when there is none.
  TsxTagGroup* AddTagGroup(const QString& AName, const QString& ADescr, TsxTagSemanticGroup AType);
  TsxTagGroup* TagGroupByID(const QUuid& AID) const;
  // The last top-level group whose stored title equals AName ignoring case; null when none.
  TsxTagGroup* TagGroupByName(const QString& AName);
  // The tags of the group move to the misc group and the group goes (true); false when the
  // ID names no group. The misc group itself cannot go. The tags are kept whatever
  // ADelAllTags says.
  bool DeleteTagGroup(const QUuid& AID, bool ADelAllTags);
  TsxTagGroup* MiscTags() const { return FMiscTags; }
  const TsxTagGroupRepository& TagGroups() const { return FTagGroupRepository; }
  virtual TsxTagsControlCategoryRow* AddTag(const QString& AName, const QString& ADescr, const QUuid& ATagGroupID) = 0;

  // --- periods: the tags grid has none ---
  int ActivePeriodIndex() const override { return -1; }
  void SetActivePeriodIndex(int) override {}
  int GetCategoryAggregationKind(TsxCustomRow*) override { return 0; }
  void PeriodChanged(QObject* Sender) override;

  // --- grid hooks ---
  // The groups of the repository, in the sorter's order, are the top rows (then any tag
  // left without a group).
  void CollectScrollableRows(std::vector<TsxCustomRow*>& AList) override;
  void RowLoaded(TsxCustomRow* ARow) override;
  void RowRemoving(int AIndex) override;

  // The names' column gives way to the figures' columns: when the table (ATitle + AOthers,
  // zoomed pixels) is wider than the room it is shown in (ARoom), the names' column takes what
  // the others leave, never less than its widest name needs (ANeeded), never more than it had.
  static int FittedTitleWidth(int ATitle, int AOthers, int ARoom, int ANeeded);
  // Whether the table fits its room as it stands: then the names' width is not needed.
  static bool TableFits(int ATitle, int AOthers, int ARoom) { return ATitle + AOthers <= ARoom; }
  // --- size: the figures' columns stay in the page ---
  void GridResized() override;
  void ZoomChanged(QObject* ASender) override;
  // The width a saved configuration keeps for AColumn: for the names' column narrowed for lack
  // of room, the width it had before, so that it comes back whole where the room is.
  int WidthToKeep(const TsxCustomCol* AColumn) const;

  static constexpr TColor HeaderColor = 0xD9FFFF;
  // The code of every group and tag row: "Tags" + ":" + the braced GUID.
  static QByteArray TagCode(const QUuid& AID);

protected:
  void RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow) override;
  // The entities go before the rows.
  void BeforeClearGrid() override;
  // The entities go with the rows: the page grid clears its repository here.
  virtual void ClearEntities() {}
  bool IsCleaning() const { return GridState().Contains(TsxGridStates::gsCleaning); }

  // A window made narrower or wider: the names' column gives way or comes back.
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  // The names' column narrowed by FittedTitleWidth to the room the grid shows now.
  void FitTitleColumn();
  // The zoomed width the widest shown name needs: measured again only once the rows (their
  // names, order and visibility) or the zoom changed since, not at every resize.
  int NeededTitleWidth(TsxVisualCol* ATitles);
  TsxRowLayoutInputs FNeededFor;
  int FNeeded = -1; // -1: not measured yet
  // While the names' column stands narrowed for lack of room: the width it had before (its
  // width to come back to) and the width it was narrowed to; both 0 while it is not narrowed.
  int FTitleWidthBefore = 0;
  int FTitleWidthNarrowed = 0;

  TsxTagGroup* FMiscTags = nullptr;
  TsxTagGroupRepository FTagGroupRepository;
  std::unique_ptr<TsxTagsControlGridColumns> FColumns;
};

// The tags page's grid: tag rows and groups are entities of its tag repository.
class TsxTagsControl : public TsxTagsControlGrid
{
public:
  explicit TsxTagsControl(QWidget* AParent = nullptr);
  ~TsxTagsControl() override;
  void init() override;
  void teardown() override;
  const char* className() const override { return "TsxTagsControl"; }

  // The tag named like the cleaned AName (found ignoring case), or a new one under the
  // group with ATagGroupID (the misc group when the ID names no group).
  TsxTagsControlCategoryRow* AddTag(const QString& AName, const QString& ADescr, const QUuid& ATagGroupID) override;
  TsxTagsControlCategoryRow* TagByID(const QUuid& AID);
  TsxTagsControlCategoryRow* TagByName(const QString& AName);
  // The tag row goes (true); false when there is none.
  bool DeleteTag(const QUuid& AID);
  // ShowCounters of every tag: the operations were bound without it (a load).
  void ShowCountersOfEveryTag();

  const std::shared_ptr<TsxTagRepository>& EntityRepository() const { return FEntityRepository; }
  TsxMoneyEntityFactory* EntityFactory() const { return FEntityFactory.get(); }

  void RowLoaded(TsxCustomRow* ARow) override;
  void RowRemoving(int AIndex) override;

protected:
  void ClearEntities() override;

private:
  std::unique_ptr<TsxMoneyEntityFactory> FEntityFactory;
  std::shared_ptr<TsxTagRepository> FEntityRepository;
};
