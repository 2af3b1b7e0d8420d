/*
 * Tests the edit dialog service and the repository service against a tag grid holding two tags.
 * Edits go through a dialog that a runner makes and that is scripted with titles to type. While
 * the typed title duplicates another entity's, the service must warn and reopen the dialog, and it
 * must keep the entity's title when the dialog is cancelled. The repository service is checked for
 * finding an entity by predicate and for browsing through a selection dialog. That dialog comes
 * from the service's runner or, without one, from the manager's tool-form callback, and the
 * service frees the window it got.
 */
#include "app/sxEditDialogService.h"
#include "app/sxRepositoryService.h"

#include "sxAppServiceFixture.h"
#include "sxTestEntityGrids.h"

#include <gtest/gtest.h>

using namespace sxAppTest;

namespace {

// Hands one entity to the service as the subject of the action.
class TsxEntitySubject : public IsxActionSubject
{
public:
  explicit TsxEntitySubject(std::shared_ptr<IsxEntity> AEntity) : FEntity(std::move(AEntity)) {}
  std::shared_ptr<IsxEntity> GetEntity() override { return FEntity; }

private:
  std::shared_ptr<IsxEntity> FEntity;
};

// An edit dialog that types the scripted titles in turn, then cancels.
class TsxScriptedEditDialog : public IsxEntityEditDialog
{
public:
  // AShown points at the fixture's counter, so every Execute is counted across all dialogs the
  // runner makes, including the one that cancels.
  explicit TsxScriptedEditDialog(QStringList ATitles, int* AShown) : FTitles(std::move(ATitles)), FShown(AShown) {}
  bool Execute(TsxEntityValueObject& AValue, const QStringList&) override
  {
    ++*FShown;
    // Once the script runs out the dialog cancels, which ends the edit with false.
    if (FTitles.isEmpty())
      return false;
    AValue.Dto()->FTitle = FTitles.takeFirst();
    return true;
  }

private:
  QStringList FTitles;
  int* FShown;
};

class EditDialogServiceTest : public sxTest::TsxEntityGridsTest
{
protected:
  void SetUp() override
  {
    sxTest::TsxEntityGridsTest::SetUp();
    boxes = sxTest::InstallRecordingMessageBox();
    // Two tags in the same group. Only the father's tag is edited, so the mother's title is the
    // one a typed duplicate collides with.
    mother = TagEntity(FTags->AddTag(QStringLiteral("Мама"), QString(), FTagGroup->ID()));
    father = TagEntity(FTags->AddTag(QStringLiteral("Папа"), QString(), FTagGroup->ID()));
  }

  // Edits the father's tag with the dialog typing ATitles.
  bool Edit(const QStringList& ATitles)
  {
    // ATitles is captured by value so each dialog made gets its own copy of the script. The shown
    // counter is reached through the captured this.
    editing->SetEditDialogRunner(
      [&, ATitles](const std::shared_ptr<IsxEntity>&) { return std::make_unique<TsxScriptedEditDialog>(ATitles, &shown); });
    TsxEntitySubject subject(father);
    // A null first argument is accepted here; the subject supplies the entity.
    return editing->EditEntityProperties(nullptr, &subject);
  }

  TsxLoggingAppManager manager;
  TsxStarted<TsxEditDialogService> editing{manager};
  std::shared_ptr<sxTest::TsxRecordingMessageBox> boxes;
  std::shared_ptr<IsxEntity> mother;
  std::shared_ptr<IsxEntity> father;
  int shown = 0;
};

} // namespace

TEST_F(EditDialogServiceTest, ADuplicateTitleKeepsTheDialogOpenUntilItIsUnique)
{
  struct Case
  {
    const char* Name;
    QStringList Typed; // then the dialog cancels
    bool Result;
    int Shown;
    int Duplicates;
    QString Title;
  };
  // The cases run in order on the same father tag, so each starts from the title the one before
  // left. The third expects "Батя" from the second, and the fourth shows that retyping the tag's
  // own current title is not a duplicate. In the second, "  Мама " and "мама" both count as
  // duplicates of the mother's tag, so surrounding blanks and letter case are ignored, giving
  // three showings and two warnings.
  const Case cases[] = {
    {"unique at once", {"Отец"}, true, 1, 0, "Отец"},
    {"blanks round another's title, then as typed, then unique", {"  Мама ", "мама", "Батя"}, true, 3, 2, "Батя"},
    {"a duplicate, then cancel", {"Мама"}, false, 2, 1, "Батя"},
    {"its own title stays its own", {"Батя"}, true, 1, 0, "Батя"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    shown = 0;
    boxes->Boxes.clear();
    EXPECT_EQ(Edit(c.Typed), c.Result);
    EXPECT_EQ(shown, c.Shown);
    // A wrong warning count ends the whole test, not just this case.
    ASSERT_EQ(static_cast<int>(boxes->Boxes.size()), c.Duplicates);
    for (const auto& box : boxes->Boxes) {
      EXPECT_EQ(box.Text, sxEditDialog::cDuplicateTitleText);
      EXPECT_EQ(box.Caption, QStringLiteral("Дубликаты названий"));
      // Only the icon bits of the flags are compared.
      EXPECT_EQ(box.Flags & sxMB::IconMask, sxMB::ICONWARNING);
    }
    EXPECT_EQ(father->GetTitle(), c.Title);
    EXPECT_EQ(mother->GetTitle(), QStringLiteral("Мама"));
  }
}

TEST_F(EditDialogServiceTest, WithoutADialogNothingIsEdited)
{
  // A runner that makes no dialog leaves the entity untouched, and the edit returns false.
  editing->SetEditDialogRunner([](const std::shared_ptr<IsxEntity>&) { return nullptr; });
  TsxEntitySubject subject(father);
  EXPECT_FALSE(editing->EditEntityProperties(nullptr, &subject));
  EXPECT_EQ(father->GetTitle(), QStringLiteral("Папа"));
}

namespace {

// What the selection dialog was shown and how it answers.
struct TsxSelectionScript
{
  // Filled by the dialog with the titles of the items it was given, in the order given.
  QStringList Titles;
  std::shared_ptr<IsxEntity> Focused;
  // When false, the dialog cancels without choosing.
  bool Confirm = true;
};

// Confirms the last row, or cancels.
class TsxScriptedSelectionDialog : public IsxEntitySelectionDialog
{
public:
  // Keeps a reference to the script, which must outlive the dialog.
  explicit TsxScriptedSelectionDialog(TsxSelectionScript& AScript) : FScript(AScript) {}
  bool Execute(const std::vector<std::shared_ptr<IsxEntity>>& AItems, const std::shared_ptr<IsxEntity>& AFocused,
               std::shared_ptr<IsxEntity>& AChosen) override
  {
    FScript.Titles.clear();
    for (const auto& item : AItems)
      FScript.Titles.append(item->GetTitle());
    FScript.Focused = AFocused;
    if (!FScript.Confirm)
      return false;
    // Picks the last item, so with titles sorted ascending the result is the alphabetically last
    // entity.
    AChosen = AItems.back();
    return true;
  }

private:
  TsxSelectionScript& FScript;
};

} // namespace

TEST_F(EditDialogServiceTest, TheRepositoryServiceFindsAndLetsTheUserPick)
{
  TsxStarted<TsxRepositoryService> repository(manager);
  const std::shared_ptr<IsxEntityRepository> tags = FTags->EntityRepository();

  // Seeded with the mother's tag to show that a failed search leaves the out value untouched.
  std::shared_ptr<IsxEntity> found = mother;
  EXPECT_FALSE(repository->FindItem(tags, [](const auto& E) { return E->GetTitle() == "Брат"; }, found));
  EXPECT_EQ(found, mother); // left as it was
  EXPECT_TRUE(repository->FindItem(tags, [](const auto& E) { return E->GetTitle() == "Папа"; }, found));
  EXPECT_EQ(found, father);

  auto byTitle = [](const std::shared_ptr<IsxEntity>& A, const std::shared_ptr<IsxEntity>& B) {
    return A->GetTitle() < B->GetTitle();
  };
  std::shared_ptr<IsxEntity> selected = mother;
  // With no selection runner set yet, browsing returns false.
  EXPECT_FALSE(repository->BrowseAndSelect(tags, selected, byTitle)); // no dialog
  TsxSelectionScript script;
  repository->SetSelectionDialogRunner([&] { return std::make_unique<TsxScriptedSelectionDialog>(script); });
  EXPECT_TRUE(repository->BrowseAndSelect(tags, selected, byTitle));
  EXPECT_EQ(selected, father); // the last by title
  // Items are shown sorted by byTitle, and the tag group itself is listed among the repository's
  // entities. The focused row is the one selected beforehand.
  EXPECT_EQ(script.Titles, QStringList({"Люди", "Мама", "Папа"})); // the tag group is an entity too
  EXPECT_EQ(script.Focused, mother);

  script.Confirm = false;
  selected = mother;
  // A cancelled dialog returns false and keeps the earlier selection.
  EXPECT_FALSE(repository->BrowseAndSelect(tags, selected, byTitle));
  EXPECT_EQ(selected, mother);
}

namespace {

// The selection dialog as a window the main window would make.
class TsxSelectionWindow : public QObject, public TsxScriptedSelectionDialog
{
public:
  explicit TsxSelectionWindow(TsxSelectionScript& AScript) : TsxScriptedSelectionDialog(AScript) {}
};

} // namespace

TEST_F(EditDialogServiceTest, WithoutARunnerTheSelectionDialogIsTheManagersToolWindow)
{
  TsxStarted<TsxRepositoryService> repository(manager);
  const std::shared_ptr<IsxEntityRepository> tags = FTags->EntityRepository();
  const auto byTitle = [](const std::shared_ptr<IsxEntity>& A, const std::shared_ptr<IsxEntity>& B) {
    return A->GetTitle() < B->GetTitle();
  };
  TsxSelectionScript script;
  struct TsxCase
  {
    const char* Name;
    std::function<QObject*()> Window;
    bool Picked;
    int Freed;
  };
  // Each case answers the manager's tool-form request differently: no window, a plain QObject that
  // cannot act as a selection dialog, or a TsxSelectionWindow, which is both a QObject and a
  // scripted dialog confirming the last row. Any window handed out is expected to be destroyed
  // exactly once.
  const TsxCase cases[] = {
    {"no window of that kind", [] { return nullptr; }, false, 0},
    {"a window that is no selection dialog", [] { return new QObject; }, false, 1},
    {"the selection dialog", [&script] { return new TsxSelectionWindow(script); }, true, 1},
  };
  for (const TsxCase& c : cases) {
    std::vector<TsxToolFormType> asked;
    int freed = 0;
    // The callback captures the current case and the local counters by reference; it runs inside
    // BrowseAndSelect, while they are still alive.
    manager.SetOnToolFormNeeded([&](TsxToolFormType AFormType, QObject*& AForm) {
      asked.push_back(AFormType);
      AForm = c.Window();
      if (AForm)
        QObject::connect(AForm, &QObject::destroyed, [&freed] { ++freed; });
    });
    std::shared_ptr<IsxEntity> selected = mother;
    EXPECT_EQ(repository->BrowseAndSelect(tags, selected, byTitle), c.Picked) << c.Name;
    EXPECT_EQ(selected, c.Picked ? father : mother) << c.Name;
    // Exactly one request is made per browse, and it is for the repository search form.
    EXPECT_EQ(asked, std::vector<TsxToolFormType>{TsxToolFormType::fmtpRepositorySearch}) << c.Name;
    EXPECT_EQ(freed, c.Freed) << c.Name << ": the asker frees the window it got";
  }
  // Clears the callback so the manager keeps no lambda that refers to this loop's destroyed
  // locals.
  manager.SetOnToolFormNeeded(nullptr);
}
