#include "MidiTestSupport.h"
#include "SessionTracks.h"

#include "Effects/Dsp/MeterHistory.h"
#include "ObjectModel/Values/Property.h"
#include "Session/Document/Session.h"

using MIDI::ControlSurface;

namespace {

class SurfaceFixture : public MidiFixture {
protected:
    void SetUp() override
    {
        MidiFixture::SetUp();
        ClearTracks();
    }
    void TearDown() override
    {
        for (ControlSurface* surface : surfaces)
            surface->Release();
        ClearTracks();
        MidiFixture::TearDown();
    }
    static void ClearTracks() { ClearSessionTracks(); }
    Track* AddTrack(const char* name, double volume = 0, double pan = 0, uint32_t flags = 0)
    {
        Track* track = AddSessionTrack(name, flags);
        track->SetVolume(volume);
        track->SetPan(pan);
        return track;
    }
    ControlSurface* Surface(const char* type, bool connect = true)
    {
        surfaces.push_back(MakeSurface(type, connect));
        return surfaces.back();
    }
    std::string Sent() { return Hex(midi->TakeSent()); }

    std::vector<ControlSurface*> surfaces;
};

} // namespace

TEST(ControlSurfaceTypes, AreRegisteredByName)
{
    const struct {
        const char* name;
        int kind;
    } cases[] = { { "PunchLightController", 0 }, { "HUIController", 1 }, { "MMCController", 2 },
        { "MCUController", 3 } };
    for (const auto& c : cases) {
        N::PropertyType* type = N::PropertyType::FindType(c.name);
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_EQ(type->GetBase(), MIDI::GetControlSurfaceType());
        EXPECT_EQ(type->GetStoredFlags(), 32u);
        auto* surface = static_cast<ControlSurface*>(N::PropertyType::CreateByName(c.name));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->GetKind(), c.kind);
        EXPECT_EQ(dynamic_cast<MIDI::MCUControl*>(surface) != nullptr, c.kind == 3);
        surface->Release();
    }
    EXPECT_EQ(N::PropertyType::CreateByName("ControlSurface"), nullptr);
    N::Property* surfaces = N::PropertyType::CreateByName("ControlSurfaces");
    ASSERT_NE(dynamic_cast<MIDI::ControlSurfaces*>(surfaces), nullptr);
    surfaces->Release();
}

TEST(ControlSurfaceNames, AreFittedToTheDisplay)
{
    const struct {
        const char* text;
        int length;
        const char* fitted;
    } cases[] = {
        { "Interview Guest", 4, "IntG" },
        { "Interview Guest", 6, "IntrvG" },
        { "Music Bed", 4, "MscB" },
        { "Music Bed", 6, "MuscBd" },
        { "Host", 4, "Host" },
        { "Ab Cd", 6, "Ab Cd" }, // spaces stay when it fits
        { "aeiou", 2, "ae" },
        { "aeiou", 1, "a" }, // the first character always stays
        { "Tab\tand~", 8, "Taband" }, // only codes 32 to 122 are kept
        { "ABCDEFGH", 4, "ABCD" }, // capitals are cut at the end
        { "", 4, "" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ControlSurface::AbbreviateName(c.text, c.length).c_str(), c.fitted) << c.text << " " << c.length;
}

TEST_F(SurfaceFixture, FadersFollowTheirLaws)
{
    ControlSurface* mcu = Surface("MCUController");
    ControlSurface* hui = Surface("HUIController");
    const struct {
        ControlSurface* surface;
        double dB;
        const char* bytes;
    } cases[] = {
        { mcu, 0, "E0 00 60" },
        { mcu, -70, "E0 00 00" },
        { mcu, -80, "E0 00 00" },
        { mcu, 10, "E0 7F 7F" },
        { mcu, 24, "E0 7F 7F" }, // above +10 dB stays at full scale
        { mcu, -10, "E0 7F 3B" },
        { hui, 6, "B0 00 7F | B0 20 7F" },
        { hui, 12, "B0 00 7F | B0 20 7F" }, // above +6 dB stays at full scale
        { hui, -30, "B0 00 00 | B0 20 00" },
        { hui, -90, "B0 00 00 | B0 20 00" },
        { hui, -12, "B0 00 3F | B0 20 7F" },
    };
    for (const auto& c : cases) {
        c.surface->SetChannelValue(0, MIDI::kParamVolume, N::Property(c.dB));
        EXPECT_EQ(Sent(), c.bytes) << c.surface->GetKind() << " " << c.dB;
    }
}

TEST_F(SurfaceFixture, ChannelValuesAsTheSurfacesShowThem)
{
    ControlSurface* hui = Surface("HUIController");
    ControlSurface* mcu = Surface("MCUController");
    ControlSurface* mmc = Surface("MMCController");
    const N::Property guest("Interview Guest"), centre(0.0), left(-1.0), right(1.0), none(-1000.0), soloed(1),
        soloedMuted(2);
    const struct {
        ControlSurface* surface;
        int channel, param;
        const N::Property* value;
        const char* bytes;
    } cases[] = {
        { hui, 2, MIDI::kParamName, &guest, "F0 00 00 66 05 00 10 02 49 6E 74 47 F7" },
        { mcu, 2, MIDI::kParamName, &guest, "F0 00 00 66 14 12 0E 49 6E 74 72 76 47 20 F7" },
        { hui, 1, MIDI::kParamPan, &centre, "B0 11 46" },
        { hui, 1, MIDI::kParamPan, &left, "B0 11 0B" },
        { hui, 1, MIDI::kParamPan, &right, "B0 11 01" },
        { mcu, 1, MIDI::kParamPan, &none, "B0 31 00" },
        { hui, 3, MIDI::kParamMute, N::GetTrue(), "B0 0C 03 | B0 2C 42" },
        { hui, 3, MIDI::kParamSolo, &soloedMuted, "B0 0C 03 | B0 2C 43" },
        { hui, 3, MIDI::kParamRecord, N::GetFalse(), "B0 0C 03 | B0 2C 07" },
        { mcu, 4, MIDI::kParamMute, N::GetTrue(), "90 14 7F" },
        { mcu, 4, MIDI::kParamSolo, &soloed, "90 0C 7F" },
        { mcu, 4, MIDI::kParamRecord, N::GetFalse(), "90 04 00" },
        { mcu, 4, MIDI::kParamSelect, N::GetTrue(), "90 1C 7F" },
        { hui, 4, MIDI::kParamSelect, N::GetTrue(), "" },
        { mcu, 8, MIDI::kParamMute, N::GetTrue(), "" }, // outside the bank
        { mmc, 3, MIDI::kParamRecord, N::GetTrue(), "F0 7F 7F 06 40 06 4F 04 08 00 00 00 F7" },
        { mmc, 0, MIDI::kParamRecord, N::GetTrue(), "F0 7F 7F 06 40 06 4F 04 09 00 00 00 F7" },
        { mmc, 3, MIDI::kParamRecord, N::GetFalse(), "F0 7F 7F 06 40 06 4F 04 01 00 00 00 F7" },
        { mmc, 2, MIDI::kParamMute, N::GetTrue(), "" },
    };
    for (const auto& c : cases) {
        c.surface->SetChannelValue(c.channel, c.param, *c.value);
        EXPECT_EQ(Sent(), c.bytes) << c.surface->GetKind() << " " << c.channel << " " << c.param;
    }
    // The MMC bitmap is shared by every MMC surface; leave it clear.
    mmc->SetChannelValue(0, MIDI::kParamRecord, *N::GetFalse());
}

TEST_F(SurfaceFixture, TimeDisplaysSendOnlyWhatChanged)
{
    ControlSurface* hui = Surface("HUIController");
    ControlSurface* mcu = Surface("MCUController");
    const struct {
        ControlSurface* surface;
        int ms;
        const char* bytes;
    } cases[] = {
        // 1.02.03.456: the digits least significant first, separators on the 3, the 2 and the 1.
        { hui, 3723456, "F0 00 00 66 05 00 11 06 05 04 13 00 12 00 11 F7" },
        { hui, 3723457, "F0 00 00 66 05 00 11 07 F7" },
        { hui, 3723500, "F0 00 00 66 05 00 11 00 00 05 F7" },
        { hui, 3723500, "" },
        // From ten hours on: hundredths, seconds, minutes, hours.
        { hui, 36000000, "F0 00 00 66 05 00 11 00 00 10 00 10 00 10 01 F7" },
        { hui, 5000, "F0 00 00 66 05 00 11 00 00 00 15 00 20 20 20 F7" },
        { mcu, 3723456, "B0 40 36 | B0 41 35 | B0 42 34 | B0 43 73 | B0 45 72 | B0 46 30 | B0 47 71" },
        { mcu, 3723456, "" },
        { mcu, 59000, "B0 40 30 | B0 41 30 | B0 42 30 | B0 43 79 | B0 44 35 | B0 45 70 | B0 46 20 | B0 47 20" },
    };
    for (const auto& c : cases) {
        c.surface->SetTime(c.ms);
        EXPECT_EQ(Sent(), c.bytes) << c.surface->GetKind() << " " << c.ms;
    }
}

TEST_F(SurfaceFixture, LampsMirrorTheTransport)
{
    ControlSurface* punch = Surface("PunchLightController");
    ControlSurface* hui = Surface("HUIController");
    ControlSurface* mcu = Surface("MCUController");
    ControlSurface* mmc = Surface("MMCController");
    const struct {
        ControlSurface* surface;
        int id, state;
        const char* bytes;
    } cases[] = {
        { punch, 6249, 1, "B0 0C 0E | B0 2C 04" }, // play lights only while armed
        { punch, 6338, 1, "" },
        { punch, 6249, 1, "B0 0C 0E | B0 2C 44" },
        { punch, 6253, 1, "B0 0C 0E | B0 2C 45" },
        { punch, 6251, 1, "" },
        { hui, 6249, 1, "B0 0C 0E | B0 2C 44" },
        { hui, 6251, 1, "B0 0C 0E | B0 2C 43" },
        { hui, 6253, 0, "B0 0C 0E | B0 2C 05" },
        { hui, 6258, 1, "B0 0C 0F | B0 2C 40" },
        { hui, 6259, 1, "B0 0C 0F | B0 2C 41" },
        { hui, 6260, 1, "B0 0C 0E | B0 2C 42" },
        { hui, 6261, 0, "B0 0C 0E | B0 2C 01" },
        { mcu, 6249, 1, "90 5E 7F" },
        { mcu, 6251, 1, "90 5D 7F" },
        { mcu, 6253, 0, "90 5F 00" },
        { mcu, 6258, 1, "90 54 7F" },
        { mcu, 6259, 1, "90 55 7F" },
        { mcu, 6260, 1, "90 5C 7F" },
        { mcu, 6261, 0, "90 5B 00" },
        { mcu, 6300, 1, "" },
        { mmc, 6249, 1, "F0 7F 7F 06 02 F7" },
        { mmc, 6249, 0, "" },
        { mmc, 6251, 1, "F0 7F 7F 06 01 F7" },
        { mmc, 6253, 1, "F0 7F 7F 06 06 F7" },
        { mmc, 6253, 0, "F0 7F 7F 06 07 F7" },
        { mmc, 6260, 1, "F0 7F 7F 06 04 F7" },
        { mmc, 6261, 1, "F0 7F 7F 06 05 F7" },
        { mmc, 6258, 1, "" },
    };
    for (const auto& c : cases) {
        c.surface->OnCommand(c.id, c.state);
        EXPECT_EQ(Sent(), c.bytes) << c.surface->GetKind() << " " << c.id << " " << c.state;
    }
}

TEST_F(SurfaceFixture, ConnectingGreetsAndSendsTheState)
{
    AddTrack("Host");
    ControlSurface* hui = Surface("HUIController", false);
    hui->Connect();
    std::vector<Bytes> sent = midi->TakeSent();
    ASSERT_GT(sent.size(), 12u);
    EXPECT_EQ(Hex({ sent.begin(), sent.begin() + 14 }),
        "90 00 00 | B0 0C 0E | B0 2C 05 | B0 0C 0E | B0 2C 04 | B0 00 6A | B0 20 54 | B0 10 46 | "
        "F0 00 00 66 05 00 10 00 48 6F 73 74 F7 | B0 0C 00 | B0 2C 02 | B0 0C 00 | B0 2C 03 | B0 0C 00");
    EXPECT_EQ(Hex({ sent.end() - 2, sent.end() }),
        "F0 00 00 66 05 00 11 00 00 00 10 00 20 20 20 F7 | F0 00 00 66 05 00 10 08 50 61 6E 20 F7");

    ControlSurface* mcu = Surface("MCUController", false);
    mcu->Connect();
    sent = midi->TakeSent();
    ASSERT_GT(sent.size(), 5u);
    EXPECT_EQ(Hex({ sent.front() }), "90 00 00");
    EXPECT_EQ(Hex({ sent.end() - 5, sent.end() }),
        "F0 00 00 66 14 00 F7 | F0 00 00 66 14 13 00 F7 | F0 00 00 66 14 08 00 F7 | 90 71 7F | 90 18 7F");

    // Without endpoints of those names nothing is sent and nothing fails.
    auto* lost = static_cast<ControlSurface*>(N::PropertyType::CreateByName("HUIController"));
    lost->Connect();
    EXPECT_EQ(lost->GetOutput(), nullptr);
    lost->OnTick();
    EXPECT_EQ(Sent(), "");
    lost->Release();
}

TEST_F(SurfaceFixture, TicksKeepAliveAndMeter)
{
    ControlSurface* hui = Surface("HUIController");
    ControlSurface* mmc = Surface("MMCController");
    ControlSurface* mcu = Surface("MCUController");
    for (int i = 0; i < 101; ++i) {
        hui->OnTick();
        mmc->OnTick();
        mcu->OnTick();
    }
    EXPECT_EQ(Sent(), "90 00 00 | 90 00 00 | 90 00 00 | 90 00 00 | 90 00 00 | 90 00 00");

    double left = 1.0, right = 0.1;
    MeterHistory::Get().Register(1, &left, &right);
    hui->UpdateMeters();
    EXPECT_EQ(Sent(), "A0 01 0C | A0 01 15");
    left = 0.5; // falls back to 0.6 of the kept level: -4.4 dB
    hui->UpdateMeters();
    EXPECT_EQ(Sent(), "A0 01 09");
    mcu->UpdateMeters();
    EXPECT_EQ(Sent(), "D0 18");
    MeterHistory::Get().Unregister(1, &left);
}

TEST_F(SurfaceFixture, BanksStayInsideTheSession)
{
    AddTrack("One");
    AddTrack("Two");
    AddTrack("Three");
    ControlSurface* hui = Surface("HUIController");
    hui->SetBank(-5);
    EXPECT_EQ(hui->GetBank(), 0);
    EXPECT_EQ(Sent(), "");
    hui->SetBank(2);
    EXPECT_EQ(hui->GetBank(), 2);
    EXPECT_NE(Sent(), "");
    hui->SetBank(3);
    EXPECT_EQ(hui->GetBank(), 2);
    EXPECT_EQ(Sent(), "");
    hui->SetChannelValue(2, MIDI::kParamMute, *N::GetTrue());
    EXPECT_EQ(Sent(), "B0 0C 00 | B0 2C 42");
}
