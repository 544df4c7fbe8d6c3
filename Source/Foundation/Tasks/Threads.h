// Worker threads of our own on std::thread. They are kept out of wxWidgets' thread registry, so
// a worker that is just ending when the program (or a test) exits is never torn down by the
// library from another thread.
#pragma once

#include <functional>
#include <thread>

// Runs body on a new detached thread that first sets its own priority (see below). False when
// the system refused a thread; body is then not run.
bool StartDetachedThread(std::function<void()> body, int priority);

// Runs body on a new thread that first sets its own priority, and hands the thread to the caller,
// who must join it. An empty (not joinable) thread when the system refused one.
std::thread StartJoinableThread(std::function<void()> body, int priority);

// Priority 0 (lowest) to 100 (highest), 50 normal, as a nice value of the calling thread only:
// 25 is nice 10, 0 is nice 20, 100 is nice -20 (refused without privileges).
void SetCurrentThreadPriority(int priority);
