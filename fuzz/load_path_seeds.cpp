// Writes the fuzzer's seed corpus into the folder given: the seeds the money pages save
// (sxLoadPath::MakeSeeds) as plain XML, the whole file and the sample data files given after
// the folder also in the compressed form (the first byte chooses: 0 the compressed form, 1
// plain XML). Behind inflating, a compressed seed loads just as its plain twin does: one
// whole file is enough to keep that entry in the corpus, and every other twin would only
// double the seconds each run spends loading its seeds before it mutates anything.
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

bool WritePlain(const QDir& ACorpus, const QString& AName, const QByteArray& AXML)
{
  return Write(ACorpus.filePath(AName + QStringLiteral(".plain")), QByteArray(1, '\1') + AXML);
}

bool WriteBothEntries(const QDir& ACorpus, const QString& AName, const QByteArray& AXML)
{
  return WritePlain(ACorpus, AName, AXML) && Write(ACorpus.filePath(AName + QStringLiteral(".compressed")),
                                                   QByteArray(1, '\0') + sxCompressedForm::Encode(AXML));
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
      if (!(seed.Name == cCompressedSeed ? WriteBothEntries(corpus, seed.Name, seed.XML)
                                         : WritePlain(corpus, seed.Name, seed.XML))) {
        std::fprintf(stderr, "load_path_seeds: cannot write %s\n", qPrintable(seed.Name));
        return 1;
      }
  }
  for (int i = 2; i < argc; ++i) {
    QFile sample(QString::fromLocal8Bit(argv[i]));
    if (!sample.open(QIODevice::ReadOnly) ||
        !WriteBothEntries(corpus, QFileInfo(sample.fileName()).completeBaseName(), sample.readAll())) {
      std::fprintf(stderr, "load_path_seeds: cannot copy %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
