#pragma once
// Start-up and shut-down of the core library, in its fixed order. main() and the test
// main run Initialise once; tests may Finalise and Initialise again for a fresh state.

namespace sxCoreModule {

void Initialise();
void Finalise();

} // namespace sxCoreModule
