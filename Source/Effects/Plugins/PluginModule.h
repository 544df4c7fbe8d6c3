// PluginModule: one loadable VST 2 module (a shared object) and the entries registered from it;
// the record with the path "-" holds the built-in effects and is never loaded.
#pragma once

#include "Effects/Plugins/VstInterface.h"
#include "Foundation/Text/UString.h"

#include <cstdint>
#include <vector>

class PluginInfo;
class wxXmlNode;

class PluginModule {
public:
    explicit PluginModule(const UString& path, int32_t modified = 0);
    // Deletes the entries and unloads the library.
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loads the library (lazy binding, no loader message) and finds "VSTPluginMain", else
    // "main". True at once when a load was already tried or the path is empty; a failed load is
    // not tried again, so creation keeps failing without another attempt. Callers serialise
    // through the manager's creation lock.
    bool Load();
    // Adds "Path" and "Modified" where the element has none yet, then "Vendor" (of the first
    // entry) and one "Info" child per entry.
    static void Write(const PluginModule* module, wxXmlNode* element);

    // The module file's modification time in whole seconds plus 1; 0 when it cannot be read.
    static int32_t ReadStamp(const UString& path);

    UString path;
    int32_t modified = 0;
    std::vector<PluginInfo*> infos; // owned, counted references
    void* library = nullptr;
    bool loadTried = false;
    VstEntryProc entry = nullptr;
};
