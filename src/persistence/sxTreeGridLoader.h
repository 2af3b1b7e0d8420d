#pragma once
// The generic loader of a tree grid: it translates between one grid and its sections of the
// data file. The configuration (rows, columns, widths, collapsed state) is one "GridConfig"
// element of the section "MoneyControlConfig"; the data is a sub-section of
// "MoneyControlData" that the concrete loaders define. Every section is located through the
// root "TallyraFile"; the data are built in a private document and merged into the file
// registry's cached document in one step, the configuration is built in that document itself
// (and taken out again when its building fails); nothing reaches the disk before the registry
// is flushed.
//
// A section either loads or the grid keeps what it had: a loader first checks the whole
// section and only then changes the grid, and a malformed value raises EsxFileCorrupt with a
// message naming the section.

#include "core/sxIThreadSafe.h"
#include "grid/sxColConfig.h"
#include "grid/sxCustomGridLoader.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <cstdint>
#include <mutex>
#include <pugixml.hpp>

class TsxCustomCol;
class TsxCustomRow;
class TsxTreeGrid;

class TsxTreeGridLoader : public TsxCustomGridLoader, public IsxThreadSafe
{
public:
  // The grid must offer the load hooks (IsxLoadableEventsPublisher); a grid that does not is
  // reported with its class name followed by " refcount error".
  explicit TsxTreeGridLoader(TsxTreeGrid* AOwnerGrid);
  ~TsxTreeGridLoader() override;

  // --- the four entry points, called by the grid ---
  void LoadGridConfig(const QString& AFileName) override;
  void LoadGridData(const QString& AFileName) override;
  void SaveGridConfig(const QString& AFileName) override;
  void SaveGridData(const QString& AFileName) override;

  // --- TsxCustomGridLoader: the steps on the working document ---
  void WriteGridConfig() override { BuildConfigDocument(); }
  bool ReadGridConfig() override { return ReadConfigDocument(); }
  void WriteGridData() override { BuildDataDocument(); }
  bool ReadGridData() override { return ReadDataDocument(); }

  // --- IsxThreadSafe: the loader's own locks ---
  void LockItems() override { FLockItems.lock(); }
  void UnLockItems() override { FLockItems.unlock(); }
  void LockData() override { FGridDataEdit.lock(); }
  void UnLockData() override { FGridDataEdit.unlock(); }

  // Checks ADocument as a load of it would check the grid's configuration and data, against the
  // grid as it is now, changing neither: raises EsxFileCorrupt for a value the load would
  // refuse. A save runs it before the document replaces the file.
  // Without AData, the configuration alone (the data sections hold what the file holds).
  void CheckDocument(const pugi::xml_document& ADocument, bool AData = true);

  // --- what the loader does with rows, columns and titles ---
  bool SaveTitle() const { return FSaveTitle; }
  bool LoadMissingRows() const { return FLoadMissingRows; }
  bool LoadMissingCols() const { return FLoadMissingCols; }
  // The appointments of predefined holdings that were removed from the defaults once but
  // are re-created from a file all the same (13 codes, compared ignoring case).
  static bool IsOnKeepLoadingList(const QByteArray& AAppointment);
  // The widths read or written by appointment (the money control keeps both period modes').
  const TsxColConfigDictionary& FullColsConfig() const { return FFullColsConfig; }
  // What the last reading of the configuration did with rows of the file that share one
  // appointment, for the user: one line per row that was given a code of its own.
  const QStringList& RowNotes() const { return FRowNotes; }
  // What the user is told of ANotes; empty when there is nothing to tell.
  static QString RowNotesText(const QStringList& ANotes);

  // Section and element names shared by all grids.
  static constexpr const char* RootName = "TallyraFile";
  static constexpr const char* ConfigSectionName = "MoneyControlConfig";
  static constexpr const char* DataSectionName = "MoneyControlData";
  static constexpr const char* GridConfigName = "GridConfig";
  static constexpr const char* TemporalDataName = "TemporalData";
  // The largest "ActivePeriod" a configuration may hold: the last year a date can hold.
  static constexpr std::int64_t MaxActivePeriod = 9999;

  // The section of that name: the document element when it is named so, or its child of
  // that name when the element is "TallyraFile"; an empty node when missing.
  static pugi::xml_node FindSection(const pugi::xml_document& ADocument, const char* ASectionName);
  // The same, made under the root when missing (the root is "TallyraFile").
  static pugi::xml_node EnsureSection(pugi::xml_document& ADocument, const char* ASectionName);
  // The first child of that name, appended when there is none.
  static pugi::xml_node EnsureChild(pugi::xml_node AParent, const char* AName);
  // Raises EsxFileCorrupt: "Файл данных повреждён (раздел ...): detail".
  [[noreturn]] static void RaiseCorrupt(const QString& ASection, const QString& ADetail);

protected:
  TsxTreeGrid* Grid() const { return FGrid; }
  // The grid's class name: the "ConfigName" of its configuration.
  QByteArray GridClassName() const;

  // --- building and reading the documents ---
  virtual void BuildConfigDocument();
  virtual bool ReadConfigDocument();
  virtual void BuildDataDocument();
  virtual bool ReadDataDocument();

  // --- rows and columns ---
  // Whether a stored row that the grid lacks is made again.
  virtual bool AcceptsMissingRow(const pugi::xml_node& AElement) const;
  virtual void WriteChildRows(pugi::xml_node AParentElement, TsxCustomRow* ARow);
  virtual void WriteRowConfig(pugi::xml_node AParentElement, TsxCustomRow* ARow);
  virtual void WriteColConfig(pugi::xml_node AParentElement, TsxCustomCol* ACol);
  virtual void ReadRowConfig(const pugi::xml_node& AElement, TsxCustomRow* ARow);
  virtual void ReadColConfig(const pugi::xml_node& AElement, TsxCustomCol* ACol);
  virtual void WriteRowValues(pugi::xml_node ACategory, TsxCustomRow* ARow);
  // Checks what ReadRowConfig and ReadColConfig will read before the grid is touched:
  // raises EsxFileCorrupt for a value that cannot be read.
  virtual void CheckRowConfig(const pugi::xml_node& AElement);
  virtual void CheckColConfig(const pugi::xml_node& AElement);

  // --- sections ---
  // The grid's "GridConfig" element, appended to AParent.
  virtual pugi::xml_node CreateConfigRoot(pugi::xml_node AParent);
  virtual pugi::xml_node FindConfigNode();
  virtual pugi::xml_node CreateDataRoot();
  virtual pugi::xml_node FindDataNode();
  // The grid's "GridConfig" in ADocument (the last of its name); none without one.
  pugi::xml_node FindConfigIn(const pugi::xml_document& ADocument) const;
  // The data FindDataNode reads, found in ADocument without changing it.
  virtual pugi::xml_node FindDataIn(const pugi::xml_document& ADocument) const;
  // Everything ReadConfigDocument checks of a configuration before it changes the grid.
  void CheckConfig(const pugi::xml_node& AConfig);
  // Checks the parts of "GridConfig" that ReadConfigBody reads besides its rows and columns,
  // before the grid is touched: raises EsxFileCorrupt for a value that cannot be read.
  // Nothing to check here.
  virtual void CheckConfigBody(const pugi::xml_node& /*AConfig*/) {}
  virtual void ReadConfigBody(const pugi::xml_node& AConfig);
  // Whether a configuration holds rows and columns, so that reading it replaces the default rows
  // it starts from.
  static bool ReplacesRows(const pugi::xml_node& AConfig);
  virtual void WriteConfigBody(pugi::xml_node AConfig);
  // Checks the whole data section before the grid's values are cleared: raises
  // EsxFileCorrupt for a value that cannot be read. Nothing to check here.
  // Whether a data read adds to what the grid holds instead of replacing it.
  virtual bool AddsToGridData() const { return false; }
  virtual void CheckDataBody(const pugi::xml_node& /*AData*/) {}
  virtual void ReadDataBody(const pugi::xml_node& AData);
  virtual void WriteDataBody(pugi::xml_node AData);
  virtual void SetDefaultConfig();

  // --- merging into the file's document ---
  // Asked before an older "GridConfig" of the grid goes; true keeps it. ANewSection is already
  // in ADocument, at the end of its section (never taken for an older one).
  virtual bool KeepExistingGridConfig(pugi::xml_node AOldConfig, pugi::xml_node ANewConfig);
  virtual bool MergeDataInto(pugi::xml_document& ADocument, pugi::xml_node ANewSection);
  virtual bool MergeConfigInto(pugi::xml_document& ADocument, pugi::xml_node ANewSection);
  virtual void SaveDataDocument(const QString& AFileName);
  virtual void SaveConfigDocument(const QString& AFileName);
  // A save's data into the file's document: built in the working document, then merged.
  virtual void WriteDataInto(const QString& AFileName);

  // The generic data body: "ParserVersion", then one "Category" per distinct row ID (header
  // rows and zero IDs skipped) holding the values of every row with that ID; a "Category"
  // that received nothing is dropped. ARows are walked in grid order.
  void WriteCategoriesOf(pugi::xml_node AData);

  // The row or column element's "Appointment" and the row found or made for it.
  TsxCustomRow* FindOrAddRow(const pugi::xml_node& AElement, TsxCustomRow* AParentRow);
  // The grid's row of the element's "Appointment" as the grid is now (before a reading resets
  // it to its default structure); null without one.
  TsxCustomRow* ExistingRowFor(const pugi::xml_node& AElement) const;

  // A category row's default item (the row a new operation of the group goes to when none is
  // chosen: a child or a deeper descendant), kept by its code in "DefaultItem". The reading
  // rebuilds the rows, so the pointer cannot be kept; read it once the row's children are read.
  void WriteDefaultItem(pugi::xml_node AElement, TsxCustomRow* ARow) const;
  void ReadDefaultItem(const pugi::xml_node& AElement, TsxCustomRow* ARow) const;

  // Where a malformed value is reported: the section being read.
  QString FReadingSection;

  // The grid's document for merging: the cached one when its root is "TallyraFile", else a
  // new one with the old root (if any) moved under "TallyraFile".
  TsxXMLDocument DocumentToMergeInto(const QString& AFileName);

  // What the loader does with rows, columns and titles (set by the concrete constructors)
  bool FSaveTitle = false;
  bool FLoadMissingRows = true;
  bool FLoadMissingCols = false;
  // Column widths by appointment, read or written
  TsxColConfigDictionary FFullColsConfig;
  bool FOwnsFullColsConfig = true;

  // The levels a row's element may hold below it besides its child rows (its settings).
  virtual int RowSettingsLevels() const { return 0; }

private:
  // ADepth: where the save writes AParent's element (the document element at 1).
  void CheckConfigRows(const pugi::xml_node& AParent, int ADepth, int ACategoriesDepth);

  // An appointment names one row. Elements of one appointment and one ID (or without an ID)
  // are one row written again; elements of one appointment and different IDs are different
  // rows that operations may point to, so each is read into a row of its own: the first into
  // the row of the appointment, every later one into a row made under a code that no row and
  // no element has (the appointment followed by ":2", ":3"...), which the next save writes.
  // An element the program made itself (no "UserAdd"), without nested rows and whose ID
  // nothing in the document points to, is an empty duplicate: it is not read beside another
  // element of its appointment, also when it came first: the row is the other element's alone
  // (files written by earlier versions hold such a predefined row beside the one the user
  // holds).
  // The plan covers only the elements of appointments written with different IDs; every other
  // element is read by its appointment. It is made against the grid as it is when the check
  // runs and again once the reading has reset the grid.
  struct TsxRowPlan
  {
    enum class TKind
    {
      Code,    // the row of Code, found or made
      Another, // a row made under Code, a code no row has
      Skip     // not read
    };
    TKind Kind = TKind::Code;
    QByteArray Code;
  };
  void PlanRows(const pugi::xml_node& ACategories);
  const TsxRowPlan* PlanOf(const pugi::xml_node& AElement) const;
  // The appointment the element's row is read with.
  QByteArray PlannedCode(const pugi::xml_node& AElement) const;
  // The plan holds the elements of one document: it is dropped when the check or the reading
  // of that document ends, however it ends.
  using TsxRowPlans = QHash<const void*, TsxRowPlan>;
  class TsxPlanScope
  {
  public:
    explicit TsxPlanScope(TsxRowPlans& APlans) : FPlans(APlans) { FPlans.clear(); }
    ~TsxPlanScope() { FPlans.clear(); }
    TsxPlanScope(const TsxPlanScope&) = delete;
    TsxPlanScope& operator=(const TsxPlanScope&) = delete;

  private:
    TsxRowPlans& FPlans;
  };
  TsxRowPlans FRowPlan;
  // What the last plan made of rows, for the user and the log
  QStringList FPlanNotes;
  QStringList FRowNotes;

  TsxTreeGrid* FGrid; // the owner, not owned
  // The loader's locks: a load and a save of one grid never interleave
  std::recursive_mutex FLockItems;
  std::recursive_mutex FGridDataEdit;
};
