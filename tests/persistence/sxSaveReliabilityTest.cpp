// A data file is always either the old or the new one, whatever happens during a save:
// a failure at any step of writing it, or the process killed at any moment.

#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "persistence/sxSafeFileSaver.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <random>

namespace {

constexpr int cOperations = 15000;
const char* const cLoopFileVariable = "TALLYRA_SAVE_LOOP_FILE";

// A document of the size of a 15,000-operation file whose every operation carries the
// generation it was written in, so that a mix of two saves shows.
TsxXMLDocument makeDocument(int AGeneration)
{
  TsxXMLDocument doc = sxNewXMLDocument();
  pugi::xml_node root = doc->append_child("TallyraFile");
  root.append_attribute("Generation") = AGeneration;
  pugi::xml_node ops = root.append_child("Operations");
  for (int i = 0; i < cOperations; ++i) {
    pugi::xml_node op = ops.append_child("Op");
    op.append_attribute("ID") = QStringLiteral("{%1-4A6B-9C3D-%2}").arg(i, 8, 16, QLatin1Char('0')).arg(AGeneration, 12, 10, QLatin1Char('0')).toUtf8().constData();
    op.append_attribute("Date") = 45000 + i / 40;
    op.append_attribute("CurrencySum") = (i % 997) * 13.25 + AGeneration;
    op.append_attribute("Comment") = "Продукты на неделю";
    op.append_attribute("Generation") = AGeneration;
  }
  return doc;
}

// The generation of a consistent file; -1 when it does not load or mixes generations.
int loadedGeneration(const QString& APath)
{
  TsxFiles::Clear();
  TsxXMLDocument doc;
  if (!TsxFiles::LoadFrom(doc, APath) || !doc)
    return -1;
  const pugi::xml_node root = doc->child("TallyraFile");
  const int generation = root.attribute("Generation").as_int(-1);
  int count = 0;
  for (pugi::xml_node op : root.child("Operations").children("Op")) {
    if (op.attribute("Generation").as_int(-2) != generation)
      return -1;
    ++count;
  }
  TsxFiles::Clear();
  return count == cOperations ? generation : -1;
}

void saveGeneration(const QString& APath, int AGeneration)
{
  TsxFiles::SaveTo(makeDocument(AGeneration), APath);
  TsxFiles::FlushBuffers();
}

class SaveReliability : public testing::Test
{
protected:
  void SetUp() override
  {
    folder = sxTest::HomeFolder() + QStringLiteral("/TallyraFiles");
    QDir().mkpath(folder);
    target = folder + QStringLiteral("/iCurrentUserData.idt");
    temp = TsxSafeFileSaver::TempFileName(target);
  }
  void TearDown() override
  {
    TsxSafeFileSaver::SetFaultFunc(nullptr);
    TsxFiles::Clear();
  }

  QString folder;
  QString target;
  QString temp;
};

} // namespace

TEST_F(SaveReliability, AFailureAtAnyStepOfASaveKeepsTheOldFileAndTheChangesPending)
{
  struct
  {
    const char* Name;
    TsxSafeSaveStep Step;
    int Code;
    bool OldFileKept;
  } cases[] = {
      {"temporary file", TsxSafeSaveStep::sssCreateTemp, EACCES, true},
      {"writing", TsxSafeSaveStep::sssWrite, ENOSPC, true},
      {"flush", TsxSafeSaveStep::sssFlush, EIO, true},
      {"rename", TsxSafeSaveStep::sssRename, EXDEV, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxFiles::Clear();
    saveGeneration(target, 1);
    const QByteArray before = sxTest::ReadFile(target);

    TsxSafeFileSaver::SetFaultFunc([&](TsxSafeSaveStep AStep) { return AStep == c.Step ? c.Code : 0; });
    TsxFiles::SaveTo(makeDocument(2), target);
    try {
      TsxFiles::FlushBuffers();
      ADD_FAILURE() << "the failed save was reported as done";
    } catch (const EsxException& E) {
      EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Не удалось сохранить файл \"") + target)) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QString::number(c.Code)));
    }
    EXPECT_FALSE(QFile::exists(temp));
    if (c.OldFileKept) {
      EXPECT_EQ(sxTest::ReadFile(target), before);
    }
    // The changes stay pending: the next flush writes them.
    const int index = TsxFiles::IndexOfFile(target);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(TsxFiles::GetFiles(index).NeedFlush());
    TsxSafeFileSaver::SetFaultFunc(nullptr);
    TsxFiles::FlushBuffers();
    EXPECT_EQ(loadedGeneration(target), 2);
  }
}

// After the rename the file holds the new content: a folder that cannot be flushed makes the
// save less durable, not undone. The save is done (nothing pending, no failure told), and the
// user is left a warning naming the file and the system's code.
TEST_F(SaveReliability, AFolderNotFlushedAfterTheRenameIsASaveDoneWithAWarning)
{
  saveGeneration(target, 1);
  TsxSafeFileSaver::TakeUnconfirmedNote();
  TsxSafeFileSaver::SetFaultFunc([](TsxSafeSaveStep AStep) { return AStep == TsxSafeSaveStep::sssFlushFolder ? EIO : 0; });
  TsxFiles::SaveTo(makeDocument(2), target);
  EXPECT_NO_THROW(TsxFiles::FlushBuffers());
  TsxSafeFileSaver::SetFaultFunc(nullptr);
  EXPECT_FALSE(QFile::exists(temp));
  EXPECT_FALSE(TsxFiles::GetFiles(TsxFiles::IndexOfFile(target)).NeedFlush());
  EXPECT_EQ(loadedGeneration(target), 2);
  const QString note = TsxSafeFileSaver::TakeUnconfirmedNote();
  EXPECT_TRUE(note.startsWith(QStringLiteral("Данные сохранены в файл \"") + target)) << note.toStdString();
  EXPECT_TRUE(note.contains(QString::number(EIO))) << note.toStdString();
  EXPECT_TRUE(TsxSafeFileSaver::TakeUnconfirmedNote().isEmpty()) << "the warning is told once";
}

// Runs only as the child of the next test: saves generation after generation until killed.
TEST_F(SaveReliability, ChildSavesUntilKilled)
{
  const QString path = qEnvironmentVariable(cLoopFileVariable);
  if (path.isEmpty())
    GTEST_SKIP() << "the saving child of KilledWhileSaving";
  for (int generation = 2;; ++generation) {
    saveGeneration(path, generation);
    // The parent times its kill from the first finished save, however slow the start was.
    if (generation == 2) {
      std::fputs("saving\n", stdout);
      std::fflush(stdout);
    }
  }
}

// A hundred kills in four parts of 25, each part a test of its own, so that ctest runs them
// side by side: one part takes a quarter of the time a slow machine needs for the hundred.
class SaveReliabilityKillPart : public SaveReliability, public testing::WithParamInterface<int>
{};

TEST_P(SaveReliabilityKillPart, KilledWhileSavingTheFileIsAlwaysTheOldOrTheNewOneAndLoads)
{
  const int part = GetParam();
  saveGeneration(target, 1);
  std::mt19937 random(20240620 + static_cast<unsigned>(part));
  int killedMidSave = 0;
  int lastGeneration = 1;
  for (int round = 25 * part; round < 25 * (part + 1); ++round) {
    // Every other kill waits for the temporary file, so some kills surely land while the
    // new file is being written, whatever share of a save that is in this build.
    ASSERT_TRUE(sxTest::KillChildMidStep(QStringLiteral("SaveReliability.ChildSavesUntilKilled"), cLoopFileVariable,
                                         target, "saving\n", temp, round, random, 300));

    const int generation = loadedGeneration(target);
    ASSERT_GE(generation, 1) << "round " << round << ": the file is broken or mixed";
    if (QFile::exists(temp))
      ++killedMidSave;
    lastGeneration = generation;
  }
  // The instants did fall inside saves, and the children did get files written.
  EXPECT_GT(killedMidSave, 0);
  EXPECT_GT(lastGeneration, 1);
}

INSTANTIATE_TEST_SUITE_P(Parts, SaveReliabilityKillPart, testing::Range(0, 4));
