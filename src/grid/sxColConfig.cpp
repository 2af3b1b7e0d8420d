/*
 * Stores column settings in a hash keyed by the upper-cased appointment code, so loaded
 * dictionaries, stores and lookups all pass through KeyOf and ignore case. Saving walks the grid's
 * columns under its item lock, and restoring gives the column found by code its stored width.
 */
#include "grid/sxColConfig.h"

#include "core/sxIThreadSafe.h"
#include "grid/sxCustomGrid.h"

namespace {
QByteArray KeyOf(const QByteArray& ACode)
{
  return ACode.toUpper();
}
} // namespace

TsxColConfig::TsxColConfig(TsxCustomGrid* AGrid) : FGrid(AGrid)
{
  if (AGrid)
    FConfig.reserve(AGrid->ColCount());
}

TsxColConfig::TsxColConfig(TsxCustomGrid* AGrid, TsxColConfigDictionary&& AConfig) : FGrid(AGrid)
{
  FConfig.reserve(AConfig.size());
  // Keys that differ only in case collapse into one entry, and whichever is inserted last wins.
  for (auto it = AConfig.cbegin(); it != AConfig.cend(); ++it)
    FConfig.insert(KeyOf(it.key()), it.value());
  AConfig.clear();
}

const TsxColConfigInfo* TsxColConfig::Find(const QByteArray& ACode) const
{
  auto it = FConfig.constFind(KeyOf(ACode));
  return it == FConfig.cend() ? nullptr : &it.value();
}

void TsxColConfig::Set(const QByteArray& ACode, const TsxColConfigInfo& AInfo)
{
  FConfig.insert(KeyOf(ACode), AInfo);
}

bool TsxColConfig::RestoreColConfig(TsxCustomCol* ACol)
{
  if (!ACol || TsxColConfigFactory::IsBlankCode(ACol->Appointment()))
    return false;
  const TsxColConfigInfo* info = Find(ACol->Appointment());
  if (!info)
    return false;
  ACol->SetWidth(info->Width);
  return true;
}

bool TsxColConfig::RestoreColConfig(const QByteArray& AColAppointment)
{
  if (!FGrid)
    return false;
  TsxCustomCol* col = FGrid->ColByAppointment(AColAppointment);
  return col && RestoreColConfig(col);
}

bool TsxColConfig::RestoreColConfigs()
{
  if (!FGrid || FConfig.isEmpty() || FGrid->ColCount() == 0)
    return false;
  // Only Width is applied here; Visible is stored but not restored.
  for (auto it = FConfig.cbegin(); it != FConfig.cend(); ++it)
    if (TsxCustomCol* col = FGrid->ColByAppointment(it.key()))
      col->SetWidth(it.value().Width);
  return true;
}

bool TsxColConfigFactory::IsBlankCode(const QByteArray& ACode)
{
  // Example: a code made of a space and a tab has no byte above ' ' and is blank. Bytes of 0x80
  // and above become 128 or more after the cast, so they count as text.
  for (char c : ACode)
    if (static_cast<unsigned char>(c) > ' ')
      return false;
  return true;
}

std::unique_ptr<TsxColConfig> TsxColConfigFactory::SaveColConfigs(TsxCustomGrid* AGrid)
{
  auto result = std::make_unique<TsxColConfig>(AGrid);
  // Without a grid or columns an empty configuration is still returned, never null.
  if (!AGrid || AGrid->ColCount() == 0)
    return result;
  TsxItemsLockGuard<TsxCustomGrid> lock(*AGrid);
  // From the last column to the first: a code met again overwrites, the lower index stays.
  for (int c = AGrid->ColCount() - 1; c >= 0; --c) {
    TsxCustomCol* col = AGrid->GetCol(c);
    if (!col || IsBlankCode(col->Appointment()))
      continue;
    result->Set(col->Appointment(), TsxColConfigInfo{col->StoredWidth(), col->Visible()});
  }
  return result;
}

std::unique_ptr<TsxColConfig> TsxColConfigFactory::KeepColConfigs(TsxCustomGrid* AGrid,
                                                                  TsxColConfigDictionary&& AConfig)
{
  return std::make_unique<TsxColConfig>(AGrid, std::move(AConfig));
}
