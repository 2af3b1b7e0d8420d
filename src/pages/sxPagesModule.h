#pragma once
// Start-up and shut-down of the pages library: the event relays are registered for their
// publishers after the money library's start and unregistered before its end; the bind
// manager and the portfolio linker are freed at the end.

namespace sxPagesModule {

void Initialise();
void Finalise();

} // namespace sxPagesModule
