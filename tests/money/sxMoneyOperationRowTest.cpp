// An operation row on its own: the tag ID text it keeps reads back exactly as it was given,
// whatever form it has, and comes and goes apart from the other rare parts; the parts of a category row an operation row seldom uses answer
// "none" until given.

#include "money/sxMoneyOperationRow.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(MoneyOperationRowTest, StoredTagIDsReadBackExactlyAsGiven)
{
  const struct
  {
    const char* Name;
    QByteArray Text;
  } cases[] = {
      {"one ID in capitals", "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}"},
      {"one ID in small letters", "{0a1b2c3d-4e5f-6789-abcd-ef0123456789}"},
      {"two IDs", "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789};{FFFFFFFF-0000-1111-2222-333344445555}"},
      {"digits only", "{01234567-8901-2345-6789-012345678901}"},
      {"the zero ID", "{00000000-0000-0000-0000-000000000000}"},
      {"cases mixed in one ID", "{0A1B2C3D-4E5F-6789-abcd-EF0123456789}"},
      {"cases mixed across IDs", "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789};{ffffffff-0000-1111-2222-333344445555}"},
      {"a space after the separator", "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}; {FFFFFFFF-0000-1111-2222-333344445555}"},
      {"a trailing separator", "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789};"},
      {"a leading separator", ";{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}"},
      {"a comma between IDs", "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789},{FFFFFFFF-0000-1111-2222-333344445555}"},
      {"no braces", "0A1B2C3D-4E5F-6789-ABCD-EF01234567890A"},
      {"a digit that is no hexadecimal one", "{0A1B2C3D-4E5F-6789-ABCD-EF012345678G}"},
      {"a dash out of place", "{0A1B2C3D4-E5F-6789-ABCD-EF0123456789}"},
      {"tag names of an old file", QByteArray("Отпуск;Море")},
      {"a separator alone", ";"},
      {"spaces", "   "},
  };
  auto row = std::make_unique<TsxMoneyOperationRow>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    row->SetStoredTagIDs(c.Text);
    EXPECT_EQ(row->StoredTagIDs(), c.Text);
    EXPECT_EQ(row->StoredTagIDs(), c.Text); // reading keeps it
  }
  row->SetStoredTagIDs(QByteArray());
  EXPECT_TRUE(row->StoredTagIDs().isEmpty());
}

// Tags are kept apart from the other rare parts of a row (a cheque, a holding, an imported
// ID, a commission): either goes without the other, and defaults clear both.
TEST(MoneyOperationRowTest, TagsAndTheOtherRarePartsComeAndGoApart)
{
  const QByteArray tags = "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}";
  const QUuid cheque = QUuid::createUuid();
  auto row = std::make_unique<TsxMoneyOperationRow>();
  row->SetStoredTagIDs(tags);
  row->SetExternalID(QStringLiteral("BANK-1"));
  row->SetChequeID(cheque);
  row->SetCommissPercent(0.5);
  row->SetExternalID(QString());
  EXPECT_EQ(row->StoredTagIDs(), tags);
  EXPECT_EQ(row->ChequeID(), cheque);
  row->SetStoredTagIDs(QByteArray());
  EXPECT_TRUE(row->StoredTagIDs().isEmpty());
  EXPECT_EQ(row->ChequeID(), cheque);
  EXPECT_EQ(row->CommissPercent(), 0.5);

  row->SetStoredTagIDs(tags);
  row->InitDefaults();
  EXPECT_TRUE(row->StoredTagIDs().isEmpty());
  EXPECT_TRUE(row->ChequeID().isNull());
  EXPECT_FALSE(row->HasCommissInfo());
  EXPECT_TRUE(row->ExternalID().isEmpty());
}

TEST(MoneyOperationRowTest, SeldomUsedCategoryPartsAnswerNoneUntilGiven)
{
  auto row = std::make_unique<TsxMoneyOperationRow>();
  auto child = std::make_unique<TsxMoneyOperationRow>();
  EXPECT_EQ(row->DefaultItem(), nullptr);
  EXPECT_EQ(row->LinkedCategoryCount(), 0);
  EXPECT_EQ(row->GetLinkedCategoryByIndex(0), nullptr);
  EXPECT_TRUE(row->NamePath().isEmpty());
  row->SetDefaultItem(nullptr);
  EXPECT_EQ(row->DefaultItem(), nullptr);
  row->SetDefaultItem(child.get());
  EXPECT_EQ(row->DefaultItem(), child.get());
  row->SetDefaultItem(nullptr);
  EXPECT_EQ(row->DefaultItem(), nullptr);
  EXPECT_TRUE(row->valid());
}

} // namespace
