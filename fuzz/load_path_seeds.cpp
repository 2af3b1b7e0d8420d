// Writes the fuzzer's seed corpus into the folder given: the data file that fresh grids save
// (default configuration of every registered grid), and the sample data files given after it,
// each in both entries (the first byte chooses: 0 the compressed form, 1 plain XML).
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

bool WriteBothEntries(const QDir& ACorpus, const QString& AName, const QByteArray& AXML)
{
  return Write(ACorpus.filePath(AName + QStringLiteral(".plain")), QByteArray(1, '\1') + AXML) &&
         Write(ACorpus.filePath(AName + QStringLiteral(".compressed")),
               QByteArray(1, '\0') + sxCompressedForm::Encode(AXML));
}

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
  const QByteArray saved = sxLoadPath::SaveEveryGrid(folder);
  if (saved.isEmpty() || !WriteBothEntries(corpus, QStringLiteral("saved-grids"), saved)) {
    std::fprintf(stderr, "load_path_seeds: the grids saved nothing\n");
    return 1;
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
