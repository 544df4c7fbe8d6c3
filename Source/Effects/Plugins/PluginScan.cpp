// Scanning VST 2 modules: the scanner mode (ScanPlugins, which examines one module and writes the
// scan file), and the manager's scans of whole folders, each module in a child process of the
// program in scanner mode, with their results kept in the module cache.
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginManager.h"
#include "Effects/Plugins/PluginModuleCache.h"
#include "Foundation/Files/FileHelpers.h"

#include <wx/log.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// A shell's sub-plug-in that only repeats another one in mono.
bool IsMonoVariant(const char* name)
{
    const UString lower = UString(name).Lower();
    if (lower.StartsWith("debre"))
        return false;
    // "Comp Mono" matches through " mono" and "CompMono" through its ending, but so does "My
    // Monobloc". A bare "Mono" is too short for the second test and is kept.
    return lower.Contains(" mono") || (lower.Length() >= 6 && lower.Right(4) == "mono");
}

bool AcceptsLayout(int32_t inputs, int32_t outputs)
{
    // Both counts lie in 2 to 8 in any mix, or one input feeds two outputs: 2/2, 6/2 and 1/2 pass,
    // while 1/1, 2/1 and 0/2 do not.
    return (inputs >= 2 && inputs <= 8 && outputs >= 2 && outputs <= 8) || (inputs == 1 && outputs == 2);
}

void AddEntry(PluginModule& module, const char* name, const char* vendor, const char* product, uint32_t uid)
{
    // The product string goes where RegisterModules passes the stored description. The module's
    // destructor releases what is added here.
    module.infos.push_back(new PluginInfo(UString(name), UString(vendor), UString(product), module.path, uid));
}

// Records what one effect offers.
void Examine(PluginModule& module, AEffect* effect)
{
    // Zeroed first, so a call the effect does not answer reads as an empty string.
    char name[128] = {};
    char vendor[128] = {};
    char product[128] = {};
    effect->dispatcher(effect, effGetEffectName, 0, 0, name, 0.0f);
    effect->dispatcher(effect, effGetVendorString, 0, 0, vendor, 0.0f);
    effect->dispatcher(effect, effGetProductString, 0, 0, product, 0.0f);
    // A module may fill a buffer to the last byte.
    name[127] = vendor[127] = product[127] = 0;
    if (!name[0] && product[0])
        std::strncpy(name, product, 127);

    const intptr_t category = effect->dispatcher(effect, effGetPlugCategory, 0, 0, nullptr, 0.0f);
    // A synth adds no entry, yet the scan still succeeds: ScanPlugins saves a file without "Info"
    // children.
    if (category == kPlugCategSynth)
        return;
    if (category == kPlugCategShell) {
        intptr_t previous = -1;
        // Each call asks for the next sub-plug-in until the id is 0. An id repeated at once is
        // passed over: 5, 5, 7, 0 gives entries for 5 and 7, unless their names mark them as mono
        // variants. The sub-plug-ins are not created here, so their channel layout is not tested.
        for (;;) {
            char subName[128] = {};
            const intptr_t id = effect->dispatcher(effect, effShellGetNextPlugin, 0, 0, subName, 0.0f);
            subName[127] = 0;
            if (id == 0)
                break;
            if (id == previous)
                continue;
            previous = id;
            if (!IsMonoVariant(subName))
                AddEntry(module, subName, vendor, product, uint32_t(id));
        }
        return;
    }
    // Tested after the product string had its chance to stand in for the name. Shell sub-plug-ins
    // never reach this test.
    if (!vendor[0] || !name[0])
        return;
    if (AcceptsLayout(effect->numInputs, effect->numOutputs))
        AddEntry(module, name, vendor, product, uint32_t(effect->uniqueID));
}

UString RunningProgram()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    // readlink writes no terminating zero, so the string is built from the returned length. An
    // empty result makes ScanInChild report a failure.
    return length > 0 ? UString(buffer, size_t(length)) : UString();
}

UString WithoutTrailingSlash(UString folder)
{
    // Stopping at one character keeps the root folder as "/"; "/a//" becomes "/a".
    while (folder.Length() > 1 && folder.Right(1) == "/")
        folder = folder.Left(folder.Length() - 1);
    return folder;
}

bool LiesIn(const UString& path, const UStringArray& folders)
{
    for (size_t i = 0; i < folders.GetCount(); ++i) {
        const UString folder = WithoutTrailingSlash(folders[i]);
        // The added slash keeps "/opt/vst" from matching "/opt/vst2/x.so". The comparison is
        // purely textual, so a path with "/../" is refused: it could start with the folder and
        // still lead out of it.
        if (!folder.IsEmpty() && path.StartsWith((folder + "/").c_str()) && !path.Contains("/../"))
            return true;
    }
    return false;
}

// Every "*.so" of the folders and their subfolders, each path once, sorted per folder. Links to
// folders are not followed, so a loop of links cannot make the walk endless.
std::vector<UString> FindModules(const UStringArray& folders)
{
    namespace fs = std::filesystem;
    std::vector<UString> modules;
    std::set<std::string> seen;
    for (size_t i = 0; i < folders.GetCount(); ++i) {
        const UString folder = WithoutTrailingSlash(folders[i]);
        std::error_code error;
        if (folder.IsEmpty() || !fs::is_directory(folder.c_str(), error))
            continue;
        std::vector<std::string> found;
        fs::recursive_directory_iterator walk(folder.c_str(), fs::directory_options::skip_permission_denied, error);
        // Errors arrive in the error variable instead of as exceptions. One raised while advancing
        // ends the walk of this folder, and the modules found so far are kept.
        for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
            const fs::path& path = walk->path();
            if (path.extension() == ".so" && fs::is_regular_file(path, error))
                found.push_back(path.string());
        }
        std::sort(found.begin(), found.end());
        for (const std::string& path : found) {
            // The set spans all folders, so a folder listed twice or nested in an earlier one adds
            // no path again.
            if (seen.insert(path).second)
                modules.push_back(UString(path.c_str()));
        }
    }
    return modules;
}

} // namespace

bool ScanPlugins(const UString& path)
{
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Module");
    document.SetRoot(root);

    PluginModule module(path, PluginModule::ReadStamp(path));
    // There are no entries yet, so this adds only the path and the stamp; the call after Examine
    // adds the vendor and the entries.
    PluginModule::Write(&module, root);
    // Load also returns true for an empty path, hence the separate test of entry.
    if (!module.Load() || !module.entry)
        return false;
    // The current unique id stays 0, so a shell module makes its default sub-plug-in.
    AEffect* effect = module.entry(&PluginManager::HostCallback);
    // Checked before the first dispatcher call, since only the magic number shows that the pointer
    // refers to a VST 2 effect. Returning here writes no scan file.
    if (!effect || effect->magic != kEffectMagic)
        return false;
    Examine(module, effect);
    // Must come before module goes out of scope, because its destructor unloads the library whose
    // code the dispatcher runs.
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    PluginModule::Write(&module, root);
    GetUserCacheFolder(true);
    return PluginModuleCache::SaveDocument(document, PluginManager::GetCachePath());
}

UString PluginManager::GetCachePath()
{
    static const UString path = GetUserCacheFolder(true) + "/VST.xml";
    return path;
}

UString PluginManager::GetModuleCachePath()
{
    static const UString path = GetUserCacheFolder(true) + "/VSTModules.xml";
    return path;
}

UStringArray PluginManager::GetModuleFolders()
{
    UStringArray folders;
    if (const char* list = getenv("VST_PATH")) {
        UStringTokenizer tokens{ UString(list), ':' };
        while (tokens.HasMoreTokens()) {
            const UString folder = tokens.GetNextToken();
            // Empty parts are skipped: "/a::/b" adds only "/a" and "/b".
            if (!folder.IsEmpty())
                folders.Add(folder);
        }
    }
    // An empty HOME would otherwise give "/.vst" at the root.
    if (const char* home = getenv("HOME"); home && *home)
        folders.Add(UString(home) + "/.vst");
    folders.Add(UString("/usr/lib/vst"));
    folders.Add(UString("/usr/local/lib/vst"));
    return folders;
}

PluginModuleRecord PluginManager::ScanInChild(const UString& path, int32_t stamp)
{
    // The answer of every unsuccessful exit. Carrying path and stamp, it lets ScanModules cache
    // the failure and leave the module alone until its file changes.
    PluginModuleRecord failed;
    failed.path = path;
    failed.modified = stamp;
    failed.failed = true;

    const UString cachePath = GetCachePath();
    // Removed first, so that a file left by an earlier scan is not taken for this child's result.
    unlink(cachePath.c_str());
    const UString program = m_scannerProgram.IsEmpty() ? RunningProgram() : m_scannerProgram;
    if (program.IsEmpty())
        return failed;
    std::string programText = program.c_str();
    std::string flag = "-VST";
    std::string module = path.c_str();
    char* argv[] = { programText.data(), flag.data(), module.data(), nullptr };
    pid_t pid = 0;
    if (posix_spawn(&pid, programText.c_str(), nullptr, nullptr, argv, environ) != 0)
        return failed;

    int status = 0;
    bool ended = false;
    // The steady clock does not jump when the system time is set, so the timeout keeps its length.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_scanTimeoutMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ended = true;
            break;
        }
        // The child cannot be waited for; ended stays false and the scan counts as failed.
        if (done < 0 && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            // SIGKILL cannot be caught or ignored, so the blocking wait that follows ends and
            // collects the child, leaving no zombie. ended stays false here too.
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            break;
        }
        std::this_thread::sleep_for(pause);
        // The pauses run 1, 2, 4, 8, 16 and then 20 ms: a quick scan is noticed early, and a slow
        // one costs few wake-ups.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    // A crash, a timeout and a non-zero exit code are treated alike, and whatever file the child
    // wrote is discarded.
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        unlink(cachePath.c_str());
        return failed;
    }

    std::vector<PluginModuleRecord> read;
    {
        // The scan file holds one "Module" root; read it through the cache reader's element form.
        wxXmlDocument document;
        wxLogNull quiet;
        if (document.Load(cachePath.ToWxString())) {
            PluginModuleRecord record;
            if (PluginModuleCache::ReadModule(document.GetRoot(), record) && record.path == path) {
                // The stamp taken before the scan replaces the child's own. If the module file
                // changed in between, the older stamp no longer matches and the next scan examines
                // it again.
                record.modified = stamp;
                record.failed = false;
                read.push_back(record);
            }
        }
    }
    unlink(cachePath.c_str());
    return read.empty() ? failed : read.front();
}

size_t PluginManager::ScanModules(const UStringArray& folders)
{
    // The scan file is one per user: scans of this process take turns.
    static std::mutex scanning;
    std::lock_guard<std::mutex> lock(scanning);

    std::vector<PluginModuleRecord> cached = PluginModuleCache::Read(GetModuleCachePath());
    std::vector<PluginModuleRecord> result;
    size_t scanned = 0;
    for (const UString& path : FindModules(folders)) {
        const int32_t stamp = PluginModule::ReadStamp(path);
        auto known = std::find_if(cached.begin(), cached.end(),
            [&](const PluginModuleRecord& record) { return record.path == path; });
        // A stamp of 0 means the file could not be read, so two zeros do not prove it unchanged. A
        // matching record is reused even when it records a failure.
        if (known != cached.end() && stamp != 0 && known->modified == stamp) {
            result.push_back(*known);
            continue;
        }
        result.push_back(ScanInChild(path, stamp));
        ++scanned;
    }
    GetUserCacheFolder(true);
    // Only modules found in this run are written: records of deleted modules, or of folders not
    // passed this time, drop out of the cache.
    PluginModuleCache::Write(GetModuleCachePath(), result);
    return scanned;
}

size_t PluginManager::RegisterModules(const UStringArray& folders)
{
    size_t registered = 0;
    for (const PluginModuleRecord& record : PluginModuleCache::Read(GetModuleCachePath())) {
        // Only modules of the module folders, and only as they were when they were scanned.
        if (record.failed || !LiesIn(record.path, folders) || PluginModule::ReadStamp(record.path) != record.modified)
            continue;
        PluginModule* module = GetModule(record.path);
        module->modified = record.modified;
        for (const PluginModuleRecord::Entry& entry : record.entries) {
            auto* info = new PluginInfo(entry.name, record.vendor, entry.description, record.path, entry.uid);
            // An entry already registered is refused, so a second run over an unchanged cache adds
            // nothing and returns 0.
            if (Register(info)) {
                // The registry's own list does not own the entry; the reference kept here is what
                // the module releases at its end.
                module->infos.push_back(info);
                ++registered;
            } else {
                info->Release();
            }
        }
    }
    return registered;
}
