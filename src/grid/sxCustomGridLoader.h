#pragma once
// The bases of every XML loader, and what a grid asks of its loader. The concrete loaders
// (one per grid class) live with the data-file layer and register under their grid's class
// name; the grid makes its loader on first use.

#include "core/sxFile.h"

#include <QByteArray>
#include <QString>

class TsxTreeGrid;

// An XML loader is held by whoever made it (a grid holds its own): it keeps no owner.
class TsxCustomXMLLoader
{
public:
  TsxCustomXMLLoader();
  virtual ~TsxCustomXMLLoader();
  TsxCustomXMLLoader(const TsxCustomXMLLoader&) = delete;
  TsxCustomXMLLoader& operator=(const TsxCustomXMLLoader&) = delete;

  // What the file registry answers: true when loaded, false when the file does not exist.
  virtual bool LoadDocument(TsxXMLDocument& ADocument, const QString& AFileName);
  virtual void SaveDocument(const TsxXMLDocument& ADocument, const QString& AFileName);
  // SaveDocument for a writer that changed only the settings of the cached document.
  virtual void SaveSettingsDocument(const TsxXMLDocument& ADocument, const QString& AFileName);
  // The version of the loader's format.
  virtual QByteArray GetParserVersion() const = 0;

  // Releases the working document; with true starts a new empty one.
  void InitFileData(bool ANew);
  TsxXMLDocument& FileData() { return FFileData; }

protected:
  // the working document
  TsxXMLDocument FFileData;
};

// A grid's loader, made by the grid (its owner) through the loader class registered for it.
class TsxCustomGridLoader : public TsxCustomXMLLoader
{
public:
  explicit TsxCustomGridLoader(TsxTreeGrid* AOwnerGrid = nullptr) : FOwnerGrid(AOwnerGrid) {}

  // The grid that made the loader and frees it; null for a loader made on its own.
  TsxTreeGrid* OwnerGrid() const { return FOwnerGrid; }

  virtual void WriteGridConfig() = 0;
  // False when the document holds no configuration.
  virtual bool ReadGridConfig() = 0;
  virtual void WriteGridData() = 0;
  // False when the document holds no data.
  virtual bool ReadGridData() = 0;
  virtual void LoadGridConfig(const QString& AFileName) = 0;
  virtual void LoadGridData(const QString& AFileName) = 0;
  virtual void SaveGridConfig(const QString& AFileName) = 0;
  virtual void SaveGridData(const QString& AFileName) = 0;

private:
  TsxTreeGrid* FOwnerGrid;
};
