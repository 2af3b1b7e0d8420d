#pragma once
// The kinds of tool window the services and forms ask the main window for.

#include <cstdint>

// Declared order is kept.
enum class TsxToolFormType : std::uint8_t
{
  fmtpPopup,
  fmtpDropdown,
  fmtpEditForm,
  fmtpFullScreenToolBar,
  fmtpRepositorySearch
};
