#include "MidiTestSupport.h"

#include "Session/Document/Session.h"

#include <wx/frame.h>

#include <cmath>
#include <string>
#include <thread>

using MIDI::ControlSurface;

namespace {

// Writes every host call and every command the top window receives into one log, in order.
class RecordingHost : public MIDI::SurfaceHost {
public:
    explicit RecordingHost(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    void OnChannelValue(int channel, int param, const N::Property& value) override
    {
        char text[80];
        snprintf(text, sizeof text, "value %d %d %s", channel, param, N::Property::ToString(&value).c_str());
        m_log.push_back(text);
        onUiThread = onUiThread && wxThread::IsMain();
    }
    void OnJog(int delta, bool scrub, bool shuttle) override
    {
        m_log.push_back("jog " + std::to_string(delta) + (scrub ? " scrub" : "") + (shuttle ? " shuttle" : ""));
    }
    void OnPot(int channel, int direction, bool push) override
    {
        m_log.push_back("pot " + std::to_string(channel) + " " + std::to_string(direction) + (push ? " push" : ""));
    }
    bool onUiThread = true;

private:
    std::vector<std::string>& m_log;
};

class SurfaceInputTest : public MidiFixture {
protected:
    void SetUp() override
    {
        MidiFixture::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "Top");
        previous = wxTheApp->GetTopWindow();
        wxTheApp->SetTopWindow(frame);
        frame->Bind(ControlSurfaceCommandEvent,
            [this](wxCommandEvent& event) { log.push_back("command " + std::to_string(event.GetId()) + " " + std::to_string(event.GetInt())); });
        frame->Bind(MidiSetupChangedEvent, [this](wxCommandEvent&) { log.push_back("setup changed"); });
        MIDI::SurfaceHost::Set(&host);
    }
    void TearDown() override
    {
        for (ControlSurface* surface : surfaces)
            surface->Release();
        Flush();
        MIDI::SurfaceHost::Set(nullptr);
        wxTheApp->SetTopWindow(previous);
        frame->Destroy();
        Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
        for (Track* track : tracks)
            track->Release();
        tracks.clear();
        MidiFixture::TearDown();
    }
    ControlSurface* Surface(const char* type)
    {
        surfaces.push_back(MakeSurface(type));
        return surfaces.back();
    }
    // Hands the messages to the surface's input on a thread of their own, as the MIDI service
    // does, then lets the UI thread run what they queued.
    std::vector<std::string> Receive(const std::vector<Bytes>& messages)
    {
        std::thread([&] {
            for (const Bytes& message : messages)
                midi->Inject(1, message);
        }).join();
        Flush();
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    static void Flush()
    {
        for (int i = 0; i < 5; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxYield();
        }
    }

    std::vector<std::string> log;
    RecordingHost host { log };
    wxFrame* frame = nullptr;
    wxWindow* previous = nullptr;
    std::vector<ControlSurface*> surfaces;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(SurfaceInputTest, HuiTransportButtonsPostCommands)
{
    Surface("HUIController");
    // Zone 0E: stop held, then rewind becomes go to start.
    EXPECT_EQ(Receive({ { 0xB0, 0x0F, 0x0E }, { 0xB0, 0x2F, 0x43 }, { 0xB0, 0x2F, 0x41 }, { 0xB0, 0x2F, 0x01 },
                  { 0xB0, 0x2F, 0x03 }, { 0xB0, 0x2F, 0x41 }, { 0xB0, 0x2F, 0x44 }, { 0xB0, 0x2F, 0x45 } }),
        (Log { "command 6251 0", "command 6258 0", "command 6258 1", "command 6251 1", "command 6261 0",
            "command 6250 0", "command 6253 0" }));
    // Zone 0F, and the keypad: digits, then the enter key posts once a number was typed.
    EXPECT_EQ(Receive({ { 0xB0, 0x0F, 0x0F }, { 0xB0, 0x2F, 0x41 }, { 0xB0, 0x0F, 0x13 }, { 0xB0, 0x2F, 0x45 },
                  { 0xB0, 0x2F, 0x41 }, { 0xB0, 0x2F, 0x01 }, { 0xB0, 0x2F, 0x43 }, { 0xB0, 0x2F, 0x45 },
                  { 0xB0, 0x2F, 0x45 }, { 0xB0, 0x0F, 0x14 }, { 0xB0, 0x2F, 0x40 }, { 0xB0, 0x2F, 0x00 } }),
        (Log { "command 6259 0", "command 6349 0", "command 6343 0" }));
}

TEST_F(SurfaceInputTest, HuiChannelControlsReachTheHost)
{
    ControlSurface* hui = Surface("HUIController");
    hui->SetChannelValue(0, MIDI::kParamPan, N::Property(0.5));
    hui->SetChannelValue(1, MIDI::kParamPan, N::Property(0.99));
    const Log log = Receive({
        { 0xB0, 0x00, 0x40 }, { 0xB0, 0x20, 0x00 }, // fader 1: 8192
        { 0xB0, 0x01, 0x00 }, { 0xB0, 0x21, 0x00 }, // fader 2 at the bottom
        { 0xB0, 0x40, 0x05 }, { 0xB0, 0x40, 0x43 }, { 0xB0, 0x41, 0x05 }, // V-pots
        { 0xB0, 0x0D, 0x03 }, { 0xB0, 0x0D, 0x42 }, // jog
        { 0xB0, 0x0F, 0x02 }, { 0xB0, 0x2F, 0x42 }, { 0xB0, 0x2F, 0x07 }, // strip 3 mute, record
        { 0xB0, 0x0F, 0x0D }, { 0xB0, 0x2F, 0x45 }, // scrub
        { 0x90, 0x00, 0x7F }, // not a control change
    });
    EXPECT_EQ(log,
        (Log { "value 0 1 -11.9989", "value 1 1 -90", "value 0 2 0.6", "value 0 2 0.44", "value 1 2 1", "jog -3",
            "jog 2", "value 2 3 True", "value 2 5 False", "jog 0 scrub" }));
    EXPECT_TRUE(host.onUiThread);
    // The pans that were set, then the scrub LED, which follows the button.
    EXPECT_EQ(Hex(midi->TakeSent()), "B0 10 04 | B0 11 01 | B0 0C 0D | B0 2C 45");
}

TEST_F(SurfaceInputTest, HuiBankButtonsMoveTheStripsOnTheUiThread)
{
    for (const char* name : { "One", "Two", "Three" })
        Session::GetCurrent()->GetTracks().push_back(new Track(UString(name), 0, 0));
    ControlSurface* hui = Surface("HUIController");
    Receive({ { 0xB0, 0x0F, 0x0A }, { 0xB0, 0x2F, 0x42 }, { 0xB0, 0x2F, 0x02 } });
    EXPECT_EQ(hui->GetBank(), 1);
    Receive({ { 0xB0, 0x2F, 0x43 } }); // +8 is beyond the session
    EXPECT_EQ(hui->GetBank(), 1);
    Receive({ { 0xB0, 0x2F, 0x41 } }); // -8 stops at the first track
    EXPECT_EQ(hui->GetBank(), 0);
}

TEST_F(SurfaceInputTest, McuControlsReachTheHostAndTheProgram)
{
    Surface("MCUController");
    const Log log = Receive({
        { 0xE0, 0x00, 0x60 }, { 0xE8, 0x00, 0x00 }, { 0xE1, 0x7F, 0x7F }, // faders; E8 is the master
        { 0x90, 0x00, 0x7F }, { 0x90, 0x0A, 0x00 }, { 0x90, 0x13, 0x7F }, { 0x90, 0x1C, 0x7F }, // strip buttons
        { 0x90, 0x21, 0x7F }, { 0x90, 0x21, 0x00 }, // V-pot push
        { 0xB0, 0x12, 0x41 }, { 0xB0, 0x12, 0x01 }, // V-pot turn
        { 0x90, 0x51, 0x7F }, { 0x90, 0x51, 0x00 }, // undo: pressed only
        { 0x90, 0x5D, 0x7F }, { 0x90, 0x5B, 0x7F }, { 0x90, 0x5B, 0x00 }, { 0x90, 0x5D, 0x00 },
        { 0x90, 0x5C, 0x7F }, { 0x90, 0x5E, 0x7F }, { 0x90, 0x5F, 0x00 },
    });
    EXPECT_EQ(log,
        (Log { "value 0 1 0", "value -1 1 -90", "value 1 1 10", "value 0 5 True", "value 2 4 False", "value 3 3 True",
            "value 4 6 True", "pot 1 0 push", "pot 2 1", "pot 2 -1", "command " + std::to_string(wxID_UNDO) + " 0",
            "command 6251 0", "command 6258 0", "command 6258 1", "command 6251 1", "command 6260 0",
            "command 6249 0", "command 6253 1" }));
}

TEST_F(SurfaceInputTest, McuScrubAlternatesWithShuttle)
{
    Surface("MCUController");
    EXPECT_EQ(Receive({ { 0xB0, 0x3C, 0x41 }, { 0x90, 0x65, 0x7F }, { 0x90, 0x65, 0x00 }, { 0x90, 0x65, 0x7F },
                  { 0xB0, 0x3C, 0x01 }, { 0xB0, 0x3C, 0x01 }, { 0xB0, 0x3C, 0x41 }, { 0x90, 0x65, 0x7F },
                  { 0xB0, 0x3C, 0x01 } }),
        (Log { "jog -20", "jog 0 scrub", "jog 0 shuttle", "jog 6 shuttle", "jog 7 shuttle", "jog 6 shuttle",
            "jog 0 scrub", "jog 20 scrub" }));
    EXPECT_EQ(Hex(midi->TakeSent()), "90 65 7F | 90 65 00 | 90 65 7F");
}

TEST_F(SurfaceInputTest, OnlyTheFirstSetupChangeIsPosted)
{
    std::thread([&] {
        midi->setupChanged();
        midi->setupChanged();
    }).join();
    Flush();
    EXPECT_EQ(log, (Log { "setup changed" }));
}
