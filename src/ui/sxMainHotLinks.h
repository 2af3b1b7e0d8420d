#pragma once
// The main window's strip of hot links and its tool buttons: the menu carousel across the top
// with the group of links that fits the active page, the menu link, the year link, the cheque
// and transfer links; the tool-button panel on the left edge; and the diagram menu of the
// analytics group. A link or a button only starts a command: the window's actions (found by
// name), its commands and its group menus do the work.

#include "platform/sxColor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class TfrmMain;
class TsxHyperlink;
class TsxHyperlinkMenu;
class TsxMenuCarousel;
class TsxMenuCarouselItem;
class TsxMoneyPages;

// What a hot link does on a click.
enum class TsxHotLinkClick : std::uint8_t
{
  hlcNewIncome,
  hlcNewExpense,
  hlcGroupMenu,  // opens the operations' group menu named Target
  hlcDiagrams,   // opens the diagram menu
  hlcAddTag,
  hlcAddTagGroup,
  hlcCreditRepayment,
  hlcAction      // runs the window's action named Target
};

struct TsxHotLinkDef
{
  QString Caption;
  QString Group;
  TColor Color;
  QString Hint;
  TsxHotLinkClick Click;
  QString Target;
};

class TsxMainHotLinks : public QObject
{
public:
  // Puts the carousel and the tool buttons round the window's pages and follows the pages'
  // changes of the active page, the analytics view's diagram and the compact view.
  explicit TsxMainHotLinks(TfrmMain& AForm);
  ~TsxMainHotLinks() override;

  // The carousel's links in their order.
  static const std::vector<TsxHotLinkDef>& Definitions();

  TsxMenuCarousel* Carousel() const;
  TsxHyperlinkMenu* MenuLink() const { return FlnkMenu; }
  TsxHyperlink* ChequeLink() const { return FlnkCheque; }
  TsxHyperlink* TransferLink() const { return FlnkTransfer; }
  QWidget* ToolButtons() const { return FpnlToolButtons; }
  QMenu* DiagramsMenu() const { return FpmDiagrams; }

  // The year link at the right, the cheque and transfer links where the width, the year
  // choice and the group shown leave room for them.
  void ArrangeHotLinks();
  // The group that fits the active page, then the page's item becomes the default of the
  // tab list.
  void MoneyPageChanged();
  // The tool buttons show exactly outside the compact view.
  void CompactViewChanged();
  // The item chosen in the diagram menu: its check mark and its diagram.
  void SelectDiagram(QAction* AItem);
  // The analytics view shows another diagram: its item gets the check mark.
  void AnalyticsDiagramSelected();

protected:
  // The carousel's own resizes place the links again.
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void CreateCarousel(QWidget* AParent);
  void CreateToolButtons(QWidget* AParent);
  void CreateDiagramsMenu();
  void LinkClicked(const TsxHotLinkDef& ADef, TsxMenuCarouselItem* AItem);
  // The operations' group menu of the item, once it is there.
  void ResolveGroupMenu(const TsxHotLinkDef& ADef, TsxMenuCarouselItem* AItem);
  // Disables the items of a group menu the accounting mode leaves nothing to work on, until the
  // menu closes.
  void DisableUnusableGroupMenu(const TsxHotLinkDef& ADef, TsxMenuCarouselItem* AItem);
  TsxHyperlink* CreateSideLink(const QString& AName, const QString& ACaption, const QString& AHint,
                               TColor AUnderline, const QString& AAction);
  void TriggerAction(const QString& AName) const;
  void SetActivePagesMenuItemAsDefault();

  TfrmMain& FForm;
  QPointer<TsxMoneyPages> FPages;
  // The strip and the links the window places on it (children of the carousel)
  QPointer<TsxMenuCarousel> FCarousel;
  TsxHyperlinkMenu* FlnkMenu = nullptr;
  TsxHyperlink* FlnkCheque = nullptr;
  TsxHyperlink* FlnkTransfer = nullptr;
  // The left edge
  QWidget* FpnlToolButtons = nullptr;
  // The analytics group's menu (a child of the window)
  QMenu* FpmDiagrams = nullptr;
};
