#pragma once
// The whole load path of a data file, from its bytes to fresh grids: the file registry picks
// the loader by extension (the compressed form inflates under its cap, the XML parses), then
// every grid that has a loader registered in the grid util-class registry loads its
// configuration and its data from that one cached document, as the program's pages do. The
// fuzzer drives it with arbitrary bytes; the regression tests drive it with what the fuzzer
// found.
//
// A grid joins by registering its loader: the grids are made by their class names from the
// table in sxLoadPath.cpp, which already holds every grid that keeps a section in the data
// file. A registered loader whose grid the table lacks is named by GridsWithoutFactory().

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>
#include <vector>

namespace sxLoadPath {

// How the bytes reach the loaders: as a data file in the compressed form (".idt"), or as
// plain XML (".xml"), so that the fuzzer is not held up behind inflating.
enum class TsxEntry
{
  Compressed,
  PlainXML
};

// What one grid's load step came to: empty when it loaded, else the message of the clean
// failure it raised.
struct TsxStep
{
  QString GridClassName;
  bool Config = false; // the configuration step, else the data step
  QString Failure;
  bool Corrupt = false; // the failure was EsxFileCorrupt
};

// The inflate cap the fuzzer holds data files to (and the regression tests with it): a few
// megabytes of XML, far more than any input it makes needs, so that reaching the cap is
// cheap and going past it shows.
constexpr qint64 FuzzInflateCap = qint64(4) << 20;

// The grid class names with a loader row in the registry, in the order of registration.
QStringList RegisteredGrids();
// Those of them that this load path cannot make (its table lacks them).
QStringList GridsWithoutFactory();

// The clean failures of the load path: EsxFileCorrupt (damaged bytes, XML that does not
// parse, a section that does not read), and the system's own EsxException raised for a file
// whose configuration section is missing (the pages turn every grid failure into
// EsxFileCorrupt). Anything else is a fault of the loaders.
bool IsCleanFailure(const std::exception& E);

// Writes ABytes as the data file of that entry into AFolder and loads every registered grid
// that can be made, each fresh, configuration first and then data. Clean failures are
// recorded per step; anything else escapes to the caller. The file registry is cleared
// before and after.
std::vector<TsxStep> LoadEveryGrid(const QByteArray& ABytes, TsxEntry AEntry, const QString& AFolder);

// The plain XML of a data file that fresh grids save, each with its default configuration
// and no data: written through the grids' own savers into AFolder.
QByteArray SaveEveryGrid(const QString& AFolder);

// The file name the entry's bytes are written to (its extension picks the loader).
QString FileNameFor(TsxEntry AEntry);

} // namespace sxLoadPath
