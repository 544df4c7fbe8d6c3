// The helper threads of the track view's pixel passes: Run calls job(i) for every i in
// [0, count) on the calling thread and on a few helper threads, and returns once every call has
// returned; the calling thread can do other work of its own meanwhile. Jobs write pixels and
// plain data only, never N:: objects or windows; jobs given together must not touch the same
// pixels. One Run at a time, from the UI thread.
#pragma once

#include <functional>

namespace TrackViewWorkers {

// Rethrows on the caller the first exception a job threw (the other jobs still run).
void Run(int count, const std::function<void(int)>& job);

// Hands the jobs to the helpers and returns at once: false, starting nothing, without helpers
// or while started jobs run. job must live until Finish, which takes the jobs left on the
// calling thread, returns once every call has returned and rethrows as Run does. Between the
// two, a Run takes all its jobs on the calling thread.
bool Start(int count, const std::function<void(int)>& job);
void Finish();

// How many helper threads there are beside the calling thread (none on a single core).
int Helpers();

// As Run, with side() run on the calling thread first while the helpers take the jobs; the
// caller then takes what jobs are left; an empty side is none. side() must not touch what the
// jobs touch. An exception of side() reaches the caller after every job ran, before one of a
// job.
void Run(int count, const std::function<void(int)>& job, const std::function<void()>& side);

} // namespace TrackViewWorkers
