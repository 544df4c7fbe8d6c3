/*
 * Runs the device catalogue against a fake backend whose shared state the tests hold: they add
 * endpoints, inject received bytes and take what was sent. A device found by name comes back as a
 * reference that the test releases, and an input passes messages to its receiver until then. The
 * last two tests work without the fixture, so they destroy the catalogue themselves.
 */
#include "MidiTestSupport.h"

#include <thread>

using MIDI::Device;
using MIDI::Devices;

TEST_F(MidiFixture, CatalogueListsEndpointsByNameAndIndex)
{
    Devices* devices = Devices::Get();
    ASSERT_EQ(devices->GetInputs()->GetCount(), 2u);
    ASSERT_EQ(devices->GetOutputs()->GetCount(), 1u);
    auto* second = static_cast<N::Element*>(devices->GetInputs()->Item(1));
    EXPECT_EQ(N::Property::ToString(second->GetValue(N::Names::Name())), "Surface In");
    EXPECT_EQ(N::Property::ToInt(second->GetValue("ID")), 1);

    EXPECT_EQ(devices->FindOutput("Nothing"), nullptr);
    // The name exists, but as a destination, so a search among the inputs must miss it.
    EXPECT_EQ(devices->FindInput("Surface Out"), nullptr);
    Device* output = devices->FindOutput("Surface Out");
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->IsOpen());
    EXPECT_TRUE(output->IsOutput());
    EXPECT_EQ(output->GetIndex(), 0);
    output->Release();

    // A set-up change reads the lists again (on the UI thread).
    midi->sources.push_back("New Pads");
    midi->setupChanged();
    // The callback only posts the change; the lists are read again when the pending events run.
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    EXPECT_EQ(devices->GetInputs()->GetCount(), 3u);
    EXPECT_TRUE(devices->IsSetupChangePosted());
}

TEST_F(MidiFixture, OnlySingleThreeByteMessagesAreReceived)
{
    Device* input = Devices::Get()->FindInput("Surface In");
    ASSERT_NE(input, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> received;
    input->SetReceiver([&](uint32_t message, uint32_t time) { received.emplace_back(message, time); });
    // Four bytes arrive as one event, so neither program change is taken from it.
    midi->Inject(1, { 0xC0, 0x05, 0xC0, 0x06 }); // two messages in one event
    midi->Inject(1, { 0xD0, 0x40 });
    midi->Inject(1, { 0xF0, 0x7E, 0xF7 - 1, 0x01, 0xF7 });
    midi->Inject(0, { 0x90, 0x3C, 0x7F }); // another source
    // Joining the thread before the comparison lets the receiver fill the vector without a lock.
    std::thread([&] {
        midi->Inject(1, { 0x90, 0x5E, 0x7F }, 0x11);
        midi->Inject(1, { 0xB0, 0x10, 0x41 }, 0x12);
        midi->Inject(1, { 0xE0, 0x00, 0x60 }, 0x13);
    }).join();
    // The first byte lands in the lowest bits: 90 5E 7F becomes 0x7F5E90.
    EXPECT_EQ(received,
        (std::vector<std::pair<uint32_t, uint32_t>> { { 0x7F5E90, 0x11 }, { 0x4110B0, 0x12 }, { 0x6000E0, 0x13 } }));

    // Released, the device is disconnected and hands nothing on.
    input->Release();
    EXPECT_TRUE(midi->inputs.empty());
    midi->Inject(1, { 0x90, 0x5E, 0x7F });
    EXPECT_EQ(received.size(), 3u);
}

TEST_F(MidiFixture, SendsShortMessagesAndSysEx)
{
    Device* output = Devices::Get()->FindOutput("Surface Out");
    output->Send(0x7F6090);
    // 200 & 0x7F is 0x48 and 300 & 0x7F is 0x2C, and channel 1 joins the status, giving 91 48 2C.
    output->SendShort(1, 0x90, 200, 300); // data bytes keep their low 7 bits
    output->Send(0x0021D0); // channel pressure has one data byte
    uint8_t sysEx[33];
    for (size_t i = 0; i < sizeof sysEx; ++i)
        sysEx[i] = uint8_t(i ? 0x20 : 0xF0);
    sysEx[31] = 0xF7;
    EXPECT_TRUE(output->SendSysEx(sysEx, 32));
    sysEx[32] = 0xF7;
    EXPECT_FALSE(output->SendSysEx(sysEx, 33)); // longer than a request slot
    const std::vector<Bytes> sent = midi->TakeSent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(Hex({ sent[0], sent[1], sent[2] }), "90 60 7F | 91 48 2C | D0 21");
    EXPECT_EQ(sent[3], Bytes(sysEx, sysEx + 32));
    output->Release();

    // A device whose endpoint went away stays closed and sends nothing.
    auto* closed = new Device(Devices::Get()->GetBackend(), 5, true);
    // Index 5 lies past the single destination, so the fake's OpenOutput returned -1.
    EXPECT_FALSE(closed->IsOpen());
    closed->Send(0x7F6090);
    EXPECT_TRUE(midi->TakeSent().empty());
    closed->Release();
}

TEST(MidiWithoutSequencer, TheCatalogueIsEmpty)
{
    auto state = std::make_shared<FakeMidiBackend::State>();
    // A source is listed although opening fails, so an empty catalogue shows that the result of
    // Open decides.
    state->sources = { "Surface In" };
    state->available = false;
    Devices* devices = Devices::Install(std::make_unique<FakeMidiBackend>(state));
    EXPECT_EQ(devices->GetInputs()->GetCount(), 0u);
    EXPECT_EQ(devices->FindInput("Surface In"), nullptr);
    Devices::Destroy();
}

TEST(MidiOnTheSystem, UnknownNamesFindNothing)
{
    // The ALSA sequencer, when the machine has one; without, an empty catalogue.
    Devices* devices = Devices::Get();
    EXPECT_EQ(devices->FindOutput("Quillstone test: no such port"), nullptr);
    EXPECT_EQ(devices->FindInput("Quillstone test: no such port"), nullptr);
    Devices::Destroy();
}
