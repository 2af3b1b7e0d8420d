#include "pages/sxInvestReviewRules.h"

#include <algorithm>

namespace sxInvestReview {

QString OtherGroupTitle()
{
  return QStringLiteral("Прочее");
}

QString GroupTitle(TsxPortfolioCategoriesGroupBy AKind, const QString& ATitle, const QString& ACurrencyAbbr)
{
  QString result;
  switch (AKind) {
  case TsxPortfolioCategoriesGroupBy::pcgbOwner: {
    const int at = ATitle.indexOf(QStringLiteral(" - "));
    result = (at < 0 ? ATitle : ATitle.left(at)).trimmed();
    break;
  }
  case TsxPortfolioCategoriesGroupBy::pcgbCurrency:
    result = ACurrencyAbbr;
    break;
  default:
    break;
  }
  if (result.isEmpty() || result.compare(QStringLiteral("Dummy"), Qt::CaseInsensitive) == 0 ||
      result.compare(ATitle, Qt::CaseInsensitive) == 0)
    return OtherGroupTitle();
  return result;
}

double TopBalance(const std::vector<TsxFlow>& AInflows, const std::vector<TsxFlow>& AOutflows)
{
  std::size_t i = 0;
  std::size_t o = 0;
  double balance = 0;
  double top = 0;
  while (i < AInflows.size() || o < AOutflows.size()) {
    const bool takeInflow =
      i < AInflows.size() && (o >= AOutflows.size() || AInflows[i].Date <= AOutflows[o].Date);
    if (takeInflow)
      balance += AInflows[i++].Value;
    else
      balance -= AOutflows[o++].Value;
    top = std::max(top, balance);
  }
  return top;
}

} // namespace sxInvestReview
