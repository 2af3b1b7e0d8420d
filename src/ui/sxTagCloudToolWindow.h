#pragma once
// The tag selector of the operation dialogs: a frameless tool window with a cloud of the tags
// not yet given to the operation. Clicking a tag moves it into the dialog's cloud; the button
// below creates a new tag. The window closes as soon as the user turns elsewhere, except
// while the new-tag work runs.

#include <QWidget>
#include <functional>

class QPushButton;
class TsxTagCloud;

class TsxTagCloudToolWindow : public QWidget
{
public:
  explicit TsxTagCloudToolWindow(QWidget* AOwner = nullptr);
  ~TsxTagCloudToolWindow() override;

  // The cloud of tags on offer (owned).
  TsxTagCloud* TagCloud() const { return FTagCloud; }
  // The cloud that receives a clicked tag (not owned).
  TsxTagCloud* LinkedTagCloud() const { return FLinkedTagCloud; }
  void SetLinkedTagCloud(TsxTagCloud* AValue);
  bool AddMode() const { return FAddMode; }
  QPushButton* AddNewButton() const { return FAddNewButton; }

  // Runs the new-tag work: the window hides, the work runs, then the window closes.
  std::function<void()> OnAddNew;
  // Runs when the window closes.
  std::function<void(TsxTagCloudToolWindow* Sender)> OnClose;

  // Moves the tag at AIndex of the own cloud into the linked cloud.
  void MoveTag(int AIndex);
  void AddNewClick();
  // The user turned to another window: closes unless the new-tag work runs.
  void Deactivated();

protected:
  void changeEvent(QEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

private:
  TsxTagCloud* FTagCloud = nullptr;
  TsxTagCloud* FLinkedTagCloud = nullptr;
  QPushButton* FAddNewButton = nullptr;
  bool FAddMode = false;
};
