/*
 * Turns plain facts about the window into the decisions for the carousel and its hot links, with
 * no state between calls. GroupForPage tries its tests in a fixed order, and the first that
 * matches decides: fixed pages, the tag tab prefix, analytics and tags, two internal names, the
 * filtered row's kind, then settings. ArrangeHotLinks places the cheque link from the right edge
 * and the transfer link after it. The two diagram functions convert between menu item names and
 * diagram codes.
 */
#include "ui/sxCarouselGroups.h"

namespace sxCarouselGroups {

namespace {

// Below this width the all-years caption leaves no room for the cheque and transfer links.
constexpr int cNarrowWindow = 900;
// The cheque link's left edge from the window's right edge, for the longer all-years
// caption and for a year.
constexpr int cChequeFromRightAllYears = 310;
constexpr int cChequeFromRightYear = 255;
// Gap in pixels between the cheque link's right edge and the transfer link.
constexpr int cTransferGap = 4;

bool SameName(const QByteArray& AName, const char* AOther)
{
  // The comparison ignores case, so "backups" matches too.
  return AName.compare(AOther, Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> GroupForPage(const TsxPageFacts& AFacts)
{
  // These three pages take their group before any name or row test.
  switch (AFacts.Page) {
  case TsxMoneyPage::mpgPortfolioControl:
    return QStringLiteral("Portfolio");
  case TsxMoneyPage::mpgMoneyControl:
    return QStringLiteral("MC");
  case TsxMoneyPage::mpgMoneyOperations:
    return QStringLiteral("Operations");
  default:
    break;
  }
  // A tag's operations tab.
  if (AFacts.InternalName.left(5).compare("Tags:", Qt::CaseInsensitive) == 0)
    return QStringLiteral("Operations");
  // These page tests come after the tag prefix, so a tab with that prefix gets the operations
  // group whatever its page.
  if (AFacts.Page == TsxMoneyPage::mpgAnalytics)
    return QStringLiteral("Analytics");
  if (AFacts.Page == TsxMoneyPage::mpgTags)
    return QStringLiteral("TAG");
  if (SameName(AFacts.InternalName, "BACKUPS"))
    return QStringLiteral("Backups");
  if (SameName(AFacts.InternalName, "IMPORTFILE"))
    return QStringLiteral("ImportFile");
  // The row kind counts only when no page or name test has matched.
  switch (AFacts.FilterRow) {
  case TsxFilterRowKind::frkCredit:
    return QStringLiteral("CREDIT");
  case TsxFilterRowKind::frkDepositsGroup:
    return QStringLiteral("DEPOSIT_LIST");
  case TsxFilterRowKind::frkDeposit:
    return QStringLiteral("DEPOSIT");
  case TsxFilterRowKind::frkOtherPortfolio:
    return QStringLiteral("Portfolio");
  case TsxFilterRowKind::frkNotPortfolio:
  case TsxFilterRowKind::frkCurrentAccount:
    return QStringLiteral("Operations");
  case TsxFilterRowKind::frkNone:
    break;
  }
  // Settings gets an explicit group, while every other page left over keeps the group shown.
  if (AFacts.Page == TsxMoneyPage::mpgSettings)
    return QStringLiteral("-");
  return std::nullopt;
}

TsxHotLinksPlaces ArrangeHotLinks(const TsxHotLinksFacts& AFacts)
{
  TsxHotLinksPlaces places;
  // At width 800 in the all-years mode the links are hidden. At width 1000 in that mode the cheque
  // link goes at 690, and with a cheque width of 120 the transfer link goes at 814. For a year at
  // width 1000 the cheque link goes at 745.
  places.Visible = QString::compare(AFacts.CenterGroup, QStringLiteral("Operations"), Qt::CaseInsensitive) == 0 &&
                   !(AFacts.WindowWidth < cNarrowWindow && AFacts.AllYearsMode);
  if (!places.Visible)
    return places;
  places.ChequeLeft = AFacts.WindowWidth - (AFacts.ShowsAllYears || AFacts.AllYearsMode ? cChequeFromRightAllYears
                                                                                         : cChequeFromRightYear);
  places.TransferLeft = places.ChequeLeft + AFacts.ChequeWidth + cTransferGap;
  return places;
}

bool GroupMenuUsable(const QString& AMenuName, bool AAdvancedAccounting)
{
  // In the advanced mode every menu can be used; otherwise only these two are refused.
  if (AAdvancedAccounting)
    return true;
  return AMenuName != QLatin1String("pmCredits") && AMenuName != QLatin1String("pmMutualFunds");
}

QByteArray DiagramCodeOf(const QString& AItemName)
{
  // An item name without the prefix gives an empty code; "miDiagram_abc" gives "ABC".
  if (!AItemName.startsWith(cDiagramItemPrefix))
    return {};
  return AItemName.mid(cDiagramItemPrefix.size()).toUpper().toUtf8();
}

QString DiagramItemOf(const QByteArray& ACode, const QStringList& AItemNames)
{
  const QString name = cDiagramItemPrefix + QString::fromUtf8(ACode);
  // With code "ABC", the result is "miDiagram_ABC" when that name is in the list, otherwise the
  // custom diagram's item.
  return AItemNames.contains(name) ? name : cCustomDiagramItem;
}

} // namespace sxCarouselGroups
