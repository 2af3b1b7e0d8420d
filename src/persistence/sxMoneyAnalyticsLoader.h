#pragma once
// The loader of the analytics view's configuration. Its grid keeps no data and no rows of its
// own (they are copies of other grids' categories), so only the columns are stored, with the
// widths of both period modes as the money control keeps them. Beside them, in
// "AnalyticsClouds", the layout of the view that owns the grid: the tag-cloud panel's width
// and the diagram's height as fractions of the screen (so a file moved to another screen
// keeps the proportions), the selected diagram, and each tag cloud's visibility, height and
// tags. The screen size is asked of a function the loader is given, the primary screen's by
// default.

#include "grid/sxGridUtilClasses.h"
#include "persistence/sxTreeGridLoader.h"

#include <QSize>
#include <functional>

class TsxMoneyAnalytics;
class TsxMoneyAnalyticsGrid;

// The size of the screen the view's sizes are fractions of.
using TsxScreenSizeFunc = std::function<QSize()>;

class TsxMoneyAnalyticsLoader : public TsxTreeGridLoader
{
public:
  // AOwnerGrid must be the analytics grid; without AScreenSize the primary screen's size.
  explicit TsxMoneyAnalyticsLoader(TsxTreeGrid* AOwnerGrid, TsxScreenSizeFunc AScreenSize = {});

  QByteArray GetParserVersion() const override { return QByteArrayLiteral("ay 1.0.0.1"); }

  static constexpr const char* CloudsName = "AnalyticsClouds";
  static constexpr const char* CloudName = "TagCloud";

protected:
  // The view that owns the grid (among the grid's parents); null when the grid stands alone.
  TsxMoneyAnalytics* View() const;
  QSize ScreenSize() const;

  // Rows are copies of other grids' categories: none is written.
  void WriteRowConfig(pugi::xml_node /*AParentElement*/, TsxCustomRow* /*ARow*/) override {}
  void WriteColConfig(pugi::xml_node AParentElement, TsxCustomCol* ACol) override;
  void WriteConfigBody(pugi::xml_node AConfig) override;
  void CheckConfigBody(const pugi::xml_node& AConfig) override;
  void ReadConfigBody(const pugi::xml_node& AConfig) override;
  void SetDefaultConfig() override;
  // Carries the column widths of the period mode not shown over from the old element.
  bool KeepExistingGridConfig(pugi::xml_node AOldConfig, pugi::xml_node ANewConfig) override;

private:
  void WriteClouds(pugi::xml_node AClouds, TsxMoneyAnalytics* AView);
  void ReadViewLayout(const pugi::xml_node& AClouds, TsxMoneyAnalytics* AView);

  TsxMoneyAnalyticsGrid* FAnalyticsGrid; // the owner grid, not owned
  TsxScreenSizeFunc FScreenSize;
  // The diagram's height as last read (the stored fraction) and the size it gave the diagram:
  // while the diagram keeps that size, the fraction is written back as it was read.
  double FReadHeight = 0;
  double FReadHeightSize = -1;
};

class TsxMoneyAnalyticsLoaderClass : public TsxGridLoaderClass
{
public:
  const char* className() const override { return "TsxMoneyAnalyticsLoader"; }
  TsxCustomGridLoader* CreateLoader(TsxTreeGrid* AOwnerGrid) const override;
  static const TsxMoneyAnalyticsLoaderClass& Instance();
};
