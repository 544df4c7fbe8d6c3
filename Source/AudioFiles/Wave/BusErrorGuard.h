// Turns a bus error on mapped file data (the file shrank, or its volume went away) into a
// failed access instead of the end of the process. The guard is per thread; the signal handler
// passes on every signal that hits outside a guarded access.
#pragma once

namespace BusErrorGuard {
// Runs fn(context) guarded; false when a bus error abandoned it. Guards nest: an inner guard
// inside a guarded call is part of the outer one.
bool Run(void (*fn)(void* context), void* context);
} // namespace BusErrorGuard
