// Scans of the test build's plug-in modules through the real program in scanner mode, the
// module cache, and effects of scanned modules created and processed through Plugin elements.
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginManager.h"
#include "Effects/Plugins/PluginModuleCache.h"
#include "Support/LogCapture.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "PluginModules.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

using N::Property;
namespace PM = PluginModules;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike to the callers.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Sets access and modification time alike. The tests expect the recorded time to be one more than
// the seconds given here, so 1000 is read back as 1001.
void SetModified(const std::string& path, time_t seconds)
{
    struct utimbuf times = { seconds, seconds };
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

std::string CachePath()
{
    return PluginManager::GetCachePath().c_str();
}

std::string ModuleCachePath()
{
    return PluginManager::GetModuleCachePath().c_str();
}

// Scanner mode of the program, with no display to be had.
int Scan(const std::string& module)
{
    std::string output;
    return PM::Run({ PM::Program(), "-VST", module }, &output, { "DISPLAY", "WAYLAND_DISPLAY" });
}

// The pointer refers into the vector passed in and is valid as long as that vector is not changed.
// Null means that no record has the path.
PluginModuleRecord* FindRecord(std::vector<PluginModuleRecord>& records, const std::string& path)
{
    for (auto& r : records)
        if (path == r.path.c_str())
            return &r;
    return nullptr;
}

// Holds two planes of samples, one after the other, in a ramp that repeats from -8 to 8. As 17
// does not divide 256, the planes differ for 256 frames: the first starts at -8, the second, at
// index 256, at -7. Swapped planes would therefore show up.
std::vector<float> Block(size_t frames)
{
    std::vector<float> block(2 * frames);
    for (size_t i = 0; i < 2 * frames; ++i)
        block[i] = float(i % 17) - 8.0f;
    return block;
}

// The output is the input scaled by the factor (both planes).
void ExpectScaled(const std::vector<float>& in, const std::vector<float>& out, float factor)
{
    // A failed assertion here leaves this helper but not the calling test, so a mismatch reports
    // the first wrong sample and the test goes on.
    ASSERT_EQ(in.size(), out.size());
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], in[i] * factor) << i;
}

// Prepares the shared plug-in manager to start the real program as its scanner. The dispatcher is
// set up first and destroyed last, and each test has its own temporary folder for modules.
class PluginScanTest : public testing::Test {
protected:
    void SetUp() override
    {
        Dispatcher::SetWakeUp([] { });
        Dispatcher::Get();
        PluginManager::InstallHooks();
        manager.SetScannerProgram(UString(PM::Program().c_str()));
        manager.SetScanTimeout(5000);
        // Records left by an earlier test would make modules count as known, and the numbers of
        // scanned modules would no longer hold.
        unlink(ModuleCachePath().c_str());
    }
    void TearDown() override
    {
        // Replaces all hooks with empty ones, so that those installed in SetUp do not reach tests
        // outside this fixture.
        GetPluginHooks() = PluginHooks();
        Dispatcher::Destroy();
    }
    // Obtained from a static accessor rather than created here, so what one test registers may
    // still be there in the next. Checks on totals have to be relative.
    PluginManager& manager = PluginManager::Get();
    TempDir dir;
};

} // namespace

// Scans each module in a child process and inspects the resulting file with xmllint. Every case
// starts from a copy with a fixed time and without a scan file, so the values found come from that
// scan alone.
TEST_F(PluginScanTest, ScannerModeWritesTheScanFileAsTheModuleSays)
{
    const std::string folder = dir.File("modules");
    const struct {
        const char* module;
        const char* vendor;
        std::vector<std::string> names; // "Name|Description|UID", absent attributes empty
    } cases[] = {
        { "test_gain", "Test Audio", { "Test Gain|Gain Suite|tGan" } },
        { "test_gain_main", "Test Audio", { "Old Gain|Gain Suite|tGmn" } },
        { "test_gain_1x2", "Test Audio", { "Gain OneTwo|Gain Suite|tG12" } },
        { "test_gain_2x1", "", {} },
        // No name: the product string names it, and no description repeats it.
        { "test_gain_noname", "Test Audio", { "Acme Gate||tGnn" } },
        // An id repeated at once is passed over.
        { "test_shell", "Shell Works", { "Shell Five|Gain Suite|#00#00#00#05", "Shell Seven|Gain Suite|#00#00#00#07" } },
        { "test_shell_repeat", "Test Audio",
            { "Five|Gain Suite|#00#00#00#05", "Seven|Gain Suite|#00#00#00#07", "Five Again|Gain Suite|#00#00#00#05" } },
        { "test_shell_mono", "Test Audio", { "Debre Mono|Gain Suite|#00#00#00#04", "Mono Gate|Gain Suite|#00#00#00#06" } },
        { "test_synth", "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        const std::string path = PM::CopyInto(folder, c.module);
        SetModified(path, 1000);
        // Without this, a scan that wrote nothing could pass on the file of the previous case.
        unlink(CachePath().c_str());
        ASSERT_EQ(Scan(path), 0);
        const std::string file = CachePath();
        std::string lint;
        EXPECT_EQ(PM::Run({ "xmllint", "--noout", file }, &lint), 0) << ReadText(file);
        EXPECT_EQ(PM::XPath(file, "name(/*)"), "Module");
        EXPECT_EQ(PM::XPath(file, "string(/Module/@Path)"), path);
        EXPECT_EQ(PM::XPath(file, "string(/Module/@Modified)"), "1001");
        EXPECT_EQ(PM::XPath(file, "string(/Module/@Vendor)"), c.vendor);
        // The string() of an absent attribute is empty as well, so the count is what proves that a
        // module without effects has no Vendor attribute at all.
        EXPECT_EQ(PM::XPath(file, "count(/Module/@Vendor)"), c.names.empty() ? "0" : "1");
        EXPECT_EQ(PM::XPath(file, "count(/Module/*)"), std::to_string(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i) {
            // XPath positions start at 1, so the entry with index 0 is read from Info[1].
            const std::string at = "/Module/Info[" + std::to_string(i + 1) + "]";
            // Joins the three attributes in the form of the table. For the module without a name
            // this gives "Acme Gate||tGnn", with nothing between the bars for the absent
            // description.
            const std::string got = PM::XPath(file, "string(" + at + "/@Name)") + "|"
                + PM::XPath(file, "string(" + at + "/@Description)") + "|" + PM::XPath(file, "string(" + at + "/@UID)");
            EXPECT_EQ(got, c.names[i]);
        }
        if (std::strcmp(c.module, "test_gain_noname") == 0) {
            // The empty middle part above would also match an empty attribute; this rules that
            // out.
            EXPECT_EQ(PM::XPath(file, "count(/Module/Info/@Description)"), "0");
        }
        // Indented by two blanks.
        if (!c.names.empty()) {
            EXPECT_NE(ReadText(file).find("\n  <Info "), std::string::npos);
        }
    }
    struct stat st;
    // The folder that holds the scan file must be open to its owner alone: 0700 after masking out
    // the file type bits.
    ASSERT_EQ(stat(PluginManager::GetCachePath().BeforeLast('/').c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PluginScanTest, FailedScansLeaveTheScanFileAlone)
{
    // Serves as a marker: a failed scan has to return nonzero and leave exactly these bytes in
    // place, rather than truncate the file or write a partial result.
    const std::string earlier = "<?xml version=\"1.0\"?>\n<Module Path=\"/earlier.so\"/>\n";
    for (const char* module : { "test_bad_magic", "test_null", "test_no_entry", "missing", "test_crash" }) {
        SCOPED_TRACE(module);
        WriteText(CachePath(), earlier);
        // The name "missing" stands for a path in the temporary folder at which no file is made;
        // the others are used straight from the build folder.
        const std::string path = std::string(module) == "missing" ? dir.File("missing.so") : PM::Path(module);
        // A scanner killed by a signal counts as failed too, because Run reports that as -1.
        EXPECT_NE(Scan(path), 0);
        EXPECT_EQ(ReadText(CachePath()), earlier);
    }
    // Removes the marker, which would otherwise remain at the shared cache path after the test.
    unlink(CachePath().c_str());
}

// Follows one module cache through a first scan, a repeat, a changed file, a removed file and a
// damaged cache. The steps build on each other: each expected number depends on the files and
// records the previous steps left.
TEST_F(PluginScanTest, ModulesScanInChildProcessesAndFailuresAreKept)
{
    const std::string folder = dir.File("vst");
    const std::string gain = PM::CopyInto(folder, "test_gain");
    const std::string shell = PM::CopyInto(folder + "/Suite", "test_shell");
    const std::string synth = PM::CopyInto(folder, "test_synth");
    const std::string crash = PM::CopyInto(folder, "test_crash");
    const std::string hang = PM::CopyInto(folder + "/Deep/Er", "test_hang");
    const std::string bad = PM::CopyInto(folder, "test_bad_magic");
    WriteText(folder + "/readme.txt", "not a module");
    // A link back to the folder is not walked into.
    ASSERT_EQ(symlink(folder.c_str(), (folder + "/Deep/loop").c_str()), 0);
    SetModified(gain, 5000);

    const UStringArray folders(UString(folder.c_str()));
    // The six copies are found in the folder and its subfolders at any depth used here. The text
    // file is not counted, and the link does not lead to the same modules a second time.
    EXPECT_EQ(manager.ScanModules(folders), 6u);
    // The test process goes on; the scan file is gone, the module cache holds every module.
    EXPECT_NE(access(CachePath().c_str(), F_OK), 0);
    const std::string cache = ModuleCachePath();
    std::string lint;
    ASSERT_EQ(PM::Run({ "xmllint", "--noout", cache }, &lint), 0) << ReadText(cache);
    EXPECT_EQ(PM::XPath(cache, "count(/Modules/Module)"), "6");
    // The three are crash, hang and bad. The synth module has no entries either but is not among
    // them: its scan succeeded and found no usable effect.
    EXPECT_EQ(PM::XPath(cache, "count(/Modules/Module[@Failed='1'])"), "3");
    EXPECT_EQ(PM::XPath(cache, "string(/Modules/Module[@Path='" + gain + "']/@Modified)"), "5001");
    EXPECT_EQ(PM::XPath(cache, "string(/Modules/Module[@Path='" + gain + "']/Info/@Name)"), "Test Gain");
    EXPECT_EQ(PM::XPath(cache, "count(/Modules/Module[@Path='" + shell + "']/Info)"), "2");
    EXPECT_EQ(PM::XPath(cache, "count(/Modules/Module[@Path='" + synth + "']/Info)"), "0");
    for (const std::string& failed : { crash, hang, bad }) {
        EXPECT_EQ(PM::XPath(cache, "string(/Modules/Module[@Path='" + failed + "']/@Failed)"), "1") << failed;
        // A failed record carries the file time as well, which is what a later scan can compare to
        // see whether the file has changed.
        EXPECT_EQ(PM::XPath(cache, "count(/Modules/Module[@Path='" + failed + "']/@Modified)"), "1") << failed;
    }

    // Known modules are not scanned again, failed ones included, until their file changes.
    EXPECT_EQ(manager.ScanModules(folders), 0u);
    // A new time is enough to make the module due again, though its contents are the same; the
    // other five stay known.
    SetModified(gain, 6000);
    EXPECT_EQ(manager.ScanModules(folders), 1u);
    EXPECT_EQ(PM::XPath(cache, "string(/Modules/Module[@Path='" + gain + "']/@Modified)"), "6001");
    // A removed module leaves the cache.
    unlink(bad.c_str());
    // No module is scanned, yet the cache must still be rewritten, since the record of the deleted
    // file has to go: 6 - 1 = 5.
    EXPECT_EQ(manager.ScanModules(folders), 0u);
    EXPECT_EQ(PM::XPath(cache, "count(/Modules/Module)"), "5");

    // A damaged cache reads as empty: everything is scanned again and the cache replaced.
    unlink(hang.c_str());
    WriteText(cache, "<Modules><Module Path=\"");
    EXPECT_TRUE(PluginModuleCache::Read(UString(cache.c_str())).empty());
    EXPECT_EQ(manager.ScanModules(folders), 4u);
    std::vector<PluginModuleRecord> records = PluginModuleCache::Read(UString(cache.c_str()));
    ASSERT_EQ(records.size(), 4u);
    ASSERT_NE(FindRecord(records, crash), nullptr);
    // The crashing module was scanned again after the cache was lost, and its failure is recorded
    // anew.
    EXPECT_TRUE(FindRecord(records, crash)->failed);
    ASSERT_NE(FindRecord(records, shell), nullptr);
    EXPECT_EQ(FindRecord(records, shell)->vendor, "Shell Works");
    EXPECT_EQ(FindRecord(records, shell)->entries.size(), 2u);
}

// Goes from scanned files to running effects: scan, register, find, create, process, store the
// state and restore it in a second element. The last part creates effects of one shell from
// several threads at once.
TEST_F(PluginScanTest, ScannedEffectsAreCreatedAndProcessAudio)
{
    const std::string folder = dir.File("effects");
    const std::string gain = PM::CopyInto(folder, "test_gain");
    const std::string shell = PM::CopyInto(folder, "test_shell");
    PM::CopyInto(folder, "test_crash");
    const UStringArray folders(UString(folder.c_str()));
    manager.ScanModules(folders);

    // Modules outside the given folders are not registered; modules changed since are not either.
    EXPECT_EQ(manager.RegisterModules(UStringArray(UString(dir.File("elsewhere").c_str()))), 0u);
    const size_t before = manager.GetCount();
    // One effect comes from test_gain and two from test_shell. The crashing module has a failed
    // record and adds none, so the total is 3.
    EXPECT_EQ(manager.RegisterModules(folders), 3u);
    EXPECT_EQ(manager.GetCount(), before + 3);
    EXPECT_EQ(manager.RegisterModules(folders), 0u); // already registered

    // The empty vendor and the zero id do not narrow the search: the effect is found by name
    // although it has both.
    PluginInfo* info = manager.FindInfo(UString("Test Gain"), UString(), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->module, gain.c_str());
    EXPECT_EQ(info->vendor, "Test Audio");
    EXPECT_EQ(info->description, "Gain Suite");
    EXPECT_EQ(info->uid, uint32_t(VstFourCC('t', 'G', 'a', 'n')));
    EXPECT_GE(manager.GetVendors().Index(UString("Shell Works")), 0);

    N::Ref<Plugin> plugin(manager.CreatePlugin(info));
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(plugin->IsReady());
    EXPECT_EQ(plugin->GetLatency(), 64);
    EXPECT_EQ(Property::ToString(plugin->GetValue(UString("UID"))), "tGan");
    const std::vector<float> in = Block(256);
    std::vector<float> out(in.size());
    ASSERT_TRUE(plugin->Process(0, in.data(), out.data(), 256));
    // The module starts with a gain of 0.5, which makes the 0.25 set below recognisable as a
    // change.
    ExpectScaled(in, out, 0.5f);

    // The parameter, then the chunk into "cdata" and back into a new element read from it.
    plugin->SetValue(UString("Gain"), Property(0.25));
    // Continues at position 256, right after the 256 frames of the first block.
    ASSERT_TRUE(plugin->Process(256, in.data(), out.data(), 256));
    ExpectScaled(in, out, 0.25f);
    ASSERT_TRUE(plugin->StoreState(false));
    const std::vector<uint8_t>& bytes = plugin->GetStateData();
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(std::memcmp(bytes.data(), "GAIN", 4), 0);
    const UString cdata = Property::ToString(plugin->GetValue(UString("cdata")));
    EXPECT_TRUE(cdata.StartsWith("BZ:"));

    // Knows the effect by name and id only and is given no Gain value. An output scaled by 0.25
    // instead of the initial 0.5 therefore proves that the state came from "cdata".
    N::Ref<Plugin> stored(new Plugin);
    stored->SetValue(UString("Name"), Property("Test Gain"));
    stored->SetValue(UString("UID"), Property("tGan"));
    stored->SetValue(UString("cdata"), Property(cdata));
    ASSERT_TRUE(stored->Instantiate(false));
    ASSERT_TRUE(stored->Process(0, in.data(), out.data(), 256));
    ExpectScaled(in, out, 0.25f);

    // A shell's sub-plug-in is made by the shell while the current unique id names it.
    PluginInfo* seven = manager.FindInfo(UString("Shell Seven"), UString("Shell Works"), 0);
    ASSERT_NE(seven, nullptr);
    N::Ref<Plugin> sub(manager.CreatePlugin(seven));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->GetEffect()->uniqueID, 7);
    ASSERT_TRUE(sub->Process(0, in.data(), out.data(), 256));
    // The factor differs between the modules' effects, so 0.07 shows that the sub-plug-in with id
    // 7 is processing and not another one.
    ExpectScaled(in, out, 0.07f);
    // The current id must be back at zero once the creation is over, or a later creation could be
    // answered with the wrong sub-plug-in.
    EXPECT_EQ(PluginManager::GetCurrentUniqueId(), 0);
    EXPECT_EQ(manager.GetModule(UString(shell.c_str())), manager.GetModule(UString(shell.c_str())));

    // Creations on several threads at once each get the sub-plug-in they asked for.
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The other
        // locals are captured by reference, which requires the joins below before they go out of
        // scope.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                // Neighbouring threads ask for different ids in the same round: with i = 0, thread
                // 0 asks for 7 and thread 1 for 5.
                uint32_t uid = (t + i) % 2 ? 5 : 7;
                // Keeps the requested id apart from the variable handed to CreateEffect, so that a
                // change made to that variable is noticed.
                const uint32_t asked = uid;
                AEffect* effect = manager.CreateEffect(UString(), uid);
                if (!effect || effect->uniqueID != int32_t(asked) || uid != asked)
                    ++wrong;
                if (effect)
                    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(PluginScanTest, CreationFailuresAreReportedAsWarnings)
{
    const std::string folder = dir.File("broken");
    const std::string null = PM::CopyInto(folder, "test_null");
    const std::string bad = PM::CopyInto(folder, "test_bad_magic");
    const std::string noEntry = PM::CopyInto(folder, "test_no_entry");
    // Registers an effect by hand and attaches it to its module. Scanning cannot supply these, as
    // all three modules fail to scan.
    const auto add = [&](const char* name, const std::string& path) {
        auto* info = new PluginInfo(UString(name), UString("Broken Inc"), UString(), UString(path.c_str()), 1);
        EXPECT_TRUE(manager.Register(info));
        manager.GetModule(info->module)->infos.push_back(info);
        return info;
    };
    PluginInfo* nullInfo = add("Null Effect", null);
    PluginInfo* badInfo = add("Bad Effect", bad);
    PluginInfo* noEntryInfo = add("No Entry", noEntry);

    LogCapture log;
    EXPECT_EQ(manager.CreatePlugin(nullInfo), nullptr);
    EXPECT_EQ(manager.CreatePlugin(badInfo), nullptr);
    EXPECT_EQ(manager.CreatePlugin(noEntryInfo), nullptr);
    EXPECT_EQ(manager.CreatePlugin(noEntryInfo), nullptr);
    // Four attempts leave two warnings, one for the null effect and one for the bad entry point.
    // Both attempts on the module without an entry point are silent here.
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].level, wxLOG_Warning);
    EXPECT_EQ(log.entries[0].text, "Failed to create 'Null Effect' (No license?)");
    EXPECT_EQ(log.entries[0].function, "Create");
    EXPECT_EQ(log.entries[1].text, "Bad entry point in '" + bad + "'");
    // A module without an entry point is not loaded again.
    PluginModule* module = manager.GetModule(UString(noEntry.c_str()));
    EXPECT_TRUE(module->loadTried);
    EXPECT_EQ(module->library, nullptr);
    EXPECT_EQ(module->entry, nullptr);
}

TEST_F(PluginScanTest, ModuleFoldersFollowVstPath)
{
    // The empty piece between the two colons must not become a folder. Two folders remain and come
    // before the three fixed ones, which makes five.
    setenv("VST_PATH", "/opt/a::/opt/b", 1);
    const UStringArray folders = PluginManager::GetModuleFolders();
    // Done before the checks, since a failing ASSERT would return early and leave the variable set
    // for later tests.
    unsetenv("VST_PATH");
    ASSERT_EQ(folders.GetCount(), 5u);
    EXPECT_EQ(folders[0], "/opt/a");
    EXPECT_EQ(folders[1], "/opt/b");
    EXPECT_EQ(folders[2], (UString(getenv("HOME")) + "/.vst").c_str());
    EXPECT_EQ(folders[3], "/usr/lib/vst");
    EXPECT_EQ(folders[4], "/usr/local/lib/vst");
    EXPECT_EQ(PluginManager::GetModuleCachePath().BeforeLast('/'), PluginManager::GetCachePath().BeforeLast('/'));
    EXPECT_TRUE(PluginManager::GetCachePath().Contains("/Quillstone/VST.xml"));
}
