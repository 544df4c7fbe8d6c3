// Effect slots, track inputs and effect-stack presets: "&None" and replacing a slot's effect
// (with its editor and waveform transform), the input menu, presets written in the preset format
// and read back through expat into their slots, and what a bad preset, an unknown effect or a
// full disk leave behind; the session saved and reopened keeps chains, inputs, links and tracks.
#include "ModalAnswers.h"
#include "TrackViewFixture.h"

#include "Effects/EffectGlobals.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Effects/Plugins/PluginFrame.h"
#include "Effects/Plugins/PluginManager.h"
#include "Effects/Plugins/WaveTransform.h"
#include "Engine/Devices/AudioDevices.h"
#include "Support/LogCapture.h"

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>

using namespace TrackViewTest;

namespace {

// Does nothing to the levels; the test only needs an object it can attach to an effect and a track
// and then see removed.
class TestTransform : public WaveTransform {
public:
    bool HasChanged(N::Element*) override { return false; }
    void OnRebuildStart(N::Element*) override { }
    void AdjustLevels(double, int64_t, float*, float*, float*, float*) override { }
};

// State bytes that do not compress, so that their text runs over several lines.
std::vector<uint8_t> NoisyState(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // A xorshift generator with a fixed seed, so that every run yields the same bytes. The seed
    // must not be zero, since zero would stay zero through all the shifts.
    uint32_t x = 2463534242u;
    for (uint8_t& byte : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = uint8_t(x);
    }
    return bytes;
}

std::string ReadText(const wxString& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string. Reading to the end without asking for a size also works for the files under /proc.
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const wxString& path, const std::string& text)
{
    // Opening truncates an existing file, and the stream closes on return, so the text is complete
    // on disk when the caller goes on.
    std::ofstream out(path.utf8_string(), std::ios::binary);
    out << text;
}

class TrackViewEffectSlots : public TrackViewFixture {
protected:
    void SetUp() override
    {
        TrackViewFixture::SetUp();
        PluginManager::InstallHooks();
        // Six slots, numbered 0 to 5; the tests rely on 3 and 4 being valid and 9 being invalid.
        EffectSlotCount() = 6;
        // The tests append file names directly, so the path is expected to end in a separator.
        folder = TrackView::GetPresetFolder();
    }

    void TearDown() override
    {
        // Editors that a test left open are closed while their tracks and chains still exist.
        for (Track* track : Session::GetCurrent()->GetTracks())
            if (PluginCollection* chain = track->GetEffects())
                for (size_t i = 0; i < chain->GetCount(); ++i)
                    static_cast<Plugin*>(chain->Item(i))->CloseEditor();
        // wxWidgets deletes closed top-level windows at idle time, so one idle pass runs before
        // the base class tears down.
        wxTheApp->ProcessIdle();
        TrackViewFixture::TearDown();
    }

    // The plug-in manager's list index of a built-in effect.
    static long IndexOf(const char* id)
    {
        PluginManager& manager = PluginManager::Get();
        // The position is searched by id and not written down as a number, because the tests add
        // it to kFirstMenuId to form the menu command.
        for (size_t i = 0; i < manager.GetCount(); ++i)
            if (manager.GetInfo(i)->uid == Plugin::ParseId(UString(id)))
                return long(i);
        // An id that is not in the list fails the test but does not stop it: the caller goes on
        // with index 0.
        ADD_FAILURE() << id;
        return 0;
    }

    static Plugin* InSlot(PluginCollection* chain, int slot)
    {
        // The slot is the effect's "Id" value, not its place in the chain. A lone effect in slot 4
        // is Item(0) but is found here under 4. A null chain or an empty slot gives nullptr.
        const N::Property id { int32_t(slot) };
        return chain ? dynamic_cast<Plugin*>(chain->FindByValue(UString("Id"), &id)) : nullptr;
    }

    // An element-only effect of the chain, as a session file gives it.
    static Plugin* AddElement(PluginCollection* chain, int slot, const char* name)
    {
        auto* plugin = new Plugin();
        N::Property id { int32_t(slot) }, text { UString(name) };
        plugin->SetValue(UString("Id"), &id);
        plugin->SetValue(UString("Name"), &text);
        chain->Add(plugin);
        // Drops the reference held since construction, leaving the chain as owner. The returned
        // pointer is borrowed and stays good only while the chain, or someone else, keeps the
        // effect.
        plugin->Release();
        return plugin;
    }

    // Two devices of one input each; the catalogue numbers the inputs as the input menu lists
    // them (the default input first).
    static AudioDevices& ListInputs()
    {
        AudioDevices& devices = AudioDevices::Get();
        // The device list is shared by the process, so it is emptied first, and the tests that
        // call this clear it again at their end.
        devices.Clear();
        devices.AddDevice(0, UString("Mic A"), 2, 1, 48000);
        devices.AddDevice(1, UString("Mic B"), 2, 1, 48000);
        wxMenu menu;
        // The menu itself is thrown away; building it is what numbers the inputs. With 28371 as
        // the first command, 28372 stands for GetInputName(1).
        devices.BuildInputMenu(&menu, 28371, UString());
        return devices;
    }

    wxString folder;
};

} // namespace

TEST_F(TrackViewEffectSlots, EffectsGoIntoTheMenuSlotAndReplaceOrLeaveIt)
{
    AddTrack("Voice");
    AddTrack("Music");
    CreateView(wxSize(900, 600));
    view->SelectTrack(0, 0, false, false, false, false);
    Track* track = Session::GetCurrent()->GetTracks()[0];

    // A slot left at an invalid value means slot 0.
    view->SetEffectMenuSlot(9);
    ASSERT_TRUE(SendMenu(PluginManager::kFirstMenuId + int(IndexOf("qseq"))));
    PluginCollection* chain = track->GetEffects();
    ASSERT_NE(chain, nullptr);
    Plugin* first = InSlot(chain, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(view->GetEffectMenuSlot(), 0);
    auto* editor = dynamic_cast<PluginFrame*>(first->GetEditor());
    ASSERT_NE(editor, nullptr);
    // The title joins the effect's display name and the name of its track.
    EXPECT_EQ(editor->GetTitle(), first->GetDisplayName().ToWxString() + " - Voice");
    EXPECT_TRUE(chain->IsModified());

    // The old effect gives up its transform and its editor when another takes its slot.
    N::Ref<TestTransform> transform(new TestTransform);
    // The transform is set on both the effect and the track, as it would be in use, so that
    // replacing the effect has something to take off the track.
    first->SetValue(UString("WaveTransform"), transform.get());
    track->SetValue(UString("WaveTransform"), transform.get());
    // An extra reference keeps the old effect alive after it leaves the chain, so that its editor
    // can still be asked for below.
    N::Ref<Plugin> kept = N::Ref<Plugin>::Share(first);
    ASSERT_TRUE(SendMenu(PluginManager::kFirstMenuId + int(IndexOf("qscl"))));
    // Replacing an effect keeps the same chain object, with one effect in it and not two.
    ASSERT_EQ(track->GetEffects(), chain);
    ASSERT_EQ(chain->GetCount(), 1u);
    Plugin* second = InSlot(chain, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, kept.get());
    EXPECT_EQ(kept->GetEditor(), nullptr);
    EXPECT_EQ(track->GetValue(UString("WaveTransform")), nullptr);

    // An index outside the list changes nothing.
    ASSERT_TRUE(SendMenu(29695));
    EXPECT_EQ(chain->GetCount(), 1u);

    // "&None" on an empty slot does nothing; on the only effect it leaves no chain.
    view->SetEffectMenuSlot(4);
    ASSERT_TRUE(SendMenu(28671));
    EXPECT_EQ(track->GetEffects(), chain);
    view->SetEffectMenuSlot(0);
    // Again a reference of the test's own, since the chain is about to let this effect go.
    N::Ref<Plugin> removed = N::Ref<Plugin>::Share(second);
    ASSERT_TRUE(SendMenu(28671));
    // The track drops the chain itself instead of keeping an empty one. The raw chain pointer is
    // not used from here on.
    EXPECT_EQ(track->GetEffects(), nullptr);
    EXPECT_TRUE(removed->IsUnavailable());
    EXPECT_EQ(removed->GetEditor(), nullptr);
    wxTheApp->ProcessIdle();
}

TEST_F(TrackViewEffectSlots, TheHeaderMenusChoicesReachTheSlotAndTheInput)
{
    AddTrack("Voice");
    AddTrack("Music");
    ListInputs();
    CreateView(wxSize(900, 600));
    // The pop-up chooses an item as the user would: its command reaches the view.
    int wanted = 0;
    // The hook captures a local variable by reference, so it has to be cleared before the test
    // returns.
    TrackView::MenuPopupHook() = [&wanted](TrackView& shown, wxMenu& menu, const wxPoint&) {
        for (size_t i = 0; i < menu.GetMenuItemCount(); ++i) {
            const int id = menu.FindItemByPosition(i)->GetId();
            // For kFirstMenuId the first item at or above that id is taken, so whichever effect is
            // listed first will do; other values must match exactly.
            if (id == wanted || (wanted == PluginManager::kFirstMenuId && id >= wanted)) {
                wxCommandEvent choice(wxEVT_MENU, id);
                choice.SetEventObject(&shown);
                // The event is processed at once, so the choice has taken effect by the time the
                // call that showed the menu returns.
                shown.ProcessWindowEvent(choice);
                return;
            }
        }
    };
    view->ShowEffects(1);
    const wxRect panel = view->GetEffectsRect();
    // The point lies in slot 4: 30 pixels down to the first row, four rows of 20, then 5 into the
    // fifth row, 115 below the panel's top.
    const int slotY = panel.y + 30 + 4 * 20 + 5;
    wanted = PluginManager::kFirstMenuId;
    EXPECT_TRUE(view->ShowEffectStackMenu(panel.x + 60, slotY, 1, true));
    PluginCollection* chain = Session::GetCurrent()->GetTracks()[1]->GetEffects();
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(InSlot(chain, 4), nullptr);
    // Item(0) is the effect just placed in slot 4, as the chain holds nothing else; choosing it
    // opened an editor that is not wanted further on.
    static_cast<Plugin*>(chain->Item(0))->CloseEditor();
    wanted = 28671;
    EXPECT_TRUE(view->ShowEffectStackMenu(panel.x + 60, slotY, 1, true));
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[1]->GetEffects(), nullptr);

    // One above the first input command, so the input numbered 1.
    wanted = 28372;
    view->ShowInputMenu(Session::GetCurrent()->GetTracks()[0], 0);
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[0]->GetInput(), AudioDevices::Get().GetInputName(1));
    // The input menu's track is reset after the choice, so a later input command cannot hit it by
    // accident.
    EXPECT_EQ(view->GetInputMenuTrack(), -1);
    TrackView::MenuPopupHook() = nullptr;
    AudioDevices::Get().Clear();
}

TEST_F(TrackViewEffectSlots, TheInputMenuSetsTheInputOfItsTrackOnly)
{
    AddTrack("Voice");
    AddTrack("Music");
    AudioDevices& devices = ListInputs();
    CreateView(wxSize(900, 600));
    const UString second = devices.GetInputName(1);
    // An empty name would make the comparison below pass for a track whose input was never set.
    ASSERT_FALSE(second.IsEmpty());

    // Without an input-menu track nothing happens.
    ASSERT_TRUE(SendMenu(28372));
    EXPECT_TRUE(Session::GetCurrent()->GetTracks()[1]->GetInput().IsEmpty());

    view->SetInputMenuTrack(1);
    ASSERT_TRUE(SendMenu(28372));
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[1]->GetInput(), second);
    EXPECT_TRUE(Session::GetCurrent()->GetTracks()[0]->GetInput().IsEmpty());
    // The track number serves one choice and goes back to -1, the state in which the first command
    // did nothing.
    EXPECT_EQ(view->GetInputMenuTrack(), -1);
    devices.Clear();
}

TEST_F(TrackViewEffectSlots, APresetIsWrittenInThePresetFormat)
{
    N::Ref<PluginCollection> chain(new PluginCollection);
    AddElement(chain.get(), 0, "Test Gain");
    const wxString path = wxString::FromUTF8(dir.File("One.qpsx"));
    ASSERT_TRUE(TrackView::WritePreset(chain.get(), path));
    const std::string one = ReadText(path);
    // Three lines: the root, the effect closed with " />" two spaces in, the root's end tag.
    std::vector<std::string> lines;
    for (size_t at = 0; at < one.size();) {
        const size_t end = one.find('\n', at);
        // Also demands that the last line ends in a line break; text left over after the final one
        // fails here.
        ASSERT_NE(end, std::string::npos) << one;
        lines.push_back(one.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 3u) << one;
    // rfind with position 0 can match only at the start, so it serves as a "starts with" test.
    EXPECT_EQ(lines[0].rfind("<Plugins", 0), 0u) << one;
    EXPECT_EQ(lines[0].back(), '>');
    EXPECT_EQ(lines[1].rfind("  <Plugin ", 0), 0u) << one;
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), " />") << one;
    EXPECT_NE(lines[1].find(" Id=\"0\""), std::string::npos) << one;
    EXPECT_NE(lines[1].find(" Name=\"Test Gain\""), std::string::npos) << one;
    EXPECT_EQ(lines[2], "</Plugins>");

    // State as a CDATA line four spaces in, 128 bytes a line; text escaped; Booleans as True,
    // floating values in "%g"; empty texts left out.
    Plugin* effect = static_cast<Plugin*>(chain->Item(0));
    // At 128 bytes a line, 400 bytes of noise need more than one line, so the line break inside
    // the CDATA text is exercised.
    const std::vector<uint8_t> state = NoisyState(400);
    effect->SetStateData(state.data(), state.size());
    N::Property note { UString("a&b <c> \"d\" 'e'\nf") }, gain(0.25), empty { UString("") };
    effect->SetValue(UString("Note"), &note);
    effect->SetValue(UString("Gain_dB_"), &gain);
    effect->SetValue(UString("Empty"), &empty);
    effect->SetValue(UString("Bypass"), N::GetTrue());
    ASSERT_TRUE(TrackView::WritePreset(chain.get(), path));
    const std::string two = ReadText(path);
    EXPECT_NE(two.find(" Note=\"a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos;&#10;f\""), std::string::npos)
        << two;
    EXPECT_NE(two.find(" Bypass=\"True\""), std::string::npos) << two;
    EXPECT_NE(two.find(" Gain_dB_=\"0.25\""), std::string::npos) << two;
    // The name occurs nowhere else in the file, so finding no "Empty" at all shows that the
    // attribute was left out.
    EXPECT_EQ(two.find("Empty"), std::string::npos) << two;
    // Characters that XML 1.0 cannot carry are dropped; tab and line breaks are kept as numbers.
    N::Property controls { UString("a\tb\x01"
                                   "c\rd") };
    effect->SetValue(UString("Note"), &controls);
    ASSERT_TRUE(TrackView::WritePreset(chain.get(), path));
    // The byte 1 between "b" and "c" disappears, while the tab becomes 9 and the carriage return
    // 13 as character references.
    EXPECT_NE(ReadText(path).find(" Note=\"a&#9;bc&#13;d\""), std::string::npos) << ReadText(path);
    // These checks go back to the earlier text in two, which was read before the note was changed.
    const size_t cdata = two.find("\n    <![CDATA[BZ:");
    ASSERT_NE(cdata, std::string::npos) << two;
    const size_t digits = cdata + std::string("\n    <![CDATA[BZ:").size();
    // A full line is 128 bytes at two digits each, 256 characters, not counting the prefix.
    EXPECT_EQ(two.find('\n', digits) - digits, 256u) << two;
    // An effect with state has content, so it ends with its own closing tag and not with " />".
    EXPECT_NE(two.find("]]>\n  </Plugin>\n</Plugins>\n"), std::string::npos) << two;
    EXPECT_EQ(two.find("<?xml"), std::string::npos);
    // 0xEF would be the first byte of a UTF-8 byte order mark.
    EXPECT_NE(uint8_t(two[0]), 0xEF);
}

TEST_F(TrackViewEffectSlots, ASavedPresetLoadsBackIntoItsSlots)
{
    AddTrack("Voice");
    AddTrack("Music");
    CreateView(wxSize(900, 600));
    Track* voice = Session::GetCurrent()->GetTracks()[0];
    N::Ref<PluginCollection> chain(new PluginCollection);
    // Slot 3 is added before slot 0, so order in the chain and slot number differ, and a loader
    // that went by order would be noticed.
    Plugin* three = AddElement(chain.get(), 3, "Test Gain");
    Plugin* zero = AddElement(chain.get(), 0, "Other Gain");
    const std::vector<uint8_t> state = NoisyState(700);
    three->SetStateData(state.data(), state.size());
    N::Property note { UString("Tom & \"Jerry\" <b>\nend") };
    zero->SetValue(UString("Bypass"), N::GetTrue());
    zero->SetValue(UString("Note"), &note);
    voice->SetEffects(chain.get());
    const wxString cdata = N::Property::ToString(three->GetValue(UString("cdata"))).ToWxString();

    // The folder is made with its parents.
    wxFileName::Rmdir(wxGetHomeDir() + "/Documents", wxPATH_RMDIR_RECURSIVE);
    // Confirms the starting point; otherwise the folder found after saving could be an old one.
    ASSERT_FALSE(wxFileName::DirExists(folder));
    // The same answer serves both dialogs, so the load below reads the file that the save has just
    // written.
    FileChoice choice(folder + "Stack.qpsx");
    view->ShowEffects(0);
    // The command works on the track whose effect panel is open, here track 0.
    ASSERT_TRUE(SendMenu(6342));
    ASSERT_EQ(FileChoice::Requests().size(), 1u);
    EXPECT_EQ(FileChoice::Requests()[0].title, "Save Preset");
    EXPECT_EQ(FileChoice::Requests()[0].wildcard, "Quillstone Preset Files (*.qpsx)|*.qpsx");
    EXPECT_TRUE(wxFileName::DirExists(folder));
    ASSERT_TRUE(wxFileName::FileExists(folder + "Stack.qpsx"));

    // Loaded into another track's panel: the file's effects in their own slots.
    view->ShowEffects(1);
    ASSERT_TRUE(SendMenu(6341));
    EXPECT_EQ(FileChoice::Requests()[1].title, "Load Preset");
    // Track 1 had no chain before, so loading has to create one.
    PluginCollection* loaded = Session::GetCurrent()->GetTracks()[1]->GetEffects();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetCount(), 2u);
    Plugin* slot3 = InSlot(loaded, 3);
    Plugin* slot0 = InSlot(loaded, 0);
    ASSERT_NE(slot3, nullptr);
    ASSERT_NE(slot0, nullptr);
    // The state is compared twice, as the text kept in the element and, on the next line, as the
    // decoded bytes.
    EXPECT_EQ(N::Property::ToString(slot3->GetValue(UString("cdata"))).ToWxString(), cdata);
    EXPECT_EQ(slot3->GetStateData(), state);
    EXPECT_TRUE(N::Property::ToBool(slot0->GetValue(UString("Bypass"))));
    // Slot 3 never had a bypass value, and a missing one counts as false.
    EXPECT_FALSE(N::Property::ToBool(slot3->GetValue(UString("Bypass"))));
    // The line break survives because it was written as a character reference; an XML parser turns
    // a raw line break in an attribute into a space.
    EXPECT_EQ(N::Property::ToString(slot0->GetValue(UString("Note"))), UString("Tom & \"Jerry\" <b>\nend"));
    EXPECT_TRUE(loaded->IsModified());

    // A root holding no "Plugin" empties the chain; an empty root changes nothing.
    WriteText(folder + "Empty.qpsx", "<Plugins>\n</Plugins>\n");
    choice.Set(folder + "Empty.qpsx");
    ASSERT_TRUE(SendMenu(6341));
    // The root holds nothing but white space, so both effects from the earlier load are still
    // there.
    EXPECT_EQ(loaded->GetCount(), 2u);
    WriteText(folder + "Other.qpsx", "<Plugins>\n  <Something Name=\"x\" />\n</Plugins>\n");
    choice.Set(folder + "Other.qpsx");
    ASSERT_TRUE(SendMenu(6341));
    // The track keeps its chain object, now empty, unlike "&None" on the last effect, which
    // removes the chain.
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[1]->GetEffects(), loaded);
    EXPECT_EQ(loaded->GetCount(), 0u);
    // Takes the hand-built chain off the track, so that TearDown does not walk through it.
    voice->SetEffects(nullptr);
}

TEST_F(TrackViewEffectSlots, BadPresetsChangeNothingAndNameNoCode)
{
    AddTrack("Voice");
    CreateView(wxSize(900, 600));
    Track* voice = Session::GetCurrent()->GetTracks()[0];
    N::Ref<PluginCollection> chain(new PluginCollection);
    AddElement(chain.get(), 2, "Test Gain");
    voice->SetEffects(chain.get());
    view->ShowEffects(0);
    // Either result will do: the folder was made now or was already there.
    ASSERT_TRUE(wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL) || wxFileName::DirExists(folder));

    const wxString damaged = folder + "Damaged.qpsx";
    // The text breaks off inside an attribute value, after an effect element has begun, so the
    // parser fails partway through.
    WriteText(damaged, "<Plugins>\n  <Plugin Id=\"0\" Name=\"Test");
    FileChoice choice(damaged);
    {
        // The capture lives in its own block, so it sees just the messages of this one load.
        LogCapture log;
        ASSERT_TRUE(SendMenu(6341));
        EXPECT_TRUE(log.Contains(wxLOG_Error, "Failed to read \"" + damaged.utf8_string() + "\"."))
            << log.entries.size();
    }
    // The same chain with its effect in slot 2 shows that nothing is emptied before the file has
    // been read successfully.
    EXPECT_EQ(voice->GetEffects(), chain.get());
    ASSERT_EQ(chain->GetCount(), 1u);
    EXPECT_NE(InSlot(chain.get(), 2), nullptr);

    // An unknown effect and a module path are looked up by name in the registry only: both
    // stay unavailable, and no file is loaded.
    const std::string module = dir.File("evil.so");
    WriteText(wxString::FromUTF8(module), "not a module");
    const wxString foreign = folder + "Foreign.qpsx";
    WriteText(foreign,
        "<Plugins>\n  <Plugin Id=\"0\" Name=\"No Such Effect\" UID=\"zzzz\" />\n  <Plugin Id=\"1\" Name=\""
            + module + "\" Path=\"" + module + "\" />\n</Plugins>\n");
    choice.Set(foreign);
    ASSERT_TRUE(SendMenu(6341));
    // The file is well formed, so it does replace the chain: its two effects are in, and the old
    // one from slot 2 is out.
    ASSERT_EQ(chain->GetCount(), 2u);
    for (int slot : { 0, 1 }) {
        Plugin* plugin = InSlot(chain.get(), slot);
        ASSERT_NE(plugin, nullptr) << slot;
        EXPECT_TRUE(plugin->IsUnavailable()) << slot;
        EXPECT_EQ(plugin->GetEffect(), nullptr) << slot;
    }
    // Linux lists the files mapped into the process here, so a module that had been loaded and
    // kept would appear with its path.
    EXPECT_EQ(ReadText("/proc/self/maps").find(module), std::string::npos);
    voice->SetEffects(nullptr);
}

TEST_F(TrackViewEffectSlots, AFullDiskLeavesTheOldPresetWhole)
{
    ASSERT_TRUE(wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL) || wxFileName::DirExists(folder));
    const wxString path = folder + "Kept.qpsx";
    N::Ref<PluginCollection> small(new PluginCollection);
    AddElement(small.get(), 0, "Test Gain");
    ASSERT_TRUE(TrackView::WritePreset(small.get(), path));
    // The text of the good preset, to be compared after the failed write to the same path.
    const std::string before = ReadText(path);

    N::Ref<PluginCollection> large(new PluginCollection);
    Plugin* effect = AddElement(large.get(), 1, "Test Gain");
    // Written at two digits a byte, 4000 bytes come to about 8000 characters, far over the 512
    // byte limit set below.
    const std::vector<uint8_t> state = NoisyState(4000);
    effect->SetStateData(state.data(), state.size());

    LogCapture log;
    bool written;
    {
        // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. When it
        // is ignored, the write returns an error instead, which stands in for a full disk.
        struct sigaction ignore {
        }, previous {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previous);
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        // Only the soft limit is lowered; with the hard limit untouched, an ordinary process may
        // raise it again afterwards.
        limit.rlim_cur = 512;
        setrlimit(RLIMIT_FSIZE, &limit);
        written = TrackView::WritePreset(large.get(), path);
        // The limit applies to every file the process writes, so it is lifted before the signal
        // handler goes back and before any check can report something.
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &previous, nullptr);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(log.Contains(wxLOG_Error, "Failed to write \"" + path.utf8_string() + "\"."));
    EXPECT_EQ(ReadText(path), before);
    wxArrayString left;
    wxDir::GetAllFiles(folder, &left, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    // Hidden files are counted too, so a partly written temporary file left beside the preset
    // would make this more than one.
    EXPECT_EQ(left.size(), 1u) << left.size();
}

TEST_F(TrackViewEffectSlots, ASavedSessionKeepsChainsInputsLinksAndTracks)
{
    AddTrack("Voice");
    AddTrack("Music");
    AudioDevices& devices = ListInputs();
    CreateView(wxSize(900, 600));
    view->SetPressPoint(wxPoint(20, 2));
    // Adds the third track, which the reopened session must show as "Track 3".
    ASSERT_TRUE(SendMenu(6141));
    view->SelectTrack(0, 0, false, false, false, false);
    view->SetEffectMenuSlot(3);
    ASSERT_TRUE(SendMenu(PluginManager::kFirstMenuId + int(IndexOf("qseq"))));
    view->SetInputMenuTrack(1);
    ASSERT_TRUE(SendMenu(28372));
    const UString input = Session::GetCurrent()->GetTracks()[1]->GetInput();
    ASSERT_FALSE(input.IsEmpty());
    // A reference to the session's own list, so clearing it here and again before the session is
    // opened acts on the session itself.
    Track::ListList& links = Session::GetCurrent()->GetTrackLinks();
    links.clear();
    view->SelectTrack(0, 0, false, false, true, false);
    // Tracks 0 and 2 are selected and track 1 between them is not, so the link has to record which
    // tracks it joins and not a range.
    view->SelectTrack(2, wxMOD_CONTROL, false, false, true, false);
    ASSERT_TRUE(SendMenu(6332));
    PluginCollection* chain = Session::GetCurrent()->GetTracks()[0]->GetEffects();
    ASSERT_NE(chain, nullptr);
    // The editor is closed and idle time given before the view and the tracks go away.
    static_cast<Plugin*>(chain->Item(0))->CloseEditor();
    wxTheApp->ProcessIdle();

    const std::string path = dir.File("Chains.qstx");
    Session* session = Session::GetCurrent();
    ASSERT_TRUE(session->Save(UString(path.c_str()), true, false, false));
    // The view goes before the tracks it shows. Tracks and links are then emptied, so that what is
    // found after opening can only come from the file.
    DestroyView();
    ClearSessionTracks();
    links.clear();
    ASSERT_TRUE(session->Open(UString(path.c_str()), UString(dir.Path().c_str()), false));

    const Session::TrackArray& tracks = session->GetTracks();
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[2]->GetName(), UString("Track 3"));
    EXPECT_EQ(tracks[1]->GetInput(), input);
    ASSERT_NE(tracks[0]->GetEffects(), nullptr);
    ASSERT_EQ(tracks[0]->GetEffects()->GetCount(), 1u);
    // Found by slot: the chain has a single effect, and it must still have the number 3.
    EXPECT_NE(InSlot(tracks[0]->GetEffects(), 3), nullptr);
    ASSERT_EQ(session->GetTrackLinks().size(), 1u);
    // The link must hold the reopened track objects themselves, since the old ones were cleared
    // away before opening.
    EXPECT_EQ(*session->GetTrackLinks()[0], (Track::List { tracks[0], tracks[2] }));
    // Links and devices outlive the test, so both are emptied for the next one.
    session->GetTrackLinks().clear();
    devices.Clear();
}
