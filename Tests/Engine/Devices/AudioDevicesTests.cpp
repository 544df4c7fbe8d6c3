/*
 * Drives AudioDevices through simulated device scans and checks what it remembers, chooses, asks
 * and writes. Scan feeds the two sides of a device list into the object and runs the check; the
 * tests then read the scanned records directly and the remembered ones through GetStored.
 * ScriptedDialogs stands in for the user, recording the dialogs shown and running an optional
 * answer callback. Tests that expect a file on disk use their own TempDir, so no remembered device
 * leaks from one test into another, and a second AudioDevices on the same path shows what was
 * really saved.
 */
#include "Engine/Devices/AudioDevices.h"
#include "ScriptedDialogs.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened yields an empty string, so a comparison with expected text fails as
// an ordinary test failure. Binary mode keeps line endings as written, which the exact comparisons
// need.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before an AudioDevices object opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// One physical device in a simulated scan. Its position in the list becomes its device index, so
// expected indexes in the tests are list positions counted from 0.
struct Scanned {
    const char* name;
    // Channel counts; 0 means the device lacks that side, and Scan then makes no AddDevice call
    // for it.
    int outs, ins;
    uint32_t defaults; // 0x10 default output, 0x20 default input
};

// One device scan as the device stream hands it over, then the check.
bool Scan(AudioDevices& devices, std::initializer_list<Scanned> list)
{
    // Drops the previous scan's records only. Remembered devices must survive this, since several
    // tests compare a scan with the one before it.
    devices.Clear();
    int index = 0;
    for (const Scanned& s : list) {
        // Each side is reported by its own call, with 1 for output or 2 for input plus that side's
        // default bit. For { "Eight", 8, 8, 0x30 } the calls carry 0x11 and 0x22, both under the
        // same index.
        if (s.outs)
            devices.AddDevice(index, s.name, 1 | (s.defaults & 0x10), s.outs, 48000);
        if (s.ins)
            devices.AddDevice(index, s.name, 2 | (s.defaults & 0x20), s.ins, 48000);
        // Advances once per device, after both sides, so an input and output of one device share
        // an index.
        ++index;
    }
    // False means the check was overtaken by a newer one while its dialog was open, as the nested
    // scan test shows.
    return devices.CheckDevices();
}

// Reads the remembered record, not the scanned one. GetStored must be non-null here, so a scan or
// a successful read has to come first. An unknown name gives 0xFFFFFFFF, which no exact flag
// comparison in these tests expects.
uint32_t StoredFlags(AudioDevices& devices, const char* name)
{
    AudioDevices::DeviceRecord* record = devices.GetStored()->FindByName(name);
    return record ? record->flags : 0xFFFFFFFF;
}

} // namespace

TEST(AudioDevices, DisplayNames)
{
    // Padding before the closing parenthesis is removed in "(hw:1,0   )", while "Odd ) name  )",
    // which has no opening parenthesis, keeps its spaces.
    const struct { const char* name; const char* display; } cases[] = {
        { "", "???" },
        { "Default", "Default" },
        { "Quillstone", "Other applications" },
        { "USB Audio (hw:1,0   )", "USB Audio (hw:1,0)" },
        { "USB Audio (hw:1,0)", "USB Audio (hw:1,0)" },
        { "Odd ) name  )", "Odd ) name  )" },
        { "Plain", "Plain" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioDevices::GetDisplayName(c.name), c.display) << c.name;
}

TEST(AudioDevices, AddDeviceMergesSidesAndMarksHiddenOnes)
{
    TempDir dir;
    AudioDevices devices(dir.File("AudioDevices.xml").c_str());
    // A newly added record returns -1; merging into an existing one returns that record's
    // position, 0 on the next line.
    EXPECT_EQ(devices.AddDevice(3, "Interface", 1 | 0x10, 8, 44100), -1);
    EXPECT_EQ(devices.AddDevice(4, "Interface", 2, 100, 0), 0); // merged; count limited to 64
    // A side without channels is refused, also with -1, so the count of 3 below is what proves
    // that nothing was added.
    EXPECT_EQ(devices.AddDevice(5, "Nothing", 1, 0, 44100), -1);
    devices.AddDevice(6, "Video Call L + R USB", 2, 6, 48000);
    devices.AddDevice(7, "BlackHole Loopback", 1, 2, 48000);
    ASSERT_EQ(devices.GetCount(), 3u);
    const AudioDevices::DeviceRecord& interface = *devices.GetRecord(0);
    EXPECT_EQ(interface.outputIndex, 3);
    EXPECT_EQ(interface.inputIndex, 4);
    EXPECT_EQ(interface.outs, 8);
    EXPECT_EQ(interface.ins, 64);
    // The merged input side reported a rate of 0, which must not overwrite the 44100 already
    // known.
    EXPECT_EQ(interface.sampleRate, 44100);
    // The side bits 1 and 2 passed to AddDevice do not end up in the flags; only the default bit
    // 0x10 does.
    EXPECT_EQ(interface.flags, 0x10u);
    // The scanned name is replaced on the way in, keeping its " USB" ending, so later lookups must
    // use the new name.
    EXPECT_EQ(devices.GetRecord(1)->name, "Vocaster USB");
    EXPECT_TRUE(devices.GetRecord(2)->IsHidden());

    EXPECT_EQ(devices.FindDevice("Interface", 1), 3);
    EXPECT_EQ(devices.FindDevice("Interface", 2), 4);
    EXPECT_EQ(devices.FindDevice("Vocaster USB", 1), -1); // no output side
    // With -1 as the side the result is the record's position, 1, and not its device index, which
    // is 6.
    EXPECT_EQ(devices.FindDevice("Vocaster USB", -1), 1);
    // Index 4 belongs to the input side, yet asking for side 1 finds the same merged record and
    // returns its 8 outputs.
    EXPECT_EQ(devices.GetChannelCount(4, 1), 8);
    EXPECT_EQ(devices.GetChannelCount(4, 2), 64);
    EXPECT_EQ(devices.GetChannelCount(3, 2), 8); // only an output index matches: Outs
    EXPECT_EQ(devices.GetChannelCount(99, 1), -1);
    EXPECT_EQ(devices.GetDeviceName(6, 2), "Vocaster USB");

    UString output, input;
    UStringArray outputs, inputs;
    devices.GetDeviceNames(output, input, outputs, inputs);
    EXPECT_EQ(output, "Default");
    EXPECT_EQ(input, "???");
    ASSERT_EQ(outputs.GetCount(), 2u); // the hidden loopback is not offered
    EXPECT_EQ(outputs[0], "Default");
    EXPECT_EQ(outputs[1], "Interface");
    ASSERT_EQ(inputs.GetCount(), 2u);
    EXPECT_EQ(inputs[1], "Vocaster USB");
}

TEST(AudioDevices, SettingsTextRoundTrips)
{
    TempDir dir;
    AudioDevices devices(dir.File("AudioDevices.xml").c_str());
    // Written exactly as WriteSettings formats it, including attribute order, indentation and
    // escapes, because the result is compared as a whole. Fields that are zero have no attribute,
    // hence the bare "Plain" element.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<Devices DefaultOut=\"False\">\n"
                             " <Device Name=\"A &amp; &quot;B&quot;\" Flags=\"0x1011\" Outs=\"8\" OutSel=\"5\" Ins=\"2\" "
                             "SampleRate=\"48000\" RealRate=\"47999.5\" />\n"
                             " <Device Name=\"Plain\" />\n"
                             "</Devices>\n";
    ASSERT_TRUE(devices.ReadSettings(text.data(), text.size()));
    AudioDevices::DeviceRecord* a = devices.GetStored()->FindByName("A & \"B\"");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->flags, 0x1011u);
    // The file holds the first channel of a pair, counted from 1, and memory holds the pair: (5 -
    // 1) / 2 = 2, written back as 2 * 2 + 1 = 5.
    EXPECT_EQ(a->outSel, 2);
    EXPECT_EQ(a->inSel, 0);
    EXPECT_DOUBLE_EQ(a->realRate, 47999.5);
    EXPECT_FALSE(devices.IsFollowingDefault());
    EXPECT_EQ(std::string(devices.WriteSettings().c_str()), text);

    ASSERT_TRUE(devices.Save());
    // A separate object has nothing in memory, so matching text can come only from the file.
    AudioDevices again(dir.File("AudioDevices.xml").c_str());
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(std::string(again.WriteSettings().c_str()), text);
}

TEST(AudioDevices, ReadingRules)
{
    TempDir dir;
    AudioDevices devices(dir.File("AudioDevices.xml").c_str());
    // Mixes cases the reader must sort out: a foreign element, a repeated name, out-of-range
    // numbers, names that get hidden and a nested device. Five records remain: One, the three
    // hidden ones and Other.
    const std::string text = "<Devices DefaultOut=\"true\">"
                             "<Other Name=\"Skipped\" />"
                             "<Device Name=\"One\" OutSel=\"1\" InSel=\"4\" Outs=\"300\" Ins=\"-5\" Flags=\"17\" />"
                             "<Device Name=\"One\" Flags=\"0x2\" />"
                             "<Device Name=\"AirPlay\" /><Device Name=\"SoundFlower (2ch)\" />"
                             "<Device Name=\"ZoomAudioDevice\" /><Device Name=\"Other\"><Device Name=\"Deep\" /></Device>"
                             "</Devices>";
    ASSERT_TRUE(devices.ReadSettings(text.data(), text.size()));
    EXPECT_FALSE(devices.IsFollowingDefault()); // only "True" is true
    AudioDevices* stored = devices.GetStored();
    ASSERT_EQ(stored->GetCount(), 5u);
    const AudioDevices::DeviceRecord& one = *stored->GetRecord(0);
    EXPECT_EQ(one.outSel, 0);
    EXPECT_EQ(one.inSel, 1); // (4 - 1) / 2
    // Channel counts are clamped to 0 through 64, so 300 becomes 64 and -5 becomes 0.
    EXPECT_EQ(one.outs, 64);
    EXPECT_EQ(one.ins, 0);
    // Flags are accepted in decimal as well as hexadecimal. The value also shows that the first
    // "One" wins and the duplicate's 0x2 is ignored.
    EXPECT_EQ(one.flags, 17u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(stored->GetRecord(i)->IsHidden()) << stored->GetRecord(i)->name.c_str();
    EXPECT_FALSE(stored->GetRecord(4)->IsHidden());
    // Only direct children of the root are read as devices.
    EXPECT_EQ(stored->FindByName("Deep"), nullptr);

    // Two separate failures: text that ends inside a tag, then well-formed XML with the wrong root
    // element.
    const std::string broken = "<Devices><Device Name=\"x\"";
    EXPECT_FALSE(devices.ReadSettings(broken.data(), broken.size()));
    const std::string wrongRoot = "<Settings />";
    EXPECT_FALSE(devices.ReadSettings(wrongRoot.data(), wrongRoot.size()));
}

TEST(AudioDevices, PairsAreStoredAsTheirFirstChannel)
{
    TempDir dir;
    AudioDevices devices(dir.File("AudioDevices.xml").c_str());
    Scan(devices, { { "Eight", 8, 8, 0x30 } });
    // Selects pair 2 of the output side, channels 5 and 6, which is why the file must say
    // OutSel="5".
    devices.SetSelectedChannel(0, 1, 2);
    EXPECT_TRUE(devices.IsModified());
    EXPECT_EQ(devices.GetSelectedChannel(0, 1), 2);
    EXPECT_EQ(devices.GetSelectedChannel(0, 2), 0);
    // An unknown device gives -1, distinct from 0, which is a valid first pair.
    EXPECT_EQ(devices.GetSelectedChannel(5, 2), -1);
    devices.SaveIfModified();
    EXPECT_FALSE(devices.IsModified());
    const std::string text = ReadAll(dir.File("AudioDevices.xml"));
    EXPECT_NE(text.find("<Devices DefaultOut=\"True\">"), std::string::npos) << text;
    EXPECT_NE(text.find(" <Device Name=\"Eight\" Flags=\"0x10b2\" Outs=\"8\" OutSel=\"5\" Ins=\"8\" SampleRate=\"48000\" />"),
        std::string::npos)
        << text;
    // The input is still on pair 0, and a zero selection is expressed by leaving the attribute
    // out.
    EXPECT_EQ(text.find("InSel"), std::string::npos) << text;
}

TEST(AudioDevices, SavingBeforeAnyCheckKeepsTheRememberedDevices)
{
    TempDir dir;
    const std::string path = dir.File("AudioDevices.xml");
    WriteAll(path, "<Devices DefaultOut=\"True\"><Device Name=\"Kept\" Outs=\"2\" /></Devices>");
    AudioDevices devices(path.c_str());
    // Serves to mark the object as modified. Neither Load nor a scan has run, so a save built from
    // the empty object alone would lose "Kept".
    devices.SetExclusiveMode(true);
    devices.SaveIfModified();
    EXPECT_NE(ReadAll(path).find("<Device Name=\"Kept\" Outs=\"2\" />"), std::string::npos) << ReadAll(path);
    EXPECT_NE(ReadAll(path).find("DefaultOut=\"True\""), std::string::npos) << ReadAll(path);
}

TEST(AudioDevices, UnreadableFileIsKeptAndTheCatalogueStartsEmpty)
{
    TempDir dir;
    const std::string path = dir.File("AudioDevices.xml");
    WriteAll(path, "<Devices><Device Name=");
    AudioDevices devices(path.c_str());
    // A failed load leaves no stored catalogue and does not touch the file.
    EXPECT_FALSE(devices.Load());
    EXPECT_EQ(devices.GetStored(), nullptr);
    EXPECT_EQ(ReadAll(path), "<Devices><Device Name=");

    ScriptedDialogs dialogs;
    EXPECT_TRUE(Scan(devices, { { "Speakers", 2, 0, 0x10 } }));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(devices.IsFollowingDefault());
    // The check sets the unreadable text aside under a new name before a fresh catalogue takes its
    // place.
    EXPECT_EQ(ReadAll(path + ".damaged"), "<Devices><Device Name=");
    // The test never calls Save, so a successful load here shows that the check itself wrote the
    // file.
    AudioDevices again(path.c_str());
    EXPECT_TRUE(again.Load());
    EXPECT_NE(again.GetStored()->FindByName("Speakers"), nullptr);
}

TEST(AudioDevices, FirstCheckFollowsTheDefaultWithoutAsking)
{
    TempDir dir;
    AudioDevices devices(dir.File("AudioDevices.xml").c_str());
    ScriptedDialogs dialogs;
    EXPECT_TRUE(Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Mic", 0, 1, 0x20 }, { "Interface", 8, 8, 0 } }));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(devices.IsFollowingDefault());
    // While following the default, the name stays "Default" but the index is resolved to the real
    // device, Speakers at position 0.
    EXPECT_EQ(devices.GetOutputIndex(), 0);
    EXPECT_EQ(devices.GetOutputName(), "Default");
    EXPECT_EQ(devices.GetInputName(), "Mic");
    EXPECT_EQ(devices.GetInputIndex(), 1);
    EXPECT_EQ(StoredFlags(devices, "Speakers"), 0x1010u);
    // 0x10A2 is 0x1000, 0x80, the default input bit 0x20, and 0x02 for the input in use. Interface
    // has the same 0x1000 and 0x80 but was not chosen, giving 0x1080.
    EXPECT_EQ(StoredFlags(devices, "Mic"), 0x10A2u);
    EXPECT_EQ(StoredFlags(devices, "Interface"), 0x1080u);
    // Scanned records: the default input first, then by name.
    ASSERT_EQ(devices.GetCount(), 3u);
    EXPECT_EQ(devices.GetRecord(0)->name, "Mic");
    EXPECT_EQ(devices.GetRecord(1)->name, "Interface");
    EXPECT_EQ(devices.GetRecord(2)->name, "Speakers");
}

TEST(AudioDevices, RemovedOutputFallsBackToThePreviousOneElseTheDefault)
{
    TempDir dir;
    AudioDevices devices(dir.File("AudioDevices.xml").c_str());
    ScriptedDialogs dialogs;
    // The interface is remembered before the desk, so its own 0x0004 comes first when it goes.
    Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Interface", 8, 8, 0 }, { "Desk", 2, 0, 0 } });
    // Two calls are needed: the first makes Desk the output, so that the second replaces it and
    // marks it as the former one.
    devices.SetDevices("Desk", "Interface");
    devices.SetDevices("Interface", "Interface");
    EXPECT_FALSE(devices.IsFollowingDefault());
    EXPECT_EQ(devices.GetOutputName(), "Interface");
    EXPECT_TRUE(StoredFlags(devices, "Desk") & AudioDevices::kFormerOutput);

    EXPECT_TRUE(Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Desk", 2, 0, 0 } }));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Audio configuration");
    EXPECT_EQ(dialogs.shown[0].message, "\"Interface\" device was removed.");
    EXPECT_EQ(dialogs.shown[0].heading, "Device removed.");
    EXPECT_FALSE(dialogs.shown[0].dontAskAgain);
    EXPECT_EQ(devices.GetOutputName(), "Desk");
    EXPECT_EQ(devices.GetOutputIndex(), 1);
    EXPECT_EQ(dialogs.shown[0].items[0], "Current Output:|Desk|0");
    // The input was on the removed interface and no scanned device has inputs, so none is
    // selected.
    EXPECT_EQ(devices.GetInputIndex(), -1);
    // The removed device has lost 0x1000 and the in-use bits 0x01 and 0x02, and holds 0x0004 and
    // 0x0008 instead, having served as both output and input.
    EXPECT_EQ(StoredFlags(devices, "Interface") & 0x100F, 0x000Cu);

    // The previous output gone too: the system default.
    devices.SetDevices("Desk", "");
    EXPECT_TRUE(Scan(devices, { { "Speakers", 2, 0, 0x10 } }));
    EXPECT_EQ(dialogs.shown.back().message, "\"Desk\" device was removed.");
    // Speakers is reported by its own name here, unlike in the first check, where following the
    // default reported "Default".
    EXPECT_EQ(devices.GetOutputName(), "Speakers");
    EXPECT_EQ(devices.GetOutputIndex(), 0);
}

TEST(AudioDevices, NewInterfaceIsOfferedOnceAndDontAskAgainHolds)
{
    TempDir dir;
    AudioDevices devices(dir.File("AudioDevices.xml").c_str());
    ScriptedDialogs dialogs;
    Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Mic", 0, 1, 0x20 } });
    ASSERT_TRUE(dialogs.shown.empty());

    // Item 0 is the input offer and item 1 the output offer; -1 addresses the "don't ask again"
    // box.
    dialogs.answer = [](InfoDialog& dialog) {
        dialog.SetChecked(0, false);
        dialog.SetChecked(1, false);
        dialog.SetChecked(-1, true);
        return int(wxID_OK);
    };
    Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Mic", 0, 1, 0x20 }, { "USB Box", 2, 2, 0 } });
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const ScriptedDialogs::Shown& shown = dialogs.shown[0];
    EXPECT_EQ(shown.message, "\"USB Box\" device was discovered.");
    EXPECT_EQ(shown.heading, "New device discovered.");
    ASSERT_EQ(shown.items.size(), 2u);
    EXPECT_EQ(shown.items[0], "Use as Input:|USB Box|2");
    EXPECT_EQ(shown.items[1], "Use as Output:|USB Box|1");
    EXPECT_TRUE(shown.dontAskAgain);
    EXPECT_EQ(devices.GetInputName(), "Mic");
    // The mask covers both in-use bits, 0x40, 0x80 and 0x0100. Only 0x0100 may remain after
    // refusing both offers with "don't ask again".
    EXPECT_EQ(StoredFlags(devices, "USB Box") & 0x01C3, 0x0100u);

    // Unplugged and plugged in again: nothing asked.
    Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Mic", 0, 1, 0x20 } });
    // The count below spans both scans, so the refusal must outlive a scan in which the box was
    // absent.
    Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Mic", 0, 1, 0x20 }, { "USB Box", 2, 2, 0 } });
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST(AudioDevices, AcceptedInterfaceBecomesOutputAndInput)
{
    TempDir dir;
    AudioDevices devices(dir.File("AudioDevices.xml").c_str());
    ScriptedDialogs dialogs;
    Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Mic", 0, 1, 0x20 } });
    // Only the output offer is ticked here. The input is expected to change too, so item 0 has to
    // start out ticked.
    dialogs.answer = [](InfoDialog& dialog) {
        dialog.SetChecked(1, true);
        return int(wxID_OK);
    };
    Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Mic", 0, 1, 0x20 }, { "Video Call L + R", 4, 6, 0 } });
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].message, "\"Vocaster\" device was discovered.");
    EXPECT_FALSE(devices.IsFollowingDefault());
    EXPECT_EQ(devices.GetOutputName(), "Vocaster");
    EXPECT_EQ(devices.GetOutputIndex(), 2);
    EXPECT_EQ(devices.GetInputName(), "Vocaster");
    EXPECT_EQ(devices.GetInputIndex(), 2);
    AudioDevices::DeviceRecord* vocaster = devices.GetStored()->FindByName("Vocaster");
    EXPECT_EQ(vocaster->flags & 0x00C3, 0x00C3u);
    // No test code selects these pairs; they come with the device. Input pair 2 is channels 5 and
    // 6 of 6, output pair 1 is channels 3 and 4 of 4.
    EXPECT_EQ(vocaster->inSel, 2);
    EXPECT_EQ(vocaster->outSel, 1);
    AudioDevices again(dir.File("AudioDevices.xml").c_str());
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetStored()->FindByName("Vocaster")->inSel, 2);

    // Cancelled: nothing taken.
    dialogs.answer = [](InfoDialog&) { return int(wxID_CANCEL); };
    Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Mic", 0, 1, 0x20 }, { "Video Call L + R", 4, 6, 0 },
                      { "Other Box", 2, 2, 0 } });
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(devices.GetOutputName(), "Vocaster");
    EXPECT_EQ(devices.GetInputName(), "Vocaster");
}

TEST(AudioDevices, FollowingTheDefaultDoesNotAskAboutOtherOutputs)
{
    TempDir dir;
    AudioDevices devices(dir.File("AudioDevices.xml").c_str());
    ScriptedDialogs dialogs;
    Scan(devices, { { "Speakers", 2, 0, 0x10 } });
    // Headphones has no input side and is not the system default, so while the default is followed
    // there is nothing to ask.
    Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Headphones", 2, 0, 0 } });
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(devices.IsFollowingDefault());
    // A new device that is the system default is taken without a dialog.
    Scan(devices, { { "Speakers", 2, 0, 0 }, { "Headphones", 2, 0, 0 }, { "Dock", 2, 0, 0x10 } });
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(devices.IsFollowingDefault());
    EXPECT_EQ(devices.GetOutputIndex(), 2);
    // The chosen mark moves to the new default device even though following stays on.
    EXPECT_TRUE(StoredFlags(devices, "Dock") & AudioDevices::kChosenOutput);
}

TEST(AudioDevices, NewerCheckClosesTheOpenDialog)
{
    TempDir dir;
    AudioDevices devices(dir.File("AudioDevices.xml").c_str());
    ScriptedDialogs dialogs;
    Scan(devices, { { "Speakers", 2, 0, 0x10 } });
    int depth = 0;
    bool innerResult = false;
    // Runs inside the outer CheckDevices call and scans again from there, as happens when a device
    // arrives while a dialog is open. The depth counter lets only the first dialog do so; without
    // it, each new dialog would start another scan.
    dialogs.answer = [&](InfoDialog& dialog) {
        if (++depth == 1) {
            EXPECT_TRUE(devices.IsDialogShown());
            innerResult = Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Box", 2, 2, 0 }, { "Pod", 0, 2, 0 } });
            EXPECT_TRUE(dialog.WasClosed());
        }
        // Reached for both dialogs, but only the inner tick may take effect, since the outer check
        // has been overtaken and returns false.
        dialog.SetChecked(0, true);
        return int(wxID_OK);
    };
    EXPECT_FALSE(Scan(devices, { { "Speakers", 2, 0, 0x10 }, { "Box", 2, 2, 0 } }));
    EXPECT_TRUE(innerResult);
    EXPECT_FALSE(devices.IsDialogShown());
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].message, "\"Box\" device was discovered.");
    // The inner check still announces the pending device, and asks about the new one.
    EXPECT_EQ(dialogs.shown[1].message, "\"Box\" device was discovered.");
    ASSERT_FALSE(dialogs.shown[1].items.empty());
    // The message names Box, still unanswered from the outer check, while the first offer concerns
    // Pod, so ticking item 0 makes Pod the input.
    EXPECT_EQ(dialogs.shown[1].items[0], "Use as Input:|Pod|2");
    EXPECT_EQ(devices.GetInputName(), "Pod");
}

TEST(AudioDevices, ExclusiveAndDriverModesAreFixed)
{
    // The folder does not exist, so there is no file to load and saving must fail.
    AudioDevices devices("/nonexistent/AudioDevices.xml");
    // Starts as true so that the check for false proves the call writes to its argument.
    bool chosen = true;
    EXPECT_FALSE(devices.GetExclusiveMode(chosen));
    EXPECT_FALSE(chosen);
    devices.SetExclusiveMode(true);
    EXPECT_TRUE(devices.IsModified());
    devices.SetDriverMode(1);
    // The request for mode 1 is ignored and the mode remains 0.
    EXPECT_EQ(devices.GetDriverMode(), 0);
    EXPECT_FALSE(devices.Save()); // no such folder: a failure, reported
}
