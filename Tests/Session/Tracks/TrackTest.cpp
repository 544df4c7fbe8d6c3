/*
 * Exercises a track's mute and solo state, its XML form, region lookup, effect chain, meter
 * binding and copying by driving it directly and reading back getters or the XML it writes. Soloed
 * tracks feed one process-wide count, so tests measure the count against a value taken at their
 * start, and tracks that end up soloed sit in a TrackRef that gives the solo back. Saving and
 * loading virtual regions also goes through a shared static table, which has to be reset between
 * writing and reading. Table-driven tests run rows of input through the same steps and compare
 * whole flag words or attribute strings, so an extra bit or attribute fails as surely as a missing
 * one.
 */
#include "Session/Tracks/Track.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/MeterHistory.h"
#include "Effects/Plugins/AutomationEvents.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "ObjectModel/Elements/Object.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/VRegion.h"
#include "SessionTestSupport.h"

#include <gtest/gtest.h>

#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kRec = Track::kRecord;
constexpr uint32_t kMute = Track::kMute;
constexpr uint32_t kSolo = Track::kSolo;
constexpr uint32_t kSuspended = Track::kSoloSuspended;
constexpr uint32_t kMaster = Track::kMaster;

using SessionTest::Attributes;
using SessionTest::ChildNames;
using SessionTest::ParseElement;

// A track that gives its solo back when it goes, as the session does, so each test leaves the
// process-wide count as it found it.
struct TrackRef {
    // Takes over the reference that the new track starts with and adds none. A TrackRef must
    // therefore stay uncopied, as a copy would release the same reference a second time.
    explicit TrackRef(Track* track)
        : track(track)
    {
    }
    ~TrackRef()
    {
        // The solo goes back before the release, since the track may be destroyed by it.
        if (track->IsSoloed())
            track->SetSolo(false);
        track->Release();
    }
    Track* operator->() const { return track; }
    Track* track;
};

// Takes the start before the length, while the Region constructor wants the length first.
// NamedRegion("B", 1500, 1000) spans 1500 to 2500 ms. Callers pass the result straight to
// push_back and do not release it themselves.
Region* NamedRegion(const char* name, int start, int length)
{
    return new Region(0, UString(name), length, start);
}

} // namespace

TEST(Track, MuteAndSoloRulesFollowOneTrackThroughEachStep)
{
    // Each step: the call, then the flags and the change of the solo count it leaves.
    enum Call { Mute, Unmute, Solo, Unsolo };
    // Mute and solo depend on their order. Solo then Mute moves the solo bit to the suspended bit
    // and lowers the count from 1 to 0; Mute then Solo leaves both bits set and the count at 1.
    const struct {
        // Passed to the constructor, which lets a row begin in a state that calls cannot reach,
        // such as a master with a suspended solo.
        uint32_t start;
        std::vector<Call> calls;
        uint32_t flags;
        // Net change over all the calls: Solo, Mute, Unmute goes +1, -1, +1 and so ends at 1.
        int countChange;
        const char* what;
    } cases[] = {
        { 0, { Solo }, kSolo, 1, "soloing raises the count" },
        { 0, { Solo, Solo }, 0, 0, "soloing a soloed track takes the solo away" },
        { 0, { Solo, Unsolo }, 0, 0, "unsoloing" },
        { 0, { Solo, Mute }, kMute | kSuspended, 0, "muting suspends the solo" },
        { 0, { Solo, Mute, Unmute }, kSolo, 1, "unmuting brings the solo back" },
        { 0, { Solo, Mute, Unsolo, Unmute }, 0, 0, "unsoloing while muted ends the suspension" },
        { 0, { Solo, Mute, Mute }, kMute | kSuspended, 0, "muting twice keeps the suspension" },
        { 0, { Mute, Solo }, kMute | kSolo, 1, "a muted track can be soloed" },
        { 0, { Mute, Solo, Unmute }, kSolo, 1, "unmuting then keeps it soloed" },
        { 0, { Unsolo }, 0, 0, "unsoloing an unsoloed track changes nothing" },
        { kMaster, { Solo }, kMaster, 0, "the master is never soloed" },
        { kMaster | kMute | kSuspended, { Unmute }, kMaster, 0, "an unmuted master never gets solo" },
        { kRec, { Solo, Mute, Unmute }, kRec | kSolo, 1, "other bits stay" },
    };
    for (const auto& c : cases) {
        // Read anew for each row; the TrackRef of the row before has already given its solo back
        // by then.
        const int before = Track::GetSoloCount();
        TrackRef track(new Track("T", 0, c.start));
        for (Call call : c.calls) {
            switch (call) {
            case Mute: track->SetMute(true); break;
            case Unmute: track->SetMute(false); break;
            // SetSolo(true) on a soloed track toggles it off, so two Solo calls cancel out, while
            // two Mute calls leave the track muted.
            case Solo: track->SetSolo(true); break;
            case Unsolo: track->SetSolo(false); break;
            }
        }
        EXPECT_EQ(track->GetFlags(), c.flags) << c.what;
        EXPECT_EQ(Track::GetSoloCount() - before, c.countChange) << c.what;
    }
}

TEST(Track, SoloCountCountsSoloedTracksAcrossTracks)
{
    const int before = Track::GetSoloCount();
    TrackRef a(new Track("A", 0, 0)), b(new Track("B", 1, 0)), c(new Track("C", 2, 0));
    a->SetSolo(true);
    b->SetSolo(true);
    EXPECT_EQ(Track::GetSoloCount() - before, 2);
    a->SetMute(true); // suspended: no longer counted
    EXPECT_EQ(Track::GetSoloCount() - before, 1);
    c->SetMute(true); // not soloed: no change
    b->SetSolo(false);
    EXPECT_EQ(Track::GetSoloCount() - before, 0);
    // The suspended solo is remembered by the track itself, so it returns although the last active
    // solo, on the other track, was taken away in the meantime.
    a->SetMute(false);
    EXPECT_EQ(Track::GetSoloCount() - before, 1);
    EXPECT_TRUE(a->IsSoloed());
    EXPECT_FALSE(c->IsSoloed());
}

TEST(Track, SavesOnlyTheAttributesThatDifferFromTheDefaults)
{
    // A suspended solo is written as Solo=1, just like an active one. A master writes none of its
    // flags, so the row with kRec and kMute yields only its name and volume.
    const struct {
        uint32_t flags;
        double volume, pan;
        const char* input;
        const char* attributes;
        // Last and defaulted, so that rows which do not care about the height can leave it out.
        int height = 0;
    } cases[] = {
        { 0, 0, 0, "", "Name=T" },
        { 0, -3.5, -0.5, "", "Name=T Volume=-3.5 Pan=-0.5" },
        { 0, 0, 1, "Line 2", "Name=T Input=Line 2 Pan=1" },
        { kRec | kMute | kSolo, 0, 0, "", "Name=T Rec=1 Mute=1 Solo=1" },
        { kMute | kSuspended, 0, 0, "", "Name=T Mute=1 Solo=1" },
        { kMaster | kRec | kMute, 6, 0, "", "Name=T Volume=6" },
        { kMaster, 0, 0, "", "Name=T Height=120", 120 },
    };
    for (const auto& c : cases) {
        // Flags given to the constructor do not count as soloed tracks: no solo to give back.
        N::Ref<Track> track(new Track("T", 0, c.flags));
        track->SetVolume(c.volume);
        track->SetPan(c.pan);
        track->SetInput(UString(c.input));
        track->SetHeight(c.height);
        wxXmlNode node(wxXML_ELEMENT_NODE, "Track");
        EXPECT_TRUE(track->Save(&node, 0));
        EXPECT_EQ(Attributes(&node), c.attributes);
        // A track with neither regions nor a chain adds no child elements.
        EXPECT_EQ(node.GetChildren(), nullptr);
    }
}

TEST(Track, LoadReadsFlagsNumbersAndTexts)
{
    // Only "1" and "True" count as set; "true" and "yes" do not. Numbers may use a decimal comma,
    // trailing blanks of a name are dropped, and a missing name keeps the one the track had. A
    // Master element sets the master flag and ignores Solo.
    const struct {
        const char* xml;
        uint32_t flags;
        double volume, pan;
        int height;
        const char* name;
    } cases[] = {
        { "<Track Name='Voice  ' Volume='-1,5' Pan='0.25' Height='80'/>", 0, -1.5, 0.25, 80, "Voice" },
        { "<Track Name='A' Rec='1' Mute='True' Solo='True'/>", kRec | kMute | kSolo, 0, 0, 0, "A" },
        { "<Track Name='A' Rec='yes' Mute='true' Solo='yes'/>", 0, 0, 0, 0, "A" },
        { "<Track Name='A' Solo='1'/>", kSolo, 0, 0, 0, "A" },
        { "<Master Name='Sum' Solo='1' Mute='1'/>", kMaster | kMute, 0, 0, 0, "Sum" },
        { "<Track/>", 0, 0, 0, 0, "Old" },
    };
    for (const auto& c : cases) {
        const int before = Track::GetSoloCount();
        {
            TrackRef track(new Track("Old", 0, 0));
            auto node = ParseElement(c.xml);
            ASSERT_TRUE(node) << c.xml;
            RegionNumberTable table;
            EXPECT_TRUE(track->Load(node.get(), 0, table));
            EXPECT_EQ(track->GetFlags(), c.flags) << c.xml;
            EXPECT_DOUBLE_EQ(track->GetVolume(), c.volume) << c.xml;
            EXPECT_DOUBLE_EQ(track->GetPan(), c.pan) << c.xml;
            EXPECT_EQ(track->GetHeight(), c.height) << c.xml;
            EXPECT_STREQ(track->GetName().c_str(), c.name) << c.xml;
            EXPECT_STREQ(N::Property::ToString(track->GetValue(N::Names::Name())).c_str(), c.name);
            // Loading also resets what the track compares itself against, so a freshly read track
            // has nothing to save.
            EXPECT_FALSE(track->IsModified()) << c.xml;
            // Unlike a flag given to the constructor, a solo read from XML is counted, even when
            // the element is muted as well.
            EXPECT_EQ(Track::GetSoloCount() - before, (c.flags & kSolo) ? 1 : 0) << c.xml;
        }
        // The inner block has ended, so the TrackRef has already given back the solo that the
        // element brought.
        EXPECT_EQ(Track::GetSoloCount(), before);
    }
}

// The element has no Solo attribute, so loading clears the flag and must also lower the count by
// one. TrackRef then finds no solo and takes nothing off a second time.
TEST(Track, ReloadingASoloedTrackKeepsTheSoloCountRight)
{
    const int before = Track::GetSoloCount();
    TrackRef track(new Track("T", 0, 0));
    track->SetSolo(true);
    auto node = ParseElement("<Track Name='T'/>");
    RegionNumberTable table;
    track->Load(node.get(), 0, table);
    EXPECT_FALSE(track->IsSoloed());
    EXPECT_EQ(Track::GetSoloCount(), before);
}

TEST(Track, RoundTripsThroughXml)
{
    const int before = Track::GetSoloCount();
    {
        TrackRef track(new Track("Interview", 1, kRec));
        track->SetSolo(true);
        track->SetVolume(-6.25);
        track->SetPan(-0.5);
        track->SetInput("Input 3");
        track->SetHeight(75);
        track->push_back(NamedRegion("First", 0, 1000));
        track->push_back(NamedRegion("Second", 2000, 500));
        auto* vregion = new VRegion(1, UString("Merged"), 700, 4000);
        vregion->AddRegion(NamedRegion("Inner", 0, 700));
        track->push_back(vregion);

        wxXmlNode node(wxXML_ELEMENT_NODE, "Track");
        // Sub-regions get their numbers from a static table. It is cleared before the write so
        // that numbering starts afresh, and again after it so that the read fills the table from
        // the XML and not from leftovers of the write.
        VRegion::ResetSharedRegions();
        track->Save(&node, 1);
        VRegion::ResetSharedRegions();
        EXPECT_EQ(ChildNames(&node), "Region Region VRegion");
        // The enclosing track element already says where its regions sit, so they carry no track
        // number of their own.
        for (const wxXmlNode* c = node.GetChildren(); c; c = c->GetNext())
            EXPECT_FALSE(c->HasAttribute("Track"));

        // Starts with another name and other flags, so that the values checked below can only come
        // from the XML.
        TrackRef copy(new Track("Tmp!", 1, 0));
        RegionNumberTable table;
        copy->Load(&node, 1, table);
        VRegion::ResetSharedRegions();
        EXPECT_STREQ(copy->GetName().c_str(), "Interview");
        EXPECT_EQ(copy->GetFlags(), kRec | kSolo);
        EXPECT_DOUBLE_EQ(copy->GetVolume(), -6.25);
        EXPECT_DOUBLE_EQ(copy->GetPan(), -0.5);
        EXPECT_STREQ(copy->GetInput().c_str(), "Input 3");
        EXPECT_EQ(copy->GetHeight(), 75);
        ASSERT_EQ(copy->size(), 3u);
        EXPECT_STREQ((*copy.track)[0]->GetName().c_str(), "First");
        EXPECT_EQ((*copy.track)[1]->GetStart(), 2000);
        EXPECT_EQ((*copy.track)[1]->GetLength(), 500);
        // The cast proves that a VRegion element becomes a virtual region and not a plain one that
        // has lost its sub-regions.
        auto* readVRegion = dynamic_cast<VRegion*>((*copy.track)[2]);
        ASSERT_NE(readVRegion, nullptr);
        EXPECT_EQ(readVRegion->GetRegions().size(), 1u);
        for (Region* region : *copy.track)
            EXPECT_EQ(region->GetTrack(), 1);
        // Both the original and the copy are soloed at this point, which makes two.
        EXPECT_EQ(Track::GetSoloCount() - before, 2);
    }
    EXPECT_EQ(Track::GetSoloCount(), before);
}

TEST(Track, RegionsAreWrittenAheadOfExistingChildrenAndEmptyOnesOnlyWhileRecording)
{
    N::Ref<Track> track(new Track("T", 0, 0));
    track->push_back(NamedRegion("Empty", 100, 0));
    Region* recording = NamedRegion("Recording", 200, 0);
    // A region still being recorded has no length yet. This mark is what keeps it from being
    // skipped like "Empty", which also has length 0.
    recording->SetRecording(true);
    track->push_back(recording);
    track->push_back(NamedRegion("Full", 300, 10));
    wxXmlNode node(wxXML_ELEMENT_NODE, "Track");
    node.AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, "Existing"));
    track->Save(&node, 0);
    // The regions go in front of the child that was there before, yet keep their own order among
    // themselves.
    EXPECT_EQ(ChildNames(&node), "Region Region Existing");
    EXPECT_EQ(node.GetChildren()->GetAttribute("Name"), "Recording");
    EXPECT_EQ(node.GetChildren()->GetNext()->GetAttribute("Name"), "Full");
}

// Six children go in and three regions come out: "Zero" and "EmptyV" have no length, and Other is
// not a region element. Of the three that stay, only those with an Id enter the table.
TEST(Track, LoadDropsEmptyRegionsAndEntersNumberedOnesInTheTable)
{
    auto node = ParseElement("<Track Name='T'>"
                             "<Region Name='Zero' Start='01.000'/>"
                             "<Region Name='Numbered' Id='2' Length='01.000'/>"
                             "<Region Name='Far' Id='2000000000' Length='01.000'/>"
                             "<Region Name='Plain' Length='01.000' Track='7'/>"
                             "<VRegion Name='EmptyV'/>"
                             "<Other/>"
                             "</Track>");
    ASSERT_TRUE(node);
    N::Ref<Track> track(new Track("T", 3, 0));
    RegionNumberTable table;
    track->Load(node.get(), 3, table);
    ASSERT_EQ(track->size(), 3u);
    EXPECT_STREQ((*track)[0]->GetName().c_str(), "Numbered");
    EXPECT_EQ(table.Find(2), (*track)[0]);
    // A huge number costs one entry.
    EXPECT_EQ(table.Find(2000000000), (*track)[1]);
    // "Plain" has no Id and adds no entry, so only 2 and 2000000000 remain.
    EXPECT_EQ(table.GetCount(), 2u);
    EXPECT_EQ(table.Find(1), nullptr);
    EXPECT_EQ(table.Find(0), nullptr);
    // Regions of a track sit on it, whatever their element says.
    EXPECT_EQ((*track)[2]->GetTrack(), 3);
}

TEST(Track, ARegionSavedDuringARecordingTakesItsFilesLength)
{
    AudioPool* pool = AudioPool::Get();
    auto* file = new AudioFile(UString("/nonexistent/take.wav"), 42000, 1);
    // Must match the Ref in the XML below, as that is how a region finds its file.
    file->SetId(7);
    pool->AppendFile(file);
    auto node = ParseElement("<Track><Region Ref='7' Length='00.000' Flags='Record'/>"
                             "<Region Ref='7' Length='02.000'/></Track>");
    {
        N::Ref<Track> track(new Track("T", 0, 0));
        RegionNumberTable table;
        track->Load(node.get(), 0, table);
        ASSERT_EQ(track->size(), 2u);
        // Without the file's length this region would be empty and dropped on loading. The Record
        // flag triggers the repair and is cleared by it; the second region uses the same file but
        // has no flag, and keeps its own 2000 ms.
        EXPECT_EQ((*track)[0]->GetLength(), 42000);
        EXPECT_EQ((*track)[0]->GetFlags(), 0u);
        EXPECT_EQ((*track)[1]->GetLength(), 2000);
    }
    // The pool is shared beyond this test, so the file has to leave it. The track and its regions
    // are already gone when the block above ends.
    pool->ReleaseFiles();
}

// The first region covers 1000 to 1500 and the second 1500 to 2500. Both include 1500, and the one
// added first wins, so the second is only found from 1501 on.
TEST(Track, FindsRegionsByTimeWithBothEndsIncluded)
{
    N::Ref<Track> track(new Track("T", 0, 0));
    Region* first = NamedRegion("A", 1000, 500);
    Region* second = NamedRegion("B", 1500, 1000);
    track->push_back(first);
    track->push_back(second);
    const struct {
        int ms;
        Region* found;
    } cases[] = {
        { 999, nullptr }, { 1000, first }, { 1500, first }, { 1501, second }, { 2500, second }, { 2501, nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ(track->FindRegionAt(c.ms), c.found) << c.ms;
    EXPECT_EQ(track->GetStart(), 1000);
    EXPECT_EQ(track->GetEnd(), 2500);

    // Without regions, start and end are both 0, but that does not make time 0 part of a region.
    N::Ref<Track> empty(new Track("E", 0, 0));
    EXPECT_EQ(empty->GetStart(), 0);
    EXPECT_EQ(empty->GetEnd(), 0);
    EXPECT_EQ(empty->FindRegionAt(0), nullptr);
}

TEST(Track, ChannelsComeFromTheFirstFileWithMoreThanOne)
{
    N::Ref<AudioFile> mono(new AudioFile(UString("/nonexistent/mono.wav"), 1000, 1));
    N::Ref<AudioFile> stereo(new AudioFile(UString("/nonexistent/stereo.wav"), 1000, 2));
    N::Ref<Track> track(new Track("T", 0, 0));
    EXPECT_EQ(track->GetChannels(), 1);
    track->push_back(new Region(0, mono.get(), 0));
    EXPECT_EQ(track->GetChannels(), 1);
    // The stereo file comes second, so the search has to go on past the mono one.
    track->push_back(new Region(0, stereo.get(), 2000));
    EXPECT_EQ(track->GetChannels(), 2);
}

TEST(Track, ModifiedSinceTheLastSave)
{
    N::Ref<Track> track(new Track("T", 0, 0));
    EXPECT_FALSE(track->IsModified());
    track->SetVolume(-2);
    EXPECT_TRUE(track->IsModified());
    track->MarkSaved();
    EXPECT_FALSE(track->IsModified());
    track->SetMute(true);
    EXPECT_TRUE(track->IsModified());
    track->MarkSaved();
    // A track is modified when its current value differs from its saved one. NaN compares unequal
    // even to itself, so MarkSaved cannot settle it.
    track->SetPan(std::nan(""));
    track->MarkSaved();
    EXPECT_TRUE(track->IsModified()) << "a NaN never equals its saved value";
}

TEST(Track, AChainWithPluginsIsWrittenAndReadBack)
{
    N::Ref<Track> track(new Track("T", 0, 0));
    N::Ref<PluginCollection> chain(new PluginCollection);
    track->SetEffects(chain.get());
    wxXmlNode empty(wxXML_ELEMENT_NODE, "Track");
    track->Save(&empty, 0);
    EXPECT_EQ(ChildNames(&empty), "") << "an empty chain is not written";

    N::Ref<Plugin> plugin(new Plugin);
    N::Property name("Echo");
    plugin->SetValue(N::Names::Name(), &name);
    // Added after the chain was attached, which shows that the track refers to this same chain and
    // sees later changes to it.
    chain->Add(plugin.get());
    track->push_back(NamedRegion("R", 0, 100));
    wxXmlNode node(wxXML_ELEMENT_NODE, "Track");
    track->Save(&node, 0);
    EXPECT_EQ(ChildNames(&node), "Region Plugins");

    N::Ref<Track> copy(new Track("C", 0, 0));
    RegionNumberTable table;
    copy->Load(&node, 0, table);
    // The copy was made without a chain, so loading must have created one.
    ASSERT_NE(copy->GetEffects(), nullptr);
    ASSERT_EQ(copy->GetEffects()->GetCount(), 1u);
    EXPECT_STREQ(N::Property::ToString(
                     static_cast<N::Element*>(copy->GetEffects()->Item(0))->GetValue(N::Names::Name()))
                     .c_str(),
        "Echo");
    EXPECT_FALSE(copy->IsModified());
}

TEST(Track, SetTimeAppliesTheChainsAutomation)
{
    N::Ref<Track> track(new Track("T", 0, 0));
    EXPECT_FALSE(track->SetTime(1500)); // no chain

    N::Ref<PluginCollection> chain(new PluginCollection);
    N::Ref<Plugin> plugin(new Plugin);
    N::Ref<AutomationEvent> event(new AutomationEvent);
    // The event lies at 1000 ms. Moving to 1500 passes it and sets the plugin's Gain to 0.25;
    // moving on to 1600 passes nothing further, so the second call reports no change.
    const N::Property time(1000), gain(0.25);
    event->SetValue(UString("EvtTime"), &time);
    event->SetValue(UString("Gain"), &gain);
    plugin->GetChildren(true)->Add(event.get());
    chain->Add(plugin.get());
    track->SetEffects(chain.get());

    EXPECT_TRUE(track->SetTime(1500));
    EXPECT_EQ(N::Property::ToDouble(plugin->GetValue(UString("Gain"))), 0.25);
    EXPECT_FALSE(track->SetTime(1600)); // nothing new since
}

TEST(Track, SetNumberMovesRegionsAndTheMeterBinding)
{
    N::Ref<Track> track(new Track("T", 0, 0));
    track->push_back(NamedRegion("R", 0, 100));
    EXPECT_TRUE(track->SetNumber(40));
    EXPECT_EQ(track->GetNumber(), 40);
    EXPECT_EQ(track->front()->GetTrack(), 40);
    EXPECT_FALSE(track->SetNumber(40));

    // GetLevels leaves its outputs alone when no track is bound to the channel, so -1 shows that
    // nothing was written.
    double left = -1, right = -1;
    MeterHistory::Get().GetLevels(40, left, right);
    EXPECT_DOUBLE_EQ(left, 0.25);
    EXPECT_DOUBLE_EQ(right, 0.25);
    EXPECT_TRUE(track->SetNumber(41));
    left = right = -1;
    MeterHistory::Get().GetLevels(40, left, right);
    EXPECT_DOUBLE_EQ(left, -1) << "the old channel no longer points at the track";
    // Drops the last reference; destroying the track must also undo its binding to channel 41.
    track.Reset();
    MeterHistory::Get().GetLevels(41, left, right);
    EXPECT_DOUBLE_EQ(left, -1);
}

TEST(Track, CopyTakesFlagsLevelsAndRegionCopies)
{
    N::Ref<Track> track(new Track("Source", 2, kMute));
    track->SetVolume(3);
    track->SetPan(0.5);
    // Saved at 3 and then changed to 4. The copy takes both values, which is why it counts as
    // modified although nobody touched it after copying.
    track->MarkSaved();
    track->SetVolume(4);
    track->SetInput("In");
    track->SetHeight(90);
    N::Ref<PluginCollection> chain(new PluginCollection);
    track->SetEffects(chain.get());
    track->push_back(NamedRegion("R", 10, 100));

    N::Ref<Track> copy(new Track(*track));
    EXPECT_STREQ(copy->GetName().c_str(), "Source");
    EXPECT_EQ(copy->GetNumber(), 2);
    EXPECT_EQ(copy->GetFlags(), kMute);
    EXPECT_DOUBLE_EQ(copy->GetVolume(), 4);
    EXPECT_TRUE(copy->IsModified()) << "the saved volume is copied too";
    EXPECT_DOUBLE_EQ(copy->GetPan(), 0.5);
    // Input, chain and height stay behind with the source; the copy has the values of a new track.
    EXPECT_TRUE(copy->GetInput().IsEmpty());
    EXPECT_EQ(copy->GetEffects(), nullptr);
    EXPECT_EQ(copy->GetHeight(), 0);
    ASSERT_EQ(copy->size(), 1u);
    // The region is a new object with the same span, so editing one track leaves the other's
    // region alone.
    EXPECT_NE(copy->front(), track->front());
    EXPECT_EQ(copy->front()->GetStart(), 10);
}
