#include "AudioFiles/Wave/BusErrorGuard.h"
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace {

// Plain data, so that the signal handler may touch it without any thread-local initialisation.
struct State {
    sigjmp_buf jump;
    volatile sig_atomic_t active;
};
thread_local State t_state;

struct sigaction g_previous;

void OnBusError(int signal, siginfo_t* info, void* context)
{
    State& state = t_state;
    if (state.active) {
        state.active = 0;
        siglongjmp(state.jump, 1);
    }
    // Not ours: hand it to whoever was installed before, or end the process as the default would.
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
    raise(SIGBUS);
}

void Install()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnBusError;
    // No deferral: the handler leaves by a jump that restores no signal mask.
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous);
}

} // namespace

bool BusErrorGuard::Run(void (*fn)(void* context), void* context)
{
    static std::once_flag installed;
    std::call_once(installed, Install);
    State& state = t_state;
    if (state.active) {
        fn(context);
        return true;
    }
    if (sigsetjmp(state.jump, 0) != 0)
        return false;
    state.active = 1;
    fn(context);
    state.active = 0;
    return true;
}
