#pragma once
// Start-up and shut-down of the money library: the row classes that grids stored in a data
// file name are registered after the grid library's start and unregistered before its end.

namespace sxMoneyModule {

void Initialise();
void Finalise();

} // namespace sxMoneyModule
