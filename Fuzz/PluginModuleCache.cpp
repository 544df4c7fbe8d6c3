// Reads arbitrary bytes as the plug-in module cache ("VSTModules.xml"). What was read is written
// out and read again; the second text must equal the first, so a record that the writer cannot
// give back whole (and the program would lose on its next save) is found.
#include "Effects/Plugins/PluginModuleCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<PluginModuleRecord> read = PluginModuleCache::Parse(data, size);
    const std::string first = PluginModuleCache::Format(read);
    const std::vector<PluginModuleRecord> again = PluginModuleCache::Parse(first.data(), first.size());
    const std::string second = PluginModuleCache::Format(again);
    if (again.size() != read.size() || first != second) {
        fprintf(stderr, "module cache did not survive writing:\n%s\n---\n%s\n", first.c_str(), second.c_str());
        abort();
    }
    return 0;
}
