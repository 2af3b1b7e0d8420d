/*
 * Turns a holding's dated inflows and outflows into its highest balance and its latest holding
 * term, names the group a holding is listed under, and writes a term's length as Russian years,
 * months or days. TopBalance and HoldingTerm run the same merged walk, which hands each flow's
 * date and the running balance to a callback. TermText uses the private plural helper for the
 * years part.
 */
#include "pages/sxInvestReviewRules.h"

#include "core/sxDateRoutines.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace sxInvestReview {

namespace {

// A balance this close to nothing is nothing: sums of rounded amounts leave such rests.
constexpr double Nothing = 0.005;

// Walks both lists merged by date (on one date the inflow first), telling each flow's date
// and the balance after it.
template <typename TStep>
void Walk(const std::vector<TsxFlow>& AInflows, const std::vector<TsxFlow>& AOutflows, TStep AStep)
{
  // Both lists must already be in date order. The walk only merges them and never sorts.
  std::size_t i = 0;
  std::size_t o = 0;
  double balance = 0;
  while (i < AInflows.size() || o < AOutflows.size()) {
    const bool takeInflow =
      i < AInflows.size() && (o >= AOutflows.size() || AInflows[i].Date <= AOutflows[o].Date);
    const TsxFlow& flow = takeInflow ? AInflows[i++] : AOutflows[o++];
    balance += takeInflow ? flow.Value : -flow.Value;
    AStep(flow.Date, balance);
  }
}

// Picks the Russian plural from the last two digits. 21 gives ones 1 and tens 21, so "год"; 12
// gives ones 2 but tens 12, so "лет"; 24 gives "года".
QString YearsText(int AYears)
{
  const int tens = AYears % 100;
  const int ones = AYears % 10;
  const char* word = "лет";
  if (ones == 1 && tens != 11)
    word = "год";
  else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
    word = "года";
  return QStringLiteral("%1 %2").arg(AYears).arg(QString::fromUtf8(word));
}

} // namespace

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
  // An owner title with no " - " comes out as the whole title, trimmed. Unless trimming changed
  // it, that title goes to the catch-all group, as does any grouping other than owner or currency.
  if (result.isEmpty() || result.compare(QStringLiteral("Dummy"), Qt::CaseInsensitive) == 0 ||
      result.compare(ATitle, Qt::CaseInsensitive) == 0)
    return OtherGroupTitle();
  return result;
}

double TopBalance(const std::vector<TsxFlow>& AInflows, const std::vector<TsxFlow>& AOutflows)
{
  double top = 0;
  Walk(AInflows, AOutflows, [&top](TDateTime, double ABalance) { top = std::max(top, ABalance); });
  return top;
}

std::optional<TsxTerm> HoldingTerm(const std::vector<TsxFlow>& AInflows, const std::vector<TsxFlow>& AOutflows,
                                   TDateTime AToday)
{
  std::optional<TsxTerm> term;
  bool holding = false;
  Walk(AInflows, AOutflows, [&](TDateTime ADate, double ABalance) {
    // Each rise above nothing starts a new term, so the result is the latest one. With in 100,
    // then out 100, then in 50, the term starts at the date of the 50.
    const bool holds = ABalance > Nothing;
    if (holds && !holding)
      term = TsxTerm{ADate, ADate, false};
    else if (!holds && holding) {
      term->End = ADate;
      term->Closed = true;
    }
    holding = holds;
  });
  if (term && !term->Closed)
    term->End = AToday;
  // Whole days are compared, so a term that starts later on today's date is still kept.
  if (term && std::floor(term->Start) > std::floor(AToday))
    return std::nullopt;
  return term;
}

QString TermText(TDateTime AStart, TDateTime AEnd)
{
  const QDate start = TsxDateRoutines::DateOf(AStart);
  const QDate end = TsxDateRoutines::DateOf(AEnd);
  int months = (end.year() - start.year()) * 12 + end.month() - start.month();
  // A month counts only once its day is reached. 31 Jan to 28 Feb gives 1 - 1 = 0 months, so the
  // text is "28 дн.". 27 months give "2 года 3 мес.".
  if (end.day() < start.day())
    --months;
  if (months < 1)
    return QStringLiteral("%1 дн.").arg(std::max<qint64>(1, start.daysTo(end)));
  QStringList parts;
  if (months >= 12)
    parts << YearsText(months / 12);
  if (months % 12 != 0)
    parts << QStringLiteral("%1 мес.").arg(months % 12);
  return parts.join(QLatin1Char(' '));
}

} // namespace sxInvestReview
