#pragma once
// Column widths the user set survive what rebuilds a grid's columns or values: a snapshot
// of the columns' settings keyed by their appointment codes, re-applied to the columns
// found by code. Codes compare ignoring case; columns without a code are not kept.

#include <QByteArray>
#include <QHash>
#include <memory>

class TsxCustomGrid;
class TsxCustomCol;

struct TsxColConfigInfo
{
  int Width = 0;
  bool Visible = true;
};

// Appointment code to settings; keys as the loaders read them.
using TsxColConfigDictionary = QHash<QByteArray, TsxColConfigInfo>;

class TsxColConfig
{
public:
  explicit TsxColConfig(TsxCustomGrid* AGrid);
  TsxColConfig(TsxCustomGrid* AGrid, TsxColConfigDictionary&& AConfig);

  // Gives the column its stored width; false when nothing is stored for its code.
  bool RestoreColConfig(TsxCustomCol* ACol);
  // The same for the grid's column with that code; false without such a column.
  bool RestoreColConfig(const QByteArray& AColAppointment);
  // Every stored code found among the columns gets its width back; false when there was
  // nothing to apply (no entries or no columns).
  bool RestoreColConfigs();

  int Count() const { return static_cast<int>(FConfig.size()); }
  // The settings stored for the code, or null.
  const TsxColConfigInfo* Find(const QByteArray& ACode) const;
  void Set(const QByteArray& ACode, const TsxColConfigInfo& AInfo);

private:
  TsxCustomGrid* FGrid;           // not owned
  TsxColConfigDictionary FConfig; // keyed by the upper-case code
};

class TsxColConfigFactory
{
public:
  // A snapshot of the grid's columns with a code, taken under the grid's item lock; of two
  // columns sharing a code the one with the lower index is kept.
  static std::unique_ptr<TsxColConfig> SaveColConfigs(TsxCustomGrid* AGrid);
  // A configuration that takes over a dictionary read from a file.
  static std::unique_ptr<TsxColConfig> KeepColConfigs(TsxCustomGrid* AGrid, TsxColConfigDictionary&& AConfig);
  // Whether a code is blank (nothing left after dropping blanks and control characters).
  static bool IsBlankCode(const QByteArray& ACode);
};
