/*
 * Starts the control surfaces named in the user settings against a fake MIDI backend and reads
 * back the bytes the transport makes them send. SetUp enters one surface in the settings,
 * StartControlSurfaces builds from them, and key presses or hub calls then produce output. Sent()
 * takes what has gathered since its last call, so the order of those calls decides which step a
 * check sees.
 */
#include "Engine/Transport/SurfaceListener.h"

#include "MidiTestSupport.h"
#include "TransportTestSupport.h"

#include "ObjectModel/Data/Config.h"

namespace {

class SurfaceListenerTest : public TransportTest::TransportFixture {
protected:
    void SetUp() override
    {
        TransportFixture::SetUp();
        midi->destinations = { "Surface Out" };
        MIDI::Devices::Install(std::make_unique<FakeMidiBackend>(midi));
        // The user settings name one Mackie Control surface.
        settings = N::Config::Get(true)->GetChild("ControlSurfaces", true);
        auto* mcu = new N::Element(UString("MCUController"));
        const N::Property out("Surface Out");
        mcu->SetValue("Output", &out);
        settings->GetChildren(true)->Add(mcu);
        mcu->Release();
    }
    void TearDown() override
    {
        // The surfaces stop first, while the MIDI devices and the hub they work with still exist.
        // This also runs after a test that has stopped them itself or started none.
        MIDI::StopControlSurfaces();
        settings->GetChildren(true)->Clear();
        MIDI::Devices::Destroy();
        TransportFixture::TearDown();
    }
    std::string Sent() { return MidiFixture::Hex(midi->TakeSent()); }

    // MidiFixture's byte form without its fixture.
    struct MidiFixture : ::MidiFixture {
        using ::MidiFixture::Hex;
    };

    // Shared with the installed backend, so the test can still read the sent bytes after handing
    // the backend over.
    std::shared_ptr<FakeMidiBackend::State> midi = std::make_shared<FakeMidiBackend::State>();
    N::Element* settings = nullptr;
};

} // namespace

TEST(SurfaceLamps, FollowTheTransportsAnnouncements)
{
    // A lamp of -1 means that the code lights nothing. Several codes may share a lamp: 32, 288,
    // 416 and 544 all give 6249.
    const struct {
        int code, lamp;
    } cases[] = { { 32, 6249 }, { 288, 6249 }, { 416, 6249 }, { 544, 6249 }, { 2, 6251 }, { 15, 6253 },
        { 16, 6258 }, { 17, 6259 }, { 4, 6260 }, { 7, 6260 }, { 10, 6260 }, { 5, 6261 }, { 11, 6261 },
        { 14, 6261 }, { 0, -1 }, { 6, -1 }, { 3, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(MIDI::SurfaceListener::LampForCommand(c.code), c.lamp) << c.code;
}

TEST_F(SurfaceListenerTest, SurfacesFromTheSettingsFollowTheTransport)
{
    MakeSession(60000);
    EXPECT_EQ(MIDI::StartControlSurfaces(), 1u);
    ASSERT_NE(MIDI::GetControlSurfaces(), nullptr);
    EXPECT_NE(MIDI::SurfaceHost::Get(), nullptr);
    EXPECT_NE(Sent(), ""); // connected and refreshed

    // Play: the lamp lights; stop puts it out and lights stop.
    ASSERT_TRUE(Press(WXK_NUMPAD0));
    EXPECT_NE(Sent().find("90 5E 7F"), std::string::npos);
    hub->Stop();
    const std::string stopped = Sent();
    EXPECT_NE(stopped.find("90 5E 00"), std::string::npos) << stopped;

    // Positions reach the time display, listener ticks the meters and keep-alive.
    hub->SetPosition(1000, false);
    // Compares the whole output: the move to 1000 ms must cause this one three-byte message and
    // nothing else.
    EXPECT_EQ(Sent(), "B0 43 71");
    Ticks(2);
    MIDI::StopControlSurfaces();
    EXPECT_EQ(MIDI::SurfaceHost::Get(), nullptr);
    EXPECT_EQ(MIDI::GetControlSurfaces(), nullptr);
}

TEST_F(SurfaceListenerTest, NothingRunsWithoutSurfacesInTheSettings)
{
    // Undoes the entry made by SetUp. The output port still exists, so it is the settings alone
    // that keep the surfaces from starting.
    settings->GetChildren(true)->Clear();
    EXPECT_EQ(MIDI::StartControlSurfaces(), 0u);
    EXPECT_EQ(MIDI::GetControlSurfaces(), nullptr);
    EXPECT_EQ(MIDI::SurfaceHost::Get(), nullptr);
}
