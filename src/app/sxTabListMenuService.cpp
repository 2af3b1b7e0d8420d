/*
 * Keeps the main window's page menu in step with the money pages. InitTabListMenuItems builds the
 * fixed-page items and a separator, and AddTabMenuItemByTabIndex appends one item per category
 * tab. RefreshTabMenuItems, tied by SetTabListMenu to the menu's aboutToShow, updates check marks,
 * captions and the separator's visibility. Clicks pass through ConnectClick to
 * SelectTabByMenuItem, which activates a page by appointment or asks OnAddTab to create a fixed
 * page. Items find their tabs by appointment, compared case-insensitively, and the numeric tag
 * decides whether an item is removed, only unchecked or left alone.
 */
#include "app/sxTabListMenuService.h"

#include "app/sxMoneyPagesAdapter.h"
#include "pages/sxCustomPages.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxSoftTabSet.h"

#include <QMenu>

namespace {

// Caption, appointment, initial check mark and enabled state of a fixed page's item.
struct TsxStdItem
{
  QString Caption;
  QByteArray Appointment;
  bool Checked;
  bool Enabled;
};

TsxStdItem StdItemOf(TsxMoneyPage ATab)
{
  switch (ATab) {
  case TsxMoneyPage::mpgMoneyControl:
    return {QStringLiteral("Сводная"), QByteArrayLiteral("MoneyControl"), true, true};
  case TsxMoneyPage::mpgMoneyOperations:
    return {QStringLiteral("Операции"), QByteArrayLiteral("Operations"), true, true};
  case TsxMoneyPage::mpgPortfolioControl:
    return {QStringLiteral("Портфель"), QByteArrayLiteral("Portfolio"), true, true};
  case TsxMoneyPage::mpgAnalytics:
    return {QStringLiteral("Аналитика"), QByteArrayLiteral("Analytics"), true, true};
  case TsxMoneyPage::mpgReview:
    // This item is disabled and unchecked; RefreshTabMenuItems never touches the check mark of a
    // disabled item.
    return {QStringLiteral("Итоги") + QStringLiteral(" (в разработке)"), QByteArrayLiteral("Review"), false, false};
  case TsxMoneyPage::mpgTags:
    return {QStringLiteral("Метки"), QByteArrayLiteral("Tags"), false, true};
  default:
    // The empty appointment turns this entry into the separator in InitTabListStdMenuItem.
    return {QStringLiteral("-"), QByteArray(), false, true};
  }
}

// A copy of AItem owned by ADst: caption, click, enabled and visible states, the default
// mark when asked, tag -1; sub-items are copied the same way.
QAction* CopyItem(QAction* AItem, QMenu* ADst, bool ACopyDefaults, bool AIsDefault);
void ImportItems(QMenu* ADst, QMenu* ASrc, bool ACopyDefaults);

QAction* CopyItem(QAction* AItem, QMenu* ADst, bool ACopyDefaults, bool AIsDefault)
{
  QAction* copy = nullptr;
  // A copy of a TsxMenuItem stays a TsxMenuItem and keeps its appointment.
  if (const auto* item = dynamic_cast<const TsxMenuItem*>(AItem)) {
    auto* menuItem = new TsxMenuItem(ADst);
    menuItem->SetAppointment(item->Appointment());
    copy = menuItem;
  } else {
    copy = new QAction(ADst);
  }
  copy->setText(AItem->text());
  copy->setSeparator(AItem->isSeparator());
  copy->setCheckable(AItem->isCheckable());
  copy->setChecked(AItem->isChecked());
  copy->setEnabled(AItem->isEnabled());
  copy->setVisible(AItem->isVisible());
  // Tag -1 marks the copy, so the next ImportItems removes it.
  copy->setData(-1);
  // The click runs what the source item's click runs.
  const QPointer<QAction> source(AItem);
  QObject::connect(copy, &QAction::triggered, copy, [source] {
    if (source)
      source->trigger();
  });
  // Sub-menus are copied recursively, with the same rule for default actions.
  if (auto* subMenu = AItem->menu<QMenu*>()) {
    auto* copyMenu = new QMenu(ADst);
    copyMenu->setTitle(AItem->text());
    ImportItems(copyMenu, subMenu, ACopyDefaults);
    copy->setMenu(copyMenu);
  }
  if (ACopyDefaults && AIsDefault)
    ADst->setDefaultAction(copy);
  return copy;
}

void ImportItems(QMenu* ADst, QMenu* ASrc, bool ACopyDefaults)
{
  // Earlier imports, which have negative tags, are removed; items with tag 0 or above stay. Only
  // actions parented to ADst are deleted, so actions shared from elsewhere survive.
  const QList<QAction*> own = ADst->actions();
  for (qsizetype i = own.size() - 1; i >= 0; --i)
    if (sxMenuItemTag(own[i]) < 0) {
      ADst->removeAction(own[i]);
      if (own[i]->parent() == ADst)
        delete own[i];
    }
  // With no source, the call only clears the old copies.
  if (!ASrc)
    return;
  const QList<QAction*> items = ASrc->actions();
  // The source is walked from the last item, and each copy is put in front of ADst's current first
  // action. Example: source A, B, C and own X give C X, then B C X, then A B C X.
  for (qsizetype i = items.size() - 1; i >= 0; --i) {
    QAction* copy = CopyItem(items[i], ADst, ACopyDefaults, ASrc->defaultAction() == items[i]);
    const QList<QAction*> now = ADst->actions();
    ADst->insertAction(now.isEmpty() ? nullptr : now.first(), copy);
  }
}

} // namespace

int sxMenuItemTag(const QAction* AItem)
{
  // A null action counts as tag 0, and so does data that is not a number, through toInt.
  return AItem ? AItem->data().toInt() : 0;
}

void TsxTabListMenuService::Creating()
{
  TsxCustomAppService::Creating();
  FTabListMenu = nullptr;
  FOnAddTab = nullptr;
}

TsxTabListMenuService::~TsxTabListMenuService()
{
  // The menu may outlive the service: its about-to-show must not call back into it.
  if (FAboutToShow)
    QObject::disconnect(FAboutToShow);
}

void TsxTabListMenuService::SetTabListMenu(QMenu* AValue)
{
  // Only one aboutToShow connection exists at a time. Because its context object is the menu, the
  // connection also ends when the menu is destroyed.
  if (FAboutToShow)
    QObject::disconnect(FAboutToShow);
  FTabListMenu = AValue;
  if (AValue)
    FAboutToShow = QObject::connect(AValue, &QMenu::aboutToShow, AValue, [this] { RefreshTabMenuItems(); });
}

void TsxTabListMenuService::RefreshTabMenuItems()
{
  TsxCustomPages* pages = Pages();
  // A refresh needs pages, a menu and the pages' tab bar.
  if (!pages || !FTabListMenu || !pages->PageTabs())
    return;
  QAction* separator = nullptr;
  bool tabItems = false;
  for (QAction* action : FTabListMenu->actions()) {
    auto* item = dynamic_cast<TsxMenuItem*>(action);
    if (!item)
      continue;
    if (item->isSeparator()) {
      separator = item;
      continue;
    }
    // Items without an appointment are skipped; a separator is caught just above.
    if (item->Appointment().isEmpty())
      continue;
    const int index = pages->IndexOf(item->Appointment());
    // An open page carries the mark; a page in the making ("Итоги") never does.
    if (item->isEnabled())
      item->setChecked(index >= 0);
    // Only category-tab items (tag 0) of open pages take their tab's caption; fixed items keep
    // their own text.
    if (item->Tag() != 0 || index < 0)
      continue;
    tabItems = true;
    const QString caption = pages->PageTabs()->Caption(index).trimmed();
    // An empty tab caption leaves the item's text as it is.
    if (!caption.isEmpty() && caption != item->text())
      item->setText(caption);
  }
  // The separator parts the fixed pages from the category tabs: without a tab it parts nothing.
  if (separator)
    separator->setVisible(tabItems);
}

TsxCustomPages* TsxTabListMenuService::Pages() const
{
  if (FPages)
    return FPages;
  // Without pages set explicitly, the manager's money pages are reached through the adapter; a
  // missing adapter gives null.
  auto* adapter = dynamic_cast<TsxMoneyPagesAdapter*>(MoneyPages());
  return adapter ? adapter->Pages() : nullptr;
}

void TsxTabListMenuService::ConnectClick(TsxMenuItem* AItem)
{
  // A click toggles a checkable action before it reports the click; the check marks are the
  // handler's to set, so the toggle is taken back first.
  QObject::connect(AItem, &QAction::triggered, AItem, [this, AItem] {
    AItem->setChecked(!AItem->isChecked());
    SelectTabByMenuItem(AItem);
  });
}

TsxMenuItem* TsxTabListMenuService::NewItem(QMenu* AParent)
{
  auto* item = new TsxMenuItem(AParent);
  // The item is appended at the end of AParent and owned by it.
  AParent->addAction(item);
  return item;
}

void TsxTabListMenuService::InitTabListMenuItems()
{
  if (!FTabListMenu)
    return;
  const QList<QAction*> old = FTabListMenu->actions();
  FTabListMenu->clear();
  for (QAction* item : old)
    if (item->parent() == FTabListMenu)
      delete item;
  // Page kinds 1 to 6 in order. mpgUnknown then reaches StdItemOf's default branch and becomes the
  // separator.
  for (int kind = 1; kind <= 6; ++kind)
    InitTabListStdMenuItem(FTabListMenu, static_cast<TsxMoneyPage>(kind));
  InitTabListStdMenuItem(FTabListMenu, TsxMoneyPage::mpgUnknown);
}

TsxMenuItem* TsxTabListMenuService::InitTabListStdMenuItem(QMenu* ASender, TsxMoneyPage ATab)
{
  if (!ASender)
    return nullptr;
  const TsxStdItem std = StdItemOf(ATab);
  TsxMenuItem* item = NewItem(ASender);
  item->setText(std.Caption);
  item->SetAppointment(std.Appointment);
  // The tag is the page kind's number, which SelectTabByMenuItem later uses to create the page.
  item->SetTag(static_cast<int>(ATab));
  // The separator is neither checkable nor connected to a click.
  if (std.Appointment.isEmpty()) {
    item->setSeparator(true);
    return item;
  }
  item->setCheckable(true);
  item->setChecked(std.Checked);
  item->setEnabled(std.Enabled);
  ConnectClick(item);
  return item;
}

TsxMenuItem* TsxTabListMenuService::FindMenuItemByTabIndex(int ATabIndex) const
{
  TsxCustomPages* pages = Pages();
  if (!pages || !FTabListMenu || ATabIndex < 0 || ATabIndex >= pages->PageCount())
    return nullptr;
  const QByteArray name = pages->GetTabInfo(ATabIndex).InternalName;
  const QList<QAction*> items = FTabListMenu->actions();
  // The search runs from the last item, so the later of two items with the same appointment wins.
  for (qsizetype i = items.size() - 1; i >= 0; --i)
    if (auto* item = dynamic_cast<TsxMenuItem*>(items[i]);
        item && !item->Appointment().isEmpty() && item->Appointment().compare(name, Qt::CaseInsensitive) == 0)
      return item;
  return nullptr;
}

void TsxTabListMenuService::AddTabMenuItemByTabIndex(int ATabIndex)
{
  TsxCustomPages* pages = Pages();
  if (!pages || !FTabListMenu || ATabIndex < 0 || ATabIndex >= pages->PageCount())
    return;
  const TsxVisualPageInfo info = pages->GetTabInfo(ATabIndex);
  TsxMenuItem* item = NewItem(FTabListMenu);
  item->setText(info.PageTitle.trimmed());
  item->SetAppointment(info.InternalName);
  item->SetTag(0);
  item->setCheckable(true);
  // the item stands for a tab that is open
  item->setChecked(true);
  ConnectClick(item);
}

void TsxTabListMenuService::CheckTabMenuItem(int ATabIndex)
{
  if (TsxMenuItem* item = FindMenuItemByTabIndex(ATabIndex))
    item->setChecked(true);
}

void TsxTabListMenuService::DelTabMenuItemByTabIndex(int ATabIndex)
{
  TsxMenuItem* item = FindMenuItemByTabIndex(ATabIndex);
  if (!item)
    return;
  // A fixed-page item (nonzero tag) stays in the menu and is only unchecked; a category-tab item
  // is removed.
  if (item->Tag() != 0) {
    item->setChecked(false);
    return;
  }
  FTabListMenu->removeAction(item);
  // The item may be the one whose click is running.
  item->deleteLater();
}

void TsxTabListMenuService::SetMenuItemByAppointmentAsDetault(const QByteArray& AMenuItemAppmt)
{
  if (!FTabListMenu)
    return;
  const QList<QAction*> items = FTabListMenu->actions();
  for (qsizetype i = items.size() - 1; i >= 0; --i)
    if (auto* item = dynamic_cast<TsxMenuItem*>(items[i]);
        item && !item->Appointment().isEmpty() && item->Appointment().compare(AMenuItemAppmt, Qt::CaseInsensitive) == 0) {
      FTabListMenu->setDefaultAction(item);
      return;
    }
}

int TsxTabListMenuService::AddTab(TsxMoneyPage AMoneyPage)
{
  // -1 when no handler is set or the handler leaves the index alone.
  int index = -1;
  if (FOnAddTab)
    FOnAddTab(AMoneyPage, index);
  return index;
}

void TsxTabListMenuService::SelectTabByMenuItem(QObject* ASender)
{
  auto* item = dynamic_cast<TsxMenuItem*>(ASender);
  TsxCustomPages* pages = Pages();
  if (!item || !pages)
    return;
  // An open page is found by appointment. Only items tagged 1 to 8 may create their page through
  // AddTab; category-tab items (tag 0) and imported copies (tag -1) never do.
  int index = item->Appointment().isEmpty() ? -1 : pages->IndexOf(item->Appointment());
  if (index < 0 && item->Tag() >= 1 && item->Tag() <= 8)
    index = AddTab(static_cast<TsxMoneyPage>(item->Tag()));
  if (index < 0)
    return;
  pages->SetActivePage(index);
  // The mark is set only after the page was found or created.
  item->setChecked(true);
}

bool TsxTabListMenuService::ImportPopupMenuItems(QMenu* ADstMenu, QMenu* ASrcMenu, bool ACopyDefaults)
{
  if (ADstMenu)
    ImportItems(ADstMenu, ASrcMenu, ACopyDefaults);
  // Always true, whether or not a destination menu was given.
  return true;
}
