// MIDI control surfaces: hardware that mirrors the transport and the first tracks of the
// session and sends its buttons, faders, pots and jog wheel back. Four kinds speak over MIDI
// devices: the HUI protocol (kind 1), Mackie Control (kind 3, MIDI::MCUControl), MIDI Machine
// Control (kind 2, sent only) and a punch light (kind 0, the play and record lamps of a HUI
// device). Each is an element made by its registered type name ("PunchLightController",
// "MMCController", "HUIController", "MCUController"); its values "Input" and "Output" name its
// MIDI endpoints. "ControlSurfaces" is a collection of them.
//
// Buttons that stand for program commands reach the top window as queued
// ControlSurfaceCommandEvent (Foundation/Events/ProgramEvents.h);
// channel controls go to the process's MIDI::SurfaceHost. OnMidi runs on the MIDI receive
// thread: what it asks of the host, of the bank and of the program is queued to the UI thread.
// Everything else runs on the UI thread.
#pragma once

#include "Foundation/Events/ProgramEvents.h"
#include "ObjectModel/Elements/Collection.h"

#include <wx/event.h>

#include <atomic>
#include <cstdint>

namespace MIDI {

class Device;

// Channel parameters of SetChannelValue and of the host.
enum ChannelParam : int {
    kParamName = 0, // text
    kParamVolume = 1, // dB
    kParamPan = 2, // -1..1; -1000 means no track
    kParamMute = 3, // bool
    kParamSolo = 4, // 0 off, 1 soloed, 2 soloed while muted
    kParamRecord = 5, // bool
    kParamSelect = 6, // bool (MCU only)
};

// Whatever receives the surfaces' channel controls; one per process, called on the UI thread.
class SurfaceHost {
public:
    virtual ~SurfaceHost() = default;
    // channel is the track index, -1 the master fader.
    virtual void OnChannelValue(int channel, int param, const N::Property& value) = 0;
    virtual void OnJog(int delta, bool scrub, bool shuttle) = 0;
    virtual void OnPot(int channel, int direction, bool push) = 0;

    static SurfaceHost* Get();
    // Installs the host (not owned; null removes it).
    static void Set(SurfaceHost* host);
};

class ControlSurface : public N::Element {
public:
    enum Kind : int32_t { kPunchLight = 0, kHUI = 1, kMMC = 2, kMCU = 3 };

    ControlSurface(int32_t kind, const N::PropertyType* type);
    ~ControlSurface() override;

    int32_t GetKind() const { return m_kind; }
    int32_t GetBank() const { return m_bank.load(); }
    Device* GetOutput() const { return m_output; }
    Device* GetInput() const { return m_input; }

    // Opens the devices named by "Output" and "Input", greets the surface and sends the state.
    virtual void Connect();
    // Sends the whole state.
    virtual void Refresh();
    // The periodic step (keep-alive, meters).
    virtual void OnTick();
    // Mirrors a program command (menu id) on the lamps; state true when active.
    virtual void OnCommand(int id, int state);
    virtual void SetTime(int ms);
    virtual void SetChannelValue(int channel, int param, const N::Property& value);
    // The input receiver: three bytes packed low byte first. Receive thread.
    virtual void OnMidi(uint32_t message);
    virtual void UpdateMeters();

    // Changes the first track shown; refused at or beyond the session's track count.
    void SetBank(int first);
    // Queues a command to the top window (from any thread).
    static void PostCommand(int id, bool pressed, int value);
    // Fits a track name into length characters.
    static UString AbbreviateName(const UString& text, int length);

protected:
    void SendShort(int status, int data1, int data2);
    void SendSysEx(const uint8_t* bytes, size_t length);
    // A HUI lamp: zone select, then the port with 0x40 when on.
    void SetLed(int zone, int port, bool on);
    // The channel values of the strip's track (or of no track) through SetChannelValue.
    void SendStrip(int strip, double emptyVolume);
    // From the receive thread: the host call, the bank change, on the UI thread.
    void QueueChannelValue(int channel, int param, double value);
    void QueueChannelFlag(int channel, int param, bool value);
    static void QueueJog(int delta, bool scrub, bool shuttle);
    static void QueuePot(int channel, int direction, bool push);
    void QueueBank(int first);
    // The meter step (0 to 12) of a linear level.
    static int StepForLevel(double level);
    // The pan byte: 0 for no track, 0x46 centred, else 11 at full left down to 1 at full right.
    static int PanByte(double pan);

    int32_t m_kind;
    Device* m_output = nullptr;
    Device* m_input = nullptr;
    std::atomic<int32_t> m_bank { 0 };
    uint64_t m_ticks = 0;
    uint8_t m_timeDigits[10] = {};
    struct Strip {
        double level[2] = { 0, 0 };
        uint16_t step[2] = { 0, 0 };
        std::atomic<double> pan { 0 };
    };
    Strip m_strips[8];
    // The receive thread's own state.
    uint8_t m_zone = 0;
    uint8_t m_faderHigh = 0;
    bool m_stopHeld = false;
    std::atomic<bool> m_scrub { false };
    std::atomic<bool> m_shuttle { false };
    int32_t m_keypad = -1;
    int32_t m_jogSpeed = 5;
    // The transport's armed state, for the punch light.
    bool m_armed = false;

private:
    void OnHuiInput(uint8_t status, uint8_t data1, uint8_t data2);
    void OnHuiSwitch(int port, bool pressed);
    // The digits of a time as the HUI display shows them.
    void SetHuiTime(int ms);
    void OnCommandLamps(int id, bool on);
};

class MCUControl : public ControlSurface {
public:
    explicit MCUControl(const N::PropertyType* type);
    ~MCUControl() override;

    void Connect() override;
    void Refresh() override;
    void OnTick() override;
    void OnCommand(int id, int state) override;
    void SetTime(int ms) override;
    void SetChannelValue(int channel, int param, const N::Property& value) override;
    void OnMidi(uint32_t message) override;
    void UpdateMeters() override;
};

N::PropertyType* GetControlSurfaceType(); // "ControlSurface"
N::PropertyType* GetPunchLightControllerType(); // "PunchLightController"
N::PropertyType* GetMMCControllerType(); // "MMCController"
N::PropertyType* GetHUIControllerType(); // "HUIController"
N::PropertyType* GetMCUControllerType(); // "MCUController"
N::PropertyType* GetControlSurfacesType(); // "ControlSurfaces"

using ControlSurfaces = N::TCollection<ControlSurface>;

} // namespace MIDI
