/*
 * Tests TsxActionSubjectNode, TsxActionSubjectColumn and the action contexts with small fakes.
 * TsxFakeRow is a grid row with an optional parent, and TsxFakeCategoryRow is also an
 * IsxActionSubject holding a TsxFakeEntity. TsxFakeNode points at a row, and TsxFakeCol has a
 * title and an owner grid. The node wrapper must find its subject in the row or its parent and
 * throw EsxException otherwise. The column wrapper must build a pseudo-entity, and the context
 * must drop a destroyed sender.
 */
#include "app/sxActionContext.h"
#include "app/sxActionSubject.h"
#include "core/sxExceptions.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// An entity that only has an ID and a title.
class TsxFakeEntity : public IsxEntity
{
public:
  explicit TsxFakeEntity(const QString& ATitle) : FTitle(ATitle) {}
  QUuid GetID() const override { return FID; }
  QString GetTitle() const override { return FTitle; }
  std::shared_ptr<IsxEntity> GetParentEntity() const override { return nullptr; }
  IsxEntityProperties* GetProperties() const override { return nullptr; }
  std::shared_ptr<IsxEntityRepository> GetRepository() const override { return nullptr; }
  void SetEntityPropertiesChanged(const void*) override {}

private:
  // Each fake entity gets a fresh random ID, so the tests compare entities as shared pointers.
  QUuid FID = QUuid::createUuid();
  QString FTitle;
};

// A grid row that is no action subject (an operation row, a catch-all row).
class TsxFakeRow : public IsxActionRow
{
public:
  explicit TsxFakeRow(IsxActionRow* AParent = nullptr) : FParent(AParent) {}
  IsxActionRow* GetParentRow() const override { return FParent; }

private:
  IsxActionRow* FParent;
};

// A category row: a grid row that is an action subject with an entity.
class TsxFakeCategoryRow : public TsxFakeRow, public IsxActionSubject
{
public:
  explicit TsxFakeCategoryRow(const QString& ATitle, IsxActionRow* AParent = nullptr)
    : TsxFakeRow(AParent),
      Entity(std::make_shared<TsxFakeEntity>(ATitle))
  {}
  std::shared_ptr<IsxEntity> GetEntity() override { return Entity; }
  std::shared_ptr<IsxEntity> Entity;
};

class TsxFakeNode : public IsxActionNode
{
public:
  explicit TsxFakeNode(IsxActionRow* ARow) : FRow(ARow) {}
  IsxActionRow* Row() const override { return FRow; }

private:
  IsxActionRow* FRow;
};

class TsxFakeCol : public IsxActionCol
{
public:
  TsxFakeCol(const QString& ATitle, QObject* AGrid) : FTitle(ATitle), FGrid(AGrid) {}
  QString Title() const override { return FTitle; }
  QObject* GetOwnerGrid() const override { return FGrid; }

private:
  QString FTitle;
  QObject* FGrid;
};

} // namespace

TEST(ActionSubjectNode, StandsForItsRowOrElseTheParentRow)
{
  // group is a top-level subject and category is a subject under it; operation is plain under
  // category. The other three rows are plain: one top-level, and a chain of two with no subject in
  // it.
  TsxFakeCategoryRow group(QStringLiteral("Расходы"));
  TsxFakeCategoryRow category(QStringLiteral("Продукты"), &group);
  TsxFakeRow operation(&category);
  TsxFakeRow topLevel;
  TsxFakeRow plainParent;
  TsxFakeRow underPlain(&plainParent);

  struct Case
  {
    const char* name;
    IsxActionRow* row;
    TsxFakeCategoryRow* expected; // null: construction fails
  };
  // The node's subject is its own row when that row is a subject, else the parent row when that
  // one is. A row whose parent is plain or absent is refused, and so is a node with no row.
  const Case cases[] = {
    {"the row is a subject", &category, &category},
    {"a subject row's parent is not asked", &group, &group},
    {"a plain row under a subject row", &operation, &category},
    {"a plain top-level row", &topLevel, nullptr},
    {"a plain row under a plain row", &underPlain, nullptr},
    {"a node without a row", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFakeNode node(c.row);
    if (!c.expected) {
      try {
        // Construction itself throws, so ADD_FAILURE runs only when the wrapper accepts a node it
        // should refuse; the message is compared verbatim.
        TsxActionSubjectNode subject(&node);
        ADD_FAILURE() << "must refuse the node";
      } catch (const EsxException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Некорректный источник действия"));
      }
      continue;
    }
    TsxActionSubjectNode subject(&node);
    EXPECT_EQ(subject.Node(), &node);
    EXPECT_EQ(subject.Subject(), static_cast<IsxActionSubject*>(c.expected));
    EXPECT_EQ(subject.GetEntity(), c.expected->Entity);
    // the wrapper answers as the node it wraps; other subjects do not
    EXPECT_EQ(TsxActionSubjectNode::AsNode(&subject), &node);
    EXPECT_EQ(TsxActionSubjectNode::AsNode(c.expected), nullptr);
    EXPECT_EQ(TsxActionSubjectColumn::AsCol(&subject), nullptr);
  }
  EXPECT_THROW(TsxActionSubjectNode(nullptr), EsxException);
}

TEST(ActionSubjectColumn, ItsEntityIsAPseudoEntityWithTheZeroIDAndTheColumnTitle)
{
  QWidget grid;
  TsxFakeCol col(QStringLiteral("Июнь"), &grid);
  TsxActionSubjectColumn subject(&col);

  EXPECT_EQ(subject.Col(), &col);
  EXPECT_EQ(TsxActionSubjectColumn::AsCol(&subject), &col);
  EXPECT_EQ(TsxActionSubjectNode::AsNode(&subject), nullptr);
  EXPECT_EQ(TsxActionSubjectColumn::AsCol(&subject)->GetOwnerGrid(), &grid);

  const std::shared_ptr<IsxEntity> entity = subject.GetEntity();
  ASSERT_NE(entity, nullptr);
  EXPECT_TRUE(entity->GetID().isNull());
  EXPECT_EQ(entity->GetTitle(), QStringLiteral("Июнь"));
  EXPECT_EQ(entity->GetParentEntity(), nullptr);
  EXPECT_EQ(entity->GetProperties(), nullptr);
  EXPECT_EQ(entity->GetRepository(), nullptr);
  entity->SetEntityPropertiesChanged(&grid); // does nothing

  // the pseudo-entity is its own subject and entity, and the same one on every ask
  auto* entityColumn = dynamic_cast<TsxEntityColumn*>(entity.get());
  ASSERT_NE(entityColumn, nullptr);
  EXPECT_EQ(entityColumn->Col(), &col);
  EXPECT_EQ(entityColumn->GetEntity(), entity);
  EXPECT_EQ(subject.GetEntity(), entity);
}

TEST(ActionContext, AnswersItsSenderAndHoldsItsMenu)
{
  auto grid = std::make_unique<QWidget>();
  TsxActionContext context(grid.get());
  EXPECT_EQ(context.Sender(), grid.get());
  EXPECT_EQ(context.GetMenu(), nullptr);
  // A plain TsxActionContext gives no facade; only TsxAppActionContext answers one.
  EXPECT_EQ(TsxAppActionContext::AsAppManagerFacade(&context), nullptr);

  // a context outlives a grid that is closed under it without dangling
  grid.reset();
  EXPECT_EQ(context.Sender(), nullptr);

  // the facade's interface belongs to the application manager; here it is only compared
  auto* facade = reinterpret_cast<IsxAppManagerFacade*>(&context);
  TsxAppActionContext appContext(nullptr, facade);
  EXPECT_EQ(TsxAppActionContext::AsAppManagerFacade(&appContext), facade);
  EXPECT_EQ(TsxAppActionContext::AsAppManagerFacade(nullptr), nullptr);
}
