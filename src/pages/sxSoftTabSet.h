#pragma once
// The tab strip along the bottom of the page container: soft tabs hanging from the top edge,
// one caption per page. A change of the selected tab is asked for first (the owner may
// refuse it) and reported after it happened; a programmatic change takes the same road.

#include "grid/sxWinGraphicControl.h"
#include "platform/sxColor.h"

#include <QFontMetrics>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <vector>

class QMenu;

// May the strip select ANewTab? AAllowChange comes in true.
using TsxTabChangingEvent = std::function<void(QObject* ASender, int ANewTab, bool& AAllowChange)>;
using TsxTabNotifyEvent = std::function<void(QObject* ASender)>;
// A mouse button went down over the strip; ATab is the tab under the pointer, -1 for none.
using TsxTabMouseDownEvent = std::function<void(QObject* ASender, Qt::MouseButton AButton, int ATab)>;
// A state of a tab that the strip shows (visible, enabled); empty answers true.
using TsxTabStateQuery = std::function<bool(int ATab)>;

class TsxSoftTabSet : public TsxWinGraphicControl
{
public:
  explicit TsxSoftTabSet(QWidget* AParent = nullptr);
  ~TsxSoftTabSet() override;

  // --- captions ---
  int Count() const { return static_cast<int>(FCaptions.size()); }
  QString Caption(int AIndex) const { return FCaptions.value(AIndex); }
  void AddTab(const QString& ACaption);
  // A new caption of an existing tab; nothing outside the tabs.
  void SetCaption(int AIndex, const QString& ACaption);
  // Drops the caption; the same tab stays selected under its new index, and with the
  // selected tab gone none is. Nobody is asked or told.
  void DeleteTab(int AIndex);
  void Clear();

  // --- selection ---
  int TabIndex() const { return FTabIndex; }
  // Asks OnChanging; when allowed, selects the tab and fires OnClick. The selected tab
  // again changes nothing; -1 clears the selection without asking.
  void SetTabIndex(int AIndex);

  // --- geometry ---
  // The tab under the point (strip coordinates), -1 for none.
  int TabAtPos(QPoint APos) const;
  // Where a tab is drawn; empty for a tab not shown.
  QRect TabRect(int AIndex) const;
  // What a caption shows in a rectangle of the width: the caption when it fits, else the
  // caption cut with "..." at its end; empty when the width takes neither "X..." nor the
  // caption.
  static QString FittedCaption(const QString& ACaption, int AWidth, const QFontMetrics& AMetrics);

  // --- appearance ---
  void SetBackgroundColor(TColor AValue);
  TColor BackgroundColor() const { return FBackgroundColor; }
  void SetSelectedColor(TColor AValue);
  void SetUnselectedColor(TColor AValue);
  void SetMargins(int AStart, int AEnd);
  // The strip's natural height for its font.
  int PreferredHeight() const;

  // The menu of the tabs, opened by the context-menu request; owned by the strip.
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* AMenu);

  // --- events ---
  void SetOnChanging(const TsxTabChangingEvent& AValue) { FOnChanging = AValue; }
  void SetOnClick(const TsxTabNotifyEvent& AValue) { FOnClick = AValue; }
  void SetOnMouseDown(const TsxTabMouseDownEvent& AValue) { FOnMouseDown = AValue; }
  void SetTabVisibleQuery(const TsxTabStateQuery& AValue) { FTabVisible = AValue; }
  void SetTabEnabledQuery(const TsxTabStateQuery& AValue) { FTabEnabled = AValue; }

  void Paint() override;

protected:
  void mousePressEvent(QMouseEvent* AEvent) override;
  void contextMenuEvent(QContextMenuEvent* AEvent) override;

private:
  bool ShowsTab(int AIndex) const;
  bool TabEnabled(int AIndex) const;
  // The tab rectangles for the captions, the font and the width as they are now (a hidden
  // strip gets no resize events, so nothing is kept between calls).
  std::vector<QRect> LayoutTabs() const;

  // Captions and selection
  QStringList FCaptions;
  int FTabIndex = -1;
  // Appearance
  TColor FBackgroundColor = 0xA4A0A0;
  TColor FSelectedColor = clWhite;
  TColor FUnselectedColor = clSilver;
  int FStartMargin = 8;
  int FEndMargin = 8;
  QPointer<QMenu> FPopupMenu;
  // Events and the owner's answers
  TsxTabChangingEvent FOnChanging;
  TsxTabNotifyEvent FOnClick;
  TsxTabMouseDownEvent FOnMouseDown;
  TsxTabStateQuery FTabVisible;
  TsxTabStateQuery FTabEnabled;
};
