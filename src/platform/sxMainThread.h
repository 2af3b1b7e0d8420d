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
// Waits until ADone answers true or ATimeoutMs have passed; true when done. On the main
// thread the wait runs a local event loop (no processEvents() in the caller's handler), so
// calls queued to the main thread, a worker's synchronous calls among them, run meanwhile
// and the worker waited for can finish. ADone is asked every APollMs.
bool WaitUntil(const std::function<bool()>& ADone, int ATimeoutMs, int APollMs = 20);

} // namespace sxMainThread
