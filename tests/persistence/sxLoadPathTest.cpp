// The whole load path of a data file, from its bytes to fresh grids, as the fuzzer drives it:
// every registered grid loader is reached, what the grids save loads back through both
// entries, and every input the fuzzer found faults with (tests/data/fuzz) now fails cleanly
// with EsxFileCorrupt.

#include "sxLoadPath.h"

#include "persistence/sxCompressedForm.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using sxLoadPath::TsxEntry;

QString Describe(const std::vector<sxLoadPath::TsxStep>& ASteps)
{
  QStringList lines;
  for (const sxLoadPath::TsxStep& step : ASteps)
    lines.append(step.GridClassName + (step.Config ? QStringLiteral(" config: ") : QStringLiteral(" data: ")) +
                 (step.Failure.isEmpty() ? QStringLiteral("loaded") : step.Failure));
  return lines.join(QLatin1Char('\n'));
}

// Inputs as the fuzzer writes them: the first byte chooses the entry (even: the compressed
// form, odd: plain XML), the rest are the file.
std::vector<sxLoadPath::TsxStep> LoadFuzzInput(const QByteArray& AInput)
{
  const TsxEntry entry = (AInput.at(0) & 1) ? TsxEntry::PlainXML : TsxEntry::Compressed;
  return sxLoadPath::LoadEveryGrid(AInput.mid(1), entry, sxTest::HomeFolder());
}

class LoadPath : public testing::Test
{
protected:
  // The fuzzer's cap, so that an input that went past it goes past it here too.
  void SetUp() override { sxCompressedForm::SetDataFileInflateLimitForTests(sxLoadPath::FuzzInflateCap); }
  void TearDown() override { sxCompressedForm::SetDataFileInflateLimitForTests(0); }
};

} // namespace

TEST_F(LoadPath, EveryRegisteredLoaderIsReached)
{
  EXPECT_FALSE(sxLoadPath::RegisteredGrids().isEmpty());
  EXPECT_EQ(sxLoadPath::GridsWithoutFactory(), QStringList()) << "add their grids to fuzz/sxLoadPath.cpp";
}

TEST_F(LoadPath, WhatTheGridsSaveLoadsThroughBothEntries)
{
  const QByteArray saved = sxLoadPath::SaveEveryGrid(sxTest::HomeFolder());
  ASSERT_FALSE(saved.isEmpty());
  for (const QByteArray& input : {QByteArray(1, '\1') + saved, QByteArray(1, '\0') + sxCompressedForm::Encode(saved)}) {
    const auto steps = LoadFuzzInput(input);
    EXPECT_EQ(steps.size(), 2 * static_cast<size_t>(sxLoadPath::RegisteredGrids().size()));
    for (const sxLoadPath::TsxStep& step : steps)
      EXPECT_TRUE(step.Failure.isEmpty()) << qPrintable(Describe(steps));
  }
}

TEST_F(LoadPath, WhatTheFuzzerFoundFailsCleanly)
{
  const QDir folder(QStringLiteral(TALLYRA_TEST_DATA "/fuzz"));
  const QStringList names = folder.entryList(QDir::Files, QDir::Name);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray input = file.readAll();
    ASSERT_FALSE(input.isEmpty());
    std::vector<sxLoadPath::TsxStep> steps;
    try {
      steps = LoadFuzzInput(input);
    } catch (const std::exception& E) {
      ADD_FAILURE() << "escaped the load path: " << E.what();
      continue;
    }
    EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [](const sxLoadPath::TsxStep& S) { return S.Corrupt; }))
      << qPrintable(Describe(steps));
  }
}
