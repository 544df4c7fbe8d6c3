#include "Foundation/Tasks/Threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>
#include <thread>

bool StartDetachedThread(std::function<void()> body, int priority)
{
    try {
        std::thread([body = std::move(body), priority] {
            SetCurrentThreadPriority(priority);
            body();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

std::thread StartJoinableThread(std::function<void()> body, int priority)
{
    try {
        return std::thread([body = std::move(body), priority] {
            SetCurrentThreadPriority(priority);
            body();
        });
    } catch (const std::system_error&) {
        return std::thread();
    }
}

void SetCurrentThreadPriority(int priority)
{
    if (priority < 0)
        priority = 0;
    if (priority > 100)
        priority = 100;
    // On Linux a nice value set for a thread id applies to that thread alone. Without privileges
    // a value below the current one is refused, which leaves the thread as it is.
    int nice = -(2 * priority - 100) / 5;
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), nice);
}
