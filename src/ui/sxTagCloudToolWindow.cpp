/*
 * A frameless, always-on-top tool window holds a cloud of tags. Clicking a tag moves it into a
 * linked cloud, and its button runs the OnAddNew callback. MoveTag pauses layout on both clouds
 * and batches both tag lists through scoped guards, then repaints the linked cloud. The window
 * closes when it loses activation, unless FAddMode is set while AddNewClick runs. Every close
 * calls OnClose.
 */
#include "ui/sxTagCloudToolWindow.h"

#include "charts/sxCloudTagList.h"
#include "charts/sxTagCloud.h"
#include "platform/sxColor.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Holds a cloud's layout back and its list's updates open for a scope.
class TsxCloudHoldGuard
{
public:
  explicit TsxCloudHoldGuard(TsxTagCloud* ACloud) : FCloud(ACloud)
  {
    // A null cloud makes the guard do nothing.
    if (FCloud)
      FCloud->DisableAlign();
  }
  ~TsxCloudHoldGuard()
  {
    if (FCloud)
      FCloud->EnableAlign();
  }
  TsxCloudHoldGuard(const TsxCloudHoldGuard&) = delete;
  TsxCloudHoldGuard& operator=(const TsxCloudHoldGuard&) = delete;

private:
  TsxTagCloud* FCloud;
};

class TsxListUpdateGuard
{
public:
  // Unlike the cloud guard, this one does not check for null, so AList must be a real list.
  explicit TsxListUpdateGuard(TsxCloudTagList* AList) : FList(AList) { FList->BeginUpdate(); }
  ~TsxListUpdateGuard() { FList->EndUpdate(); }
  TsxListUpdateGuard(const TsxListUpdateGuard&) = delete;
  TsxListUpdateGuard& operator=(const TsxListUpdateGuard&) = delete;

private:
  TsxCloudTagList* FList;
};

} // namespace

TsxTagCloudToolWindow::TsxTagCloudToolWindow(QWidget* AOwner)
  : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
  setMinimumSize(100, 100);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FTagCloud = new TsxTagCloud(this);
  FTagCloud->setContentsMargins(0, 0, 0, 4);
  FTagCloud->SetTextOnEmptyCloud(QStringLiteral("Все метки добавлены"));
  FTagCloud->setFocusPolicy(Qt::StrongFocus);
  QPalette palette = FTagCloud->palette();
  palette.setColor(QPalette::WindowText, sxColor::ToQColor(sxColor::RGBToColor(77, 121, 196)));
  FTagCloud->setPalette(palette);
  FTagCloud->OnTagClick = [this](TsxObject*, int AIndex) { MoveTag(AIndex); };
  layout->addWidget(FTagCloud, 1);
  FAddNewButton = new QPushButton(QStringLiteral("Создать новую метку"), this);
  FAddNewButton->setFixedHeight(20);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(10, 0, 10, 2);
  buttonRow->addWidget(FAddNewButton);
  layout->addLayout(buttonRow);
  connect(FAddNewButton, &QPushButton::clicked, this, [this] { AddNewClick(); });
}

TsxTagCloudToolWindow::~TsxTagCloudToolWindow() = default;

void TsxTagCloudToolWindow::SetLinkedTagCloud(TsxTagCloud* AValue)
{
  if (FLinkedTagCloud != AValue)
    FLinkedTagCloud = AValue;
}

void TsxTagCloudToolWindow::MoveTag(int AIndex)
{
  TsxCloudTagList* from = FTagCloud->TagList();
  // Without a linked cloud or with an index outside 0..Count()-1, nothing moves.
  if (!FLinkedTagCloud || AIndex < 0 || AIndex >= from->Count())
    return;
  TsxCloudTagList* to = FLinkedTagCloud->TagList();
  {
    // Resumed in reverse order: the linked cloud first, then the own one.
    TsxCloudHoldGuard own(FTagCloud);
    TsxCloudHoldGuard linked(FLinkedTagCloud);
    TsxListUpdateGuard toUpdate(to);
    TsxListUpdateGuard fromUpdate(from);
    // Giving the item a new collection moves it from one list to the other, inside both lists'
    // updates and with both clouds' layout paused.
    from->GetItem(AIndex)->SetCollection(to);
  }
  // This comes after the inner scope, so both clouds have their layout back before the repaint.
  FLinkedTagCloud->repaint();
}

void TsxTagCloudToolWindow::AddNewClick()
{
  struct TsxAddModeGuard
  {
    // The destructor clears the flag even when OnAddNew throws.
    explicit TsxAddModeGuard(bool& AFlag) : Flag(AFlag) { Flag = true; }
    ~TsxAddModeGuard() { Flag = false; }
    bool& Flag;
  };
  try {
    TsxAddModeGuard mode(FAddMode);
    // Hiding may deactivate the window, but Deactivated skips the close while the flag is set.
    hide();
    if (OnAddNew)
      OnAddNew();
  } catch (...) {
    // The window closes whether OnAddNew returns or throws.
    close();
    throw;
  }
  close();
}

void TsxTagCloudToolWindow::Deactivated()
{
  if (!FAddMode && !isHidden())
    close();
}

void TsxTagCloudToolWindow::changeEvent(QEvent* AEvent)
{
  QWidget::changeEvent(AEvent);
  // Only a loss of activation leads on to Deactivated.
  if (AEvent->type() == QEvent::ActivationChange && !isActiveWindow())
    Deactivated();
}

void TsxTagCloudToolWindow::closeEvent(QCloseEvent* AEvent)
{
  QWidget::closeEvent(AEvent);
  if (OnClose)
    OnClose(this);
}
