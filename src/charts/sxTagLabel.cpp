/*
 * Gives a tag's word its mouse behaviour. Entering underlines it and tells the tag. Leaving
 * removes the underline, drops a hand-shaped override cursor and tells the tag. A left click
 * released inside the word is passed to the tag. Every call to the tag is skipped once ReleaseTag
 * has cleared it.
 */
#include "charts/sxTagLabel.h"

#include "charts/sxCloudBasedTag.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

TsxTagLabel::TsxTagLabel(TsxCloudBasedTag* ATag) : QLabel(nullptr), FTag(ATag)
{
  setCursor(Qt::PointingHandCursor);
  setAutoFillBackground(false);
  setTextFormat(Qt::PlainText);
}

void TsxTagLabel::SetFontColor(const QColor& AValue)
{
  // The colour is kept in the palette's WindowText role, which a QLabel draws its text with;
  // FontColor reads it back from there.
  QPalette p = palette();
  p.setColor(QPalette::WindowText, AValue);
  setPalette(p);
}

QColor TsxTagLabel::FontColor() const
{
  return palette().color(QPalette::WindowText);
}

void TsxTagLabel::AssignTo(TsxTagLabel& ADest) const
{
  if (&ADest == this)
    return;
  ADest.setFont(font());
  ADest.setText(text());
  ADest.setPalette(palette());
  ADest.setGeometry(geometry());
  ADest.setAlignment(alignment());
  ADest.setToolTip(toolTip());
  // Shown only when this word is not explicitly hidden and the destination already has a parent to
  // show it in.
  ADest.setVisible(!isHidden() && ADest.parentWidget());
}

void TsxTagLabel::enterEvent(QEnterEvent* AEvent)
{
  QLabel::enterEvent(AEvent);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  if (FTag)
    FTag->TagLabelMouseEnter();
}

void TsxTagLabel::leaveEvent(QEvent* AEvent)
{
  QLabel::leaveEvent(AEvent);
  QFont f = font();
  f.setUnderline(false);
  setFont(f);
  if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::PointingHandCursor)
    QApplication::restoreOverrideCursor();
  if (FTag)
    FTag->TagLabelMouseLeave();
}

void TsxTagLabel::mouseReleaseEvent(QMouseEvent* AEvent)
{
  // Only a left-button release still inside the word counts; a press dragged off the word falls
  // through to QLabel.
  if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()) && FTag) {
    AEvent->accept();
    // the click may delete the tag and with it this word: touch nothing afterwards but
    // what deleteLater keeps alive
    FInClick = true;
    FTag->TagLabelClick();
    FInClick = false;
    return;
  }
  QLabel::mouseReleaseEvent(AEvent);
}
