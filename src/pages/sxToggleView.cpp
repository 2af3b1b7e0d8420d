/*
 * Implements a header row of view switches and the shaded header panel. The collection owns its
 * items through unique_ptr, and each item owns a hyperlink made in the toggles container. A click
 * turns a switch on; the item's setter raises the collection's on/off handlers, which
 * TsxToggleView wires to ToggleItemOn, ToggleItemOff and ToggleDeleted. These turn the former
 * switch off, keep FActiveToggleIndex naming the active switch, and raise OnViewToggled with the
 * new and the former name. Tsx3dStylePanel paints each padding strip as clipped, shrinking
 * ellipses shaded towards the shadow colour.
 */
#include "pages/sxToggleView.h"

#include <QEvent>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace {

// Orange, in the $BBGGRR form: the dotted underline of the fill-background mode.
constexpr TColor FillModeUnderlineColor = 0x008CFF;

// The shadow of a colour: its lightness lowered by 30 parts in a thousand of the scale.
TColor PanelShadowColor(TColor AColor)
{
  QColor c = sxColor::ToQColor(AColor).toHsl();
  // (255 * 30 + 500) / 1000 is 8 in integer arithmetic, so a lightness of 200 becomes 192; the
  // result never goes below 0.
  const int lightness = std::max(0, c.lightness() - (255 * 30 + 500) / 1000);
  c.setHsl(c.hslHue(), c.hslSaturation(), lightness);
  return sxColor::FromQColor(c);
}

} // namespace

// --- TsxToggleViewItem ----------------------------------------------------------------------

TsxToggleViewItem::TsxToggleViewItem(TsxToggleViewCollection* ACollection, const QByteArray& AName)
  : FCollection(ACollection),
    FName(AName)
{
  QWidget* container = ACollection->TogglesContainer();
  const TsxHyperlinkClass& linkClass = ACollection->MenuItemClass();
  // An empty class function falls back to a plain TsxHyperlink.
  FMenuItem = linkClass ? linkClass(container) : new TsxHyperlink(container);
  // The class function may make the hyperlink under another parent, so it is moved into the
  // container.
  if (FMenuItem->parentWidget() != container)
    FMenuItem->setParent(container);
  // A click only turns the switch on; clicking a switch that is already on does nothing, because
  // SetIsToggled returns early.
  FMenuItem->SetOnClick([this](QObject*) { SetIsToggled(true); });
  FMenuItem->SetLinkUnderline(ACollection->LinkUnderline());
  FMenuItem->SetAlwaysShowUnderline(false);
  FMenuItem->SetPadding(QMargins(0, 0, 0, 3));
  FMenuItem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A child created after its parent is shown stays hidden in Qt until it is shown explicitly.
  if (container && container->isVisible())
    FMenuItem->show();
}

TsxToggleViewItem::~TsxToggleViewItem()
{
  // FMenuItem is a QPointer, so a hyperlink already destroyed with its container gives null here,
  // and deleting null does nothing.
  delete FMenuItem.data();
}

int TsxToggleViewItem::Index() const
{
  return FCollection->IndexOfItem(this);
}

void TsxToggleViewItem::SetView(QWidget* AValue)
{
  FView = AValue;
  if (!AValue)
    return;
  if (QWidget* container = FCollection->ViewContainer()) {
    if (AValue->parentWidget() != container)
      AValue->setParent(container);
    // The view is added to the container's layout only once.
    if (QLayout* layout = container->layout(); layout && layout->indexOf(AValue) < 0)
      layout->addWidget(AValue);
  }
  ShowView();
}

void TsxToggleViewItem::SetIsToggled(bool AValue)
{
  if (AValue == FIsToggled)
    return;
  // Example: clicking B while A is active runs OnToggleItemOn, which turns A off and then calls
  // B's SetIsToggled(true) again. The flag skips the handler in that nested call, which sets the
  // state, and the outer call then finishes without effect. The RAII reset clears the flag even if
  // a handler throws.
  if (!FSettingToggledFlag) {
    FSettingToggledFlag = true;
    struct TsxFlagReset
    {
      bool& Flag;
      ~TsxFlagReset() { Flag = false; }
    } reset{FSettingToggledFlag};
    const TsxToggleItemEvent& handler = AValue ? FCollection->OnToggleItemOn : FCollection->OnToggleItemOff;
    if (handler)
      handler(FCollection, this);
  }
  FIsToggled = AValue;
  ApplyHighlight();
  ShowView();
}

void TsxToggleViewItem::ApplyHighlight()
{
  if (!FMenuItem)
    return;
  FMenuItem->SetAlwaysShowUnderline(FIsToggled);
  // In fill mode the hyperlink takes the toggles colour and is opaque only while on; in underline
  // mode only the underline tells the switches apart.
  if (FCollection->HighlightMode() == TsxToggleHighlighMode::tghmFillBackground) {
    FMenuItem->SetColor(sxColor::ToQColor(FCollection->TogglesColor()));
    FMenuItem->SetTransparent(!FIsToggled);
  }
}

void TsxToggleViewItem::ShowView()
{
  if (FView)
    FView->setVisible(FIsToggled);
}

// --- TsxToggleViewCollection ----------------------------------------------------------------

TsxToggleViewCollection::TsxToggleViewCollection(QWidget* AOwnerControl)
  : FTogglesContainer(AOwnerControl),
    FMenuItemClass([](QWidget* AParent) { return new TsxHyperlink(AParent); })
{
  ApplyHighlightMode();
}

TsxToggleViewCollection::~TsxToggleViewCollection()
{
  // No events while the switches go with the collection.
  AfterToggleAdded = nullptr;
  BeforeToggleDeleted = nullptr;
  OnToggleItemOn = nullptr;
  OnToggleItemOff = nullptr;
  FItems.clear();
}

TsxToggleViewItem* TsxToggleViewCollection::Add(const QByteArray& AName)
{
  // The item's constructor reads the container, the hyperlink class and the pen, so these must be
  // set before Add for the new item to use them.
  FItems.push_back(std::make_unique<TsxToggleViewItem>(this, AName));
  TsxToggleViewItem* item = FItems.back().get();
  if (AfterToggleAdded)
    AfterToggleAdded(this, item);
  return item;
}

void TsxToggleViewCollection::Delete(int AIndex)
{
  if (AIndex < 0 || AIndex >= Count())
    return;
  if (BeforeToggleDeleted)
    BeforeToggleDeleted(this, FItems[AIndex].get());
  // The handler may have changed the list: find the item again.
  FItems.erase(FItems.begin() + std::min(AIndex, Count() - 1));
}

void TsxToggleViewCollection::Clear()
{
  // Deleting from the end keeps the remaining indices valid; BeforeToggleDeleted is raised for
  // each switch.
  for (int i = Count() - 1; i >= 0; --i)
    Delete(i);
}

int TsxToggleViewCollection::IndexOf(const QByteArray& AName) const
{
  // Searching from the end makes the last switch win when two names match.
  for (int i = Count() - 1; i >= 0; --i)
    if (FItems[i]->Name().compare(AName, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

TsxToggleViewItem* TsxToggleViewCollection::GetToggleByName(const QByteArray& AName) const
{
  return GetToggleByIndex(IndexOf(AName));
}

TsxToggleViewItem* TsxToggleViewCollection::GetToggleByIndex(int AIndex) const
{
  return AIndex >= 0 && AIndex < Count() ? FItems[AIndex].get() : nullptr;
}

int TsxToggleViewCollection::IndexOfItem(const TsxToggleViewItem* AItem) const
{
  for (int i = 0; i < Count(); ++i)
    if (FItems[i].get() == AItem)
      return i;
  return -1;
}

void TsxToggleViewCollection::SetTogglesColor(TColor AValue)
{
  if (AValue == FTogglesColor)
    return;
  FTogglesColor = AValue;
  // In fill mode the stored colour reaches the switches through ApplyHighlight, and the underline
  // pen stays dotted orange.
  if (FHighlightMode != TsxToggleHighlighMode::tghmUnderline)
    return;
  FLinkUnderline.setColor(sxColor::ToQColor(AValue));
  for (const auto& item : FItems)
    if (TsxHyperlink* link = item->MenuItem()) {
      QPen pen = link->LinkUnderline();
      pen.setColor(sxColor::ToQColor(AValue));
      link->SetLinkUnderline(pen);
    }
}

void TsxToggleViewCollection::SetHighlightMode(TsxToggleHighlighMode AValue)
{
  if (AValue == FHighlightMode)
    return;
  FHighlightMode = AValue;
  // Only the collection's pen changes here; hyperlinks made later copy it.
  ApplyHighlightMode();
}

void TsxToggleViewCollection::ApplyHighlightMode()
{
  if (FHighlightMode == TsxToggleHighlighMode::tghmFillBackground) {
    FLinkUnderline.setColor(sxColor::ToQColor(FillModeUnderlineColor));
    FLinkUnderline.setWidth(1);
    FLinkUnderline.setStyle(Qt::DotLine);
  } else {
    FLinkUnderline.setColor(sxColor::ToQColor(FTogglesColor));
    FLinkUnderline.setWidth(3);
    FLinkUnderline.setStyle(Qt::SolidLine);
  }
}

// --- TsxTransparentWinControl ---------------------------------------------------------------

TsxTransparentWinControl::TsxTransparentWinControl(QWidget* AParent) : QWidget(AParent)
{
  // Nothing of its own is filled: the parent's painting shows through.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_NoSystemBackground);
}

// --- TsxToggleView --------------------------------------------------------------------------

TsxToggleView::TsxToggleView(QWidget* AOwner, QWidget* AViewContainer)
  : TsxTransparentWinControl(AOwner),
    FToggles(std::make_unique<TsxToggleViewCollection>(this)),
    FViewContainer(AViewContainer)
{
  // The container is asked for on each SetView; once the QPointer container is destroyed, views
  // are no longer placed.
  FToggles->SetOnGetViewContainer([this]() -> QWidget* { return FViewContainer; });
  FToggles->OnToggleItemOn = [this](TsxToggleViewCollection*, TsxToggleViewItem* AItem) { ToggleItemOn(AItem); };
  FToggles->OnToggleItemOff = [this](TsxToggleViewCollection*, TsxToggleViewItem* AItem) { ToggleItemOff(AItem); };
  FToggles->BeforeToggleDeleted = [this](TsxToggleViewCollection*, TsxToggleViewItem* AItem) {
    ToggleDeleted(AItem);
  };
  // The underline colour starts as the widget's palette background at construction.
  FToggles->SetTogglesColor(sxColor::FromQColor(palette().color(backgroundRole())));
}

TsxToggleView::~TsxToggleView()
{
  FOnViewToggled = nullptr;
  // The collection goes first, while FViewContainer still exists; its destructor drops its
  // handlers before freeing the switches.
  FToggles.reset();
}

int TsxToggleView::Add(const QByteArray& AName, const QString& ATitle, QWidget* AView)
{
  TsxToggleViewItem* item = FToggles->Add(AName);
  item->MenuItem()->setText(ATitle);
  item->SetView(AView);
  ArrangeToggles();
  return item->Index();
}

void TsxToggleView::Delete(int AIndex)
{
  FToggles->Delete(AIndex);
  ArrangeToggles();
}

void TsxToggleView::Delete(const QByteArray& AName)
{
  // An unknown name gives -1, which the collection's Delete ignores; the row is still re-arranged.
  Delete(FToggles->IndexOf(AName));
}

void TsxToggleView::Clear()
{
  FToggles->Clear();
  ArrangeToggles();
}

QByteArray TsxToggleView::ActiveToggle() const
{
  const TsxToggleViewItem* item = FToggles->GetToggleByIndex(FActiveToggleIndex);
  return item ? item->Name() : QByteArray();
}

void TsxToggleView::SetActiveToggle(const QByteArray& AValue)
{
  // An unknown name, or a switch already on, changes nothing.
  if (TsxToggleViewItem* item = FToggles->GetToggleByName(AValue))
    item->SetIsToggled(true);
}

void TsxToggleView::SetActiveToggleIndex(int AValue)
{
  if (AValue == FActiveToggleIndex)
    return;
  FActiveToggleIndex = AValue;
  // Layout waits until the views have changed places.
  QWidget* container = FViewContainer;
  // Updates are suspended only if they were on, so the resume step never turns on updates that
  // were off.
  const bool containerUpdates = container && container->updatesEnabled();
  if (containerUpdates)
    container->setUpdatesEnabled(false);
  // Runs at scope exit, after OnViewToggled and FOldToggle: it restores updates, activates the
  // container's layout, re-arranges the row and repaints the row and its parent, even if a handler
  // throws.
  struct TsxResume
  {
    TsxToggleView* View;
    QWidget* Container;
    bool ContainerUpdates;
    ~TsxResume()
    {
      if (Container && ContainerUpdates)
        Container->setUpdatesEnabled(true);
      if (Container && Container->layout())
        Container->layout()->activate();
      View->ArrangeToggles();
      View->update();
      if (QWidget* parent = View->parentWidget())
        parent->update();
    }
  } resume{this, container, containerUpdates};

  TsxToggleViewItem* item = FToggles->GetToggleByIndex(AValue);
  // Called from ToggleItemOn, the item is not yet on, because its FIsToggled is set only after the
  // handler returns; the nested call then sets it without raising the handler again.
  if (item && !item->IsToggled())
    item->SetIsToggled(true);
  const QByteArray active = ActiveToggle();
  // An index outside the switches gives an empty name here.
  if (FOnViewToggled)
    FOnViewToggled(this, active, FOldToggle);
  FOldToggle = active;
}

void TsxToggleView::ToggleItemOn(TsxToggleViewItem* AItem)
{
  const int active = FActiveToggleIndex;
  const int index = AItem->Index();
  // Example: active 0 and B at 2. Turning switch 0 off runs ToggleItemOff, which sets the index to
  // -1, so SetActiveToggleIndex(2) sees a change and raises OnViewToggled.
  if (TsxToggleViewItem* former = FToggles->GetToggleByIndex(active); former && active != index)
    former->SetIsToggled(false);
  SetActiveToggleIndex(index);
}

void TsxToggleView::ToggleItemOff(TsxToggleViewItem* AItem)
{
  // Only the index is cleared; OnViewToggled is not raised.
  if (AItem->Index() == FActiveToggleIndex)
    FActiveToggleIndex = -1;
}

void TsxToggleView::ToggleDeleted(TsxToggleViewItem* AItem)
{
  // The index of the active switch must keep naming the same switch, or none once that
  // switch goes.
  const int index = AItem->Index();
  // Example: active 3; deleting switch 1 makes it 2, deleting switch 4 leaves it 3, deleting
  // switch 3 makes it -1.
  if (index == FActiveToggleIndex)
    FActiveToggleIndex = -1;
  else if (index >= 0 && index < FActiveToggleIndex)
    --FActiveToggleIndex;
}

void TsxToggleView::ArrangeToggles()
{
  // FArranging blocks re-entry from events raised while arranging; FToggles is null once the
  // destructor has reset it.
  if (FArranging || !FToggles)
    return;
  FArranging = true;
  // Example: links 40 and 60 wide go to x = 16 and x = 72, and the row is 40 + 16 + 60 + 16 = 132
  // wide, ending where the second link ends; the height is at least 8.
  int x = 16;
  int height = 8;
  int widths = 0;
  for (int i = 0; i < FToggles->Count(); ++i) {
    TsxHyperlink* link = FToggles->GetToggleByIndex(i)->MenuItem();
    // A hyperlink already destroyed is skipped.
    if (!link)
      continue;
    const QSize size = link->sizeHint();
    link->setGeometry(x, 0, size.width(), size.height());
    x += size.width() + 16;
    widths += size.width() + 16;
    height = std::max(height, size.height());
  }
  resize(widths, height);
  FArranging = false;
}

bool TsxToggleView::event(QEvent* AEvent)
{
  // The base handles the event first; a new child hyperlink, a font change or a layout request
  // then re-places the links.
  const bool result = TsxTransparentWinControl::event(AEvent);
  switch (AEvent->type()) {
  case QEvent::LayoutRequest:
  case QEvent::FontChange:
  case QEvent::ChildAdded:
    ArrangeToggles();
    break;
  default:
    break;
  }
  return result;
}

// --- Tsx3dStylePanel ------------------------------------------------------------------------

Tsx3dStylePanel::Tsx3dStylePanel(QWidget* AParent) : QWidget(AParent)
{
  setAutoFillBackground(false);
  // paintEvent fills every pixel, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The first outer colour is the Button colour of a default-constructed palette.
  SetBgColor(sxColor::FromQColor(QPalette().color(QPalette::Button)));
}

void Tsx3dStylePanel::SetBgColor(TColor AValue)
{
  FBgColor = AValue;
  FShadowColor = PanelShadowColor(AValue);
  // repaint() draws at once, unlike update() in the other setters.
  repaint();
}

TColor Tsx3dStylePanel::Color() const
{
  return sxColor::FromQColor(palette().color(QPalette::Window));
}

void Tsx3dStylePanel::SetColor(TColor AValue)
{
  QPalette pal = palette();
  pal.setColor(QPalette::Window, sxColor::ToQColor(AValue));
  setPalette(pal);
  update();
}

void Tsx3dStylePanel::SetPadding(const QMargins& AValue)
{
  FPadding = AValue;
  update();
}

TColor Tsx3dStylePanel::BandColor(TColor AFrom, TColor ATo, int AStep, int ADepth)
{
  // A depth of 0 or less returns the outer colour, which also avoids dividing by zero.
  if (ADepth <= 0)
    return AFrom;
  auto channel = [AStep, ADepth](int AFromChannel, int AToChannel) {
    const double step = static_cast<double>(AToChannel - AFromChannel) / ADepth;
    // Example: red from 200 towards 100 at depth 4 gives a step of -25, so step 1 is 175.
    // std::nearbyint rounds by the current rounding mode, halves to even by default.
    return static_cast<int>(std::nearbyint(AFromChannel + step * AStep));
  };
  return sxColor::RGBToColor(channel(sxColor::RedOf(AFrom), sxColor::RedOf(ATo)),
                             channel(sxColor::GreenOf(AFrom), sxColor::GreenOf(ATo)),
                             channel(sxColor::BlueOf(AFrom), sxColor::BlueOf(ATo)));
}

void Tsx3dStylePanel::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  const int w = width();
  const int h = height();
  const int l = FPadding.left();
  const int t = FPadding.top();
  const int r = FPadding.right();
  const int b = FPadding.bottom();
  painter.fillRect(rect(), sxColor::ToQColor(FBgColor));
  // QRect built from two corner points includes both corners, hence the -1s.
  painter.fillRect(QRect(QPoint(l, t), QPoint(w - r - 1, h - b - 1)), palette().color(QPalette::Window));
  painter.setPen(Qt::NoPen);

  // One band: its clip and, per step, the ellipse's bounds (right and bottom exclusive).
  auto band = [&](int ADepth, const QRect& AClip, const std::function<QRect(int)>& AEllipse) {
    if (ADepth == 0)
      return;
    painter.save();
    painter.setClipRect(AClip);
    for (int i = 1; i <= ADepth; ++i) {
      painter.setBrush(sxColor::ToQColor(BandColor(FBgColor, FShadowColor, i, ADepth)));
      painter.drawEllipse(AEllipse(i));
    }
    painter.restore();
  };
  // Ellipses 1.2 times the panel's height or width reach past the strip's ends, so the curve
  // within the strip is shallow. With h = 100, bh = 120 and the ellipses start at y = -10 + i.
  const int bh = static_cast<int>(std::nearbyint(h * 1.2));
  const int bw = static_cast<int>(std::nearbyint(w * 1.2));
  auto span = [](int x1, int y1, int x2, int y2) { return QRect(x1, y1, x2 - x1, y2 - y1); };
  // Example for l = 3: the ellipses span x 1..8, 2..7 and 3..6, and the clip keeps only x 0..2,
  // the outer colour at x 0.
  band(l, QRect(0, t, l, h - t - b), [&](int i) { return span(i, (h - bh) / 2 + i, 3 * l - i, (h + bh) / 2 - i); });
  band(r, QRect(w - r, t, r, h - t - b),
       [&](int i) { return span(w - (3 * r - i), (h - bh) / 2 + i, w - i, (h + bh) / 2 - i); });
  band(b, QRect(l, h - b, w - l - r, b),
       [&](int i) { return span((w - bw) / 2 + i, h - (3 * b - i), (w + bw) / 2 - i, h - i); });
  band(t, QRect(l, 0, w - l - r, t), [&](int i) { return span((w - bw) / 2 + i, i, (w + bw) / 2 - i, 3 * t - i); });
}
