// A PulseAudio server of a test's own, for program runs that need sound in real time (ALSA's
// null device has no clock).
#pragma once

#include "ProgramRun.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A PulseAudio server of the test's own, in a folder of the run: a null sink named "studio"
// playing a 440 Hz tone, its monitor the default source.
class PrivatePulse {
public:
    explicit PrivatePulse(const std::string& folder)
        : m_folder(folder)
        , m_socket(folder + "/native")
    {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        const std::string home = "HOME=" + folder, runtime = "XDG_RUNTIME_DIR=" + folder;
        std::vector<std::string> args { "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
            "--log-target=file:" + folder + "/log", "-L", "module-native-protocol-unix socket=" + m_socket, "-L",
            "module-null-sink sink_name=studio", "-L", "module-sine sink=studio frequency=440" };
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> env { home, runtime, "PATH=/usr/bin:/bin" };
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        if (posix_spawnp(&m_pid, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
    }
    ~PrivatePulse()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Waits until the server answers, then makes the sink's monitor the default source.
    bool Ready()
    {
        if (m_pid <= 0)
            return false;
        const bool up = ProgramRun::WaitUntil([&] { return Pactl("info >/dev/null 2>&1") == 0; }, 20000);
        return up && Pactl("set-default-sink studio") == 0 && Pactl("set-default-source studio.monitor") == 0;
    }
    std::string Server() const { return "unix:" + m_socket; }
    std::string Log() const { return ProgramRun::ReadFile(m_folder + "/log"); }

private:
    int Pactl(const std::string& arguments)
    {
        return std::system(("PULSE_SERVER='" + Server() + "' pactl " + arguments).c_str());
    }

    std::string m_folder;
    std::string m_socket;
    pid_t m_pid = -1;
};
