#include "Panes/ToolView.h"

#include "Engine/Core/AudioEngine.h"
#include "Foundation/Audio/MeterMode.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Data/Config.h"
#include "UI/Controls/Widgets/PeakMeter.h"
#include "UI/Controls/Widgets/SimpleButton.h"
#include "UI/Controls/Widgets/TimeCounter.h"
#include "UI/Visuals/Graphics/Drawing.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/tooltip.h>

#include <atomic>

namespace {

struct ButtonSpec {
    const char* tip;
    int image;
    int keyCode;
    int frames;
};

// The buttons in creation order: tool tip, picture type, the key code a click sends, frames.
const ButtonSpec kButtons[ToolView::kButtonCount] = {
    { "Go to Zero", 26, WXK_BACK, 4 },
    { "Rewind", 25, WXK_LEFT, 4 },
    { "Stop", 28, WXK_NUMPAD_ADD, 4 },
    { "Play", 22, WXK_NUMPAD0, 6 },
    { "Record", 23, WXK_NUMPAD_SUBTRACT, 6 },
    { "Fast Forward", 11, WXK_RIGHT, 4 },
    { "Go to End", 9, WXK_NUMPAD_DIVIDE, 4 },
    { "VariSpeed", 64, '.', 4 },
    { "VariSpeed", 63, ToolView::kSpeedDisplayKey, 4 },
    { "VariSpeed", 65, ToolView::kSpeedRockerKey, 6 },
};

// Installs the light theme's colour map while the button pictures load (in the dark theme
// nothing), and puts back what was there.
class LightThemeMap {
public:
    LightThemeMap()
    {
        if (IsDarkTheme())
            return;
        m_installed = true;
        m_previous = Drawing::ColorFilter;
        Drawing::ColorFilter = &ToolView::LightThemeColours;
    }
    ~LightThemeMap()
    {
        if (m_installed && Drawing::ColorFilter == &ToolView::LightThemeColours)
            Drawing::ColorFilter = m_previous;
    }
    LightThemeMap(const LightThemeMap&) = delete;
    LightThemeMap& operator=(const LightThemeMap&) = delete;

private:
    bool m_installed = false;
    Drawing::ColorFilterFunction m_previous = nullptr;
};

// The engine's four published meter values (peak left, peak right, level left, level right),
// written by the audio threads; null without an engine.
double* MeterValues()
{
    AudioEngine* engine = AudioEngine::Get();
    return engine ? engine->GetInputMeterValues() : nullptr;
}

double LoadValue(double& value) { return std::atomic_ref<double>(value).load(std::memory_order_relaxed); }
void StoreValue(double& value, double v) { std::atomic_ref<double>(value).store(v, std::memory_order_relaxed); }

} // namespace

ToolView* ToolView::s_instance = nullptr;

wxBEGIN_EVENT_TABLE(ToolView, wxControl)
    EVT_PAINT(ToolView::OnPaint)
    EVT_SIZE(ToolView::OnSize)
    EVT_SYS_COLOUR_CHANGED(ToolView::OnSysColourChanged)
    EVT_LEFT_DOWN(ToolView::OnLeftDown)
    EVT_LEFT_DCLICK(ToolView::OnLeftDown)
    EVT_LEFT_UP(ToolView::OnLeftUp)
    EVT_MOUSE_CAPTURE_LOST(ToolView::OnCaptureLost)
    EVT_KEY_DOWN(ToolView::OnKeyDown)
    EVT_KEY_UP(ToolView::OnKeyUp)
    EVT_CHAR(ToolView::OnChar)
    EVT_KILL_FOCUS(ToolView::OnKillFocus)
    EVT_CONTEXT_MENU(ToolView::OnContextMenu)
    EVT_MENU(ToolView::kRenameCommand, ToolView::OnRename)
    EVT_UPDATE_UI(ToolView::kRenameCommand, ToolView::OnUpdateEnabled)
    EVT_MENU_RANGE(ToolView::kMeterModeFirst, ToolView::kMeterModeLast, ToolView::OnMeterMode)
    EVT_MOTION(ToolView::OnMotion)
    EVT_UPDATE_UI(wxID_COPY, ToolView::OnUpdateEnabled)
    EVT_MENU(wxID_COPY, ToolView::OnCopy)
wxEND_EVENT_TABLE()

uint32_t ToolView::LightThemeColours(uint32_t colour)
{
    // Opaque colours only; the values are alpha, blue, green, red from the top byte down.
    if ((colour & 0xFF000000u) != 0xFF000000u)
        return colour;
    switch (colour & 0xFFFFFFu) {
    case 0xFDFDFB: // (251, 253, 253)
    case 0xFBFBFD: // (253, 251, 251)
        return 0xFF535353u;
    case 0x00A8FF: // (255, 168, 0)
        return 0xFF399EFFu; // (255, 158, 57)
    default:
        return colour;
    }
}

ToolView::ToolView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, position, size, style | wxWANTS_CHARS, wxDefaultValidator, "ToolView");
    SetInitialSize(size);
    AllowFocus(false);
    s_instance = this;
    if (!GetBackgroundTile().IsOk() || GetBackgroundTile().GetWidth() <= 0)
        LoadBackgroundTile(this);

    const int x = CreateButtons();
    CreateMeter(x + 8);
    // The counter's display panel is rendered again for the current theme.
    Resources::ReleaseCached(kCounterImage, false);
    m_counter = new TimeCounter(this, m_meter->GetRect().x + m_meter->GetRect().width + 10, kMeterY, kCounterImage);

    m_toolTip = new wxToolTip(wxString());
    SetToolTip(m_toolTip);
}

ToolView::~ToolView()
{
    if (s_instance == this)
        s_instance = nullptr;
    for (SimpleButton* control : m_controls)
        delete control;
    m_controls.clear();
    delete m_meter;
    delete m_counter;
}

int ToolView::CreateButtons()
{
    const bool dark = IsDarkTheme();
    LightThemeMap map;
    int x = 10, y = 6;
    for (int i = 0; i < kButtonCount; ++i) {
        if (i == kVariSpeed) {
            y = 9;
            x += 6;
        } else if (i == kSpeedDisplay || i == kSpeedRocker) {
            x -= 2;
        }
        const ButtonSpec& spec = kButtons[i];
        // Pictures cached under the other theme's colours are made again under this one's.
        Resources::ReleaseCached(spec.image, false);
        auto* control = new SimpleButton(this, x, y, spec.image, spec.keyCode, spec.frames, -1, -1);
        m_controls.push_back(control);
        x += control->GetRect().width + 1;
        if (!dark && i >= kVariSpeed)
            control->SetFrame(i == kSpeedDisplay ? 2 : 3);
        if (i == kSpeedDisplay) {
            m_speedDisplay = control;
            control->SetFont(Resources::GetFont(6));
            CommandCenter* hub = CommandCenter::Get();
            OnVariSpeed(false, hub ? hub->GetVariSpeedFactor() : 1.0);
        } else if (i == kSpeedRocker) {
            m_speedRocker = control;
        }
    }
    return x;
}

void ToolView::CreateMeter(int x) { m_meter = new PeakMeter(this, x, kMeterY, kMeterImage, kMeterWidth, kMeterHeight); }

void ToolView::RebuildMeter()
{
    wxRect old = m_meter->GetRect();
    delete m_meter;
    m_meter = nullptr;
    CreateMeter(old.x);
    RefreshRect(old.Inflate(1), false);
}

void ToolView::SetMeterMode(int mode)
{
    ToolView* strip = s_instance;
    if (!strip)
        return;
    wxCommandEvent command(wxEVT_MENU, kMeterModeFirst + mode);
    command.SetEventObject(strip);
    strip->GetEventHandler()->ProcessEvent(command);
}

wxString ToolView::GetTipText() const { return m_toolTip ? m_toolTip->GetTip() : wxString(); }

int ToolView::GetShownFrame(int index) const
{
    const SimpleButton* control = m_controls[size_t(index)];
    const CommandCenter* hub = CommandCenter::Get();
    const bool dark = IsDarkTheme();
    if (hub && index == kPlay && hub->GetLoopPlay())
        return dark ? 2 : 3;
    if (hub && index == kRecord && hub->GetRecPreroll())
        return dark ? 3 : 4;
    return control->GetFrame();
}

// Painting

void ToolView::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxRect update = GetUpdateRegion().GetBox();
    const wxBitmap& tile = GetBackgroundTile();
    const int tileWidth = tile.IsOk() ? int(tile.GetWidth() / tile.GetScaleFactor()) : 0;
    if (tileWidth > 0) {
        for (int x = update.x - update.x % tileWidth; x < update.x + update.width; x += tileWidth)
            dc.DrawBitmap(tile, x, 0);
    } else {
        // Without the tile nothing else covers the strip: the theme's window colour does.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
        dc.DrawRectangle(update);
    }

    for (SimpleButton* control : m_controls)
        control->Paint(dc, update);
    for (const int index : { int(kPlay), int(kRecord) }) {
        SimpleButton* control = m_controls[size_t(index)];
        const int shown = GetShownFrame(index), frame = control->GetFrame();
        if (shown == frame)
            continue;
        control->SetFrame(shown);
        control->Paint(dc, update);
        control->SetFrame(frame);
    }

    m_meter->Paint(dc, update);
    m_counter->Paint(dc, update);

    if (m_meterFocus) {
        dc.SetPen(wxPen(wxColour(255, 255, 0), 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(m_meter->GetRect().Inflate(1));
    }
}

void ToolView::OnSize(wxSizeEvent& event)
{
    Refresh(false);
    event.Skip();
}

void ToolView::RefreshControl(const SimpleButton* control)
{
    if (control)
        RefreshRect(control->GetRect(), false);
}

void ToolView::SetButtonFrame(SimpleButton* control, int frame)
{
    if (control && control->SetFrame(frame))
        RefreshControl(control);
}

void ToolView::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    RebuildMeter();
    const bool dark = IsDarkTheme();
    {
        LightThemeMap map;
        for (size_t i = 0; i < m_controls.size(); ++i) {
            SimpleButton* control = m_controls[i];
            Resources::ReleaseCached(control->GetImageType(), false);
            control->ReloadFrames(0);
            if (int(i) >= kVariSpeed)
                control->SetFrame(dark ? 0 : (int(i) == kSpeedDisplay ? 2 : 3));
        }
    }
    CommandCenter* hub = CommandCenter::Get();
    OnVariSpeed(m_variSpeedOn, hub ? hub->GetVariSpeedFactor() : 1.0);
    Refresh(false);
    event.Skip();
}

// Mouse

int ToolView::FindButton(wxPoint point, bool click)
{
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i]->HitTest(point, click ? 1 : 0))
            return int(i);
    return -1;
}

void ToolView::SendKey(wxEventType type, int keyCode, bool control, bool shift, bool alt)
{
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!top)
        return;
    wxKeyEvent key(type);
    key.m_keyCode = keyCode;
    key.m_controlDown = control;
    key.m_shiftDown = shift;
    key.m_altDown = alt;
    key.SetEventObject(this);
    top->GetEventHandler()->ProcessEvent(key);
}

void ToolView::AllowFocus(bool allow)
{
    m_acceptsFocus = allow;
    // The toolkit grabs the keyboard only for a window that says it can take it.
    SetCanFocus(allow);
}

int ToolView::RockerBase() const { return IsDarkTheme() ? 0 : 3; }

void ToolView::PressRocker(bool faster)
{
    SetButtonFrame(m_speedRocker, RockerBase() + (faster ? 1 : 2));
    SendKey(wxEVT_KEY_DOWN, faster ? '.' : ',', false, true, false);
}

void ToolView::ReleaseRocker() { SetButtonFrame(m_speedRocker, RockerBase()); }

void ToolView::OnLeftDown(wxMouseEvent& event)
{
    if (!HasCapture())
        CaptureMouse();
    if (m_meterFocus) {
        m_meterFocus = false;
        RefreshRect(m_meter->GetRect().Inflate(2), false);
    }
    const wxPoint point = event.GetPosition();
    const int index = FindButton(point, true);
    if (index >= 0) {
        SimpleButton* control = m_controls[size_t(index)];
        m_pressed = control;
        CommandCenter* hub = CommandCenter::Get();
        // Exactly Ctrl (the Command modifier on this platform).
        const bool command = event.GetModifiers() == wxMOD_CONTROL;
        int key = control->GetKeyCode();
        bool shift = event.ShiftDown(), send = true;
        if (index == kPlay && command) {
            if (hub)
                hub->SetLoopPlay(!hub->GetLoopPlay());
            send = false;
        } else if (index == kRecord && command) {
            if (hub)
                hub->SetRecPreroll(!hub->GetRecPreroll());
            send = false;
        } else if (index == kSpeedDisplay) {
            m_speedEditing = true;
            if (control->SetFrame(IsDarkTheme() ? 1 : 3)) {
                RefreshControl(control);
                m_tickCount = 0;
                AllowFocus(true);
                SetFocus();
                AllowFocus(false);
            }
        } else if (index == kSpeedRocker) {
            key = point.y < kRockerSplitY ? '.' : ',';
            shift = true;
            RefreshControl(control);
        }
        if (send && key != 0)
            SendKey(wxEVT_KEY_DOWN, key, event.ControlDown(), shift, event.AltDown());
    }
    // The meter's hit clears its overload lights; the counter's opens the time entry, which
    // takes the focus.
    m_meter->HitTest(point, 1);
    AllowFocus(true);
    m_counter->HitTest(point, 1);
    AllowFocus(false);
}

void ToolView::EndPress()
{
    if (!m_pressed)
        return;
    SimpleButton* pressed = m_pressed;
    m_pressed = nullptr;
    SendKey(wxEVT_KEY_UP, pressed->GetKeyCode(), false, false, false);
    ReleaseRocker();
}

void ToolView::OnLeftUp(wxMouseEvent&)
{
    if (HasCapture())
        ReleaseMouse();
    EndPress();
}

void ToolView::OnCaptureLost(wxMouseCaptureLostEvent&) { EndPress(); }

void ToolView::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    int index = FindButton(event.GetPosition(), false);
    if (index == kSpeedDisplay || index == kSpeedRocker)
        index = kVariSpeed;
    if (index >= 0) {
        if (index != m_tipIndex) {
            m_tipIndex = index;
            m_toolTip->SetTip(wxGetTranslation(kButtons[index].tip));
        }
    } else if (m_tipIndex != -1) {
        m_tipIndex = -1;
        m_toolTip->SetTip(wxString());
    }
}

void ToolView::OnContextMenu(wxContextMenuEvent& event)
{
    // A menu asked for from the keyboard has no place: nothing opens.
    if (event.GetPosition() == wxDefaultPosition)
        return;
    const wxPoint point = ScreenToClient(event.GetPosition());
    if (m_meter->HitTest(point, 0)) {
        wxMenu menu;
        const char* names[] = { "Digital QPPM", "BBC PPM", "Peak", "VU", "EBU R128" };
        for (int mode = 0; mode < 5; ++mode)
            menu.AppendRadioItem(kMeterModeFirst + mode, wxGetTranslation(names[mode]));
        const int current = GetMeterMode();
        if (current >= 0 && current < 5)
            menu.Check(kMeterModeFirst + current, true);
        PopupMenu(&menu, point);
    } else if (m_counter->GetRect().Contains(point) && HasFocus()) {
        wxMenu menu;
        menu.Append(wxID_COPY, _("&Copy\tCtrl+C"));
        PopupMenu(&menu, point);
    }
}

// Commands

void ToolView::OnMeterMode(wxCommandEvent& event)
{
    const int mode = event.GetId() - kMeterModeFirst;
    ApplyMeterMode(mode);
    if (N::Config* config = N::Config::Get(true))
        if (N::Element* defaults = config->GetGroup(UString("Audio"), UString("Defaults"))) {
            N::Property value { mode };
            defaults->SetValue(UString("MeterMode"), &value);
            config->SetModified();
        }
    RebuildMeter();
}

void ToolView::OnCopy(wxCommandEvent&)
{
    if (!wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxTextDataObject(FormatMilliseconds(m_counter->GetEditTime())));
    wxTheClipboard->Close();
}

void ToolView::OnRename(wxCommandEvent&) { m_counter->EndEdit(true); }

void ToolView::OnUpdateEnabled(wxUpdateUIEvent& event) { event.Enable(true); }

// Keyboard

void ToolView::OnChar(wxKeyEvent& event)
{
    if (event.CmdDown()) {
        event.Skip();
        return;
    }
    AllowFocus(true);
    const int key = event.GetKeyCode();
    if (key == 'M') {
        m_meterFocus = true;
        SetFocus();
        RefreshRect(m_meter->GetRect().Inflate(2), false);
    } else if (!m_speedEditing && !m_meterFocus) {
        m_counter->OnKey(key);
    }
    AllowFocus(false);
}

void ToolView::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (m_meterFocus) {
        SendKey(wxEVT_KEY_DOWN, key, event.ControlDown(), event.ShiftDown(), event.AltDown());
        event.Skip();
        return;
    }
    switch (key) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        m_counter->EndEdit(true);
        return;
    case WXK_ESCAPE:
    case WXK_NUMPAD_MULTIPLY:
        SendKey(wxEVT_KEY_DOWN, WXK_ESCAPE, event.ControlDown(), event.ShiftDown(), event.AltDown());
        return;
    case WXK_UP:
    case WXK_DOWN:
        if (m_speedEditing) {
            PressRocker(key == WXK_UP);
            return;
        }
        break;
    default:
        break;
    }
    event.Skip();
}

void ToolView::OnKeyUp(wxKeyEvent& event)
{
    ReleaseRocker();
    event.Skip();
    if (m_meterFocus)
        SendKey(wxEVT_KEY_UP, event.GetKeyCode(), event.ControlDown(), event.ShiftDown(), event.AltDown());
}

void ToolView::OnKillFocus(wxFocusEvent& event)
{
    m_counter->EndEdit(false);
    if (m_meterFocus)
        Refresh(false);
    m_speedEditing = false;
    m_meterFocus = false;
    SetButtonFrame(m_speedDisplay, IsDarkTheme() ? 0 : 2);
    ReleaseRocker();
    event.Skip();
}

// Transport listener

void ToolView::OnCommand(int code, int key, bool flag)
{
    if (code == CommandCenter::kVariSpeedCommand) {
        SetButtonFrame(m_speedRocker, RockerBase() + (flag ? (key == '.' ? 1 : 2) : 0));
        return;
    }
    for (SimpleButton* control : m_controls)
        if (control->GetKeyCode() == key) {
            SetButtonFrame(control, flag ? 1 : 0);
            break;
        }
    if (key == 0 && code == 32)
        RefreshControl(m_controls[kPlay]);
    else if (key == 0 && code == 15)
        RefreshControl(m_controls[kRecord]);
}

void ToolView::OnTime(int ms) { m_counter->SetTime(ms); }

void ToolView::OnTimeOrigin(int originMs, int) { m_counter->SetOrigin(originMs); }

void ToolView::OnMarkPoint(int ms, bool isOut, bool, int) { m_counter->SetMarkPoint(ms, isOut ? 1 : 0); }

void ToolView::OnVariSpeed(bool on, double factor)
{
    const bool dark = IsDarkTheme();
    if (m_speedDisplay) {
        m_speedDisplay->textColour = dark ? wxColour(185, 185, 185) : wxColour(83, 83, 83);
        m_speedDisplay->SetLabel(UString(wxString::Format("%gx", factor)));
        RefreshControl(m_speedDisplay);
    }
    m_tickCount = 0;
    m_variSpeedOn = on;
    if (m_controls.size() > size_t(kVariSpeed))
        SetButtonFrame(m_controls[kVariSpeed], int(on) + (dark ? 0 : 2));
}

void ToolView::OnTimer()
{
    double values[4] = { 0.0, 0.0, 0.0, 0.0 };
    double* published = MeterValues();
    if (published)
        for (int i = 0; i < 4; ++i)
            values[i] = LoadValue(published[i]);
    m_meter->SetLevels(values[0], values[1], values[2], values[3]);
    if (published) {
        StoreValue(published[0], 0.0);
        StoreValue(published[1], 0.0);
        const bool loudness = GetMeterMode() == 4;
        for (int i = 2; i < 4; ++i) {
            if (!loudness)
                StoreValue(published[i], 0.0);
            else if (values[i] > -100.0)
                StoreValue(published[i], values[i] - 1.0);
        }
    }

    if (++m_tickCount % kBlinkTicks != 0)
        return;
    m_counter->Blink();
    const CommandCenter* hub = CommandCenter::Get();
    SimpleButton* record = m_controls[kRecord];
    if (hub && hub->GetState() < CommandCenter::kCueForward && hub->IsArmed() && record->GetFrame() == 0)
        SetButtonFrame(record, 2);
    else if (record->GetFrame() == 2)
        SetButtonFrame(record, 0);
    if (m_speedEditing) {
        const int base = IsDarkTheme() ? 0 : 2;
        SetButtonFrame(m_speedDisplay, m_speedDisplay->GetFrame() == base ? base + 1 : base);
    }
}
