#pragma once
// The tool windows the application manager asks the main window for: a new window of the
// asked kind owned by the main window, or nothing for a kind that has no window of its own.

#include "app/sxToolFormType.h"

class QWidget;

namespace sxToolFormFactory {

// A new window of AFormType owned by AOwner (the caller frees it with its owner or before),
// or null: edit forms are made by the edit-dialog service, and there is no full-screen
// toolbar window.
QWidget* CreateToolForm(TsxToolFormType AFormType, QWidget* AOwner);

} // namespace sxToolFormFactory
