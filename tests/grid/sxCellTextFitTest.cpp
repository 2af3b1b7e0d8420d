// How a number is fitted into its cell: the largest size that holds it, down to the
// smallest readable one, and "###" when none does; never a number cut by the clip.

#include "grid/sxSimpleNodeRenderer.h"

#include <gtest/gtest.h>

TEST(CellTextFit, TheLargestSizeThatHoldsTheNumberElseHashes)
{
  // Six pixels a character at size 10, one less a size below.
  const auto widthAt = [](int ASize, const QString& AText) { return static_cast<int>(AText.size()) * (ASize - 4); };
  struct TsxCase
  {
    const char* Name;
    QString Text;
    int Size;
    int Available;
    QString Shown;
    int ShownSize;
  };
  const QString huge = QStringLiteral("1 000 000 079 499"); // 17 characters
  const TsxCase cases[] = {
    {"fits as it is", QStringLiteral("1 500"), 10, 60, QStringLiteral("1 500"), 10},
    {"exactly as wide as the cell", QStringLiteral("1 500"), 10, 30, QStringLiteral("1 500"), 10},
    {"one size smaller", QStringLiteral("1 500"), 10, 29, QStringLiteral("1 500"), 9},
    {"at the smallest readable size", huge, 10, 17, huge, sxCellTextFit::SmallestReadableSize},
    {"not even there: hashes, never a cut number", huge, 10, 16, QStringLiteral("###"), 10},
    {"a cell without room", QStringLiteral("5"), 10, 0, QStringLiteral("###"), 10},
    {"a size already below the smallest is kept when it fits", QStringLiteral("12"), 6, 4, QStringLiteral("12"), 6},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const sxCellTextFit::TsxFit fit = sxCellTextFit::FitNumber(c.Text, c.Size, c.Available, widthAt);
    EXPECT_EQ(fit.Text.toStdString(), c.Shown.toStdString());
    EXPECT_EQ(fit.Size, c.ShownSize);
  }
}
