/*
 * Speaks Mackie Control on top of the ControlSurface base, which supplies the device handling, the
 * strip loop and the queues to the UI thread. State goes out through SetTime, SetChannelValue,
 * OnCommand and UpdateMeters, as notes for lamps, pitch bend for faders, controllers for pans and
 * time digits, and SysEx for names. OnMidi decodes the same note and fader numbers on the receive
 * thread and queues what they mean. A change to a number on one side therefore needs the same
 * change on the other.
 */
#include "Engine/Midi/ControlSurface.h"

#include "Effects/Dsp/MeterHistory.h"
#include "Engine/Midi/MidiDevices.h"
#include "Engine/Midi/SurfaceTransport.h"

#include <wx/defs.h>

#include <algorithm>
#include <cstring>

namespace MIDI {
namespace {

const uint8_t kDeviceQuery[] = { 0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7 };
const uint8_t kVersionRequest[] = { 0xF0, 0x00, 0x00, 0x66, 0x14, 0x13, 0x00, 0xF7 };
const uint8_t kSetUp[] = { 0xF0, 0x00, 0x00, 0x66, 0x14, 0x08, 0x00, 0xF7 };
// The strip name template, kept and updated in place (UI thread).
uint8_t s_stripName[15] = { 0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0xF7 };

// The fader law of the surface, in 14-bit steps; louder than full scale is full scale.
int FaderValue(double dB)
{
    // Four straight pieces that meet at 0, -10 and -30 dB, at 12288, 7679 and 3408, so the fader
    // does not jump between them. -20 dB gives 10 * 213.55 + 3408, cut to 5543; +10 dB reaches the
    // top at 16383. Below -70 dB, and for NaN, the result is 0.
    double v;
    if (dB >= 0)
        v = dB * 409.5 + 12288;
    else if (dB > -10)
        v = (dB + 10) * 460.9 + 7679;
    else if (dB > -30)
        v = (dB + 30) * 213.55 + 3408;
    else if (dB >= -70)
        v = (dB + 70) * 3408 / 40;
    else
        return 0;
    return v >= 16383 ? 16383 : v > 0 ? int(v) : 0;
}

// The inverse of FaderValue with the same corner points, so both must be changed together: 5543
// comes back as about -20 dB. Position 0 is reported as -90, well below the -70 where the lowest
// piece ends.
double FaderDecibels(int value)
{
    if (value >= 12288)
        return (value - 12288) / 409.5;
    if (value >= 7679)
        return (value - 7679) / 460.9 - 10;
    if (value >= 3408)
        return (value - 3408) / 213.55 - 30;
    if (value < 1)
        return -90;
    return value * 40.0 / 3408 - 70;
}

} // namespace

MCUControl::MCUControl(const N::PropertyType* type)
    : ControlSurface(kMCU, type)
{
}

MCUControl::~MCUControl() = default;

// The base call comes first because it opens the output. It also calls Refresh, so time and strips
// are sent before the three SysEx messages.
void MCUControl::Connect()
{
    ControlSurface::Connect();
    SendSysEx(kDeviceQuery, sizeof kDeviceQuery);
    SendSysEx(kVersionRequest, sizeof kVersionRequest);
    SendSysEx(kSetUp, sizeof kSetUp);
    SendShort(0x90, 0x71, 0x7F);
    // Note 0x18 is the select lamp of the first strip, as in SetChannelValue; SendStrip does not
    // send the select state.
    SendShort(0x90, 0x18, 0x7F);
}

void MCUControl::Refresh()
{
    SetTime(GetTransportPosition());
    for (int s = 0; s < 8; ++s)
        SendStrip(s, -60);
}

// Replaces the base version without calling it, so no keep-alive is sent here. Meters are updated
// on odd counts.
void MCUControl::OnTick()
{
    if (++m_ticks & 1)
        UpdateMeters();
}

// Each note is the one OnMidi receives from the button for the same command, so the lamp lies in
// the button that triggers it. Commands without a lamp leave before the send.
void MCUControl::OnCommand(int id, int state)
{
    int note = -1;
    switch (id) {
    case 6338:
        m_armed = state != 0;
        return;
    case 6249:
        note = 0x5E;
        break;
    case 6251:
        note = 0x5D;
        break;
    case 6253:
        note = 0x5F;
        break;
    case 6258:
        note = 0x54;
        break;
    case 6259:
        note = 0x55;
        break;
    case 6260:
        note = 0x5C;
        break;
    case 6261:
        note = 0x5B;
        break;
    default:
        return;
    }
    SendShort(0x90, note, state ? 0x7F : 0x00);
}

// Digit 0 is the lowest, and each changed digit goes out alone. 3723456 ms, which is 1:02:03.456,
// shows 6, 5, 4, 3, 0, 2, 0, 1 from the lowest up, then two blanks. 0x40 is added to digits 3, 5,
// 7 and 9, so the 3 of the seconds is sent as 0x73.
void MCUControl::SetTime(int ms)
{
    if (ms < 0)
        ms = 0;
    const int seconds = ms / 1000, minutes = seconds / 60, hours = minutes / 60;
    int values[10] = { ms % 10, ms / 10 % 10, ms / 100 % 10, seconds % 10, seconds / 10 % 6, minutes % 10,
        minutes / 10 % 6, hours % 10, hours / 10 % 10, hours / 100 % 10 };
    // What is left to show from each digit up, for the blank leading digits 6 to 9.
    const int left[10] = { 1, 1, 1, 1, 1, 1, minutes / 10, hours, hours / 10, hours / 100 };
    for (int n = 0; n < 10; ++n) {
        uint8_t c;
        if (n >= 6 && !left[n])
            c = 0x20;
        else
            c = uint8_t(0x30 + values[n] + (n >= 3 && n % 2 ? 0x40 : 0));
        // No character is 0, so with the array zeroed at construction the first call sends all ten
        // digits.
        if (c == m_timeDigits[n])
            continue;
        m_timeDigits[n] = c;
        SendShort(0xB0, 0x40 + n, c);
    }
}

void MCUControl::SetChannelValue(int channel, int param, const N::Property& value)
{
    const int s = channel - m_bank.load();
    if (s < 0 || s > 7)
        return;
    switch (param) {
    case kParamName: {
        const UString name = AbbreviateName(N::Property::ToString(&value), 6);
        // Each strip owns seven characters of one long text line, so strip 3 starts at 21. The
        // name has at most six, which leaves the seventh as a gap to the next strip and protects
        // the closing 0xF7.
        s_stripName[6] = uint8_t(7 * s);
        memset(s_stripName + 7, ' ', 7);
        memcpy(s_stripName + 7, name.c_str(), name.Length());
        SendSysEx(s_stripName, sizeof s_stripName);
        break;
    }
    case kParamVolume: {
        const int v = FaderValue(N::Property::ToDouble(&value));
        // Pitch bend carries the low seven bits first: 0 dB, 12288, is sent as 0 and 96.
        SendShort(0xE0 + s, v & 127, v >> 7);
        break;
    }
    case kParamPan: {
        const double pan = N::Property::ToDouble(&value);
        m_strips[s].pan = pan;
        SendShort(0xB0, 0x30 + s, PanByte(pan));
        break;
    }
    case kParamMute:
        // The note ranges 0x00, 0x08, 0x10 and 0x18 must match the order of the params table in
        // OnMidi.
        SendShort(0x90, 0x10 + s, N::Property::ToBool(&value) ? 0x7F : 0);
        break;
    case kParamSolo:
        SendShort(0x90, 0x08 + s, N::Property::ToInt(&value) ? 0x7F : 0);
        break;
    case kParamRecord:
        SendShort(0x90, 0x00 + s, N::Property::ToBool(&value) ? 0x7F : 0);
        break;
    case kParamSelect:
        SendShort(0x90, 0x18 + s, N::Property::ToBool(&value) ? 0x7F : 0);
        break;
    default:
        break;
    }
}

void MCUControl::UpdateMeters()
{
    for (int s = 0; s < 8; ++s) {
        double left = 0, right = 0;
        MeterHistory::Get().GetLevels(m_bank.load() + s, left, right);
        Strip& strip = m_strips[s];
        // A strip has one meter, which shows the louder side; only level[0] is used.
        double level = std::max(left, right);
        if (level < strip.level[0])
            level = std::max(strip.level[0] * 0.6, 0.000001);
        if (level == strip.level[0])
            continue;
        // Keeping 0.8 of what was shown makes a steady signal differ from the kept level, so its
        // step is sent again at each update: 0.5 keeps 0.4, and the next 0.5 sends step 8 once
        // more.
        strip.level[0] = 0.8 * level;
        // Strip and step share one data byte: strip 2 at step 8 is 40. The highest value, 16 * 7 +
        // 12, still fits seven bits.
        SendShort(0xD0, 16 * s + StepForLevel(level), 0);
    }
}

// Runs on the receive thread. It answers some buttons directly with a lamp message, but everything
// for the host or the program is queued.
void MCUControl::OnMidi(uint32_t message)
{
    const uint8_t status = uint8_t(message);
    const int data1 = (message >> 8) & 127;
    const int data2 = (message >> 16) & 127;
    const int bank = m_bank.load();
    if (status >= 0xE0 && status <= 0xE8) {
        // The ninth fader is the master and does not move with the bank.
        const int channel = status == 0xE8 ? -1 : (status & 15) + bank;
        QueueChannelValue(channel, kParamVolume, FaderDecibels(data1 + data2 * 128));
        return;
    }
    if (status == 0x90) {
        // A release arrives as the same note with velocity 0.
        const bool pressed = data2 != 0;
        if (data1 <= 0x1F) {
            static const int params[4] = { kParamRecord, kParamSolo, kParamMute, kParamSelect };
            // The upper bits choose the parameter and the lower three the strip: 0x13 is mute on
            // strip 3.
            QueueChannelFlag((data1 & 7) + bank, params[data1 >> 3], pressed);
            return;
        }
        if (data1 <= 0x27) {
            if (pressed)
                QueuePot((data1 & 7) + bank, 0, true);
            return;
        }
        switch (data1) {
        case 0x51:
            PostCommand(wxID_UNDO, pressed, -1);
            break;
        case 0x52:
            PostCommand(wxID_CANCEL, pressed, -1);
            break;
        case 0x54:
            PostCommand(6258, pressed, -1);
            break;
        case 0x55:
            PostCommand(6259, pressed, -1);
            break;
        case 0x5B:
            PostCommand(m_stopHeld ? 6258 : 6261, pressed, -1);
            break;
        case 0x5C:
            PostCommand(m_stopHeld ? 6259 : 6260, pressed, -1);
            break;
        case 0x5D:
            // Read by 0x5B and 0x5C above, which post other commands while this button is down.
            m_stopHeld = pressed;
            PostCommand(6251, pressed, -1);
            break;
        case 0x5E:
            PostCommand(6249, pressed, -1);
            break;
        case 0x5F:
            PostCommand(6253, pressed, -1);
            break;
        case 0x65:
            if (pressed) {
                // The old scrub state must be copied before it is flipped. The first press turns
                // scrub on, the second replaces it with shuttle, the third brings scrub back, and
                // so on in turn.
                m_shuttle = m_scrub.load();
                m_scrub = !m_scrub;
                QueueJog(0, m_scrub, m_shuttle);
                SendShort(0x90, 0x65, m_scrub ? 0x7F : 0x00);
            }
            break;
        default:
            break;
        }
        return;
    }
    if (status == 0xB0) {
        if (data1 >= 0x10 && data1 <= 0x17) {
            // Only the direction is passed on; how far the pot turned is ignored.
            QueuePot((data1 & 7) + bank, (data2 & 0x40) ? 1 : -1, false);
        } else if (data1 == 0x3C) {
            if (m_shuttle) {
                // In shuttle mode the wheel changes a speed instead of reporting steps: from the
                // initial 5, two clicks without 0x40 send 6 and 7. Outside it, each message is a
                // fixed step of 20 either way.
                m_jogSpeed += (data2 & 0x40) ? -1 : 1;
                QueueJog(m_jogSpeed, m_scrub, true);
            } else {
                QueueJog((data2 & 0x40) ? -20 : 20, m_scrub, false);
            }
        }
    }
}

} // namespace MIDI
