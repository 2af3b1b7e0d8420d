// The tool-window factory: the window of each kind, owned by the given owner, or none.

#include "ui/sxToolFormFactory.h"

#include "ui/frmSelectRepoItem.h"
#include "ui/sxCustomPopupForm.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>

namespace {

// Each kind is made against a fresh owner; a case with no IsExpected must get a null pointer, and
// every other case a window of the class it checks.
TEST(ToolFormFactory, EveryKind)
{
  struct Case
  {
    const char* Name;
    TsxToolFormType Kind;
    std::function<bool(QWidget*)> IsExpected; // null: no window
  };
  const Case cases[] = {
    {"pop-up menu", TsxToolFormType::fmtpPopup, [](QWidget* W) { return dynamic_cast<TsxPopupMenuForm*>(W); }},
    {"drop-down", TsxToolFormType::fmtpDropdown, [](QWidget* W) { return dynamic_cast<TsxDropdownForm*>(W); }},
    {"edit form: made elsewhere", TsxToolFormType::fmtpEditForm, nullptr},
    {"full-screen toolbar: none", TsxToolFormType::fmtpFullScreenToolBar, nullptr},
    {"repository search", TsxToolFormType::fmtpRepositorySearch,
     [](QWidget* W) { return dynamic_cast<TfrmSelectRepoItem*>(W); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QWidget owner;
    // Once owner is shown to be the form's parent, destroying owner at the end of each pass
    // deletes the form too, since Qt deletes a widget's children with it.
    QWidget* form = sxToolFormFactory::CreateToolForm(c.Kind, &owner);
    if (!c.IsExpected) {
      EXPECT_EQ(form, nullptr);
      continue;
    }
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(c.IsExpected(form));
    EXPECT_EQ(form->parent(), &owner);
    // The form has a parent, yet it is still a top-level window of its own rather than a child
    // drawn inside owner.
    EXPECT_TRUE(form->isWindow());
  }
}

} // namespace
