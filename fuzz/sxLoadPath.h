#pragma once
// The whole load of a data file into the program's own money pages, from its bytes on: the
// data-file service reads the header, the configuration of every grid, runs the migrations of
// an older format version, reads the data and binds the operations into the money control,
// the portfolio, the tags and the history, just as the program opens a file.
//
// The pages and the application manager around them are made once; what an input leaves
// behind never reaches the next one: every grid with rows of its own starts from its default
// rows when its configuration loads, and the operations' grids are cleared before each load. The fuzzer drives it with arbitrary bytes; the regression tests drive
// it with what the fuzzer found and check that the clearing leaves nothing behind.

#include <QByteArray>
#include <QString>
#include <QList>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <vector>

class TsxCurrency;
class TsxCustomRow;
class TsxMainCurrencyService;
class TsxMoneyAppManager;
class TsxMoneyPages;

namespace sxLoadPath {

// How the bytes reach the loaders: as a data file in the compressed form (".idt"), or as
// plain XML (".xml"), so that the fuzzer is not held up behind inflating.
enum class TsxEntry
{
  Compressed,
  PlainXML
};

// The inflate cap the fuzzer holds data files to (and the regression tests with it): a few
// megabytes of XML, far more than any input it makes needs, so that reaching the cap is
// cheap and going past it shows.
constexpr qint64 FuzzInflateCap = qint64(4) << 20;

// The longest input the fuzzer makes (its -max_len, which the Makefile passes): every seed is
// shorter, so that none is cut.
constexpr int MaxInputLength = 131072;

// What the fuzzer does with the pages once a file has loaded: nothing more, or one of the
// program's own steps that a load alone never takes: the change of the main currency (its
// amounts converted at a rate, or its operations relabelled as the new currency) and the new
// file made over the loaded configuration.
enum class TsxFollowUp
{
  None,
  ConvertMainCurrency,
  ReplaceMainCurrency,
  NewFile
};

// An input of the load target: the first byte chooses the entry (bit 0: 0 the compressed form,
// 1 plain XML), the follow-up (bits 1-4: 1, 2 and 3 the steps in their order, every other value
// none) and the choice the follow-up takes (bits 5-7: the conversion rate and the new main
// currency, see TsxLoadPath::FollowUp); the rest are the file's bytes. The steps have a target
// of their own (TsxStepInput); an old input that takes one here still does.
// A step costs a load or more again (a change of the main currency recalculates every grid, a
// new file saves, loads and patches), so it is taken only when the input ends with the step tag: four bytes that check the input's length and
// its bytes but the last eighth of the file, cut off before the file is read. A mutation that
// changes the length, or a byte before that last eighth, or the tag, breaks it: most inputs
// made from a seed that takes a step load without one, and those changed only in the last
// eighth (where a seed keeps its operations and totals) still take it.
struct TsxInput
{
  TsxEntry Entry = TsxEntry::Compressed;
  TsxFollowUp FollowUp = TsxFollowUp::None;
  int Choice = 0;
  // Where the file's bytes lie in the input.
  std::size_t FileOffset = 0;
  std::size_t FileSize = 0;
};
// The length of the step tag.
constexpr std::size_t StepTagLength = 4;
// What AData (ASize bytes, at least one) asks for.
TsxInput ReadInput(const std::uint8_t* AData, std::size_t ASize);
// The input that loads AFile through AEntry and then takes AFollowUp with AChoice (tagged
// when it takes a step).
QByteArray MakeInput(TsxEntry AEntry, const QByteArray& AFile, TsxFollowUp AFollowUp = TsxFollowUp::None,
                     int AChoice = 0);

// An input of the steps target: every input takes a step over the file it loads. The first
// byte chooses the entry (bit 0, as above) and the step (bits 1-2: 0 and 3 the conversion of
// the main currency, 1 its relabelling, 2 a new file), the second the choice the step takes;
// the rest are the file's bytes. An input shorter than those two bytes loads nothing.
struct TsxStepInput
{
  TsxEntry Entry = TsxEntry::Compressed;
  TsxFollowUp Step = TsxFollowUp::ConvertMainCurrency;
  int Choice = 0;
  std::size_t FileOffset = 0;
  std::size_t FileSize = 0;
};
constexpr std::size_t StepInputHeadLength = 2;
TsxStepInput ReadStepInput(const std::uint8_t* AData, std::size_t ASize);
QByteArray MakeStepInput(TsxEntry AEntry, const QByteArray& AFile, TsxFollowUp AStep, int AChoice);

// The operations of the seeds that hold data.
constexpr int SeedOperationCount = 7;

// What one load came to.
struct TsxOutcome
{
  bool HeaderRead = false;
  bool ConfigLoaded = false;
  bool DataLoaded = false;
  // The format version the header gave (0 when it gave none or could not be read).
  std::uint32_t FormatVersion = 0;
  // Operations bound into the grids, and those the load had to leave out.
  int Operations = 0;
  int Dropped = 0;
  // The past years were left for after the first paint (and then loaded), and the reads that
  // brought operations in a turn of the event loop of their own.
  bool HistoryDeferred = false;
  int PastYearSteps = 0;
  // The message of the clean failure the load ended with; empty when it went through.
  QString Failure;
  // The failure was EsxFileCorrupt (damaged bytes, XML that does not parse, a section that
  // does not read) or EsxVersionMismatch (a file of a newer program).
  bool Corrupt = false;
  bool VersionMismatch = false;
};

// The clean failures of a load: EsxFileCorrupt and EsxVersionMismatch, the two the program
// reports to the user as a damaged file or a file of a newer program. Anything else is a
// fault of the loaders.
bool IsCleanFailure(const std::exception& E);

// The file name the entry's bytes are written to (its extension picks the loader).
QString FileNameFor(TsxEntry AEntry);

// What one account of the portfolio took in, gave out and holds, in its own currency (the
// quantities of its row: what came in, before the year and in it, with the capitalised
// interest; what went out; the current rest).
struct TsxAccountFlows
{
  QString Title;
  double In = 0;
  double Out = 0;
  double Left = 0;
};

class TsxLoadPath
{
public:
  // The pages and the manager, their data files kept in AFolder (which must exist).
  explicit TsxLoadPath(const QString& AFolder);
  ~TsxLoadPath();
  TsxLoadPath(const TsxLoadPath&) = delete;
  TsxLoadPath& operator=(const TsxLoadPath&) = delete;

  // Clears the operations' grids, writes ABytes as the data file of that entry and loads it:
  // header, configuration, migrations, data. The past years are left for later, as at the
  // program's start, and then read one by one as after the first paint (ReadPastYears). Clean
  // failures are in the outcome; anything else escapes to the caller.
  TsxOutcome Load(const QByteArray& ABytes, TsxEntry AEntry);
  // Takes the follow-up step over what the last load left (nothing unless it loaded whole).
  // A change that the program refuses or puts back is a clean end; it leaves the currency
  // lists as they were, so that the next input starts where every input starts. AChoice picks
  // the conversion rate (its low two bits) and the new main currency (the rest, counted round
  // the currency list).
  void FollowUp(TsxFollowUp AStep, int AChoice);
  // The steps target's conversion: the main currency converted to the one AChoice picks at its
  // rate (as FollowUp does), then back at the inverse rate. Every account's rest is what came
  // in less what went out after the load, after the way there and after the way back, and the
  // way back leaves each account holding what it held (an account keeps its own currency). The
  // first account that breaks this, described; empty when none does, or when a change was
  // refused or put back.
  QString ConvertThereAndBack(int AChoice);
  // Every holding row of the portfolio without child rows, with its flows as shown now.
  std::map<const TsxCustomRow*, TsxAccountFlows> AccountFlows() const;
  // Empties every grid of the pages through the grids' own clearing and forgets the file
  // cache: what fresh pages hold.
  void Clear();

  // The plain XML of the data file the pages save now (configuration, header, data), the
  // file cache forgotten afterwards; empty when a part of the last load failed.
  QByteArray Save();

  TsxMoneyPages& Pages() const { return *FPages; }
  TsxMoneyAppManager& Manager() const { return *FManager; }

  // The turns of the event loop the past years are given to come in one by one; the rest
  // (a file of more years) comes in one read.
  static constexpr int MaxPastYearTurns = 64;

private:
  // The past years left for after the first paint: the money control paints, and they come
  // a year per turn of the event loop, each year's failure reported as the program reports it.
  // The result: the turns that brought operations in.
  int ReadPastYears();
  TsxMainCurrencyService& CurrencyService() const;
  // The new main currency AChoice picks: counted round the currency list, the next one when
  // that is the main one already; null without a second currency.
  const TsxCurrency* ChosenCurrency(int AChoice) const;
  // The main currency changed to ACode (relabelled, or converted at ARate); false when the
  // change was refused or put back.
  bool ChangeMainCurrency(const QByteArray& ACode, bool AReplace, double ARate);

  QString FFolder;
  std::unique_ptr<TsxMoneyPages> FPages;
  std::unique_ptr<TsxMoneyAppManager> FManager;
  // the grids may hold what a load or a seed put there
  bool FPagesTouched = true;
};

// What a load that went through changed silently: an operation of the file, wherever it stands
// in its operations section, that the plain XML ASaved (what the pages saved after loading it)
// does not hold, or holds with another year, month, day, plan flag or amount (every number a
// load reads); a title or a user's title or description of a row that the save keeps with
// another text; or a replacement character (U+FFFD) that the save brought in where the file's
// bytes held none. Empty when there is none. A file of an older format version is not compared
// (the migrations change it), nor an operation or a row whose ID the file or the save holds
// twice.
QString SilentChange(const QByteArray& ALoaded, const QByteArray& ASaved);

// A seed of the fuzzer: a plain XML data file and its name.
struct TsxSeed
{
  QString Name;
  QByteArray XML;
  TsxFollowUp FollowUp = TsxFollowUp::None;
  int Choice = 0;
};

// The format versions older than the current one that the migrations start from, oldest
// first (1: a file whose header names none).
QList<std::uint32_t> OlderFormatVersions();

// The seeds, each a file the program itself saves: a whole file (the configuration of every
// grid; operations of this and past years, plans, incomes, expenses and a tag; the yearly
// totals), the same data under every older format version the migrations take (the grids on
// their default rows), every grid's configuration on its own, and the whole file once with
// its stored totals gone (the load repairs them from the operations). Each seed names the
// follow-up it is loaded with: the whole file also with each change of the main currency and
// with a new file made over it.
std::vector<TsxSeed> MakeSeeds(TsxLoadPath& APath);

// The grid class names with a loader row in the registry, in the order of registration.
QStringList RegisteredGrids();
// Those of them that the money pages do not hold (and so never load).
QStringList GridsThePagesLack(const TsxMoneyPages& APages);

} // namespace sxLoadPath
