/*
 * Gives the tests paths to the built modules and to the program, and runs child processes for
 * them. Run is the core: it spawns a command with a filtered environment, collects its standard
 * output through a pipe and returns its exit code. XPath builds on it by running xmllint on a
 * file.
 */
#include "PluginModules.h"

#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace PluginModules {

std::string Path(const std::string& name)
{
    return std::string(QS_TEST_MODULE_DIR) + "/" + name + ".so";
}

std::string Program()
{
    return QS_PROGRAM_PATH;
}

std::string CopyInto(const std::string& folder, const std::string& name, const std::string& as)
{
    std::filesystem::create_directories(folder);
    const std::string target = folder + "/" + (as.empty() ? name : as) + ".so";
    std::filesystem::copy_file(Path(name), target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

// Returns the child's exit code, or -1 when the pipe or the spawn fails or the child dies by a
// signal. The output string is left untouched on the first two.
int Run(const std::vector<std::string>& argv, std::string* output, const std::vector<std::string>& unset)
{
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        bool dropped = false;
        // A match of the full name guarantees that the index is within the entry, and the '='
        // keeps DISPLAY from also dropping DISPLAYS.
        for (const std::string& name : unset)
            dropped = dropped || (std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=');
        if (!dropped)
            env.push_back(*e);
    }
    env.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never report the end of
    // the output.
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, size_t(got));
    close(pipeEnds[0]);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string XPath(const std::string& file, const std::string& expression)
{
    std::string text;
    Run({ "xmllint", "--xpath", expression, file }, &text);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace PluginModules
