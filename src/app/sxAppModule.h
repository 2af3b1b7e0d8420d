#pragma once
// Start-up and shut-down of the application core: the row-configuration factory that gives
// every kind of entity its configuration is installed after the money library's start and
// taken out before its end.

namespace sxAppModule {

void Initialise();
void Finalise();

} // namespace sxAppModule
