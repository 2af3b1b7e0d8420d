#pragma once
// The decisions behind the main window's hot links, apart from the widgets: which carousel
// group fits the active page, where the cheque and transfer links go, and which item of the
// diagram menu stands for which diagram.

#include "pages/sxMoneyPages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace sxCarouselGroups {

// What the row a filtered operations tab lists is, as far as the carousel cares.
enum class TsxFilterRowKind : std::uint8_t
{
  frkNone,           // the page is no filtered operations tab
  frkNotPortfolio,   // a category, a tag or a row the portfolio does not hold
  frkCurrentAccount, // the current accounts or a row under them
  frkCredit,         // the loans or a row under them
  frkDepositsGroup,  // the deposits group itself
  frkDeposit,        // a row under the deposits
  frkOtherPortfolio  // any other row of the portfolio
};

struct TsxPageFacts
{
  TsxMoneyPage Page = TsxMoneyPage::mpgUnknown;
  // The tab's internal name.
  QByteArray InternalName;
  TsxFilterRowKind FilterRow = TsxFilterRowKind::frkNone;
};

// The carousel's group for the active page; none when the group shown stays.
std::optional<QString> GroupForPage(const TsxPageFacts& AFacts);

struct TsxHotLinksFacts
{
  QString CenterGroup;
  int WindowWidth = 0;
  bool AllYearsMode = false;
  // The year choice shows "Все года".
  bool ShowsAllYears = false;
  int ChequeWidth = 0;
};

struct TsxHotLinksPlaces
{
  // The cheque and the transfer links show or hide together.
  bool Visible = false;
  int ChequeLeft = 0;
  int TransferLeft = 0;
};

// Where the cheque and transfer links go: only beside the operations' group, and not on a
// narrow window in the all-years mode, whose longer year caption needs the room.
TsxHotLinksPlaces ArrangeHotLinks(const TsxHotLinksFacts& AFacts);

// Whether the items of a group menu the carousel opens can be used: the simple accounting mode
// hides the loans and the mutual funds, so their operations would open on a list with nothing
// to pick and no way to add to it.
bool GroupMenuUsable(const QString& AMenuName, bool AAdvancedAccounting);

// The prefix of the diagram menu's item names; the rest is the diagram's code.
inline const QString cDiagramItemPrefix = QStringLiteral("miDiagram_");
// The item of the diagram shown when no item stands for it.
inline const QString cCustomDiagramItem = QStringLiteral("miDiagram_CUSTOM");

// The diagram code an item selects: the upper-cased part after the prefix; empty for an item
// without the prefix.
QByteArray DiagramCodeOf(const QString& AItemName);
// The item that gets the check mark when the view shows the diagram ACode: the item of that
// code among AItemNames, else the custom diagram's.
QString DiagramItemOf(const QByteArray& ACode, const QStringList& AItemNames);

} // namespace sxCarouselGroups
