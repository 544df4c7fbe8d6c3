// The process of a loopback test server (a Python script beside the tests) with its standard
// input and output on pipes. The scripts quit when their input ends: the destructor closes it,
// waits a while for the process and kills it when it is still there, so that no server
// outlives its test.
#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class TestServerProcess {
public:
    // stopPoll: the pause between the destructor's 100 looks for the process to end.
    explicit TestServerProcess(std::chrono::milliseconds stopPoll) : m_stopPoll(stopPoll) { }

    ~TestServerProcess()
    {
        if (m_input >= 0)
            close(m_input);
        if (m_pid <= 0)
            return;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return;
            std::this_thread::sleep_for(m_stopPoll);
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }

    TestServerProcess(const TestServerProcess&) = delete;
    TestServerProcess& operator=(const TestServerProcess&) = delete;

    // Starts args[0] (looked up on PATH when it holds no slash) with the other arguments. Returns
    // 0 and the read end of the process's standard output in output (the caller closes it), -1
    // when no pipe could be made, else the error of posix_spawn.
    int Start(const std::vector<std::string>& args, int& output)
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return -1;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return -1;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        if (spawned != 0) {
            m_pid = -1;
            close(out[0]);
            return spawned;
        }
        output = out[0];
        return 0;
    }

private:
    std::chrono::milliseconds m_stopPoll;
    pid_t m_pid = -1;
    int m_input = -1;
};
