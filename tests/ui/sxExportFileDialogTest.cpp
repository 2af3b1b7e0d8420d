// The export's save dialog lists a folder's entries with their kind in Russian ("Folder" showed
// in English) and its size, kind and date columns whole (the date read "13.12.2…6 23:51").

#include "ui/sxExportFileDialog.h"

#include "support/sxTestSupport.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeView>
#include <gtest/gtest.h>

// FileTypeText is checked on its own, with no dialog shown: a folder, a file with a suffix and a
// file without one each map to their own Russian kind. Only the folder is created here; the two
// file paths stay unmade by this test.
TEST(ExportFileDialog, TheKindOfAnEntryIsRussian)
{
  const QString home = sxTest::HomeFolder();
  // The folder exists on disk so that its QFileInfo describes a real directory and yields "Папка"
  // rather than a plain file's kind.
  QDir(home).mkpath(QStringLiteral("Выгрузки"));
  struct TsxCase
  {
    const char* Name;
    QString Path;
    QString Kind;
  };
  const TsxCase cases[] = {
    {"a folder", home + QStringLiteral("/Выгрузки"), QStringLiteral("Папка")},
    {"a CSV file", home + QStringLiteral("/Tallyra.csv"), QStringLiteral("Файл CSV")},
    {"a file without a suffix", home + QStringLiteral("/README"), QStringLiteral("Файл")},
  };
  for (const TsxCase& c : cases)
    EXPECT_EQ(TsxExportFileDialog::FileTypeText(QFileInfo(c.Path)), c.Kind) << c.Name;
}

TEST(ExportFileDialog, TheListShowsKindsInRussianAndItsColumnsWhole)
{
  // A subfolder of its own, so that the list holds just the folder and the file made below; the
  // row count of 2 that the rest of the test waits for and indexes by depends on this.
  const QString home = sxTest::HomeFolder() + QStringLiteral("/export-dialog");
  QDir(home).mkpath(QStringLiteral("Выгрузки"));
  QFile file(home + QStringLiteral("/Tallyra-2026.csv"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("a;b\n");
  file.close();

  QWidget parent;
  TsxExportFileDialog given(&parent);
  const std::unique_ptr<QFileDialog> dialog = given.MakeDialog(home + QStringLiteral("/Tallyra-2026.csv"));
  // The non-native dialog is forced so that its tree view can be found by object name and its
  // model read; a native dialog has no Qt child widgets to inspect.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setViewMode(QFileDialog::Detail);
  dialog->resize(640, 400);
  dialog->show();
  auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_TRUE(details);
  QAbstractItemModel* model = details->model();
  // The folder's entries come from a thread.
  QElapsedTimer clock;
  clock.start();
  // Events run in 50 ms slices until both entries have arrived or 5 seconds have passed, so the
  // assertion that follows fails on a timeout instead of reading a half-filled model.
  while (model->rowCount(details->rootIndex()) < 2 && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(model->rowCount(details->rootIndex()), 2);
  // One more pass over queued events once the rows are in, before any column width is measured.
  QCoreApplication::processEvents();

  // Model columns as the detail view uses them: 1 is the size, 2 the kind and 3 the date; the name
  // column 0 is not checked.
  constexpr int cType = 2;
  constexpr int cDate = 3;
  QStringList kinds;
  for (int r = 0; r < 2; ++r)
    kinds << model->index(r, cType, details->rootIndex()).data().toString();
  // The row order is not fixed, so the two kinds are sorted before comparing: "Папка" sorts before
  // "Файл CSV".
  kinds.sort();
  EXPECT_EQ(kinds, (QStringList{QStringLiteral("Папка"), QStringLiteral("Файл CSV")}));

  // Each of the size, kind and date columns is as wide as its widest text and its title.
  const QFontMetrics metrics(details->font());
  for (const int column : {1, cType, cDate}) {
    const int width = details->columnWidth(column);
    // A column passes only if it is at least as wide as its header's hint, which covers the title,
    // and strictly wider than the advance of every cell's text, so no text can be cut.
    EXPECT_GE(width, details->header()->sectionSizeHint(column)) << "column " << column;
    for (int r = 0; r < 2; ++r) {
      const QString text = model->index(r, column, details->rootIndex()).data().toString();
      EXPECT_GT(width, metrics.horizontalAdvance(text)) << "column " << column << ": " << text.toStdString();
    }
  }
  dialog->hide();
}
