#pragma once
// Calls on the GUI (main) thread. A "synchronous call to the main thread" is a blocking
// queued invocation; the caller must hold no lock that the main thread may wait for.

#include <functional>

namespace sxMainThread {

// True when an application object exists.
bool HasApplication();
// True on the thread that runs the application's event loop (or when there is no application).
bool IsMainThread();
// Runs the function on the main thread and waits for it: directly when already there,
// otherwise as a blocking queued call. Without an application it runs on the caller.
void RunSynchronized(const std::function<void()>& AFunction);
// Queues the function for the main thread and returns at once.
void Queue(std::function<void()> AFunction);

} // namespace sxMainThread
