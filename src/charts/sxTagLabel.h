#pragma once
// The word that shows a tag in a cloud: a transparent label with a hand cursor, underlined
// while the mouse is over it. It tells its tag of the mouse and of clicks.

#include <QLabel>

class TsxCloudBasedTag;

class TsxTagLabel : public QLabel
{
public:
  // Without a parent; the cloud that shows the tag becomes its parent.
  explicit TsxTagLabel(TsxCloudBasedTag* ATag);

  TsxCloudBasedTag* Tag() const { return FTag; }
  // The tag is gone: the word tells nobody any more.
  void ReleaseTag() { FTag = nullptr; }
  // A click is being handled: the word must outlive it (freed later, not at once).
  bool InClick() const { return FInClick; }
  // Takes its size from its text and font.
  void AdjustBounds() { adjustSize(); }
  // Copies font, caption, colours, geometry, alignment, hint and visibility.
  void AssignTo(TsxTagLabel& ADest) const;

  // The font colour, $BBGGRR.
  void SetFontColor(const QColor& AValue);
  QColor FontColor() const;

protected:
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  TsxCloudBasedTag* FTag; // borrowed: the tag owns the word
  bool FInClick = false;
};
