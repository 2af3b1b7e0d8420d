// How a number is fitted into its cell: the largest size that holds it, down to the smallest
// one the grid allows, and "###" when none does; never a number cut by the clip. A grid whose
// widths follow its figures allows none below the row's own.

#include "grid/sxSimpleNodeRenderer.h"

#include <gtest/gtest.h>

TEST(CellTextFit, TheLargestSizeThatHoldsTheNumberElseHashes)
{
  // Six pixels a character at size 10, one less a size below.
  const auto widthAt = [](int ASize, const QString& AText) { return static_cast<int>(AText.size()) * (ASize - 4); };
  constexpr int Readable = sxCellTextFit::SmallestReadableSize;
  struct TsxCase
  {
    const char* Name;
    QString Text;
    int Size;
    int Smallest;
    int Available;
    QString Shown;
    int ShownSize;
  };
  const QString huge = QStringLiteral("1 000 000 079 499"); // 17 characters
  const TsxCase cases[] = {
    {"fits as it is", QStringLiteral("1 500"), 10, Readable, 60, QStringLiteral("1 500"), 10},
    {"exactly as wide as the cell", QStringLiteral("1 500"), 10, Readable, 30, QStringLiteral("1 500"), 10},
    {"one size smaller", QStringLiteral("1 500"), 10, Readable, 29, QStringLiteral("1 500"), 9},
    {"at the smallest readable size", huge, 10, Readable, 17, huge, Readable},
    {"not even there: hashes, never a cut number", huge, 10, Readable, 16, QStringLiteral("###"), 10},
    {"a cell without room", QStringLiteral("5"), 10, Readable, 0, QStringLiteral("###"), 10},
    {"a size already below the smallest is kept when it fits", QStringLiteral("12"), 6, Readable, 4,
     QStringLiteral("12"), 6},
    {"the row's font only: fits as it is", QStringLiteral("1 500"), 10, 10, 30, QStringLiteral("1 500"), 10},
    {"the row's font only: a pixel short, hashes at the same size", QStringLiteral("1 500"), 10, 10, 29,
     QStringLiteral("###"), 10},
    {"the row's font only: room at a far smaller size is not taken", huge, 10, 10, 17, QStringLiteral("###"), 10},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const sxCellTextFit::TsxFit fit = sxCellTextFit::FitNumber(c.Text, c.Size, c.Smallest, c.Available, widthAt);
    EXPECT_EQ(fit.Text.toStdString(), c.Shown.toStdString());
    EXPECT_EQ(fit.Size, c.ShownSize);
  }
}

// A text wider than its cell ends in "…" where the cell ends, so that a cut title reads as cut
// ("Машина (двойной щелчок чтоб" read as a word of its own); a text that fits is left alone.
TEST(CellTextFit, ATextThatDoesNotFitEndsInTheMarkOfItsCut)
{
  // Six pixels a character, the mark among them.
  const auto widthOf = [](const QString& AText) { return static_cast<int>(AText.size()) * 6; };
  struct TsxCase
  {
    const char* Name;
    QString Text;
    int Available;
    QString Shown;
  };
  const QString cash = QStringLiteral("Наличные"); // 48 pixels
  const QString car = QStringLiteral("Машина (двойной щелчок)");
  const TsxCase cases[] = {
    {"fits with room to spare", cash, 60, cash},
    {"exactly as wide as the cell", cash, 48, cash},
    {"a pixel short: cut, and the mark shows the cut", cash, 47, QStringLiteral("Наличн…")},
    {"the beginning and the mark exactly as wide as the cell", cash, 42, QStringLiteral("Наличн…")},
    {"a pixel less: a character less", cash, 41, QStringLiteral("Налич…")},
    {"no blank before the mark", car, 48, QStringLiteral("Машина…")},
    {"room for the mark alone", cash, 6, QStringLiteral("…")},
    {"not even for the mark: the mark, for the clip to cut", cash, 3, QStringLiteral("…")},
    {"an empty text stays empty", QString(), 30, QString()},
    {"an empty text in a cell without room", QString(), 0, QString()},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(sxCellTextFit::FitText(c.Text, c.Available, widthOf).toStdString(), c.Shown.toStdString());
  }
}

// A comment typed on two lines shows its lines one under another, as many as the cell holds;
// when some find no room the last shown ends in the mark, so the cell does not read as all of it.
TEST(CellTextFit, ATextOfSeveralLinesShowsTheLinesTheCellHoldsAndMarksTheRest)
{
  const auto widthOf = [](const QString& AText) { return static_cast<int>(AText.size()) * 6; };
  struct TsxCase
  {
    const char* Name;
    QString Text;
    int Available;
    int Lines;
    QStringList Shown;
  };
  const QString two = QStringLiteral("Подарки\nдетям");
  const TsxCase cases[] = {
    {"room for both lines", two, 60, 2, {QStringLiteral("Подарки"), QStringLiteral("детям")}},
    {"room for one: the first, marked", two, 60, 1, {QStringLiteral("Подарки…")}},
    {"no room in height at all: still the first, marked", two, 60, 0, {QStringLiteral("Подарки…")}},
    {"the first cut by the width keeps one mark", two, 36, 1, {QStringLiteral("Подар…")}},
    {"each line cut by the width on its own", two, 30, 2, {QStringLiteral("Пода…"), QStringLiteral("детям")}},
    {"Windows line breaks", QStringLiteral("один\r\nдва\rтри"), 60, 3,
     {QStringLiteral("один"), QStringLiteral("два"), QStringLiteral("три")}},
    {"three lines in room for two", QStringLiteral("а\nб\nв"), 60, 2, {QStringLiteral("а"), QStringLiteral("б…")}},
    {"a blank at the end of the shown line goes before the mark", QStringLiteral("чек \nдва"), 60, 1, {QStringLiteral("чек…")}},
    {"a line break at the end adds nothing to mark", QStringLiteral("чек\n\n"), 60, 1, {QStringLiteral("чек")}},
    {"an empty first line: the words that follow", QStringLiteral("\nчек"), 60, 1, {QStringLiteral("чек")}},
    {"blank lines first, then two", QStringLiteral("\r\n \r\nчек\nдва"), 60, 1, {QStringLiteral("чек…")}},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(sxCellTextFit::FitLines(c.Text, c.Available, c.Lines, widthOf).join(QLatin1Char('|')).toStdString(),
              c.Shown.join(QLatin1Char('|')).toStdString());
  }
  EXPECT_TRUE(sxCellTextFit::HasLineBreak(two));
  EXPECT_TRUE(sxCellTextFit::HasLineBreak(QStringLiteral("а\rб")));
  EXPECT_FALSE(sxCellTextFit::HasLineBreak(QStringLiteral("Подарки детям")));
}
