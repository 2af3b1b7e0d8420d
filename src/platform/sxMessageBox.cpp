/*
 * Shows modal message boxes through a replaceable presenter, with a QMessageBox-based one as the
 * default. Show first checks whether a presenter is installed. With neither that nor a widget
 * application, it prints the text to stderr and returns DefaultAnswer. Otherwise it runs the
 * presenter on the main thread and blocks the caller until the presenter answers. The installed
 * presenter and the built-in one live in one lazily made slot guarded by a mutex.
 */
#include "platform/sxMessageBox.h"

#include "platform/sxMainThread.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <mutex>

namespace {

struct PresenterSlot
{
  std::mutex lock;
  std::shared_ptr<IsxMessageBoxPresenter> installed;
  TsxQtMessageBoxPresenter qt;
};

PresenterSlot& slot()
{
  static PresenterSlot s;
  return s;
}

struct TsxButtonChoice
{
  const char* text;
  int answer;
  QMessageBox::ButtonRole role;
};

} // namespace

int TsxQtMessageBoxPresenter::Show(const QString& AText, const QString& ACaption, unsigned AFlags)
{
  QMessageBox box;
  box.setWindowTitle(ACaption);
  box.setText(AText);
  switch (AFlags & sxMB::IconMask) {
  case sxMB::ICONERROR: box.setIcon(QMessageBox::Critical); break;
  case sxMB::ICONQUESTION: box.setIcon(QMessageBox::Question); break;
  case sxMB::ICONWARNING: box.setIcon(QMessageBox::Warning); break;
  case sxMB::ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
  default: break;
  }

  // Each choice pairs a button text with the answer returned when that button is clicked; the last
  // choice is also the escape and fallback answer.
  std::vector<TsxButtonChoice> choices;
  switch (AFlags & sxMB::ButtonsMask) {
  case sxMB::OKCANCEL:
    choices = {{"OK", IDOK, QMessageBox::AcceptRole}, {"Отмена", IDCANCEL, QMessageBox::RejectRole}};
    break;
  case sxMB::YESNOCANCEL:
    choices = {{"Да", IDYES, QMessageBox::YesRole},
               {"Нет", IDNO, QMessageBox::NoRole},
               {"Отмена", IDCANCEL, QMessageBox::RejectRole}};
    break;
  case sxMB::YESNO: choices = {{"Да", IDYES, QMessageBox::YesRole}, {"Нет", IDNO, QMessageBox::NoRole}}; break;
  default: choices = {{"OK", IDOK, QMessageBox::AcceptRole}}; break;
  }

  // Bits 8 to 11 give the default button's index: DEFBUTTON2 (0x100) gives 1, the second button.
  const int defaultIndex = static_cast<int>((AFlags & sxMB::DefButtonMask) >> 8);
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    QPushButton* button = box.addButton(QString::fromUtf8(choices[i].text), choices[i].role);
    buttons.emplace_back(button, choices[i].answer);
    if (static_cast<int>(i) == defaultIndex)
      box.setDefaultButton(button);
  }
  // Escape answers Cancel where there is one, else the only button.
  box.setEscapeButton(buttons.back().first);
  box.exec();
  for (const auto& [button, answer] : buttons)
    if (box.clickedButton() == button)
      return answer;
  // A box closed without a clicked button answers as its last button, the same one Escape selects.
  return buttons.back().second;
}

namespace sxMessageBox {

IsxMessageBoxPresenter& Presenter()
{
  auto& s = slot();
  std::lock_guard guard(s.lock);
  if (s.installed)
    return *s.installed;
  return s.qt;
}

void SetPresenter(std::shared_ptr<IsxMessageBoxPresenter> APresenter)
{
  auto& s = slot();
  std::lock_guard guard(s.lock);
  s.installed = std::move(APresenter);
}

int DefaultAnswer(unsigned AFlags)
{
  const unsigned defaultIndex = (AFlags & sxMB::DefButtonMask) >> 8;
  switch (AFlags & sxMB::ButtonsMask) {
  case sxMB::OKCANCEL: return defaultIndex == 1 ? IDCANCEL : IDOK;
  // With YESNOCANCEL | DEFBUTTON2 the index is 1, so the answer is IDNO; any index above 1 gives
  // IDCANCEL.
  case sxMB::YESNOCANCEL: return defaultIndex == 0 ? IDYES : defaultIndex == 1 ? IDNO : IDCANCEL;
  case sxMB::YESNO: return defaultIndex == 1 ? IDNO : IDYES;
  default: return IDOK;
  }
}

int Show(const QString& AText, const QString& ACaption, unsigned AFlags)
{
  bool installed = false;
  {
    auto& s = slot();
    std::lock_guard guard(s.lock);
    // Only the presence is read under the lock, so the stderr fallback and the wait for the main
    // thread run without holding it.
    installed = s.installed != nullptr;
  }
  // The Qt presenter needs a widget application; without one the box becomes a line on stderr.
  if (!installed && !qobject_cast<QApplication*>(QCoreApplication::instance())) {
    std::fprintf(stderr, "%s: %s\n", ACaption.toUtf8().constData(), AText.toUtf8().constData());
    return DefaultAnswer(AFlags);
  }
  int answer = DefaultAnswer(AFlags);
  sxMainThread::RunSynchronized([&] { answer = Presenter().Show(AText, ACaption, AFlags); });
  return answer;
}

} // namespace sxMessageBox
