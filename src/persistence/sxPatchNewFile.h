#pragma once
// What a data file made from nothing starts with: six tag groups, the accounts, holdings and
// loans of the portfolio, the income and expense categories of the money control with their
// default entries and which of them are hidden or collapsed, and the first year of
// accounting. These steps are run by name (the new-file scenario, and the tag groups once
// more by a data migration), never found by version, so none of them registers.

#include "persistence/sxPatchPages.h"

#include <vector>

class TsxAppointmentsList;
class TsxCustomGrid;
class TsxCustomRow;
struct TsxAppointment;

// Every catalogue entry directly under the parent's code gets a row under the parent (an
// existing child with the entry's code is reused); the result is the number of entries
// found. The rows made here are appended to AAdded when it is given.
int AddOfficialCategories(TsxCustomGrid* AGrid, const TsxAppointmentsList& ACatalogue, TsxCustomRow* AParent,
                          std::vector<TsxCustomRow*>* AAdded = nullptr);
// The child of the parent with the entry's code, made when missing and marked officially
// added; null for an entry without code or title. ANew tells whether it was made here.
TsxCustomRow* AddOfficialCategory(TsxCustomGrid* AGrid, TsxCustomRow* AParent, const TsxAppointment& AEntry,
                                  bool* ANew = nullptr);

class TsxScenarioPatcher : public TsxPagesPatcher
{
public:
  static TsxFilePatcherKind PatcherKind() { return TsxFilePatcherKind::fpkScenario; }
};

// The whole new-file scenario: tag groups, default accounts, default categories, start year.
class TsxPatcher_NewFile : public TsxScenarioPatcher
{
public:
  static std::uint32_t FromVersion() { return 0; }
  static std::uint32_t ToVersion() { return 1; }
  const char* className() const override { return "TsxPatcher_NewFile"; }
  std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) override;

protected:
  std::uint32_t TargetVersion() const override { return ToVersion(); }
};

class TsxPatcher_InitTagGroups : public TsxScenarioPatcher
{
public:
  static std::uint32_t FromVersion() { return 3; }
  static std::uint32_t ToVersion() { return 4; }
  const char* className() const override { return "TsxPatcher_InitTagGroups"; }
  std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) override;

protected:
  std::uint32_t TargetVersion() const override { return ToVersion(); }
};

class TsxPatcher_InitDefaultAccounts : public TsxScenarioPatcher
{
public:
  static std::uint32_t FromVersion() { return 4; }
  static std::uint32_t ToVersion() { return 5; }
  const char* className() const override { return "TsxPatcher_InitDefaultAccounts"; }
  std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) override;

protected:
  std::uint32_t TargetVersion() const override { return ToVersion(); }
};

class TsxPatcher_InitDefaultCategories : public TsxScenarioPatcher
{
public:
  static std::uint32_t FromVersion() { return 5; }
  static std::uint32_t ToVersion() { return 6; }
  const char* className() const override { return "TsxPatcher_InitDefaultCategories"; }
  std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) override;

protected:
  std::uint32_t TargetVersion() const override { return ToVersion(); }
};
