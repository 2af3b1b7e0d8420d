#pragma once
// The loader of the money control: the tree of income and expense categories with their
// per-category settings (origin flags, the user's configuration, the values last used in
// the operation dialog), the column widths of both period modes, and, as its data, the
// stored yearly fact and plan totals of every category. The period values themselves are
// rebuilt from the operations; the stored totals of the years not shown feed the incoming
// totals columns. A save replaces the totals of the years it covers and keeps the others.

#include "grid/sxGridUtilClasses.h"
#include "persistence/sxTreeGridLoader.h"

class TsxConfigurableMoneyCategoryRow;
class TsxMoneyControl;
class TsxPeriodController;

class TsxMoneyControlLoader : public TsxTreeGridLoader
{
public:
  // AOwnerGrid must be the money control.
  explicit TsxMoneyControlLoader(TsxTreeGrid* AOwnerGrid);

  QByteArray GetParserVersion() const override { return QByteArrayLiteral("mc 1.0.0.1"); }

  static constexpr const char* SummaryName = "OperationsSummary";

  // Copies the "DataCol" elements of the period mode not shown (by AController) from the old
  // "GridConfig" to the end of the new one's "DataCols", from the last to the first, so that
  // a save in one mode keeps the column widths of the other. Nothing without a controller.
  static void KeepOtherModeCols(const TsxPeriodController* AController, pugi::xml_node AOldConfig,
                                pugi::xml_node ANewConfig);

  // Appends the row's "UserConfig" (hidden, title, description, each only where the row lets
  // the user set it) when it has a user configuration.
  static void WriteUserConfig(pugi::xml_node AElement, TsxConfigurableMoneyCategoryRow& ARow);

protected:
  TsxMoneyControl* Control() const { return FControl; }

  // --- configuration ---
  void WriteRowConfig(pugi::xml_node AParentElement, TsxCustomRow* ARow) override;
  void ReadRowConfig(const pugi::xml_node& AElement, TsxCustomRow* ARow) override;
  void CheckRowConfig(const pugi::xml_node& AElement) override;
  // A category's "LastUsed" and "UserConfig" stand below it.
  int RowSettingsLevels() const override { return 1; }
  void WriteColConfig(pugi::xml_node AParentElement, TsxCustomCol* ACol) override;
  void ReadConfigBody(const pugi::xml_node& AConfig) override;
  // Carries the column widths of the period mode not shown over from the old element.
  bool KeepExistingGridConfig(pugi::xml_node AOldConfig, pugi::xml_node ANewConfig) override;

  // --- data: "TotalsOfYear" per category ---
  // A read starts with no total known to the control: a file without a data section keeps none.
  bool ReadGridData() override;
  void WriteRowValues(pugi::xml_node ACategory, TsxCustomRow* ARow) override;
  pugi::xml_node FindDataNode() override;
  pugi::xml_node FindDataIn(const pugi::xml_document& ADocument) const override;
  void CheckDataBody(const pugi::xml_node& AData) override;
  void ReadDataBody(const pugi::xml_node& AData) override;
  bool MergeDataInto(pugi::xml_document& ADocument, pugi::xml_node ANewSection) override;

private:
  // The years this grid shows: [first, last] (one year in the one-year mode).
  void ShownYears(int& AFirst, int& ALast) const;
  // Appends the year's "TotalsOfYear" when both figures read back as totals (StorableTotals).
  void AddTotals(pugi::xml_node ACategory, int AYear, double AFact, double APlan);
  static bool StorableTotals(double AFact, double APlan);
  // Writes the money control's replaced totals of the years outside AFirst..ALast into the
  // stored "TemporalData" in place of those it keeps.
  void MergeReplacedTotals(pugi::xml_node AStored, int AFirst, int ALast);

  TsxMoneyControl* FControl; // the owner grid, not owned
};

class TsxMoneyControlLoaderClass : public TsxGridLoaderClass
{
public:
  const char* className() const override { return "TsxMoneyControlLoader"; }
  TsxCustomGridLoader* CreateLoader(TsxTreeGrid* AOwnerGrid) const override;
  static const TsxMoneyControlLoaderClass& Instance();
};
