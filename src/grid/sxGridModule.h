#pragma once
// Start-up and shut-down of the grid library; runs after the core's and before the layers
// that register loader and relay classes with its util-class registry.

namespace sxGridModule {

void Initialise();
void Finalise();

} // namespace sxGridModule
