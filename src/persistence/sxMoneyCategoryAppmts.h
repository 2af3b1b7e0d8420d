#pragma once
// The catalogue of predefined categories: the accounts, holdings and loans a new portfolio
// starts with, and the income and expense categories of a new money control. Each entry's
// code is the full path of the row it stands for ("Portfolio:AccountCurrent:Cash:RUB");
// mutual funds and securities have two codes of their own under their group (a provider or
// an exchange, then the instrument).

#include "core/sxAppointments.h"

class TsxMoneyCategoryAppmts : public TsxAppointmentsList
{
public:
  // Number of entries the catalogue holds.
  static constexpr int EntryCount = 200;

  explicit TsxMoneyCategoryAppmts(bool ANamesMustBeUnique);
};
