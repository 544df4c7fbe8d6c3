// The test build's plug-in modules (Tests/Effects/Plugins/Modules) and the program that scans
// them, with small helpers to place modules in a folder and to run programs by argument vector.
#pragma once

#include <string>
#include <vector>

namespace PluginModules {

// The built module of that name ("test_gain", ...).
std::string Path(const std::string& name);
// The quillstone program of this build.
std::string Program();
// Copies the module into the folder (made when missing) as <as or name>.so; the new path.
std::string CopyInto(const std::string& folder, const std::string& name, const std::string& as = "");
// Runs a program with the arguments (no shell) and the environment of this process, less the
// names given in unset; gives its exit status (-1 when it did not exit normally) and what it
// wrote to standard output.
int Run(const std::vector<std::string>& argv, std::string* output = nullptr,
    const std::vector<std::string>& unset = {});
// xmllint's answer to an XPath expression over a file ("" when it has none).
std::string XPath(const std::string& file, const std::string& expression);

} // namespace PluginModules
