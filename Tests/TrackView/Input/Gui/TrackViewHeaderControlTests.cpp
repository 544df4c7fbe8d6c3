// The track header controls and the header menus, driven by presses, drags and moves sent
// through the view's mouse handlers: the rows and buttons of a header by height, the level and
// pan knobs with their gain tip, the record, mute and solo buttons, the track height border, the
// track, input and effect-slot menus read from their builders and from the pop-up step, the
// button tips and the repaint of a row from a worker thread.
#include "TrackViewGestureFixture.h"

#include "Effects/Builtin/QuillstoneFFT.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Effects/Plugins/PluginManager.h"
#include "Effects/TestEffects.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Devices/AudioDevices.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/Transport/EngineRecordCalls.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Events/ProgramEvents.h"
#include "TrackView/Input/TrackViewGainTip.h"
#include "UI/Controls/Widgets/InlineEdit.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <wx/menu.h>
#include <wx/tooltip.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace TrackViewTest;

namespace {

// At the interface scale 1: the ruler's bottom, the header width and the slider ends.
constexpr int kRuler = 29;
constexpr int kHeader = 134;

// The labels of a menu's items in order ("-" for a separator, "label >" for a submenu).
std::vector<std::string> Labels(const wxMenu& menu)
{
    std::vector<std::string> labels;
    for (size_t k = 0; k < menu.GetMenuItemCount(); ++k) {
        const wxMenuItem* item = menu.FindItemByPosition(k);
        if (item->IsSeparator())
            labels.push_back("-");
        else
            labels.push_back(item->GetItemLabel().ToStdString() + (item->GetSubMenu() ? " >" : ""));
    }
    return labels;
}

// What the pop-up step of the view was asked to show.
struct Popup {
    int count = 0;
    std::vector<std::string> labels;
    wxPoint point;
    int menuTrack = -2;
    int inputMenuTrack = -2;
};

class TrackViewHeaderControls : public TrackViewGestureFixture {
protected:
    void SetUp() override
    {
        TrackViewGestureFixture::SetUp();
        TrackView::MenuPopupHook() = [this](TrackView& shown, wxMenu& menu, const wxPoint& point) {
            ++popup.count;
            popup.labels = Labels(menu);
            popup.point = point;
            popup.menuTrack = shown.GetMenuTrack();
            popup.inputMenuTrack = shown.GetInputMenuTrack();
        };
    }

    void TearDown() override
    {
        TrackView::MenuPopupHook() = nullptr;
        TrackViewGestureFixture::TearDown();
    }

    Track* AddMaster()
    {
        Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
        auto* master = new Track(UString("Master"), int32_t(tracks.size()), Track::kMaster);
        tracks.push_back(master);
        return master;
    }

    Track* TrackAt(int t) { return Session::GetCurrent()->GetTracks()[size_t(t)]; }
    int Top(int t) { return view->GetTrackY(t); }
    // The button strip's middle row for a track of the height in points (at scale 1).
    int StripY(int t, int h) { return Top(t) + (h < 69 ? 28 : h <= 90 ? 48 : 68) + 10; }
    // The middle of a button of the strip.
    static int ButtonX(int button)
    {
        const int middles[] = { 17, 39, 61, 88, 112 };
        return middles[button];
    }
    int LevelY(int t) { return Top(t) + 37; }
    int PanY(int t) { return Top(t) + 57; }

    Popup popup;
};

// The real hub over an engine on the test stream, the recorder's track calls scripted: arming
// succeeds, the input gain is kept per track, and the record start succeeds so that the
// transport can be put into state 15.
class TrackViewHeaderEngine : public TrackViewHeaderControls {
protected:
    void SetUp() override
    {
        TrackViewHeaderControls::SetUp();
        Gains().clear();
        Routed().clear();
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        EngineRecordCalls& calls = GetEngineRecordCalls();
        calls.EnableTrackStream = [](AudioEngine&, int, bool, int) { return true; };
        calls.GetTrackInputVolume = [](AudioEngine&, int track) { return Gains()[track]; };
        calls.SetTrackInputVolume = [](AudioEngine&, int track, double gain) { return Gains()[track] = gain; };
        calls.TrackHasInput = [](AudioEngine&, int track) { return Routed()[track]; };
        calls.RouteTrackInput = [](AudioEngine&, int track, int mode) {
            Routed()[track] = mode != 0;
            return true;
        };
        calls.StartRecord = [](AudioEngine&, int, int) { return true; };
        hub->OpenAudio(wxString(), false);
        SetTestInputs();
    }

    void TearDown() override
    {
        if (hub)
            hub->Stop();
        TrackViewHeaderControls::TearDown();
        ResetEngineRecordCalls();
        AudioEngine::SetStreamFactory(nullptr);
        AudioDevices::Get().Clear();
    }

    static std::map<int, double>& Gains()
    {
        static std::map<int, double> gains;
        return gains;
    }
    static std::map<int, bool>& Routed()
    {
        static std::map<int, bool> routed;
        return routed;
    }
};

} // namespace

TEST_F(TrackViewHeaderControls, RowsAndButtonsFollowTheHeightAndTheDrawnControls)
{
    AddTrack("A");
    CreateView(wxSize(900, 600));
    // dy below the track's top -> row, by height in points (rows tested in order).
    const struct {
        double h;
        int dy;
        int row;
    } rows[] = {
        { 120, 4, -1 }, { 120, 5, 0 }, { 120, 22, 0 }, { 120, 23, -1 },
        { 120, 29, 1 }, { 120, 46, 1 }, { 120, 49, 2 }, { 120, 66, 2 }, { 120, 68, 3 }, { 120, 90, 3 },
        { 120, 92, 4 }, { 120, 110, 4 }, { 120, 111, -1 },
        // 69 to 90 points: the level slider, no pan slider, the strip below the level row.
        { 90, 37, 1 }, { 90, 49, 3 }, { 90, 70, 3 }, { 69, 37, 1 },
        // 68 points or less: no slider rows, the strip right below the name.
        { 68, 29, 3 }, { 68, 37, 3 }, { 51, 50, 3 },
        // Below 51 points the strip is not drawn, and no input box up to 112 points.
        { 50, 37, -1 }, { 90, 80, -1 }, { 112, 95, -1 }, { 113, 95, 4 },
    };
    for (const auto& c : rows)
        EXPECT_EQ(view->HeaderRow(0, c.dy, c.h), c.row) << c.h << " points, dy " << c.dy;
    EXPECT_EQ(view->HeaderRow(1, 10, 120), -1);

    // Boundary pixels belong to the lower button.
    const struct {
        int x, button;
    } buttons[] = { { 5, -1 }, { 6, 0 }, { 28, 0 }, { 29, 1 }, { 50, 1 }, { 51, 2 }, { 72, 2 }, { 73, 3 },
        { 104, 3 }, { 105, 4 }, { 120, 4 }, { 121, -1 } };
    for (const auto& c : buttons)
        EXPECT_EQ(TrackView::HeaderButton(c.x), c.button) << c.x;
}

TEST_F(TrackViewHeaderControls, LevelKnobClicksSetTheVolumeAndTheGrooveOnlySelects)
{
    AddTrack("A", 120);
    Track* b = AddTrack("B", 120);
    CreateView(wxSize(900, 600));
    ASSERT_EQ(view->GetCurrentTrack(), 0);
    // The knob of 0 dB covers x 92 to 103; the volume at x is (x - 109) / 2 + 6.
    const struct {
        int x;
        double before, after;
        bool tip;
    } clicks[] = {
        { 60, 0.0, 0.0, false },   // the groove away from the knob only selects
        { 97, 0.0, 0.0, true },    // at the knob's own value
        { 93, 0.0, 0.0, true },    // within 2 dB it stays
        { 92, 0.0, -2.5, true },   // beyond 2 dB it takes the value at x
        { 140, 0.0, 0.0, false },  // right of the slider
    };
    for (const auto& c : clicks) {
        b->SetVolume(c.before);
        view->SelectTrack(0, 0, false, false, false, false);
        Press(c.x, LevelY(1));
        EXPECT_EQ(view->GetCurrentTrack(), 1) << c.x;
        EXPECT_DOUBLE_EQ(b->GetVolume(), c.after) << c.x;
        ASSERT_EQ(view->GetGainTip() != nullptr, c.tip) << c.x;
        if (c.tip) {
            EXPECT_DOUBLE_EQ(view->GetGainTip()->gain, c.after);
            EXPECT_EQ(view->GetDragMode(), 7);
        }
        Release(c.x, LevelY(1));
    }

    // A double click on the knob resets it to 0 dB and starts no drag.
    b->SetVolume(-10.0);
    const int knob = 2 * (-10 - 6) + 102;
    DoubleClick(knob + 7, LevelY(1));
    EXPECT_DOUBLE_EQ(b->GetVolume(), 0.0);
    EXPECT_EQ(view->GetDragMode(), 0);
}

TEST_F(TrackViewHeaderControls, LevelDragsSetTheVolumeShownInTheTip)
{
    Track* a = AddTrack("A", 120);
    CreateView(wxSize(900, 600));

    // To the far left: silence, which the tip shows as dashes against a start of 0 dB.
    Press(97, LevelY(0));
    ASSERT_NE(view->GetGainTip(), nullptr);
    Move(60, LevelY(0));
    EXPECT_DOUBLE_EQ(a->GetVolume(), -18.5);
    EXPECT_EQ(view->GetGainTip()->GetText(), "-18.5  dB");
    Move(10, LevelY(0));
    EXPECT_DOUBLE_EQ(a->GetVolume(), -96.0);
    EXPECT_EQ(view->GetGainTip()->GetText(), "  --------  ");
    Release(10, LevelY(0));
    // A press on a silent track's knob starts its tip from 0 dB.
    Press(26, LevelY(0));
    ASSERT_NE(view->GetGainTip(), nullptr);
    EXPECT_DOUBLE_EQ(view->GetGainTip()->startGain, 0.0);
    Release(26, LevelY(0));

    // With Command a tenth of a dB per pixel, up to +6 dB.
    a->SetVolume(0.0);
    Press(97, LevelY(0), wxMOD_CONTROL);
    Move(107, LevelY(0), wxMOD_CONTROL);
    EXPECT_NEAR(a->GetVolume(), 1.0, 1e-9);
    Move(112, LevelY(0), wxMOD_CONTROL);
    EXPECT_NEAR(a->GetVolume(), 1.5, 1e-9);
    Move(109, LevelY(0), wxMOD_CONTROL);
    EXPECT_NEAR(a->GetVolume(), 1.2, 1e-9);
    Move(400, LevelY(0), wxMOD_CONTROL);
    EXPECT_DOUBLE_EQ(a->GetVolume(), 6.0);
    Release(400, LevelY(0), wxMOD_CONTROL);
    EXPECT_EQ(view->GetGainTip(), nullptr);
}

TEST_F(TrackViewHeaderControls, PanKnobClicksDragsAndTheCentreCatch)
{
    Track* a = AddTrack("A", 120);
    CreateView(wxSize(900, 600));
    // Pan 0 puts the knob at 62 (hits 64 to 75); the pan at x is (69 - x) / 40.
    Press(80, PanY(0));
    EXPECT_EQ(view->GetGainTip(), nullptr);
    Release(80, PanY(0));
    Press(71, PanY(0));
    EXPECT_DOUBLE_EQ(a->GetPan(), -0.05);
    ASSERT_NE(view->GetGainTip(), nullptr);
    EXPECT_EQ(view->GetDragMode(), 8);
    Move(49, PanY(0));
    EXPECT_DOUBLE_EQ(a->GetPan(), 0.5);
    const wxString text = view->GetGainTip()->GetText();
    EXPECT_TRUE(text.Contains("75") && text.Contains("25")) << text;
    // From 0.5 towards the centre a value within 0.1 of it catches at 0 ...
    Move(67, PanY(0));
    EXPECT_DOUBLE_EQ(a->GetPan(), 0.0);
    // ... and from the other side it does not.
    Move(89, PanY(0));
    EXPECT_DOUBLE_EQ(a->GetPan(), -0.5);
    Move(67, PanY(0));
    EXPECT_DOUBLE_EQ(a->GetPan(), 0.05);
    Release(67, PanY(0));

    // A double click on the knob centres it.
    a->SetPan(-0.5);
    DoubleClick(62 + 20 + 7, PanY(0));
    EXPECT_DOUBLE_EQ(a->GetPan(), 0.0);
}

TEST_F(TrackViewHeaderEngine, AnArmedTracksSliderSetsTheInputGain)
{
    Track* a = AddTrack("A", 120);
    CreateView(wxSize(900, 600));
    a->SetArmed(true);
    a->SetVolume(-3.0);
    Press(64, LevelY(0));
    EXPECT_DOUBLE_EQ(Gains()[0], 0.5);
    EXPECT_EQ(view->GetDragMode(), 7);
    Move(84, LevelY(0));
    EXPECT_DOUBLE_EQ(Gains()[0], 0.75);
    Move(300, LevelY(0));
    EXPECT_DOUBLE_EQ(Gains()[0], 1.0);
    Release(300, LevelY(0));
    EXPECT_DOUBLE_EQ(a->GetVolume(), -3.0);

    // Command left of the slider toggles the input routing.
    Click(12, LevelY(0), wxMOD_CONTROL);
    EXPECT_TRUE(Routed()[0]);
    Click(12, LevelY(0), wxMOD_CONTROL);
    EXPECT_FALSE(Routed()[0]);
    Click(12, LevelY(0));
    EXPECT_FALSE(Routed()[0]);
}

TEST_F(TrackViewHeaderControls, OptionClickOnMuteOrSoloFlipsEveryTrackInTheSameState)
{
    Track* a = AddTrack("A");
    Track* b = AddTrack("B");
    Track* c = AddTrack("C");
    Track* master = AddMaster();
    a->SetMute(true);
    c->SetMute(true);
    CreateView(wxSize(900, 600));

    Click(ButtonX(1), StripY(0, 90), wxMOD_ALT);
    EXPECT_FALSE(a->IsMuted());
    EXPECT_FALSE(b->IsMuted());
    EXPECT_FALSE(c->IsMuted());
    Click(ButtonX(1), StripY(1, 90), wxMOD_ALT);
    EXPECT_TRUE(a->IsMuted() && b->IsMuted() && c->IsMuted());
    EXPECT_FALSE(master->IsMuted());
    // A plain click toggles its own track only.
    Click(ButtonX(1), StripY(1, 90));
    EXPECT_TRUE(a->IsMuted());
    EXPECT_FALSE(b->IsMuted());

    // Solo counts a solo suspended by mute: A and C soloed while muted.
    a->SetSolo(true);
    a->SetMute(false);
    a->SetMute(true);
    ASSERT_TRUE(a->HasFlag(Track::kSoloSuspended));
    Click(ButtonX(2), StripY(1, 90));
    ASSERT_TRUE(b->IsSoloed());
    Click(ButtonX(2), StripY(0, 90), wxMOD_ALT);
    EXPECT_FALSE(a->HasFlag(Track::kSolo | Track::kSoloSuspended));
    EXPECT_FALSE(b->IsSoloed());
    EXPECT_FALSE(c->IsSoloed());
    Click(ButtonX(2), StripY(2, 90), wxMOD_ALT);
    EXPECT_TRUE(b->IsSoloed() && c->IsSoloed());
    EXPECT_FALSE(master->IsSoloed());
    EXPECT_EQ(Track::GetSoloCount(), 3);
}

TEST_F(TrackViewHeaderEngine, ArmRecordArmsTheLinkAndNeverTheMasterOrWhilePlaying)
{
    Track* a = AddTrack("A");
    Track* b = AddTrack("B");
    Track* c = AddTrack("C");
    Track* master = AddMaster();
    a->SetInput(UString("Mic A"));
    b->SetInput(UString("Desk"));
    c->SetInput(UString("Mic B"));
    auto link = std::make_unique<Track::List>(Track::List { a, c });
    Session::GetCurrent()->GetTrackLinks().push_back(std::move(link));
    CreateView(wxSize(900, 600));

    Click(ButtonX(0), StripY(0, 90));
    EXPECT_TRUE(a->IsRecording());
    EXPECT_TRUE(c->IsRecording());
    EXPECT_FALSE(b->IsRecording());
    // With Shift only the clicked track of the link.
    Click(ButtonX(0), StripY(2, 90), wxMOD_SHIFT);
    EXPECT_TRUE(a->IsRecording());
    EXPECT_FALSE(c->IsRecording());
    // The link toggles the tracks in this track's state: C arms, A stays armed.
    Click(ButtonX(0), StripY(2, 90));
    EXPECT_TRUE(a->IsRecording() && c->IsRecording());
    Click(ButtonX(0), StripY(0, 90));
    EXPECT_FALSE(a->IsRecording() || c->IsRecording());

    // The master track has no record button; its strip starts right of it.
    const int current = view->GetCurrentTrack();
    Click(ButtonX(0), StripY(3, 90));
    EXPECT_FALSE(master->IsRecording());
    EXPECT_EQ(view->GetCurrentTrack(), current);

    ASSERT_TRUE(hub->SetState(15));
    Click(ButtonX(0), StripY(1, 90));
    EXPECT_FALSE(b->IsRecording());
}

TEST_F(TrackViewHeaderControls, BorderDragsResizeOneTrackOrAllAndTheSessionKeepsThem)
{
    AddTrack("A");
    AddTrack("B");
    AddTrack("C");
    Add(0, 0, 1000);
    CreateView(wxSize(900, 700));
    ASSERT_EQ(view->GetDefaultTrackHeight(), 90);
    const int border = Top(1);
    ASSERT_EQ(view->HitTest(60, border + 1, false, nullptr), HitTrackBorder);

    // A plain drag: only the track above the border, never below 28.
    Press(60, border + 1);
    Move(60, border + 21);
    EXPECT_EQ(TrackAt(0)->GetHeight(), 110);
    EXPECT_EQ(TrackAt(1)->GetHeight(), 0);
    EXPECT_EQ(Top(1), kRuler + 110);
    Move(60, border - 70);
    EXPECT_EQ(TrackAt(0)->GetHeight(), 28);
    EXPECT_EQ(Top(1), kRuler + 28);
    Release(60, border - 70);
    EXPECT_EQ(view->GetDefaultTrackHeight(), 90);

    // With Option every track takes the default, which moves by the drag.
    const int lower = Top(2);
    Press(60, lower + 1, wxMOD_ALT);
    Move(60, lower + 31, wxMOD_ALT);
    Release(60, lower + 31, wxMOD_ALT);
    EXPECT_EQ(view->GetDefaultTrackHeight(), 120);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(TrackAt(t)->GetHeight(), 0) << t;
    EXPECT_EQ(Top(2) - Top(0), 240);
    // The view scrolls back to fit the tracks before the next press.
    WaitFor([&] { return view->GetScrollY() == 0 && view->GetSmoothTarget() < 0; });

    // A plain drag again, then the session saved and opened; the button goes up where the
    // last move left the pointer.
    const int second = Top(1);
    Press(60, second + 1);
    Move(60, second + 11);
    Release(60, second + 11);
    ASSERT_EQ(TrackAt(0)->GetHeight(), 130);
    ASSERT_TRUE(SaveAndOpen());
    EXPECT_EQ(TrackAt(0)->GetHeight(), 130);
    EXPECT_EQ(TrackAt(1)->GetHeight(), 0);
    EXPECT_EQ(view->GetDefaultTrackHeight(), 120);
    EXPECT_EQ(Top(2) - Top(0), 250);
}

TEST_F(TrackViewHeaderControls, NameClicksSelectAndADoubleClickOpensTheEditor)
{
    AddTrack("Voice");
    AddTrack("Music");
    CreateView(wxSize(900, 600));
    view->SelectTrack(0, 0, false, false, false, false);
    view->SelectTrack(1, wxMOD_SHIFT, false, false, true, false);
    ASSERT_TRUE(view->AreAllTracksSelected());
    Click(40, Top(1) + 12);
    EXPECT_FALSE(view->AreAllTracksSelected());
    EXPECT_FALSE(view->HasTrackFlags());
    EXPECT_EQ(view->GetCurrentTrack(), 1);

    Region* region = Add(0, 0, 1000);
    view->SelectRegion(region, false, false, true);
    DoubleClick(40, Top(1) + 12);
    EXPECT_TRUE(view->GetSelectedRegions().empty());
    InlineEdit* editor = nullptr;
    for (wxWindow* child : view->GetChildren())
        if (auto* found = dynamic_cast<InlineEdit*>(child))
            editor = found;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetValue(), "Music");
    // The editor sits 2 pixels above the point it is given, over the name's text.
    EXPECT_EQ(editor->GetPosition(), wxPoint(8, Top(1) + 3));
    EXPECT_EQ(editor->GetFont(), view->GetViewFont(3));
    editor->Close();
}

TEST_F(TrackViewHeaderControls, TheTrackMenuByProfilesTransportAndMasterTrack)
{
    const std::string folder = QuillstoneFFT::GetProfileFolder().c_str();
    GetUserDataFolder(true);
    std::filesystem::remove_all(folder);
    AddTrack("A");
    Track* master = AddMaster();
    CreateView(wxSize(900, 600));

    // Only the generic profile: a plain item.
    std::unique_ptr<wxMenu> menu = view->CreateTrackHeaderMenu(TrackAt(0));
    EXPECT_EQ(Labels(*menu),
        (std::vector<std::string> { "&Apply Profile", "-", "&Learn Profile", "-", "&Add Track", "&Delete Track" }));
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 6383);
    EXPECT_EQ(menu->FindItemByPosition(2)->GetId(), 6302);
    EXPECT_EQ(menu->FindItemByPosition(4)->GetId(), 6141);
    EXPECT_EQ(menu->FindItemByPosition(5)->GetId(), 6143);

    // Two profile files and the generic one: a submenu of three.
    std::filesystem::create_directories(folder);
    for (const char* name : { "Deep_Voice.qsvp", "Host.qsvp" })
        std::ofstream(folder + "/" + name) << "<Profile/>";
    menu = view->CreateTrackHeaderMenu(TrackAt(0));
    ASSERT_EQ(Labels(*menu)[0], "&Apply Profile >");
    const wxMenu* profiles = menu->FindItemByPosition(0)->GetSubMenu();
    ASSERT_EQ(profiles->GetMenuItemCount(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(profiles->FindItemByPosition(k)->GetId(), 6383 + int(k));

    // At most 16 profiles: the ids stop before the update dialog's 6399.
    for (int k = 0; k < 20; ++k)
        std::ofstream(folder + "/Voice " + std::to_string(k) + ".qsvp") << "<Profile/>";
    menu = view->CreateTrackHeaderMenu(TrackAt(0));
    profiles = menu->FindItemByPosition(0)->GetSubMenu();
    ASSERT_EQ(profiles->GetMenuItemCount(), 16u);
    EXPECT_EQ(profiles->FindItemByPosition(15)->GetId(), 6398);
    std::filesystem::remove_all(folder);

    // A master track: no profile items, and with one in the session no "Add &Master Track".
    EXPECT_FALSE(view->CanAddMasterTrack());
    EXPECT_EQ(Labels(*view->CreateTrackHeaderMenu(master)),
        (std::vector<std::string> { "&Add Track", "&Delete Track" }));
    Session::GetCurrent()->GetTracks().pop_back();
    master->Release();
    view->ResetView(true);
    EXPECT_TRUE(view->CanAddMasterTrack());
    EXPECT_EQ(Labels(*view->CreateTrackHeaderMenu(TrackAt(0))).back(), "&Delete Track");
    EXPECT_EQ(Labels(*view->CreateTrackHeaderMenu(TrackAt(0))).size(), 7u);

    // "More..." pops the menu up below the strip, the menu track set meanwhile.
    Click(ButtonX(4), StripY(0, 90));
    EXPECT_EQ(popup.count, 1);
    EXPECT_EQ(popup.menuTrack, 0);
    EXPECT_EQ(popup.point, wxPoint(3 * 22 + 32 + 6, Top(0) + 2 + 62 + 22));
    EXPECT_EQ(popup.labels.back(), "&Delete Track");
    EXPECT_EQ(view->GetMenuTrack(), -1);
    EXPECT_EQ(view->GetDragMode(), 0);
}

TEST_F(TrackViewHeaderEngine, WhilePlayingTheTrackMenuHasNoTrackItems)
{
    AddTrack("A");
    Track* master = AddMaster();
    Track* armed = AddTrack("Armed", 120);
    AddTrack("Free", 120);
    // An input no device has: the take makes no file for it.
    armed->SetInput(UString("Missing device"));
    CreateView(wxSize(900, 700));
    armed->SetArmed(true);
    ASSERT_TRUE(hub->SetState(15));
    EXPECT_EQ(Labels(*view->CreateTrackHeaderMenu(TrackAt(0))),
        (std::vector<std::string> { "&Apply Profile", "-", "&Learn Profile" }));
    // A master track's menu is empty but still shown.
    EXPECT_TRUE(Labels(*view->CreateTrackHeaderMenu(master)).empty());
    Click(ButtonX(4), StripY(1, 90));
    EXPECT_EQ(popup.count, 1);
    EXPECT_TRUE(popup.labels.empty());
    EXPECT_EQ(popup.menuTrack, 1);

    // Meanwhile an armed track's input stays; another track's can change.
    Click(40, Top(2) + 100);
    EXPECT_EQ(popup.count, 1);
    Click(40, Top(3) + 100);
    EXPECT_EQ(popup.count, 2);
    EXPECT_EQ(popup.inputMenuTrack, 3);
}

TEST_F(TrackViewHeaderControls, TheInputMenuChecksTheTrackInputAndSkipsTheMaster)
{
    AudioDevices& devices = AudioDevices::Get();
    devices.Clear();
    devices.AddDevice(0, UString("Mic A"), 2, 1, 48000);
    devices.AddDevice(1, UString("Desk"), 2, 2, 48000);
    Track* a = AddTrack("A", 120);
    AddMaster()->SetHeight(120);
    a->SetInput(UString("Mic A"));
    CreateView(wxSize(900, 700));

    std::unique_ptr<wxMenu> menu = view->CreateInputMenu(a);
    ASSERT_GE(menu->GetMenuItemCount(), 3u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 28371);
    EXPECT_FALSE(menu->FindItemByPosition(0)->IsChecked());
    EXPECT_EQ(menu->FindItemByPosition(1)->GetItemLabelText(), "Mic A");
    EXPECT_TRUE(menu->FindItemByPosition(1)->IsChecked());
    EXPECT_NE(menu->FindItemByPosition(2)->GetSubMenu(), nullptr);

    Click(40, Top(0) + 100);
    EXPECT_EQ(popup.count, 1);
    EXPECT_EQ(popup.inputMenuTrack, 0);
    EXPECT_EQ(popup.point, wxPoint(6, Top(0) + 90 + 18 + 4));
    Click(40, Top(1) + 100);
    EXPECT_EQ(popup.count, 1);
    devices.Clear();
}

TEST_F(TrackViewHeaderControls, EffectSlotsToggleTakeAndOfferTheirMenus)
{
    Track* track = AddTrack("Voice", 200);
    AddTrack("Music");
    auto log = std::make_shared<TestEffects::EffectLog>();
    N::Ref<PluginCollection> chain(new PluginCollection);
    N::Ref<Plugin> effect(new Plugin(TestEffects::TestEffect::Create({}, log), 1, UString()));
    const N::Property slot(1);
    effect->SetValue(UString("Id"), &slot);
    effect->SetValue(N::Names::Name(), N::Property(UString("Quillstone Compressor")));
    chain->Add(effect.get());
    track->SetEffects(chain.get());
    CreateView(wxSize(900, 600));

    // The effects button opens the panel; a paint lays its switches out.
    Click(ButtonX(3), StripY(0, 200));
    ASSERT_EQ(view->GetEffectsTrack(), 0);
    const wxRect panel = view->GetEffectsRect();
    DrawView();
    const int slotY = [&](int n) { return panel.y + 30 + 20 * n + 8; }(1);
    const wxImage before = DrawView();

    // The switch toggles "Bypass" and repaints the panel.
    view->TakeDirtyRect();
    Click(panel.x + 12, slotY);
    EXPECT_TRUE(effect->IsBypassed());
    EXPECT_TRUE(view->GetDirtyRect().Contains(panel));
    const wxImage after = DrawView();
    bool changed = false;
    for (int x = panel.x + 5; x < panel.x + 23 && !changed; ++x)
        for (int y = slotY - 8; y < slotY + 8 && !changed; ++y)
            changed = At(before, x, y) != At(after, x, y);
    EXPECT_TRUE(changed);
    Click(panel.x + 12, slotY);
    EXPECT_FALSE(effect->IsBypassed());

    // Right of the switch the press takes the effect to drag, until the release.
    Press(panel.x + 60, slotY);
    EXPECT_EQ(view->GetPluginDrag(), effect.get());
    EXPECT_EQ(view->GetEffectMenuSlot(), 1);
    Release(panel.x + 60, slotY);
    EXPECT_EQ(view->GetPluginDrag(), nullptr);
    EXPECT_FALSE(effect->IsBypassed());
    EXPECT_EQ(popup.count, 0);

    // An empty slot's menu: the effects, then the presets; no "&None".
    Click(panel.x + 60, slotY + 20);
    ASSERT_EQ(popup.count, 1);
    EXPECT_EQ(view->GetEffectMenuSlot(), 2);
    EXPECT_EQ(popup.point, wxPoint(panel.x + 60, slotY + 20));
    EXPECT_EQ(std::count(popup.labels.begin(), popup.labels.end(), "&None"), 0);
    EXPECT_EQ(popup.labels.back(), "Presets >");
    // The filled slot's menu from the context form: "&None" and a separator on top.
    EXPECT_TRUE(view->ShowEffectStackMenu(panel.x + 60, slotY, 0, true));
    ASSERT_EQ(popup.count, 2);
    ASSERT_GE(popup.labels.size(), 3u);
    EXPECT_EQ(popup.labels[0], "&None");
    EXPECT_EQ(popup.labels[1], "-");

    // The built menu: ids of the effects from 28672, "Save Stack..." only for a chain with effects.
    std::unique_ptr<wxMenu> menu = view->CreateEffectSlotMenu(chain.get(), true);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 28671);
    EXPECT_GE(menu->FindItemByPosition(2)->GetId(), 28672);
    EXPECT_LE(menu->FindItemByPosition(2)->GetId(), 29695);
    EXPECT_TRUE(menu->IsEnabled(6342));
    EXPECT_NE(menu->FindItem(6341), nullptr);
    N::Ref<PluginCollection> empty(new PluginCollection);
    EXPECT_FALSE(view->CreateEffectSlotMenu(empty.get(), false)->IsEnabled(6342));
    EXPECT_FALSE(view->CreateEffectSlotMenu(nullptr, false)->IsEnabled(6342));

    // Below the six slots nothing happens; the close box closes the panel.
    EXPECT_FALSE(view->ShowEffectStackMenu(panel.x + 60, panel.y + 30 + 6 * 20 + 5, 0, true));
    EXPECT_EQ(popup.count, 2);
    Click(panel.x + panel.width - 5, panel.y + 5);
    EXPECT_EQ(view->GetEffectsTrack(), -1);
    // The effects button of the panel's own track closes it too.
    Click(ButtonX(3), StripY(0, 200));
    EXPECT_EQ(view->GetEffectsTrack(), 0);
    Click(ButtonX(3), StripY(0, 200));
    EXPECT_EQ(view->GetEffectsTrack(), -1);
    track->SetEffects(nullptr);
}

TEST_F(TrackViewHeaderControls, ButtonTipsFollowThePointer)
{
    AddTrack("A");
    AddMaster();
    CreateView(wxSize(900, 600));
    const auto hover = [&](int x, int y) {
        Mouse(wxEVT_MOTION, x, y, 0, false);
        return view->GetToolTipText().ToStdString();
    };
    EXPECT_EQ(hover(ButtonX(1), StripY(0, 90)), "Mute");
    EXPECT_EQ(view->GetTipButton(), 1);
    wxToolTip* tip = view->GetToolTip();
    EXPECT_EQ(hover(ButtonX(1) + 4, StripY(0, 90)), "Mute");
    EXPECT_EQ(hover(ButtonX(2), StripY(0, 90)), "Solo");
    EXPECT_EQ(view->GetTipButton(), 2);
    EXPECT_EQ(view->GetToolTip(), tip);
    EXPECT_EQ(hover(ButtonX(3), StripY(0, 90)), "Effects");
    EXPECT_EQ(hover(ButtonX(4), StripY(0, 90)), "More...");
    EXPECT_EQ(hover(ButtonX(0), StripY(0, 90)), "Arm Record");
    // The master's strip has no record, mute or solo tips; off the header the tip goes.
    EXPECT_EQ(hover(ButtonX(1), StripY(1, 90)), "");
    EXPECT_EQ(view->GetTipButton(), -1);
    EXPECT_EQ(hover(ButtonX(3), StripY(1, 90)), "Effects");
    EXPECT_EQ(hover(400, StripY(1, 90)), "");
    EXPECT_EQ(view->GetTipButton(), -1);
}

TEST_F(TrackViewHeaderControls, RowRepaintsMergeAndAWorkerPostsThem)
{
    AddTrack("A");
    AddTrack("B");
    CreateView(wxSize(900, 600));
    WaitFor([] { return false; }, 100);
    int posted = 0;
    view->Bind(TrackViewRefreshEvent, [&](wxCommandEvent& event) {
        ++posted;
        event.Skip();
    });
    const wxRect row(2, Top(1) + 1, view->GetUsableWidth(), 88);

    view->TakeDirtyRect();
    view->RefreshTrackRow(5);
    view->RefreshTrackRow(-1);
    EXPECT_TRUE(view->GetDirtyRect().IsEmpty());
    view->RefreshTrackRow(1);
    EXPECT_EQ(view->GetDirtyRect(), row);

    view->TakeDirtyRect();
    std::thread worker([&] {
        view->RefreshTrackRow(1);
        TrackView::OnPluginChanged(0);
    });
    worker.join();
    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(view->GetDirtyRect().Contains(row));
    EXPECT_TRUE(view->GetDirtyRect().Contains(wxRect(2, Top(0) + 1, view->GetUsableWidth(), 88)));
    EXPECT_TRUE(WaitFor([&] { return posted >= 2; }));
}
