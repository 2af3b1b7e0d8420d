#pragma once
// Message boxes go through one presenter, so that logic can be tested with a recording
// fake. Flags and answers keep the classic numeric values that callers compare with.

#include <QString>
#include <memory>

namespace sxMB {
// Buttons (low nibble)
constexpr unsigned OK = 0x0;
constexpr unsigned OKCANCEL = 0x1;
constexpr unsigned YESNOCANCEL = 0x3;
constexpr unsigned YESNO = 0x4;
// Icons
constexpr unsigned ICONERROR = 0x10;
constexpr unsigned ICONQUESTION = 0x20;
constexpr unsigned ICONWARNING = 0x30;
constexpr unsigned ICONINFORMATION = 0x40;
// Default button
constexpr unsigned DEFBUTTON1 = 0x000;
constexpr unsigned DEFBUTTON2 = 0x100;
constexpr unsigned DEFBUTTON3 = 0x200;

constexpr unsigned ButtonsMask = 0xF;
constexpr unsigned IconMask = 0xF0;
constexpr unsigned DefButtonMask = 0xF00;
} // namespace sxMB

// Answers of a message box.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class IsxMessageBoxPresenter
{
public:
  virtual ~IsxMessageBoxPresenter() = default;
  // Shows a modal box and answers IDOK, IDCANCEL, IDYES or IDNO.
  virtual int Show(const QString& AText, const QString& ACaption, unsigned AFlags) = 0;
};

// The presenter on screen: QMessageBox with Russian button texts. Must run on the GUI thread.
class TsxQtMessageBoxPresenter : public IsxMessageBoxPresenter
{
public:
  int Show(const QString& AText, const QString& ACaption, unsigned AFlags) override;
};

namespace sxMessageBox {

// The presenter in use (the Qt one unless another was installed).
IsxMessageBoxPresenter& Presenter();
// Installs a presenter (tests); nullptr returns to the Qt one.
void SetPresenter(std::shared_ptr<IsxMessageBoxPresenter> APresenter);

// Shows a box through the presenter on the GUI thread, also when called from a worker
// (a blocking queued call). Without an application the text goes to stderr and the box
// answers as if its default button had been pressed.
int Show(const QString& AText, const QString& ACaption, unsigned AFlags);

// The answer of the default button for the given flags.
int DefaultAnswer(unsigned AFlags);

} // namespace sxMessageBox
