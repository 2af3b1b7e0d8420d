// Writes the fuzzer's seed corpus into the folder given: the seeds the money pages save
// (sxLoadPath::MakeSeeds) as plain XML, the whole file and the sample data files given after
// the folder also in the compressed form (the first byte chooses the entry and the step taken
// after the load, a seed that takes one ends with the step tag: sxLoadPath::TsxInput). Behind
// inflating, a compressed seed loads just as its plain twin does: one whole file is enough to
// keep that entry in the corpus, and every other twin would only double the seconds each run
// spends loading its seeds before it mutates anything.
//   load_path_seeds <corpus folder> [sample.xml ...]

#include "sxFuzzProcess.h"
#include "sxLoadPath.h"

#include "persistence/sxCompressedForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

bool Write(const QString& APath, const QByteArray& ABytes)
{
  QFile file(APath);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ABytes) == ABytes.size();
}

bool WritePlain(const QDir& ACorpus, const sxLoadPath::TsxSeed& ASeed)
{
  return Write(ACorpus.filePath(ASeed.Name + QStringLiteral(".plain")),
               sxLoadPath::MakeInput(sxLoadPath::TsxEntry::PlainXML, ASeed.XML, ASeed.FollowUp, ASeed.Choice));
}

bool WriteBothEntries(const QDir& ACorpus, const sxLoadPath::TsxSeed& ASeed)
{
  return WritePlain(ACorpus, ASeed) &&
         Write(ACorpus.filePath(ASeed.Name + QStringLiteral(".compressed")),
               sxLoadPath::MakeInput(sxLoadPath::TsxEntry::Compressed, sxCompressedForm::Encode(ASeed.XML),
                                     ASeed.FollowUp, ASeed.Choice));
}

// The seed that also goes in the compressed form.
const QString cCompressedSeed = QStringLiteral("whole");

} // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: load_path_seeds <corpus folder> [sample.xml ...]\n");
    return 2;
  }
  const QString folder = sxFuzzProcess::Start(argc, argv);
  const QDir corpus(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(corpus.path()))
    return 1;
  {
    sxLoadPath::TsxLoadPath path(folder);
    for (const sxLoadPath::TsxSeed& seed : sxLoadPath::MakeSeeds(path))
      if (!(seed.Name == cCompressedSeed ? WriteBothEntries(corpus, seed) : WritePlain(corpus, seed))) {
        std::fprintf(stderr, "load_path_seeds: cannot write %s\n", qPrintable(seed.Name));
        return 1;
      }
  }
  for (int i = 2; i < argc; ++i) {
    QFile sample(QString::fromLocal8Bit(argv[i]));
    if (!sample.open(QIODevice::ReadOnly) ||
        !WriteBothEntries(corpus, {QFileInfo(sample.fileName()).completeBaseName(), sample.readAll()})) {
      std::fprintf(stderr, "load_path_seeds: cannot copy %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
