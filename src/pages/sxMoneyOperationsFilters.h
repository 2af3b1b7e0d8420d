#pragma once
// The filters through which a category, account or tag tab takes its operations from the
// main operations grid: each is made with the tab's filter argument and answers whether an
// operation belongs to the tab. An operation that does not (also one edited out of the tab's
// scope) goes on to the tab's grid as a deletion.
//
//   by category            one category GUID per line: the operation's CategoryID is one of them
//   by portfolio category  the same lines: its PortfolioCategoryID or its AccountID is one of them
//   by tag                 one tag GUID: a whole element of its ";"-separated TagList, ignoring case
//   by account             one GUID (line breaks ignored): its AccountID or PortfolioCategoryID
//
// A line that is not a GUID stands for the empty GUID, which matches operations without that ID.

#include "grid/sxCustomFilter.h"
#include "grid/sxFilterRowPreview.h"

#include <QUuid>
#include <optional>
#include <vector>

class TsxMoneyOperationRow;

// A filter of operations that judges an operation row of the source before its value is
// made (see sxFilterRowPreview): a row it refuses whose operation the destination does not
// hold is skipped by a refresh.
class TsxMoneyOperationsRowFilter : public TsxCustomFilter, public IsxFilterRowPreview
{
public:
  using TsxCustomFilter::TsxCustomFilter;
  bool SkipsRow(QObject* ASourceGrid, int ARow) override;

protected:
  // Whether the filter takes the operation of the row, read from the row alone; none when
  // the row does not tell.
  virtual std::optional<bool> AcceptsRow(const TsxMoneyOperationRow& /*ARow*/) const { return std::nullopt; }
};

class TsxMoneyOperationsFilterByCategory : public TsxMoneyOperationsRowFilter
{
public:
  TsxMoneyOperationsFilterByCategory(QObject* AGridHandle, IsxFilterWriterDispatcher* ASource,
                                     IsxFilterReaderDispatcher* ADst, const QString& AFilterArgument);
  bool Accepts(const TsxCustomFilteredValue& AValue) override;

  // The GUIDs of the argument, sorted, each once.
  const std::vector<QUuid>& CategoryIDs() const { return FCategoryIDs; }

protected:
  bool HasCategory(const QUuid& AID) const;
  std::optional<bool> AcceptsRow(const TsxMoneyOperationRow& ARow) const override;

private:
  std::vector<QUuid> FCategoryIDs;
};

class TsxMoneyOperationsFilterByPFCategory : public TsxMoneyOperationsFilterByCategory
{
public:
  using TsxMoneyOperationsFilterByCategory::TsxMoneyOperationsFilterByCategory;
  bool Accepts(const TsxCustomFilteredValue& AValue) override;

protected:
  std::optional<bool> AcceptsRow(const TsxMoneyOperationRow& ARow) const override;
};

class TsxMoneyOperationsFilterByTagID : public TsxCustomFilter
{
public:
  TsxMoneyOperationsFilterByTagID(QObject* AGridHandle, IsxFilterWriterDispatcher* ASource,
                                  IsxFilterReaderDispatcher* ADst, const QString& AFilterArgument);
  bool Accepts(const TsxCustomFilteredValue& AValue) override;
};

class TsxMoneyOperationsFilterByAccount : public TsxMoneyOperationsRowFilter
{
public:
  TsxMoneyOperationsFilterByAccount(QObject* AGridHandle, IsxFilterWriterDispatcher* ASource,
                                    IsxFilterReaderDispatcher* ADst, const QString& AFilterArgument);
  bool Accepts(const TsxCustomFilteredValue& AValue) override;

  QUuid FilterArgumentID() const { return FFilterArgumentID; }

protected:
  std::optional<bool> AcceptsRow(const TsxMoneyOperationRow& ARow) const override;

private:
  QUuid FFilterArgumentID;
};
