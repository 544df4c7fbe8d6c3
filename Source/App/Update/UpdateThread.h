// UpdateThread: the update module's worker, a thread of the program's own (not detached) that
// runs one job: -1 the background check, 0 the check the user started, 1 the download, 2 the
// install. One worker runs at a time: a worker started while another is still running waits for
// it first, so two jobs never share the module's values; a job of the user's that was cancelled
// before it began does nothing. The main window's teardown stops it (its request cancelled) and
// waits a short while for it, so the end of the program never waits on the network.
#pragma once

class UpdateThread {
public:
    // Starts a worker for the mode; false when the system refused a thread.
    static bool Start(int mode);
    // Waits for the running worker (and any it waits for). With stop, first clears the busy flag
    // and cancels the request of any job, the background check's too, until the worker has
    // ended. With a time limit (milliseconds, -1 none), a worker that has not ended by then is
    // left to end on its own (every request it makes cancelled at once); false then.
    static bool Join(bool stop, int timeoutMs = -1);
    static bool IsRunning();

    // The job of a mode, on the calling thread; any other mode does nothing.
    static void Run(int mode);
};
