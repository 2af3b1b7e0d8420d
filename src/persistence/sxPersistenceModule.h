#pragma once
// Start-up and shut-down of the persistence library; runs after the core's.

namespace sxPersistenceModule {

void Initialise();
void Finalise();

} // namespace sxPersistenceModule
