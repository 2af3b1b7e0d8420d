#pragma once
// The loader of the tags grid's configuration: the tag groups with their tags, each with its
// title, comment, origin marks and the user's settings, and a group's kind and the prefix of
// its tags. The grid keeps no data of its own (its counts come from the operations).
//
// Groups and tags come back from a file because they are marked as added (a group of the
// user's or the grid's own group of miscellaneous tags, every tag). Files of versions before
// "tg 1.0.0.2" did not mark them: such a file is read in a compatibility mode that brings
// back every stored group and tag the grid lacks.

#include "grid/sxGridUtilClasses.h"
#include "persistence/sxTreeGridLoader.h"

class TsxTagsControlGrid;

class TsxTagsControlLoader : public TsxTreeGridLoader
{
public:
  // AOwnerGrid must be a tags grid.
  explicit TsxTagsControlLoader(TsxTreeGrid* AOwnerGrid);

  QByteArray GetParserVersion() const override { return QByteArrayLiteral("tg 1.0.0.2"); }

  // Whether AVersion is older than AReference. A parser version is a name followed by
  // numbers separated by "." ("tg 1.0.0.2"); the names are not compared, the numbers are,
  // one by one from the left, a missing number counting as 0 (so "tg 1.0" is "tg 1.0.0.0"
  // and "tg 1.0.0.10" is newer than "tg 1.0.0.2"). A version whose numbers cannot be read
  // (none at all, a part that is not a number) is older than any: reading it in the
  // compatibility mode loses nothing.
  static bool IsOlderParserVersion(const QByteArray& AVersion, const QByteArray& AReference);

  // Whether the configuration being read is read in the compatibility mode.
  bool CompatibilityMode() const { return FCompatibilityMode; }

protected:
  void WriteRowConfig(pugi::xml_node AParentElement, TsxCustomRow* ARow) override;
  void WriteColConfig(pugi::xml_node AParentElement, TsxCustomCol* ACol) override;
  // Also decides the compatibility mode of the configuration found.
  pugi::xml_node FindConfigNode() override;
  void ReadRowConfig(const pugi::xml_node& AElement, TsxCustomRow* ARow) override;
  void ReadConfigBody(const pugi::xml_node& AConfig) override;
  bool AcceptsMissingRow(const pugi::xml_node& AElement) const override;

private:
  TsxTagsControlGrid* FTagsGrid; // the owner grid, not owned
  bool FCompatibilityMode = false;
};

class TsxTagsControlLoaderClass : public TsxGridLoaderClass
{
public:
  const char* className() const override { return "TsxTagsControlLoader"; }
  TsxCustomGridLoader* CreateLoader(TsxTreeGrid* AOwnerGrid) const override;
  static const TsxTagsControlLoaderClass& Instance();
};
