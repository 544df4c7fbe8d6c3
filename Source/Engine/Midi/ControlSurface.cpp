/*
 * Keeps HUI, MMC and punch light hardware in step with the session and turns HUI input into
 * program actions. Going out, Connect, Refresh, OnTick, OnCommand and SetChannelValue build short
 * messages or fill static SysEx templates, mostly after comparing m_kind, and send them to
 * m_output. Coming in, OnMidi unpacks a message on the receive thread and OnHuiInput decodes it
 * with the zone and fader byte left by earlier messages. The results are posted to the UI thread,
 * where SurfaceHost or the top window gets them. m_bank links both directions: strip s stands for
 * track m_bank + s.
 */
#include "Engine/Midi/ControlSurface.h"

#include "Effects/Dsp/MeterHistory.h"
#include "Engine/Midi/MidiDevices.h"
#include "Engine/Midi/SurfaceTransport.h"
#include "Session/Document/Session.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace MIDI {
namespace {

// Not owned, and null until Set is called, so the queued calls below test Get() each time they
// run.
SurfaceHost* s_host = nullptr;

// The message templates, kept and updated in place (UI thread).
uint8_t s_huiStripName[13] = { 0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, 0, ' ', ' ', ' ', ' ', 0xF7 };
// Seven header bytes, then room for eight digits and the closing 0xF7. SetHuiTime places the 0xF7
// right after the last digit it sends, so its position varies.
uint8_t s_huiTime[8 + 8] = { 0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x11 };
// Byte 4 is the command, written by OnCommand just before sending.
uint8_t s_mmcCommand[6] = { 0xF0, 0x7F, 0x7F, 0x06, 0x00, 0xF7 };
// Bytes 8 to 11 hold the record flags, seven channels to a byte because SysEx data bytes have only
// seven bits. They persist between messages, so each send carries the state of all 28 channels.
uint8_t s_mmcRecordReady[13] = { 0xF0, 0x7F, 0x7F, 0x06, 0x40, 0x06, 0x4F, 0x04, 0, 0, 0, 0, 0xF7 };

// Fader positions are 14-bit: louder than full scale is full scale.
int ClampFader(double value)
{
    // Written as a negated comparison so that NaN also gives 0 instead of reaching the int
    // conversion.
    if (!(value > 0))
        return 0;
    return value >= 16383 ? 16383 : int(value);
}

int SoloValue(const Track* track)
{
    // Tested first: a suspended solo reports 2 whatever IsSoloed says.
    if (track->HasFlag(Track::kSoloSuspended))
        return 2;
    return track->IsSoloed() ? 1 : 0;
}

// Gives null for an index outside the current session, including -1 for the master. SendStrip uses
// that null to show a strip as empty.
Track* TrackAt(int index)
{
    Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    return index >= 0 && size_t(index) < tracks.size() ? tracks[size_t(index)] : nullptr;
}

// A lower level falls back slowly: 0.6 of the kept level, never below 0.000001.
double Decay(double level, double kept)
{
    // With silence coming in, 0.5 goes to 0.3, 0.18 and so on down to 0.000001. There the result
    // equals the kept level, and UpdateMeters sees no change any more.
    return level < kept ? std::max(kept * 0.6, 0.000001) : level;
}

} // namespace

SurfaceHost* SurfaceHost::Get()
{
    return s_host;
}

void SurfaceHost::Set(SurfaceHost* host)
{
    s_host = host;
}

ControlSurface::ControlSurface(int32_t kind, const N::PropertyType* type)
    : N::Element(type)
    , m_kind(kind)
{
}

ControlSurface::~ControlSurface()
{
    // The input first: once it is released no receive call can reach this surface.
    if (m_input)
        m_input->Release();
    if (m_output)
        m_output->Release();
}

void ControlSurface::SendShort(int status, int data1, int data2)
{
    // Without an output device the message is dropped, so callers need not check whether Connect
    // found one.
    if (m_output)
        m_output->SendShort(0, status, data1, data2);
}

void ControlSurface::SendSysEx(const uint8_t* bytes, size_t length)
{
    if (m_output)
        m_output->SendSysEx(bytes, length);
}

// The order matters: the second message names only a port, which belongs to the zone chosen just
// before it. Lamp 7 of strip 2 switched on is 0x0C 2, then 0x2C 0x47.
void ControlSurface::SetLed(int zone, int port, bool on)
{
    SendShort(0xB0, 0x0C, zone);
    SendShort(0xB0, 0x2C, port | (on ? 0x40 : 0));
}

// May be called again to change devices. The new devices are looked up before the old ones are
// released, so a device named a second time is still held during the lookup. The pointers kept
// here are released by the next Connect or by the destructor.
void ControlSurface::Connect()
{
    m_armed = GetTransportArmed();
    Devices* devices = Devices::Get();
    Device* output = devices->FindOutput(N::Property::ToString(GetValue("Output")));
    Device* input = devices->FindInput(N::Property::ToString(GetValue("Input")));
    if (m_input)
        m_input->Release();
    if (m_output)
        m_output->Release();
    m_output = output;
    m_input = input;
    // The same message that OnTick repeats as the keep-alive.
    if (m_output)
        SendShort(0x90, 0x00, 0x00);
    // The receiver holds a plain pointer to this surface, which is why the destructor must release
    // the input. From here on OnMidi can run on the receive thread, even while Refresh is still
    // sending.
    if (m_input)
        m_input->SetReceiver([this](uint32_t message, uint32_t) { OnMidi(message); });
    // Virtual: for an MCUControl this already runs the override.
    Refresh();
}

// Goes through the virtual SetChannelValue, so each kind of surface encodes the same six values in
// its own protocol. The track may be absent; the strip then has to be cleared actively, or it
// would go on showing the track of the previous bank.
void ControlSurface::SendStrip(int strip, double emptyVolume)
{
    const int channel = m_bank.load() + strip;
    if (const Track* track = TrackAt(channel)) {
        SetChannelValue(channel, kParamVolume, N::Property(track->GetVolume()));
        SetChannelValue(channel, kParamPan, N::Property(track->GetPan()));
        SetChannelValue(channel, kParamName, N::Property(track->GetName()));
        SetChannelValue(channel, kParamMute, *(track->IsMuted() ? N::GetTrue() : N::GetFalse()));
        SetChannelValue(channel, kParamSolo, N::Property(SoloValue(track)));
        SetChannelValue(channel, kParamRecord, *(IsTrackArmed(channel, track) ? N::GetTrue() : N::GetFalse()));
    } else {
        SetChannelValue(channel, kParamVolume, N::Property(emptyVolume));
        // -1000 is the mark for no track, which PanByte turns into 0; a pan of 0 would light the
        // centre instead.
        SetChannelValue(channel, kParamPan, N::Property(-1000.0));
        SetChannelValue(channel, kParamName, N::Property(UString()));
        SetChannelValue(channel, kParamMute, *N::GetFalse());
        SetChannelValue(channel, kParamSolo, N::Property(0));
        SetChannelValue(channel, kParamRecord, *N::GetFalse());
    }
}

// A punch light gets only its two lamps switched off, an MMC device gets nothing, and a HUI gets
// strips, time and the fixed label as well.
void ControlSurface::Refresh()
{
    if (m_kind == kMMC)
        return;
    SetLed(0x0E, 5, false);
    SetLed(0x0E, 4, false);
    if (m_kind != kHUI)
        return;
    for (int s = 0; s < 8; ++s) {
        // -80 lies below any linear level of zero or more, so the next meter update takes its
        // reading as it is instead of falling back from the level of the track shown before.
        m_strips[s].level[0] = m_strips[s].level[1] = -80;
        SendStrip(s, -60);
    }
    SetTime(GetTransportPosition());
    // Name field 8 follows the fields 0 to 7 of the strips. SetChannelValue rewrites the number
    // and the text in this shared template for each strip name, so both are set again here.
    s_huiStripName[7] = 8;
    memcpy(s_huiStripName + 8, "Pan ", 4);
    SendSysEx(s_huiStripName, sizeof s_huiStripName);
}

void ControlSurface::OnTick()
{
    // The old count decides the keep-alive, which goes out on calls 1, 51, 101 and so on. The new
    // count decides the meters, updated on each odd call.
    const uint64_t before = m_ticks++;
    if (before % 50 == 0)
        SendShort(0x90, 0x00, 0x00);
    if (m_kind == kHUI && (m_ticks & 1))
        UpdateMeters();
}

void ControlSurface::OnCommand(int id, int state)
{
    // Only stored, with no message: the punch light looks at m_armed when the next 6249 arrives.
    if (id == 6338) {
        m_armed = state != 0;
        return;
    }
    const bool on = state != 0;
    if (m_kind == kMMC) {
        // -1 stands for nothing to send. Only 6253 has a message for its off state too, 0x07 after
        // 0x06; the others send when they become active and stay silent when they end.
        int command = -1;
        switch (id) {
        case 6249:
            command = on ? 0x02 : -1;
            break;
        case 6251:
            command = on ? 0x01 : -1;
            break;
        case 6253:
            command = on ? 0x06 : 0x07;
            break;
        case 6260:
            command = on ? 0x04 : -1;
            break;
        case 6261:
            command = on ? 0x05 : -1;
            break;
        default:
            break;
        }
        if (command >= 0) {
            s_mmcCommand[4] = uint8_t(command);
            SendSysEx(s_mmcCommand, sizeof s_mmcCommand);
        }
        return;
    }
    OnCommandLamps(id, on);
}

void ControlSurface::OnCommandLamps(int id, bool on)
{
    const bool hui = m_kind == kHUI;
    switch (id) {
    case 6249:
        // The punch light shows this lamp only while the transport is armed; a HUI shows it in any
        // case.
        SetLed(0x0E, 4, hui ? on : on && m_armed);
        break;
    case 6253:
        SetLed(0x0E, 5, on);
        break;
    case 6251:
        if (hui)
            SetLed(0x0E, 3, on);
        break;
    case 6258:
        if (hui)
            SetLed(0x0F, 0, on);
        break;
    case 6259:
        if (hui)
            SetLed(0x0F, 1, on);
        break;
    case 6260:
        if (hui)
            SetLed(0x0E, 2, on);
        break;
    case 6261:
        if (hui)
            SetLed(0x0E, 1, on);
        break;
    default:
        break;
    }
}

void ControlSurface::SetTime(int ms)
{
    if (m_kind == kHUI)
        SetHuiTime(ms);
}

// Digits run from the lowest place upwards. 0x10 is added to the lowest digit of seconds, minutes
// and hours, and 0x20 replaces minutes and hours not yet reached. 3723456 ms, which is
// 1:02:03.456, gives 6, 5, 4, 0x13, 0, 0x12, 0, 0x11.
void ControlSurface::SetHuiTime(int ms)
{
    if (ms < 0)
        ms = 0;
    uint8_t digits[8];
    // From ten hours on, eight digits no longer hold the milliseconds as well, so the lowest digit
    // is dropped and everything moves down one place to make room for the tens of hours.
    if (ms < 36000000) {
        const int seconds = ms / 1000, minutes = seconds / 60, hours = minutes / 60;
        digits[0] = uint8_t(ms % 10);
        digits[1] = uint8_t(ms / 10 % 10);
        digits[2] = uint8_t(ms / 100 % 10);
        digits[3] = uint8_t(seconds % 10 | 0x10);
        digits[4] = uint8_t(seconds / 10 % 6);
        digits[5] = minutes ? uint8_t(minutes % 10 | 0x10) : 0x20;
        digits[6] = minutes / 10 ? uint8_t(minutes / 10 % 6) : 0x20;
        digits[7] = hours ? uint8_t(hours % 10 | 0x10) : 0x20;
    } else {
        const int hundredths = ms / 10, seconds = hundredths / 100, minutes = seconds / 60, hours = minutes / 60;
        digits[0] = uint8_t(hundredths % 10);
        digits[1] = uint8_t(hundredths / 10 % 10);
        digits[2] = uint8_t(seconds % 10 | 0x10);
        digits[3] = uint8_t(seconds / 10 % 6);
        digits[4] = uint8_t(minutes % 10 | 0x10);
        digits[5] = uint8_t(minutes / 10 % 6);
        digits[6] = uint8_t(hours % 10 | 0x10);
        digits[7] = uint8_t(hours / 10 % 10);
    }
    // The message always starts at digit 0, so it must reach up to the highest digit that changed;
    // unchanged digits below it are sent too. If only the last millisecond digit moves, highest is
    // 0 and the message has 9 bytes. No change sends nothing.
    int highest = -1;
    for (int i = 0; i < 8; ++i)
        if (digits[i] != m_timeDigits[i])
            highest = i;
    if (highest < 0)
        return;
    memcpy(m_timeDigits, digits, 8);
    memcpy(s_huiTime + 7, digits, size_t(highest) + 1);
    s_huiTime[7 + highest + 1] = 0xF7;
    SendSysEx(s_huiTime, size_t(7 + highest + 2));
}

void ControlSurface::SetChannelValue(int channel, int param, const N::Property& value)
{
    // Callers may report any channel; those outside the eight strips of the current bank are
    // ignored. SetBank sends the strips again when they come into view.
    const int s = channel - m_bank.load();
    if (s < 0 || s > 7)
        return;
    if (m_kind == kMMC) {
        if (param != kParamRecord || channel >= 28)
            return;
        // Channel 7 is bit 0 of byte 9, channel 5 is bit 5 of byte 8. The limit of 28 keeps the
        // index inside the four flag bytes.
        uint8_t& bits = s_mmcRecordReady[8 + channel / 7];
        const uint8_t bit = uint8_t(1 << (channel % 7));
        bits = N::Property::ToBool(&value) ? uint8_t(bits | bit) : uint8_t(bits & ~bit);
        SendSysEx(s_mmcRecordReady, sizeof s_mmcRecordReady);
        return;
    }
    if (m_kind != kHUI)
        return;
    switch (param) {
    case kParamName: {
        // The limit of 4 is also what keeps the copy below inside the name field; a longer name
        // would overwrite the closing 0xF7. Spaces clear what a longer earlier name left behind.
        const UString name = AbbreviateName(N::Property::ToString(&value), 4);
        s_huiStripName[7] = uint8_t(s);
        memset(s_huiStripName + 8, ' ', 4);
        memcpy(s_huiStripName + 8, name.c_str(), name.Length());
        SendSysEx(s_huiStripName, sizeof s_huiStripName);
        break;
    }
    case kParamVolume: {
        // Linear in dB from -30 at the bottom to +6 at the top. 0 dB gives 13652, sent as high
        // part 106 and low part 84. OnHuiInput applies the inverse.
        const double x = std::max((N::Property::ToDouble(&value) - 6) / 36 + 1, 0.0);
        const int v = ClampFader(16383 * x);
        SendShort(0xB0, 0x00 + s, v >> 7);
        SendShort(0xB0, 0x20 + s, v & 127);
        break;
    }
    case kParamPan: {
        const double pan = N::Property::ToDouble(&value);
        // Remembered because HUI pots send only relative turns; OnHuiInput reads it on the receive
        // thread, hence the atomic.
        m_strips[s].pan = pan;
        SendShort(0xB0, 0x10 + s, PanByte(pan));
        break;
    }
    case kParamMute:
        SetLed(s, 2, N::Property::ToBool(&value));
        break;
    case kParamSolo:
        SetLed(s, 3, N::Property::ToInt(&value) != 0);
        break;
    case kParamRecord:
        SetLed(s, 7, N::Property::ToBool(&value));
        break;
    default:
        break;
    }
}

// Centre needs a pan of exactly 0, as 0.02 already gives 6. The rounding to multiples of 0.02 in
// OnHuiInput makes sure that turning back to the middle really reaches 0.
int ControlSurface::PanByte(double pan)
{
    if (pan == -1000)
        return 0;
    if (pan == 0)
        return 0x46;
    return std::clamp(int(std::trunc((1 - pan) * 5 + 1.5)), 0, 127);
}

int ControlSurface::StepForLevel(double level)
{
    // Zero, negative and NaN levels never reach the logarithm and end as step 0.
    const double dB = level > 0 ? 20 * std::log10(level) : -1000;
    if (dB < -60)
        return 0;
    if (dB >= 0)
        return 12;
    // Must stay in falling order, since the first threshold reached wins. A level of 0.5 is -6.02
    // dB: it misses -6, reaches -8 and gives step 8. What lies from -60 up to -50 falls through to
    // 1.
    static const struct {
        double from;
        int step;
    } steps[] = { { -2, 11 }, { -4, 10 }, { -6, 9 }, { -8, 8 }, { -10, 7 }, { -14, 6 }, { -20, 5 }, { -30, 4 },
        { -40, 3 }, { -50, 2 } };
    for (const auto& entry : steps)
        if (dB >= entry.from)
            return entry.step;
    return 1;
}

void ControlSurface::UpdateMeters()
{
    if (m_kind != kHUI)
        return;
    for (int s = 0; s < 8; ++s) {
        double levels[2] = { 0, 0 };
        MeterHistory::Get().GetLevels(m_bank.load() + s, levels[0], levels[1]);
        Strip& strip = m_strips[s];
        for (int side = 0; side < 2; ++side) {
            const double level = Decay(levels[side], strip.level[side]);
            if (level == strip.level[side])
                continue;
            // The level is kept even when its step stays the same, so the fall continues from tick
            // to tick while a message goes out only when the step changes.
            strip.level[side] = level;
            const int step = StepForLevel(level);
            if (step == strip.step[side])
                continue;
            strip.step[side] = uint16_t(step);
            // The right side is marked by adding 16: step 8 is sent as 8 on the left and 24 on the
            // right.
            SendShort(0xA0, s, step + 16 * side);
        }
    }
}

// Runs on the UI thread, since it reads the session and resends the strips. A step of -8 from bank
// 3 lands on 0, while a step past the last track changes nothing. With no tracks, 0 is refused
// too.
void ControlSurface::SetBank(int first)
{
    if (first < 0)
        first = 0;
    if (size_t(first) >= Session::GetCurrent()->GetTracks().size())
        return;
    if (first == m_bank.load())
        return;
    m_bank = first;
    Refresh();
}

void ControlSurface::PostCommand(int id, bool pressed, int value)
{
    // Commands in this range are posted for press and release alike, with the event's int 0 for
    // pressed and 1 for released. Others are posted on press only and carry value, unless it is
    // negative.
    const bool transport = id >= 6249 && id <= 6297;
    if (!transport && !pressed)
        return;
    const int integer = transport ? (pressed ? 0 : 1) : value;
    // The window is looked up inside the queued call, so the receive thread never touches it and a
    // window closed in the meantime just drops the command.
    PostToUiThread([id, transport, integer] {
        wxApp* gui = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
        wxWindow* window = gui ? gui->GetTopWindow() : nullptr;
        if (!window)
            return;
        wxCommandEvent event(ControlSurfaceCommandEvent, id);
        if (transport || integer >= 0)
            event.SetInt(integer);
        wxPostEvent(window, event);
    });
}

// Shortens step by step and stops as soon as the text fits. "Lead Vocals" for 4 characters loses
// its space, then lower-case vowels from the end to give "LdVcls", then other lower-case letters
// to give "LdVc". Capitals and digits go only in the final cut.
UString ControlSurface::AbbreviateName(const UString& text, int length)
{
    std::string name;
    for (size_t i = 0; i < text.Length(); ++i) {
        const uint8_t c = uint8_t(text.GetChar(i));
        // What remains is below 0x80, as the data bytes of a SysEx message must be.
        if (c >= 32 && c <= 122)
            name += char(c);
    }
    const size_t n = size_t(std::max(length, 0));
    if (name.size() > n)
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    // Letters go from the end backwards, one at a time, never the first character.
    auto dropFromEnd = [&](auto matches) {
        // The size is tested before each step, so no letter goes once the name fits. Erasing at i
        // moves only characters already visited.
        for (size_t i = name.size(); name.size() > n && i-- > 1;)
            if (matches(name[i]))
                name.erase(i, 1);
    };
    dropFromEnd([](char c) { return c && strchr("aeiouy", c); });
    dropFromEnd([](char c) { return c >= 'a' && c <= 'z'; });
    if (name.size() > n)
        name.resize(n);
    return UString(name.c_str());
}

// Captures plain values and not this, so the call may run after the surface is gone. The host is
// fetched when the call runs and may be null by then.
void ControlSurface::QueueChannelValue(int channel, int param, double value)
{
    PostToUiThread([channel, param, value] {
        if (SurfaceHost* host = SurfaceHost::Get())
            host->OnChannelValue(channel, param, N::Property(value));
    });
}

void ControlSurface::QueueChannelFlag(int channel, int param, bool value)
{
    PostToUiThread([channel, param, value] {
        if (SurfaceHost* host = SurfaceHost::Get())
            host->OnChannelValue(channel, param, *(value ? N::GetTrue() : N::GetFalse()));
    });
}

void ControlSurface::QueueJog(int delta, bool scrub, bool shuttle)
{
    PostToUiThread([delta, scrub, shuttle] {
        if (SurfaceHost* host = SurfaceHost::Get())
            host->OnJog(delta, scrub, shuttle);
    });
}

void ControlSurface::QueuePot(int channel, int direction, bool push)
{
    PostToUiThread([channel, direction, push] {
        if (SurfaceHost* host = SurfaceHost::Get())
            host->OnPot(channel, direction, push);
    });
}

// Unlike the host calls this one needs the surface itself, hence the reference. Release must come
// last, as it may destroy the surface.
void ControlSurface::QueueBank(int first)
{
    // The surface stays alive until the bank change has run.
    AddRef();
    PostToUiThread([this, first] {
        SetBank(first);
        Release();
    });
}

void ControlSurface::OnMidi(uint32_t message)
{
    // Only the HUI kind listens here. The low byte is the status: 0x452FB0 is status 0xB0, data
    // 0x2F and 0x45.
    if (m_kind == kHUI)
        OnHuiInput(uint8_t(message), uint8_t(message >> 8) & 127, uint8_t(message >> 16) & 127);
}

void ControlSurface::OnHuiInput(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (status != 0xB0)
        return;
    const int bank = m_bank.load();
    if (data1 <= 0x07) {
        // A fader move comes as a high part and then a low part, and only the low part triggers
        // the host call. One byte serves all eight faders, so the two parts must follow each other
        // directly.
        m_faderHigh = data2;
    } else if (data1 == 0x0F) {
        m_zone = data2;
    } else if (data1 >= 0x20 && data1 <= 0x27) {
        // 106 and 84 give 13652, about 0 dB. The bottom position is reported as -90 instead of the
        // -30 the formula would give.
        const int value = m_faderHigh * 128 + data2;
        const double dB = value ? value / 16383.0 * 36 - 30 : -90;
        QueueChannelValue((data1 & 7) + bank, kParamVolume, dB);
    } else if (data1 >= 0x40 && data1 <= 0x47) {
        const int s = data1 & 7;
        // Up to 0x3F the pot turns right by that count, above it left by the low four bits: 0x03
        // adds 0.06, 0x43 takes 0.06 away. The stored pan is not changed here; SetChannelValue
        // does that.
        const double delta = data2 <= 0x3F ? data2 * 0.02 : -(data2 & 15) * 0.02;
        double pan = std::clamp(m_strips[s].pan.load() + delta, -1.0, 1.0);
        // Cut toward zero to a multiple of 0.02 (the small bias keeps exact multiples).
        pan = std::trunc(pan * 50 + (pan < 0 ? -1e-9 : 1e-9)) / 50;
        QueueChannelValue(s + bank, kParamPan, pan);
    } else if (data1 == 0x0D) {
        // The sign is the reverse of the pots': 0x03 gives -3 and 0x43 gives 3.
        QueueJog(data2 < 0x40 ? -data2 : data2 & 15, m_scrub, m_shuttle);
    } else if (data1 == 0x2F) {
        OnHuiSwitch(data2 & 15, (data2 & 0x40) != 0);
    }
}

// The port means something only together with the zone selected by an earlier message. Zones 0 to
// 7 are the strips, with the same port numbers that SetChannelValue uses for their lamps.
void ControlSurface::OnHuiSwitch(int port, bool pressed)
{
    const int bank = m_bank.load();
    const int zone = m_zone;
    if (zone <= 0x07) {
        const int param = port == 2 ? kParamMute : port == 3 ? kParamSolo : port == 7 ? kParamRecord : -1;
        if (param >= 0)
            QueueChannelFlag(zone + bank, param, pressed);
        return;
    }
    switch (zone) {
    case 0x0A:
        SetLed(0x0A, port, pressed);
        if (pressed && port <= 3) {
            static const int moves[4] = { -1, -8, 1, 8 };
            QueueBank(bank + moves[port]);
        }
        break;
    case 0x0D:
        if (pressed && (port == 5 || port == 6)) {
            std::atomic<bool>& flag = port == 5 ? m_scrub : m_shuttle;
            flag = !flag;
            // A jog of 0 tells the host about the changed modes without moving anything.
            QueueJog(0, m_scrub, m_shuttle);
            SetLed(0x0D, port, flag);
        }
        break;
    case 0x0E:
        switch (port) {
        case 1:
            // While the button on port 3 is held, ports 1 and 2 post the commands that zone 0x0F
            // has on ports 0 and 1.
            PostCommand(m_stopHeld ? 6258 : 6261, pressed, -1);
            break;
        case 2:
            PostCommand(m_stopHeld ? 6259 : 6260, pressed, -1);
            break;
        case 3:
            m_stopHeld = pressed;
            PostCommand(6251, pressed, -1);
            break;
        case 4:
            PostCommand(6250, pressed, -1);
            break;
        case 5:
            PostCommand(6253, pressed, -1);
            break;
        default:
            break;
        }
        break;
    case 0x0F:
        if (port <= 1)
            PostCommand(port == 0 ? 6258 : 6259, pressed, -1);
        break;
    case 0x13:
    case 0x15: {
        if (!pressed)
            break;
        if (zone == 0x13 && port == 5) {
            if (m_keypad >= 0) {
                m_keypad = -1;
                PostCommand(6349, true, -1);
            }
            break;
        }
        // Digit by port, -1 where a port has none. Port 2 of zone 0x13 and then port 0 of zone
        // 0x15 take m_keypad from -1 to 4 to 47.
        static const int zone13[8] = { 0, 1, 4, 2, 5, -1, 3, 6 };
        static const int zone15[8] = { 7, 8, 9, -1, -1, -1, -1, -1 };
        const int digit = port < 8 ? (zone == 0x13 ? zone13 : zone15)[port] : -1;
        // A number too long for the counter takes no more digits.
        if (digit >= 0 && m_keypad <= (INT_MAX - 9) / 10)
            m_keypad = (m_keypad < 0 ? 0 : m_keypad * 10) + digit;
        break;
    }
    case 0x14:
        if (port == 0 && pressed)
            PostCommand(6343, true, -1);
        break;
    default:
        break;
    }
}

} // namespace MIDI
