// PluginManager: the process-wide registry of every effect a chain can hold (the built-in
// effects, the VST 2 effects of scanned modules, Audio Unit components) and the factory that
// turns an entry into a live effect or a new Plugin element. It also answers the plug-in
// element's lookups of stored chain entries (through PluginHooks), fills the insert-effect menu
// and is the one VST 2 host callback.
//
// Threads: the registry is built and changed on the UI thread (first use, RegisterModules,
// RegisterAudioUnits, AppendEffectMenu, Clear). Lookups and creation only read it and may
// run on audio and worker threads, so the entry list is guarded by a reader-writer lock (entries
// are never removed before Clear, so a found entry stays valid). Creation and module
// loading are serialised by one lock, because the current unique id that a shell module asks for
// is one process-wide value.
// ScanModules blocks and touches no registry state: it runs on a worker.
#pragma once

#include "Effects/Plugins/PluginInfo.h"
#include "Effects/Plugins/PluginModule.h"
#include "Effects/Plugins/VstInterface.h"
#include "Foundation/Text/UString.h"
#include "Platform/AudioComponentRegistry.h"

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <vector>

class Plugin;
class wxMenu;
struct PluginModuleRecord;
namespace N {
class Property;
}

// The factory of a built-in effect: takes the host callback, returns the effect (not opened).
using BuiltinEffectFactory = AEffect* (*)(audioMasterCallback host);

class PluginManager {
public:
    // The insert-effect menu's first command id, as the track view passes it.
    static constexpr int kFirstMenuId = 28672;
    // The command event type of a plug-in set-up posted to the main window.
    static constexpr int kPluginEventType = 0x10000077;
    static constexpr const char* kBuiltinVendor = "Quillstone Systems";

    // The singleton, built with the built-in effects on first use (thread-safe).
    static PluginManager& Get();
    // Points PluginHooks (effect and Audio Unit lookups of the plug-in element) at the manager.
    static void InstallHooks();

    // Adds the entry, or refuses it (empty display name, or an entry with the same display name,
    // vendor and uid exists); on refusal the caller deletes it.
    bool Register(PluginInfo* info);
    // Registers every acceptable 'aufx' and 'aumf' component of the platform; true.
    bool RegisterAudioUnits();

    PluginInfo* FindInfo(const UString& name, const UString& vendor, uint32_t uid) const;
    PluginInfo* FindSimilar(const UString& name, const UString& vendor, uint32_t uid) const;
    // The module record of that path, made (empty) when there is none; never null.
    PluginModule* GetModule(const UString& path);

    // Built-ins at the top, then one submenu per other vendor after one separator.
    bool AppendEffectMenu(wxMenu* menu, int firstId);
    Plugin* CreatePlugin(long index);
    Plugin* CreatePlugin(PluginInfo* info);
    // A new effect instance (not opened) or null.
    AEffect* Create(PluginModule* module, PluginInfo* info);
    // The effect of a stored chain entry; null when not registered or an Audio Unit. uid is
    // replaced by the found entry's.
    AEffect* CreateEffect(const UString& name, uint32_t& uid);
    // The component of a stored chain entry; on success vendor and uid become the entry's.
    AudioComponent FindAudioComponent(const UString& name, uint32_t& uid, UString& vendor);
    // Runs Plugin::Init (false) on a posted plug-in; false for anything else.
    bool OnPluginEvent(N::Property* object);
    // Deletes every plug-in description with the module records and libraries that own them,
    // and empties the list; at application exit.
    void Clear();

    size_t GetCount() const;
    PluginInfo* GetInfo(size_t index) const;
    // Every vendor of a registered entry once, in case-insensitive order; UI thread.
    const UStringArray& GetVendors() const { return m_vendors; }

    // The one VST 2 host callback.
    static intptr_t HostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    // The unique id a shell module is asked to create while its entry function runs; 0 otherwise.
    static int32_t GetCurrentUniqueId();

    // The scan file "VST.xml" in the per-user cache folder (computed once).
    static UString GetCachePath();
    // The module cache "VSTModules.xml" beside it.
    static UString GetModuleCachePath();
    // The folders searched for modules: those of VST_PATH (colon-separated), then ~/.vst,
    // /usr/lib/vst and /usr/local/lib/vst.
    static UStringArray GetModuleFolders();

    // Scans every module ("*.so", subfolders included) of the folders that the module cache does
    // not know with its current stamp, each in a child process of the scanner program, one at a
    // time, and rewrites the module cache with every module found. Blocks; any thread. The
    // number of modules scanned.
    size_t ScanModules(const UStringArray& folders);
    // Registers one entry per "Info" of the modules of the cache that scanned well, lie in one of
    // the folders and are unchanged since; UI thread. The number registered.
    size_t RegisterModules(const UStringArray& folders);
    // The program run in scanner mode ("-VST" and the module path); default the running program.
    void SetScannerProgram(const UString& path) { m_scannerProgram = path; }
    // How long a scan may take before its process is killed; default 30 s.
    void SetScanTimeout(int milliseconds) { m_scanTimeoutMs = milliseconds; }

private:
    PluginManager();
    ~PluginManager();
    // Scans one module in a child process; a module whose scan did not write its file is
    // recorded as failed.
    PluginModuleRecord ScanInChild(const UString& path, int32_t stamp);
    PluginInfo* FindInfoLocked(const UString& name, const UString& vendor, uint32_t uid) const;

    UStringArray m_vendors;
    std::vector<PluginInfo*> m_infos; // not owning
    std::vector<PluginModule*> m_modules; // owned; the first is "-"
    mutable std::shared_mutex m_registryLock; // m_infos and m_vendors
    std::mutex m_createLock; // creation, module loading and module records
    UString m_scannerProgram;
    int m_scanTimeoutMs = 30000;
};

// Scanner mode: examines one module and writes the scan file; true when the file was written.
bool ScanPlugins(const UString& path);

// The built-in effects in registry order.
struct BuiltinEffectRow {
    uint32_t uid;
    const char* name;
    bool translated;
    bool hidden;
    BuiltinEffectFactory factory; // null while the effect is not part of the program
};
const std::vector<BuiltinEffectRow>& GetBuiltinEffects();
