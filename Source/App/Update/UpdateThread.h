// UpdateThread: the update module's worker, a thread of the program's own (not detached) that
// runs one job: -1 the background check, 0 the check the user started, 1 the download, 2 the
// install. One worker runs at a time: a worker started while another is still running waits for
// it first, so two jobs never share the module's values. The main window's teardown stops and
// joins it, so no job runs past the end of the program.
#pragma once

class UpdateThread {
public:
    // Starts a worker for the mode; false when the system refused a thread.
    static bool Start(int mode);
    // Waits for the running worker (and any it waits for); with stop, first clears the busy flag,
    // so a download ends after its current piece. A running check ends by itself, bounded by the
    // request's time limits.
    static void Join(bool stop);
    static bool IsRunning();

    // The job of a mode, on the calling thread; any other mode does nothing.
    static void Run(int mode);
};
