// ToolView: the transport bar ("Transport"), docked at the bottom of the main window: ten
// transport buttons (go to zero, rewind, stop, play, record, fast forward, go to end and the
// three varispeed controls), the level meter and the time counter. A click on a button becomes
// the key event that the keyboard produces for the same action, sent to the main window's event
// handler, so every transport action takes one road; the transport reports back through the
// listener calls. The strip also owns the choice of the meter mode.
//
// The strip takes the keyboard focus only around its own requests (the speed display, the
// counter, the "M" character), so a click anywhere else in it never steals the keyboard.
#pragma once

#include "Engine/Transport/CommandCenter.h"

#include <wx/control.h>

#include <vector>

class PeakMeter;
class SimpleButton;
class TimeCounter;
class wxToolTip;

class ToolView : public wxControl, public CommandCenter::Listener {
public:
    // The buttons by index.
    enum : int {
        kGoToZero = 0,
        kRewind,
        kStop,
        kPlay,
        kRecord,
        kFastForward,
        kGoToEnd,
        kVariSpeed,
        kSpeedDisplay,
        kSpeedRocker,
        kButtonCount
    };
    // The meter mode commands: 7029 + mode; the menu offers 7029 to 7033.
    static constexpr int kMeterModeFirst = 7029;
    static constexpr int kMeterModeLast = 7039;
    static constexpr int kRenameCommand = 6131;
    // The key codes of the speed display and the rocker: bound to no transport reaction.
    static constexpr int kSpeedDisplayKey = 65521;
    static constexpr int kSpeedRockerKey = 65522;
    // The meter's place and size.
    static constexpr int kMeterY = 4;
    static constexpr int kMeterWidth = 300;
    static constexpr int kMeterHeight = 39;
    static constexpr int kMeterImage = 18;
    static constexpr int kCounterImage = 6;
    // A rocker click above this y is on its faster half.
    static constexpr int kRockerSplitY = 26;
    // Ticks between blinks (about 750 ms at the 50 ms tick).
    static constexpr unsigned kBlinkTicks = 15;

    ToolView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
    ~ToolView() override;

    // The one tool strip, or null.
    static ToolView* Get() { return s_instance; }
    // Switches the meter mode (0 to 4) through the strip's meter mode command; nothing before
    // the strip exists.
    static void SetMeterMode(int mode);

    // The light theme's colour map of the button pictures (colours as alpha, blue, green, red
    // from the top byte down): the opaque near-whites become (83, 83, 83), the opaque orange
    // (255, 158, 57); every other colour stays.
    static uint32_t LightThemeColours(uint32_t colour);

    // Transport listener.
    void OnCommand(int code, int key, bool flag) override;
    void OnTime(int ms) override;
    void OnTimeOrigin(int originMs, int endMs) override;
    void OnMarkPoint(int ms, bool isOut, bool flag, int extra) override;
    void OnVariSpeed(bool on, double factor) override;
    void OnTimer() override;

    bool AcceptsFocus() const override { return m_acceptsFocus; }

    // What the strip holds (tests and probes).
    SimpleButton* GetButton(int index) const { return m_controls[size_t(index)]; }
    PeakMeter* GetMeter() const { return m_meter; }
    TimeCounter* GetCounter() const { return m_counter; }
    SimpleButton* GetPressed() const { return m_pressed; }
    unsigned GetTickCount() const { return m_tickCount; }
    int GetTipIndex() const { return m_tipIndex; }
    wxString GetTipText() const;
    bool IsVariSpeedOn() const { return m_variSpeedOn; }
    bool IsSpeedEditing() const { return m_speedEditing; }
    bool HasMeterFocus() const { return m_meterFocus; }
    // The frame that a paint draws for a button (Play and Record show LoopPlay and RecPreroll).
    int GetShownFrame(int index) const;

private:
    // Lays the buttons out; the x after the last one.
    int CreateButtons();
    void CreateMeter(int x);
    // Replaces the meter by a new one on the current scale and repaints its place.
    void RebuildMeter();
    void RefreshControl(const SimpleButton* control);
    // Sends a key event with the code and modifiers to the top window's event handler.
    void SendKey(wxEventType type, int keyCode, bool control, bool shift, bool alt);
    // Presses the rocker's faster (true) or slower half, as a key-down of '.' or ',' with Shift.
    void PressRocker(bool faster);
    void ReleaseRocker();
    int RockerBase() const;
    // Raises or lowers the accepts-focus flag around the strip's own focus requests.
    void AllowFocus(bool allow);
    void SetButtonFrame(SimpleButton* control, int frame);
    // The first button containing the point; its index, -1 for none.
    int FindButton(wxPoint point, bool click);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnUpdateEnabled(wxUpdateUIEvent& event);
    void OnMeterMode(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    // Ends a press: the key-up of the pressed button, the rocker released.
    void EndPress();

    static ToolView* s_instance;

    std::vector<SimpleButton*> m_controls;
    SimpleButton* m_pressed = nullptr;
    SimpleButton* m_speedDisplay = nullptr;
    SimpleButton* m_speedRocker = nullptr;
    PeakMeter* m_meter = nullptr;
    TimeCounter* m_counter = nullptr;
    uint32_t m_tickCount = 0;
    wxToolTip* m_toolTip = nullptr;
    int m_tipIndex = -1;
    bool m_acceptsFocus = false;
    bool m_variSpeedOn = false;
    bool m_speedEditing = false;
    bool m_meterFocus = false;

    wxDECLARE_EVENT_TABLE();
};
