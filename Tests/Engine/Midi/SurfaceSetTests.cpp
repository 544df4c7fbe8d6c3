/*
 * Loads control surfaces from settings elements and checks the traffic in both directions between
 * them and the session's tracks. SurfaceSet builds the surfaces and sends their state to the fake
 * output; SessionSurfaceHost applies incoming values to the tracks and answers through the set.
 * Loading already sends a refresh, so tests that compare exact bytes first drop it with TakeSent.
 * The tracks and the track view hooks are shared by the whole process and have to be reset.
 */
#include "MidiTestSupport.h"
#include "SessionTracks.h"

#include "Engine/Midi/SessionSurfaceHost.h"
#include "Engine/Midi/SurfaceSet.h"
#include "Session/Document/Session.h"

#include <wx/sstream.h>
#include <wx/xml/xml.h>

namespace {

class SurfaceSetTest : public MidiFixture {
protected:
    void SetUp() override
    {
        // The tracks are cleared on both sides of a test, and TearDown does so while the catalogue
        // still exists.
        MidiFixture::SetUp();
        ClearTracks();
    }
    void TearDown() override
    {
        ClearTracks();
        MidiFixture::TearDown();
    }
    static void ClearTracks() { ClearSessionTracks(); }
    static Track* AddTrack(const char* name, uint32_t flags = 0) { return AddSessionTrack(name, flags); }
    // The settings element as the settings file's XML form reads it.
    static N::Element* ReadSettings(const char* xml)
    {
        wxStringInputStream stream(wxString::FromUTF8(xml));
        wxXmlDocument document(stream);
        // The caller owns the element and releases it after loading.
        return static_cast<N::Element*>(N::Element::FromXmlNode(document.GetRoot(), nullptr, true));
    }
    // Taking the messages also empties the list, so each call reports what was sent since the last
    // one and "" means nothing was.
    std::string Sent() { return Hex(midi->TakeSent()); }
};

} // namespace

TEST_F(SurfaceSetTest, SettingsNameTheSurfacesByType)
{
    // Mixer is no surface type and is skipped without ending the load, so four children give three
    // surfaces, in settings order. A missing endpoint does not reject a surface: it is kept with a
    // null device.
    N::Element* settings = ReadSettings("<ControlSurfaces>"
                                        "<HUIController Input='Surface In' Output='Surface Out'/>"
                                        "<Mixer Input='Surface In' Output='Surface Out'/>"
                                        "<MCUController Input='Keyboard' Output='Surface Out'/>"
                                        "<PunchLightController Output='Elsewhere'/>"
                                        "</ControlSurfaces>");
    ASSERT_NE(settings, nullptr);
    MIDI::SurfaceSet set;
    EXPECT_EQ(set.Load(settings), 3u);
    settings->Release();
    ASSERT_EQ(set.GetSurfaces()->GetCount(), 3u);
    const MIDI::ControlSurface* hui = set.GetSurfaces()->GetItem(0);
    EXPECT_EQ(hui->GetKind(), MIDI::ControlSurface::kHUI);
    EXPECT_NE(hui->GetInput(), nullptr);
    EXPECT_NE(hui->GetOutput(), nullptr);
    EXPECT_EQ(set.GetSurfaces()->GetItem(1)->GetKind(), MIDI::ControlSurface::kMCU);
    EXPECT_EQ(set.GetSurfaces()->GetItem(2)->GetOutput(), nullptr); // no such endpoint
    EXPECT_NE(Sent(), ""); // connected and refreshed

    // Plain elements tagged with the type names do as well.
    auto* plain = new N::Element(UString("ControlSurfaces"));
    auto* mmc = new N::Element(UString("MMCController"));
    const N::Property out("Surface Out");
    mmc->SetValue("Output", &out);
    plain->GetChildren(true)->Add(mmc);
    // The child list keeps its own reference, so the element lives on until the parent goes.
    mmc->Release();
    MIDI::SurfaceSet other;
    EXPECT_EQ(other.Load(plain), 1u);
    plain->Release();
    EXPECT_EQ(other.Load(nullptr), 0u);
}

TEST_F(SurfaceSetTest, TicksRefreshWhenTheTracksWereReplaced)
{
    N::Element* settings = ReadSettings("<ControlSurfaces><MCUController Output='Surface Out'/></ControlSurfaces>");
    MIDI::SurfaceSet set;
    set.Load(settings);
    settings->Release();
    midi->TakeSent();
    // The tracks are as they were at loading, so this tick has nothing to send.
    set.OnTick();
    EXPECT_EQ(Sent(), "");
    AddTrack("Host");
    set.OnTick();
    const std::string refreshed = Sent();
    // 48 6F 73 74 is "Host" in ASCII, padded with three spaces to seven characters.
    EXPECT_NE(refreshed.find("F0 00 00 66 14 12 00 48 6F 73 74 20 20 20 F7"), std::string::npos) << refreshed;
    set.OnCommand(6249, true);
    set.SetTime(1000);
    EXPECT_EQ(Sent(), "90 5E 7F | B0 43 71");
}

TEST_F(SurfaceSetTest, TheHostAppliesAndAnswers)
{
    Track* host = AddTrack("Host");
    Track* guest = AddTrack("Guest");
    Track* master = AddTrack("Master", Track::kMaster);
    N::Element* settings = ReadSettings("<ControlSurfaces><MCUController Output='Surface Out'/></ControlSurfaces>");
    MIDI::SurfaceSet set;
    set.Load(settings);
    settings->Release();
    midi->TakeSent();
    MIDI::SessionSurfaceHost surfaceHost(&set);

    surfaceHost.OnChannelValue(1, MIDI::kParamVolume, N::Property(0.0));
    EXPECT_EQ(guest->GetVolume(), 0.0);
    // One changed value answers with the state of the whole strip. The channel, 1, is added to
    // each base number: E0 gives E1, 30 gives 31, 10 gives 11, 08 gives 09 and 00 gives 01.
    EXPECT_EQ(Sent(), "E1 00 60 | B0 31 46 | 90 11 00 | 90 09 00 | 90 01 00");
    // A true value is a button press and toggles the mute; the false value of the release changes
    // nothing and sends nothing. The second press therefore unmutes.
    surfaceHost.OnChannelValue(0, MIDI::kParamMute, *N::GetTrue());
    EXPECT_TRUE(host->IsMuted());
    EXPECT_NE(Sent().find("90 10 7F"), std::string::npos);
    surfaceHost.OnChannelValue(0, MIDI::kParamMute, *N::GetFalse()); // release
    EXPECT_TRUE(host->IsMuted());
    EXPECT_EQ(Sent(), "");
    surfaceHost.OnChannelValue(0, MIDI::kParamMute, *N::GetTrue());
    EXPECT_FALSE(host->IsMuted());
    surfaceHost.OnChannelValue(1, MIDI::kParamSolo, *N::GetTrue());
    EXPECT_TRUE(guest->IsSoloed());
    // Pan is limited to 1.0, so 3.0 ends at the edge.
    surfaceHost.OnChannelValue(1, MIDI::kParamPan, N::Property(3.0));
    EXPECT_EQ(guest->GetPan(), 1.0);
    // Channel -1 addresses the master track, which takes a volume but ignores solo.
    surfaceHost.OnChannelValue(-1, MIDI::kParamVolume, N::Property(-6.0));
    EXPECT_EQ(master->GetVolume(), -6.0);
    surfaceHost.OnChannelValue(-1, MIDI::kParamSolo, *N::GetTrue());
    EXPECT_FALSE(master->IsSoloed());
    surfaceHost.OnChannelValue(7, MIDI::kParamVolume, N::Property(0.0)); // no such track
    midi->TakeSent();

    // The hooks are lambdas without captures, which can still reach a static vector. It outlives
    // the test, hence the clear before use.
    static std::vector<std::string> calls;
    calls.clear();
    MIDI::SurfaceTrackViewHooks& hooks = MIDI::GetSurfaceTrackViewHooks();
    hooks.OnSelect = [](int channel, bool on) { calls.push_back("select " + std::to_string(channel) + (on ? " on" : "")); };
    hooks.OnJog = [](int delta, bool, bool shuttle) { calls.push_back("jog " + std::to_string(delta) + (shuttle ? " shuttle" : "")); };
    hooks.OnPot = [](int channel, int direction, bool push) { calls.push_back("pot " + std::to_string(channel) + " " + std::to_string(direction) + (push ? " push" : "")); };
    surfaceHost.OnChannelValue(1, MIDI::kParamSelect, *N::GetTrue());
    surfaceHost.OnJog(-20, false, false);
    surfaceHost.OnPot(1, 0, true);
    // Empty hooks also keep later tests from calling into these lambdas.
    hooks = MIDI::SurfaceTrackViewHooks();
    surfaceHost.OnPot(1, 0, true); // without the track view: nothing
    EXPECT_EQ(calls, (std::vector<std::string> { "select 1 on", "jog -20", "pot 1 0 push" }));
}
