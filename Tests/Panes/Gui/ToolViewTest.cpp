// The transport bar in a frame of its own that stands in for the main window: the frame is the
// application's top window and logs every key event the strip sends it. The strip draws the
// pictures of the build's resource package.
#include "Panes/ToolView.h"
#include "ViewTestSupport.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/Transport/CommandCenter.h"
#include "Engine/Transport/EngineRecordCalls.h"
#include "Foundation/Audio/MeterMode.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "ObjectModel/Data/Config.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Controls/Widgets/PeakMeter.h"
#include "UI/Controls/Widgets/SimpleButton.h"
#include "UI/Controls/Widgets/TimeCounter.h"
#include "UI/Visuals/Graphics/Drawing.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct TransportStrip : testing::Test {
    void SetUp() override { Build(true); }
    void TearDown() override
    {
        Close();
        SystemColors::SetTheme("Default");
        ApplyMeterMode(0);
    }

    void Build(bool dark)
    {
        SystemColors::SetTheme(dark ? "Dark" : "Default");
        frame = new wxFrame(nullptr, wxID_ANY, "Transport", wxPoint(40, 40), wxSize(1100, 140));
        wxTheApp->SetTopWindow(frame);
        frame->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { Log("down", event); });
        frame->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) { Log("up", event); });
        field = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 60), wxSize(200, 30));
        strip = new ToolView(frame, wxID_ANY, wxPoint(0, 0), wxSize(1015, 48), wxBORDER_NONE);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return strip->IsShownOnScreen(); }));
        field->SetFocus();
        PumpUntil([&] { return wxWindow::FindFocus() == field; }, 5000);
    }
    void Close()
    {
        if (!frame)
            return;
        wxTheApp->SetTopWindow(nullptr);
        delete frame;
        frame = nullptr;
        strip = nullptr;
    }

    void Log(const char* what, const wxKeyEvent& event)
    {
        std::string line = std::string(what) + " " + std::to_string(event.GetKeyCode());
        if (event.ControlDown())
            line += " ctrl";
        if (event.ShiftDown())
            line += " shift";
        if (event.AltDown())
            line += " alt";
        keys.push_back(line);
    }
    std::vector<std::string> TakeKeys()
    {
        std::vector<std::string> taken;
        taken.swap(keys);
        return taken;
    }

    void Mouse(wxEventType type, int x, int y, int modifiers = 0)
    {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        event.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(event);
    }
    void Click(int x, int y, int modifiers = 0)
    {
        Mouse(wxEVT_LEFT_DOWN, x, y, modifiers);
        Mouse(wxEVT_LEFT_UP, x, y, modifiers);
    }
    void Key(wxEventType type, int code, int modifiers = 0)
    {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.m_uniChar = type == wxEVT_CHAR ? wxChar(code) : 0;
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(event);
    }
    wxPoint Centre(int index) const
    {
        const wxRect rect = strip->GetButton(index)->GetRect();
        return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
    }
    wxImage Shown()
    {
        strip->Refresh(false);
        strip->Update();
        PumpUntil([] { return false; }, 50);
        return Capture(strip);
    }

    CommandCenter hub;
    wxFrame* frame = nullptr;
    wxTextCtrl* field = nullptr;
    ToolView* strip = nullptr;
    std::vector<std::string> keys;
};

} // namespace

TEST_F(TransportStrip, LaysOutTheButtonsMeterAndCounterAndDrawsTheLightGlyphsGrey)
{
    // The pictures are 36 x 38 (transport), 34 x 34 (varispeed), 48 x 34 (speed display) and
    // 20 x 34 (rocker): x grows by width + 1, 6 more before the varispeed switch, 2 less before
    // the display and the rocker.
    const wxRect expected[ToolView::kButtonCount] = {
        { 10, 6, 36, 38 }, { 47, 6, 36, 38 }, { 84, 6, 36, 38 }, { 121, 6, 36, 38 }, { 158, 6, 36, 38 },
        { 195, 6, 36, 38 }, { 232, 6, 36, 38 }, { 275, 9, 34, 34 }, { 308, 9, 48, 34 }, { 355, 9, 20, 34 },
    };
    const int codes[ToolView::kButtonCount] = { 8, 314, 388, 324, 390, 316, 392, 46, 65521, 65522 };
    for (const bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        if (!dark) {
            Close();
            Build(false);
        }
        for (int i = 0; i < ToolView::kButtonCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(strip->GetButton(i)->GetRect(), expected[i]);
            EXPECT_EQ(strip->GetButton(i)->GetKeyCode(), codes[i]);
        }
        // The light switch starts at frame 3; the off state the strip asks for at once is 2.
        EXPECT_EQ(strip->GetButton(ToolView::kVariSpeed)->GetFrame(), dark ? 0 : 2);
        EXPECT_EQ(strip->GetButton(ToolView::kSpeedDisplay)->GetFrame(), dark ? 0 : 2);
        EXPECT_EQ(strip->GetButton(ToolView::kSpeedRocker)->GetFrame(), dark ? 0 : 3);
        EXPECT_EQ(strip->GetMeter()->GetRect(), wxRect(384, 4, 300, 39));
        EXPECT_EQ(strip->GetCounter()->GetRect().GetPosition(), wxPoint(694, 4));
        EXPECT_EQ(strip->GetButton(ToolView::kSpeedDisplay)->GetLabel(), UString("1.5x"));
        EXPECT_EQ(strip->GetButton(ToolView::kSpeedDisplay)->textColour,
            dark ? wxColour(185, 185, 185) : wxColour(83, 83, 83));
        // The colour map is there only while the pictures load.
        EXPECT_EQ(Drawing::ColorFilter, nullptr);
        // Inside Play's triangle, drawn (251, 253, 253) in the pictures.
        const wxImage image = Shown();
        EXPECT_EQ(PixelAt(image, 138, 25), dark ? wxColour(251, 253, 253) : wxColour(83, 83, 83));
    }
}

TEST(ToolViewColours, TheLightMapChangesOnlyItsOpaqueColours)
{
    const struct {
        uint32_t in, out;
    } cases[] = {
        { 0xFFFDFDFB, 0xFF535353 }, // (251, 253, 253)
        { 0xFFFBFBFD, 0xFF535353 }, // (253, 251, 251)
        { 0xFF00A8FF, 0xFF399EFF }, // (255, 168, 0) -> (255, 158, 57)
        { 0x80FDFDFB, 0x80FDFDFB }, // translucent: unchanged
        { 0xFFFDFBFB, 0xFFFDFBFB }, // (251, 251, 253): not in the map
        { 0xFF000000, 0xFF000000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolView::LightThemeColours(c.in), c.out) << std::hex << c.in;
}

TEST_F(TransportStrip, ClicksSendTheKeysOfTheKeyboardToTheTopWindow)
{
    const struct {
        const char* what;
        wxPoint at;
        int modifiers;
        std::vector<std::string> sent;
    } cases[] = {
        { "go to zero", Centre(ToolView::kGoToZero), 0, { "down 8", "up 8" } },
        { "rewind", Centre(ToolView::kRewind), 0, { "down 314", "up 314" } },
        { "stop", Centre(ToolView::kStop), 0, { "down 388", "up 388" } },
        { "play", Centre(ToolView::kPlay), 0, { "down 324", "up 324" } },
        { "record", Centre(ToolView::kRecord), 0, { "down 390", "up 390" } },
        { "fast forward", Centre(ToolView::kFastForward), 0, { "down 316", "up 316" } },
        { "go to end", Centre(ToolView::kGoToEnd), 0, { "down 392", "up 392" } },
        { "varispeed", Centre(ToolView::kVariSpeed), 0, { "down 46", "up 46" } },
        // The click's Ctrl, Shift and Alt go with the key-down, never with the key-up.
        { "shift+alt stop", Centre(ToolView::kStop), wxMOD_SHIFT | wxMOD_ALT, { "down 388 shift alt", "up 388" } },
        { "ctrl+shift play", Centre(ToolView::kPlay), wxMOD_CONTROL | wxMOD_SHIFT, { "down 324 ctrl shift", "up 324" } },
        // The rocker's upper part is faster, from y 26 on slower; Shift always.
        { "rocker at 25", wxPoint(365, 25), 0, { "down 46 shift", "up 65522" } },
        { "rocker at 26", wxPoint(365, 26), 0, { "down 44 shift", "up 65522" } },
        { "rocker at 9", wxPoint(365, 9), wxMOD_ALT, { "down 46 shift alt", "up 65522" } },
        // Exactly Ctrl on Play and Record switches LoopPlay and RecPreroll instead of a key-down;
        // the mouse-up still sends the key-up.
        { "ctrl play", Centre(ToolView::kPlay), wxMOD_CONTROL, { "up 324" } },
        { "ctrl record", Centre(ToolView::kRecord), wxMOD_CONTROL, { "up 390" } },
        // Between buttons, on the meter and below the buttons: nothing.
        { "between", wxPoint(46, 20), 0, {} },
        { "meter", wxPoint(500, 20), 0, {} },
        { "left edge", wxPoint(3, 20), 0, {} },
    };
    const bool loopAtStart = hub.GetLoopPlay(), prerollAtStart = hub.GetRecPreroll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool loop = hub.GetLoopPlay(), preroll = hub.GetRecPreroll();
        Click(c.at.x, c.at.y, c.modifiers);
        EXPECT_EQ(TakeKeys(), c.sent);
        const bool ctrlPlay = std::string(c.what) == "ctrl play", ctrlRecord = std::string(c.what) == "ctrl record";
        EXPECT_EQ(hub.GetLoopPlay(), ctrlPlay ? !loop : loop);
        EXPECT_EQ(hub.GetRecPreroll(), ctrlRecord ? !preroll : preroll);
        EXPECT_EQ(strip->GetPressed(), nullptr);
        EXPECT_EQ(strip->GetButton(ToolView::kSpeedRocker)->GetFrame(), 0);
        // None of these clicks takes the keyboard.
        EXPECT_FALSE(strip->HasFocus());
    }
    EXPECT_NE(hub.GetLoopPlay(), loopAtStart);
    EXPECT_NE(hub.GetRecPreroll(), prerollAtStart);
    // Both flags show on their buttons while set, and the buttons' own frames stay.
    hub.SetLoopPlay(true);
    hub.SetRecPreroll(true);
    EXPECT_EQ(strip->GetShownFrame(ToolView::kPlay), 2);
    EXPECT_EQ(strip->GetShownFrame(ToolView::kRecord), 3);
    EXPECT_EQ(strip->GetButton(ToolView::kPlay)->GetFrame(), 0);
    hub.SetLoopPlay(false);
    hub.SetRecPreroll(false);
    EXPECT_EQ(strip->GetShownFrame(ToolView::kPlay), 0);
    EXPECT_EQ(strip->GetShownFrame(ToolView::kRecord), 0);
    hub.SetLoopPlay(loopAtStart);
    hub.SetRecPreroll(prerollAtStart);
}

TEST_F(TransportStrip, TheSpeedDisplayTakesTheKeysAndTheRockerFollowsUpAndDown)
{
    Click(Centre(ToolView::kSpeedDisplay).x, Centre(ToolView::kSpeedDisplay).y);
    EXPECT_EQ(TakeKeys(), (std::vector<std::string> { "down 65521", "up 65521" }));
    EXPECT_TRUE(strip->IsSpeedEditing());
    EXPECT_EQ(strip->GetButton(ToolView::kSpeedDisplay)->GetFrame(), 1);
    ASSERT_TRUE(PumpUntil([&] { return strip->HasFocus(); }, 5000));

    // Up and Down press the rocker's halves as the keyboard's Shift+'.' and Shift+','.
    Key(wxEVT_KEY_DOWN, WXK_UP);
    EXPECT_EQ(strip->GetButton(ToolView::kSpeedRocker)->GetFrame(), 1);
    Key(wxEVT_KEY_UP, WXK_UP);
    EXPECT_EQ(strip->GetButton(ToolView::kSpeedRocker)->GetFrame(), 0);
    Key(wxEVT_KEY_DOWN, WXK_DOWN);
    EXPECT_EQ(strip->GetButton(ToolView::kSpeedRocker)->GetFrame(), 2);
    Key(wxEVT_KEY_UP, WXK_DOWN);
    EXPECT_EQ(TakeKeys(), (std::vector<std::string> { "down 46 shift", "down 44 shift" }));

    // Typed characters do not reach the counter while the speed is edited.
    Key(wxEVT_CHAR, '5');
    EXPECT_EQ(strip->GetCounter()->GetDigits().GetCursor(), -1);

    // The display blinks every 15th tick while edited.
    for (int i = 0; i < 15; ++i)
        strip->OnTimer();
    EXPECT_EQ(strip->GetButton(ToolView::kSpeedDisplay)->GetFrame(), 0);
    for (int i = 0; i < 15; ++i)
        strip->OnTimer();
    EXPECT_EQ(strip->GetButton(ToolView::kSpeedDisplay)->GetFrame(), 1);

    // Losing the focus ends the editing; Up goes its ordinary way then.
    field->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return !strip->IsSpeedEditing(); }, 5000));
    EXPECT_EQ(strip->GetButton(ToolView::kSpeedDisplay)->GetFrame(), 0);
    Key(wxEVT_KEY_DOWN, WXK_UP);
    EXPECT_TRUE(TakeKeys().empty());
}

TEST_F(TransportStrip, MeterFocusFramesTheMeterAndPassesTheKeysOn)
{
    const wxRect meter = strip->GetMeter()->GetRect();
    const wxColour yellow(255, 255, 0);
    EXPECT_NE(PixelAt(Shown(), meter.x - 1, meter.y + 10), yellow);

    // "M" as the main window delivers it (Alt+M).
    Key(wxEVT_CHAR, 'M');
    EXPECT_TRUE(strip->HasMeterFocus());
    ASSERT_TRUE(PumpUntil([&] { return strip->HasFocus(); }, 5000));
    const wxImage framed = Shown();
    EXPECT_EQ(PixelAt(framed, meter.x - 1, meter.y + 10), yellow);
    EXPECT_EQ(PixelAt(framed, meter.x + 100, meter.y - 1), yellow);
    EXPECT_EQ(PixelAt(framed, meter.GetRight() + 1, meter.y + 30), yellow);

    // Keys go on to the main window; characters stay out of the counter.
    Key(wxEVT_KEY_DOWN, 'A', wxMOD_SHIFT);
    Key(wxEVT_KEY_UP, 'A', wxMOD_SHIFT);
    Key(wxEVT_CHAR, '7');
    EXPECT_EQ(strip->GetCounter()->GetDigits().GetCursor(), -1);
    Key(wxEVT_KEY_DOWN, WXK_ESCAPE);
    EXPECT_EQ(TakeKeys(), (std::vector<std::string> { "down 65 shift", "up 65 shift", "down 27" }));

    field->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return !strip->HasMeterFocus(); }, 5000));
    EXPECT_NE(PixelAt(Shown(), meter.x - 1, meter.y + 10), yellow);

    // Out of meter focus, Escape and the keypad's * reach the main window as Escape.
    Key(wxEVT_KEY_DOWN, WXK_ESCAPE);
    Key(wxEVT_KEY_DOWN, WXK_NUMPAD_MULTIPLY);
    Key(wxEVT_KEY_DOWN, 'Q');
    EXPECT_EQ(TakeKeys(), (std::vector<std::string> { "down 27", "down 27" }));
}

TEST_F(TransportStrip, TypedDigitsOpenTheEntryAndReturnCommitsIt)
{
    // "G" (Alt+G of the main window) opens the entry; digits fill it.
    Key(wxEVT_CHAR, '1');
    EXPECT_EQ(strip->GetCounter()->GetDigits().GetCursor(), -1);
    Key(wxEVT_CHAR, 'G');
    EXPECT_NE(strip->GetCounter()->GetDigits().GetCursor(), -1);
    Key(wxEVT_CHAR, '2');
    const int typed = strip->GetCounter()->GetEditTime();
    EXPECT_GT(typed, 0);
    Key(wxEVT_KEY_DOWN, WXK_RETURN);
    EXPECT_EQ(strip->GetCounter()->GetDigits().GetCursor(), -1);
    EXPECT_EQ(hub.GetPosition(), typed);

    // The main menu's "Rename" (Enter) commits as well; losing the focus abandons.
    Key(wxEVT_CHAR, 'G');
    Key(wxEVT_CHAR, '3');
    const int retyped = strip->GetCounter()->GetEditTime();
    wxCommandEvent rename(wxEVT_MENU, ToolView::kRenameCommand);
    strip->GetEventHandler()->ProcessEvent(rename);
    EXPECT_EQ(strip->GetCounter()->GetDigits().GetCursor(), -1);
    EXPECT_EQ(hub.GetPosition(), retyped);
    const int committed = hub.GetPosition();
    Key(wxEVT_CHAR, 'G');
    Key(wxEVT_CHAR, '4');
    ASSERT_TRUE(PumpUntil([&] { return strip->HasFocus(); }, 5000));
    field->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return strip->GetCounter()->GetDigits().GetCursor() == -1; }, 5000));
    EXPECT_EQ(hub.GetPosition(), committed);
}

TEST_F(TransportStrip, TheTipFollowsTheButtonsAndTheVariSpeedTrioSharesOne)
{
    const struct {
        wxPoint at;
        int index;
        const char* tip;
    } steps[] = {
        { Centre(ToolView::kPlay), ToolView::kPlay, "Play" },
        { Centre(ToolView::kRecord), ToolView::kRecord, "Record" },
        { wxPoint(500, 20), -1, "" },
        { Centre(ToolView::kSpeedDisplay), ToolView::kVariSpeed, "VariSpeed" },
        { Centre(ToolView::kSpeedRocker), ToolView::kVariSpeed, "VariSpeed" },
        { Centre(ToolView::kVariSpeed), ToolView::kVariSpeed, "VariSpeed" },
        { Centre(ToolView::kGoToZero), ToolView::kGoToZero, "Go to Zero" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.tip);
        Mouse(wxEVT_MOTION, step.at.x, step.at.y);
        EXPECT_EQ(strip->GetTipIndex(), step.index);
        EXPECT_EQ(strip->GetTipText(), step.tip);
    }
}

TEST_F(TransportStrip, TheTransportsReportsShowOnTheButtons)
{
    // A transport key pressed and released; the first button of that key shows it.
    strip->OnCommand(32, WXK_NUMPAD0, true);
    EXPECT_EQ(strip->GetButton(ToolView::kPlay)->GetFrame(), 1);
    strip->OnCommand(32, WXK_NUMPAD0, false);
    EXPECT_EQ(strip->GetButton(ToolView::kPlay)->GetFrame(), 0);
    strip->OnCommand(7, WXK_RIGHT, true);
    EXPECT_EQ(strip->GetButton(ToolView::kFastForward)->GetFrame(), 1);
    // The varispeed step: the rocker's halves.
    const struct {
        int key;
        bool state;
        int frame;
    } rocker[] = { { '.', true, 1 }, { '.', false, 0 }, { ',', true, 2 }, { ',', false, 0 } };
    for (const auto& step : rocker) {
        strip->OnCommand(CommandCenter::kVariSpeedCommand, step.key, step.state);
        EXPECT_EQ(strip->GetButton(ToolView::kSpeedRocker)->GetFrame(), step.frame) << char(step.key);
    }
    // Varispeed on and off: the label, button 7's frame, and the tick count starts again.
    strip->OnTimer();
    strip->OnVariSpeed(true, 0.8);
    EXPECT_EQ(strip->GetButton(ToolView::kSpeedDisplay)->GetLabel(), UString("0.8x"));
    EXPECT_EQ(strip->GetButton(ToolView::kVariSpeed)->GetFrame(), 1);
    EXPECT_EQ(strip->GetTickCount(), 0u);
    strip->OnVariSpeed(false, 2);
    EXPECT_EQ(strip->GetButton(ToolView::kSpeedDisplay)->GetLabel(), UString("2x"));
    EXPECT_EQ(strip->GetButton(ToolView::kVariSpeed)->GetFrame(), 0);

    // Positions, the origin and the marks go to the counter.
    strip->OnTime(61234);
    EXPECT_EQ(strip->GetCounter()->GetDigits().GetShownTime(), 61234);
    strip->OnMarkPoint(5000, false, false, 0);
    strip->OnMarkPoint(9000, true, false, 0);
    EXPECT_EQ(strip->GetCounter()->GetDigits().GetMark(0), 5000);
    EXPECT_EQ(strip->GetCounter()->GetDigits().GetMark(1), 9000);
}

TEST_F(TransportStrip, ChoosingAMeterModeRebuildsTheMeterAndStoresIt)
{
    N::Config* config = N::Config::Get(true);
    ASSERT_NE(config, nullptr);
    config->SetModified(false);
    const PeakMeter* before = strip->GetMeter();
    const double rangeBefore = before->GetShownDb(0);
    ToolView::SetMeterMode(3);
    EXPECT_EQ(GetMeterMode(), 3);
    EXPECT_NE(strip->GetMeter()->GetShownDb(0), rangeBefore); // built on the VU range (40 dB)
    EXPECT_EQ(strip->GetMeter()->GetShownDb(0), -42.0);
    EXPECT_EQ(strip->GetMeter()->GetRect(), wxRect(384, 4, 300, 39));
    EXPECT_TRUE(config->IsModified());
    N::Element* defaults = config->FindElement(UString("Audio"), UString("Defaults"));
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(N::Property::ToInt(N::Element::GetValue(defaults, UString("MeterMode"))), 3);
    ToolView::SetMeterMode(4);
    EXPECT_TRUE(strip->GetMeter()->HasLoudness());
    ToolView::SetMeterMode(0);
    EXPECT_FALSE(strip->GetMeter()->HasLoudness());
    config->SetModified(false);
}

TEST_F(TransportStrip, AKeyboardContextMenuOpensNothing)
{
    int opened = 0;
    strip->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        ++opened;
        event.Skip();
    });
    for (const int focus : { 0, 1 }) {
        if (focus)
            Key(wxEVT_CHAR, 'M');
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, strip->GetId(), wxDefaultPosition);
        menu.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(menu);
        EXPECT_EQ(opened, 0);
    }
}

namespace {

// The strip over the real hub and an engine on the test stream, whose recorder arms any track.
struct ArmedTransportStrip : TransportStrip {
    void SetUp() override
    {
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        GetEngineRecordCalls().EnableTrackStream = [](AudioEngine&, int, bool, int) { return true; };
        hub.OpenAudio(wxString(), false);
        TransportStrip::SetUp();
    }
    void TearDown() override
    {
        TransportStrip::TearDown();
        ResetEngineRecordCalls();
    }
};

} // namespace

TEST_F(ArmedTransportStrip, RecordBlinksWhileATrackIsArmedAndTheTransportStands)
{
    ASSERT_NE(hub.GetEngine(), nullptr);
    ASSERT_TRUE(hub.ArmTrack(0, true));
    SimpleButton* record = strip->GetButton(ToolView::kRecord);
    const int expected[] = { 2, 0, 2, 0 };
    for (const int frame : expected) {
        for (int i = 0; i < 14; ++i)
            strip->OnTimer();
        EXPECT_NE(record->GetFrame(), frame);
        strip->OnTimer();
        EXPECT_EQ(record->GetFrame(), frame);
    }
    for (int i = 0; i < 15; ++i)
        strip->OnTimer();
    ASSERT_EQ(record->GetFrame(), 2);
    ASSERT_TRUE(hub.ArmTrack(0, false));
    for (int i = 0; i < 14; ++i)
        strip->OnTimer();
    EXPECT_EQ(record->GetFrame(), 2);
    strip->OnTimer();
    EXPECT_EQ(record->GetFrame(), 0);
    for (int i = 0; i < 15; ++i)
        strip->OnTimer();
    EXPECT_EQ(record->GetFrame(), 0);
}

TEST_F(ArmedTransportStrip, EachTickTakesTheEnginesMeterValues)
{
    double* values = hub.GetEngine()->GetInputMeterValues();
    // Half scale on the left, a tenth on the right: the bars stand where the scale puts them.
    values[0] = 0.5;
    values[1] = 0.1;
    values[2] = 0.5;
    values[3] = 0.1;
    strip->OnTimer();
    const PeakMeter* meter = strip->GetMeter();
    EXPECT_NEAR(meter->GetShownDb(0), 20 * std::log10(0.5), 1e-9);
    EXPECT_NEAR(meter->GetShownDb(1), -20.0, 1e-9);
    EXPECT_GT(meter->GetBarLength(0), meter->GetBarLength(1));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values[i], 0.0) << i;

    // In "EBU R128" the levels are loudness figures in dB: they sink by 1 dB a tick while above
    // -100; the peaks still go back to 0.
    ToolView::SetMeterMode(4);
    values[0] = 0.3;
    values[2] = -23.0;
    values[3] = -99.5;
    strip->OnTimer();
    EXPECT_EQ(values[0], 0.0);
    EXPECT_EQ(values[2], -24.0);
    EXPECT_EQ(values[3], -100.5);
    strip->OnTimer();
    EXPECT_EQ(values[2], -25.0);
    EXPECT_EQ(values[3], -100.5);
}

TEST_F(TransportStrip, AThemeSwitchReloadsThePicturesUnderTheMapAndResetsTheVariSpeedTrio)
{
    strip->OnVariSpeed(true, 1.2);
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "to dark" : "to light");
        SystemColors::SetTheme(dark ? "Dark" : "Default");
        wxSysColourChangedEvent changed;
        changed.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(changed);
        EXPECT_EQ(Drawing::ColorFilter, nullptr);
        // The switch shows the remembered on state in the theme's frames.
        EXPECT_EQ(strip->GetButton(ToolView::kVariSpeed)->GetFrame(), dark ? 1 : 3);
        EXPECT_EQ(strip->GetButton(ToolView::kSpeedDisplay)->GetFrame(), dark ? 0 : 2);
        EXPECT_EQ(strip->GetButton(ToolView::kSpeedRocker)->GetFrame(), dark ? 0 : 3);
        EXPECT_EQ(strip->GetButton(ToolView::kSpeedDisplay)->textColour,
            dark ? wxColour(185, 185, 185) : wxColour(83, 83, 83));
        EXPECT_EQ(strip->GetMeter()->GetRect(), wxRect(384, 4, 300, 39));
        EXPECT_EQ(PixelAt(Shown(), 138, 25), dark ? wxColour(251, 253, 253) : wxColour(83, 83, 83));
    }
}

TEST_F(TransportStrip, CopyPutsTheCountersTimeOnTheClipboard)
{
    strip->OnTime(61234);
    wxCommandEvent copy(wxEVT_MENU, wxID_COPY);
    copy.SetEventObject(strip);
    ASSERT_TRUE(strip->GetEventHandler()->ProcessEvent(copy));
    wxString text;
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject data;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
        text = data.GetText();
    wxTheClipboard->Close();
    EXPECT_EQ(text, "01:01.234");
}

TEST_F(TransportStrip, ARealClickOnAButtonLeavesTheKeyboardWhereItWas)
{
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }, 5000));
    wxUIActionSimulator mouse;
    mouse.MouseMove(strip->ClientToScreen(Centre(ToolView::kStop)));
    PumpUntil([] { return false; }, 150);
    mouse.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return !keys.empty(); }, 5000));
    mouse.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return keys.size() >= 2; }, 5000));
    EXPECT_EQ(TakeKeys(), (std::vector<std::string> { "down 388", "up 388" }));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(wxWindow::FindFocus(), field);
    EXPECT_FALSE(strip->HasFocus());
}
