// Writes the seed corpora of both fuzz targets into the folders given.
// The load target's (sxLoadPath::TsxInput): the seeds the money pages save
// (sxLoadPath::MakeSeeds) as plain XML, each once, without a step; the whole file, the data
// and the sample data files given after the folders also in the compressed form. Behind
// inflating, a compressed seed loads just as its plain twin does: a few are enough to keep
// that entry in the corpus, and every other twin would only double the seconds each run spends
// loading its seeds before it mutates anything.
// The steps target's (sxLoadPath::TsxStepInput): the data with each step (the seeds that name
// one), the whole file with each step in the compressed form, every older format version with
// a conversion (the migrations run before it), and the sample files with each step in turn.
//   load_path_seeds <load corpus folder> <steps corpus folder> [sample.xml ...]

#include "sxFuzzProcess.h"
#include "sxLoadPath.h"

#include "persistence/sxCompressedForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <iterator>

namespace {

using sxLoadPath::TsxEntry;
using sxLoadPath::TsxFollowUp;

bool Write(const QString& APath, const QByteArray& ABytes)
{
  QFile file(APath);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ABytes) == ABytes.size();
}

// A load seed, plain and, when asked, compressed.
bool WriteLoad(const QDir& ACorpus, const QString& AName, const QByteArray& AXML, bool ACompressedToo)
{
  return Write(ACorpus.filePath(AName + QStringLiteral(".plain")), sxLoadPath::MakeInput(TsxEntry::PlainXML, AXML)) &&
         (!ACompressedToo || Write(ACorpus.filePath(AName + QStringLiteral(".compressed")),
                                   sxLoadPath::MakeInput(TsxEntry::Compressed, sxCompressedForm::Encode(AXML))));
}

const char* StepName(TsxFollowUp AStep)
{
  switch (AStep) {
  case TsxFollowUp::ConvertMainCurrency: return "convert";
  case TsxFollowUp::ReplaceMainCurrency: return "replace";
  case TsxFollowUp::NewFile: return "new-file";
  case TsxFollowUp::None: break;
  }
  return "none";
}

bool WriteStep(const QDir& ACorpus, const QString& AName, const QByteArray& AXML, TsxEntry AEntry, TsxFollowUp AStep,
               int AChoice)
{
  const bool compressed = AEntry == TsxEntry::Compressed;
  return Write(ACorpus.filePath(QStringLiteral("%1-%2.%3").arg(AName, QLatin1String(StepName(AStep)),
                                                                compressed ? QStringLiteral("compressed")
                                                                           : QStringLiteral("plain"))),
               sxLoadPath::MakeStepInput(AEntry, compressed ? sxCompressedForm::Encode(AXML) : AXML, AStep, AChoice));
}

constexpr TsxFollowUp cSteps[] = {TsxFollowUp::ConvertMainCurrency, TsxFollowUp::ReplaceMainCurrency,
                                  TsxFollowUp::NewFile};

} // namespace

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::fprintf(stderr, "usage: load_path_seeds <load corpus folder> <steps corpus folder> [sample.xml ...]\n");
    return 2;
  }
  const QString folder = sxFuzzProcess::Start(argc, argv);
  const QDir load(QString::fromLocal8Bit(argv[1])), steps(QString::fromLocal8Bit(argv[2]));
  if (!QDir().mkpath(load.path()) || !QDir().mkpath(steps.path()))
    return 1;
  {
    sxLoadPath::TsxLoadPath path(folder);
    bool dataWritten = false;
    for (const sxLoadPath::TsxSeed& seed : sxLoadPath::MakeSeeds(path)) {
      bool written = true;
      if (seed.FollowUp != TsxFollowUp::None) {
        // The data the step seeds share loads once in the load target.
        if (!dataWritten)
          written = WriteLoad(load, QStringLiteral("data"), seed.XML, true);
        dataWritten = true;
        written = written && WriteStep(steps, QStringLiteral("data"), seed.XML, TsxEntry::PlainXML, seed.FollowUp,
                                       seed.Choice);
      } else {
        const bool whole = seed.Name == QLatin1String("whole");
        written = WriteLoad(load, seed.Name, seed.XML, whole);
        if (whole)
          for (int i = 0; written && i < static_cast<int>(std::size(cSteps)); ++i)
            written = WriteStep(steps, seed.Name, seed.XML, TsxEntry::Compressed, cSteps[i], 4 * i + 1);
        else if (seed.Name.startsWith(QLatin1String("version-")))
          written = WriteStep(steps, seed.Name, seed.XML, TsxEntry::PlainXML, TsxFollowUp::ConvertMainCurrency, 5);
      }
      if (!written) {
        std::fprintf(stderr, "load_path_seeds: cannot write %s\n", qPrintable(seed.Name));
        return 1;
      }
    }
  }
  for (int i = 3; i < argc; ++i) {
    QFile sample(QString::fromLocal8Bit(argv[i]));
    const QString name = QFileInfo(sample.fileName()).completeBaseName();
    if (!sample.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "load_path_seeds: cannot read %s\n", argv[i]);
      return 1;
    }
    const QByteArray xml = sample.readAll();
    if (!WriteLoad(load, name, xml, true) ||
        !WriteStep(steps, name, xml, TsxEntry::PlainXML, cSteps[(i - 3) % std::size(cSteps)], i)) {
      std::fprintf(stderr, "load_path_seeds: cannot copy %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
