// The track headers, the track meters and the effects panel, from the pixels of Draw on a
// memory DC: which rows a header shows at which height, the button faces by track state, the
// level knob, the meter's bar through the transport tick, and the effect slots' switches and
// names.
#include "TrackViewFixture.h"

#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Effects/TestEffects.h"
#include "Foundation/Audio/MeterMode.h"
#include "TrackView/Drawing/TrackViewColours.h"
#include "TrackView/State/TrackViewGlobals.h"
#include "UI/Controls/Widgets/PeakMeter.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <set>

using namespace TrackViewTest;
namespace Colours = TrackViewColours;

namespace {

std::string Text(const wxColour& c)
{
    return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue());
}

class TrackViewHeaders : public TrackViewFixture {
protected:
    void SetUp() override
    {
        TrackViewFixture::SetUp();
        ApplyMeterMode(0);
    }

    Track* AddFlagged(const char* name, uint32_t flags, int height)
    {
        Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
        auto* track = new Track(UString(name), int32_t(tracks.size()), flags);
        track->SetHeight(height);
        tracks.push_back(track);
        return track;
    }

    // Rows y in [from, to) of column x whose pixel has the colour.
    static std::set<int> RowsOf(const wxImage& image, int x, int from, int to, const wxColour& colour)
    {
        std::set<int> rows;
        for (int y = from; y < to && y < image.GetHeight(); ++y)
            if (At(image, x, y) == colour)
                rows.insert(y);
        return rows;
    }

    // Groups of consecutive rows.
    static int Runs(const std::set<int>& rows)
    {
        int runs = 0, last = -10;
        for (int y : rows) {
            if (y != last + 1)
                ++runs;
            last = y;
        }
        return runs;
    }

    // The pixels of a rectangle of an image.
    static std::vector<std::string> Crop(const wxImage& image, const wxRect& rect)
    {
        std::vector<std::string> pixels;
        for (int y = rect.y; y < rect.GetBottom(); ++y)
            for (int x = rect.x; x < rect.GetRight(); ++x)
                pixels.push_back(Text(At(image, x, y)));
        return pixels;
    }
};

} // namespace

TEST_F(TrackViewHeaders, RowsFollowTheHeightInPoints)
{
    const struct {
        int height;
        bool strip;
        int sliders;
        bool input;
    } cases[] = {
        { 50, false, 0, false }, { 51, true, 0, false }, { 69, true, 1, false }, { 91, true, 2, false },
        { 112, true, 2, false }, { 113, true, 2, true },
    };
    const wxColour outline(4, 4, 4);
    for (const auto& c : cases) {
        ClearSessionTracks();
        AddTrack("Voice", c.height);
        AddTrack("Other", 60);
        CreateView(wxSize(900, 400));
        const int top = view->GetTrackY(0);
        ASSERT_EQ(view->GetTrackY(1) - top, c.height);
        const wxImage image = DrawView();
        // The strip's separator after the record button, the sliders' grooves left of their
        // knobs, the input box's background right of its text.
        const std::set<int> separator = RowsOf(image, 6 + 22, top + 24, top + c.height, outline);
        EXPECT_EQ(!separator.empty(), c.strip) << c.height;
        const std::set<int> grooves
            = RowsOf(image, 40, top + 24, top + c.height, Colours::Get(Colours::SliderLine, true));
        EXPECT_EQ(Runs(grooves), c.sliders) << c.height;
        const std::set<int> box = RowsOf(image, 90, top + 60, top + c.height, Colours::Get(Colours::BoxBack, true));
        EXPECT_EQ(!box.empty(), c.input) << c.height;
        // The name box in every row: the current track's colours.
        const wxRect name = view->GetTemplateButton(1)->GetRect();
        EXPECT_EQ(Text(At(image, name.x + name.width, top + 4 + name.height / 2)),
            Text(Colours::Get(Colours::SelectedNameBoxBack, true)))
            << c.height;
        // and the name in white inside it.
        int white = 0;
        for (int x = name.x; x < name.x + name.width; ++x)
            white += int(RowsOf(image, x, top + 4, top + 4 + name.height, *wxWHITE).size());
        EXPECT_GT(white, 10) << c.height;
        DestroyView();
    }
}

TEST_F(TrackViewHeaders, TheMasterTrackHasNoRecordMuteSoloOrInput)
{
    AddTrack("Voice", 113);
    AddFlagged("Master", Track::kMaster, 113);
    CreateView(wxSize(900, 400));
    const wxImage image = DrawView();
    const wxColour outline(4, 4, 4);
    for (int t = 0; t < 2; ++t) {
        const int top = view->GetTrackY(t);
        const bool master = t == 1;
        const int stripY = top + 24 + 20 + 20 + 4;
        EXPECT_EQ(RowsOf(image, 6 + 22, stripY, stripY + 21, outline).empty(), master) << t;
        EXPECT_EQ(RowsOf(image, 6 + 44, stripY, stripY + 21, outline).empty(), master) << t;
        // The effects and drop-down buttons stay, separated as on the other tracks.
        EXPECT_FALSE(RowsOf(image, 6 + 66 + 32, stripY, stripY + 21, outline).empty()) << t;
        const std::set<int> box = RowsOf(image, 90, top + 90, top + 113, Colours::Get(Colours::BoxBack, true));
        EXPECT_EQ(box.empty(), master) << t;
    }
    // Where the record button would be, the master shows the header's background.
    EXPECT_EQ(Text(At(image, 6 + 4, view->GetTrackY(1) + 68 + 10)), Text(Colours::Get(Colours::HeaderBack, true)));
}

TEST_F(TrackViewHeaders, ButtonFacesAndTextColoursFollowTheTrackState)
{
    const struct {
        const char* name;
        uint32_t flags;
        const wxColour* muteFace; // null: no face, the strip shows
        Colours::Pair muteText;
        const wxColour* soloFace;
        wxColour soloText;
    } cases[] = {
        { "plain", 0, nullptr, Colours::ButtonText, nullptr, Colours::Get(Colours::ButtonText, true) },
        { "muted", Track::kMute, &Colours::Get(Colours::MuteButtonOn, true), Colours::ButtonTextOn, nullptr,
            Colours::Get(Colours::ButtonText, true) },
        { "soloed", Track::kSolo, nullptr, Colours::ButtonText, &Colours::Get(Colours::SoloButtonOn, true),
            Colours::Get(Colours::ButtonTextOn, true) },
        { "suspended", Track::kMute | Track::kSoloSuspended, &Colours::Get(Colours::MuteButtonOn, true),
            Colours::ButtonTextOn, &Colours::Get(Colours::SoloButtonOn, true), wxColour(187, 187, 128) },
    };
    for (const auto& c : cases)
        AddFlagged(c.name, c.flags, 60);
    CreateView(wxSize(900, 500));
    const wxImage all = DrawView();
    const wxColour strip(45, 45, 45);
    for (int t = 0; t < 4; ++t) {
        const auto& c = cases[t];
        const int stripY = view->GetTrackY(t) + 28;
        // The face fills the button inside its 1-pixel inset; the corner shows it.
        const wxColour mute = At(all, 6 + 22 + 2, stripY + 2);
        const wxColour solo = At(all, 6 + 44 + 2, stripY + 2);
        EXPECT_EQ(Text(mute), Text(c.muteFace ? *c.muteFace : strip)) << c.name;
        EXPECT_EQ(Text(solo), Text(c.soloFace ? *c.soloFace : strip)) << c.name;
        // The label colours, drawn for this row alone.
        DrawView(wxRect(0, view->GetTrackY(t), 134, view->GetTrackY(t + 1) - view->GetTrackY(t)));
        EXPECT_EQ(Text(view->GetTemplateButton(5)->textColour), Text(Colours::Get(c.muteText, true))) << c.name;
        EXPECT_EQ(Text(view->GetTemplateButton(6)->textColour), Text(c.soloText)) << c.name;
    }
}

TEST_F(TrackViewHeaders, TheLevelKnobShowsInputGainWhenArmedAndStopsAtTheGroove)
{
    // Volume 0 puts the knob near the right; -40 and -100 dB both clamp at the groove's start;
    // an armed track without an engine shows the input-gain knob at the slider's left end.
    AddTrack("Zero", 69)->SetVolume(0.0);
    AddTrack("Low", 69)->SetVolume(-40.0);
    AddTrack("Lower", 69)->SetVolume(-100.0);
    AddFlagged("Armed", Track::kRecord, 69)->SetVolume(0.0);
    CreateView(wxSize(900, 500));
    const wxImage image = DrawView();
    SimpleButton* knob = view->GetTemplateButton(2);
    const wxSize size = knob->GetRect().GetSize();
    const auto row = [&](int t, int x) { return Crop(image, wxRect(x, view->GetTrackY(t) + 24, size.x, size.y + 3)); };
    EXPECT_EQ(row(1, 6), row(2, 6));   // the same icon
    EXPECT_EQ(row(1, 24), row(2, 24)); // the same knob place
    EXPECT_NE(row(0, 24), row(1, 24)); // the knob of volume 0 lies elsewhere
    EXPECT_NE(row(3, 24), row(2, 24)); // armed: another knob and another icon
    EXPECT_NE(row(3, 6), row(2, 6));
    // Nothing of the knob lies left of the groove's start on the clamped track.
    const int top = view->GetTrackY(2) + 24;
    EXPECT_EQ(Crop(image, wxRect(24 - 3, top + 12, 3, 4)), Crop(image, wxRect(24 - 3, view->GetTrackY(0) + 36, 3, 4)));
}

TEST_F(TrackViewHeaders, MetersFollowTheTrackLevelsOnEachTick)
{
    for (int i = 0; i < 3; ++i)
        AddTrack("T");
    for (int i = 0; i < 20; ++i)
        AddTrack("Far");
    CreateView(wxSize(900, 400));
    ASSERT_EQ(view->GetMeterCount(), 23u);
    PeakMeter* meter = view->GetMeter(0);
    const int top = view->GetTrackY(0);
    EXPECT_EQ(meter->GetRect(), wxRect(134 - 11 - 1, top + 1, 9, view->GetTrackY(1) - top - 3));
    EXPECT_EQ(view->GetMeter(22)->GetRect().x, PeakMeter::kParkedX);

    Track* track = Session::GetCurrent()->GetTracks()[0];
    const wxRect rect = meter->GetRect();
    const int x = rect.x + 6, y = rect.GetBottom() - 4;
    const wxString dark = At(DrawView(), x, y).GetAsString();

    track->GetMeterValues()[0] = track->GetMeterValues()[1] = 1.0;
    view->OnTimer();
    EXPECT_EQ(track->GetMeterValues()[0], 0.0); // the tick takes the levels
    EXPECT_EQ(meter->GetBarLength(0), meter->GetEnd());
    const wxString lit = At(DrawView(), x, y).GetAsString();
    EXPECT_NE(lit, dark);

    int ticks = 0;
    double shown = meter->GetShownDb(0);
    while (meter->GetBarLength(0) > 0 && ticks < 200) {
        view->OnTimer();
        EXPECT_NEAR(meter->GetShownDb(0), shown - 0.75, 1e-9);
        shown = meter->GetShownDb(0);
        ++ticks;
    }
    EXPECT_NEAR(ticks, 54 / 0.75, 2);
    EXPECT_EQ(At(DrawView(), x, y).GetAsString(), dark);

    // A parked meter takes its levels but stays out of sight.
    Track* far = Session::GetCurrent()->GetTracks()[22];
    far->GetMeterValues()[0] = 1.0;
    view->OnTimer();
    EXPECT_EQ(view->GetMeter(22)->GetBarLength(0), view->GetMeter(22)->GetEnd());
    EXPECT_EQ(view->GetMeter(22)->GetRect().x, PeakMeter::kParkedX);

    // A theme change renders the meter pictures again in the new colours, at the same size.
    const wxString unlitDark = At(DrawView(), x, y).GetAsString();
    SetDarkTheme(false);
    view->ResetView(true);
    EXPECT_EQ(meter->GetRect().GetSize(), rect.GetSize());
    EXPECT_NE(At(DrawView(), x, y).GetAsString(), unlitDark);
    SetDarkTheme(true);

    // The redraw flag is taken by the next tick.
    RedrawOnNextTick() = true;
    view->OnTimer();
    EXPECT_FALSE(RedrawOnNextTick());
}

TEST_F(TrackViewHeaders, TheEffectsPanelShowsSwitchesAndNamesAndRepaintsOnBypass)
{
    AddTrack("Voice");
    AddTrack("Music");
    Track* track = Session::GetCurrent()->GetTracks()[0];
    auto log = std::make_shared<TestEffects::EffectLog>();
    N::Ref<PluginCollection> chain(new PluginCollection);
    N::Ref<Plugin> loaded(new Plugin(TestEffects::TestEffect::Create({}, log), 1, UString()));
    N::Ref<Plugin> bypassed(new Plugin());
    const struct {
        Plugin* plugin;
        int slot;
        const char* name;
    } effects[] = { { loaded.get(), 0, "Quillstone Compressor" }, { bypassed.get(), 2, "Quillstone Equalizer" } };
    for (const auto& e : effects) {
        N::Property slot(e.slot);
        e.plugin->SetValue(UString("Id"), &slot);
        e.plugin->SetValue(N::Names::Name(), N::Property(UString(e.name)));
        chain->Add(e.plugin);
    }
    bypassed->SetValue(UString("Bypass"), N::GetTrue());
    track->SetEffects(chain.get());
    CreateView(wxSize(900, 500));
    view->ShowEffects(0);
    const wxRect panel = view->GetEffectsRect();
    const wxImage image = DrawView();

    // Each slot drawn again by hand: the switch with its label and the name box with the name
    // the panel should show.
    const double s = 1.0;
    const int step = 20;
    const auto expected = [&](int slot, const char* label, bool highlighted, bool occupied, const char* name) {
        wxBitmap bitmap(panel.width, step, 24);
        const int slotY = int(1.5 * step);
        {
            wxMemoryDC memory(bitmap);
            memory.SetBackground(wxBrush(Colours::Get(Colours::HeaderBack, true)));
            memory.Clear();
            wxGCDC dc(memory);
            dc.SetPen(Colours::Pen(Colours::BoxPen));
            dc.SetBrush(highlighted ? Colours::Brush(Colours::SelectedNameBoxBackFocused)
                                    : Colours::Brush(Colours::BoxBack));
            dc.DrawRoundedRectangle(wxRect(5, 0, 18, 17), 1.5 * s);
            SimpleButton button(nullptr, 5, 0, 0, 0, 2, 18, 18, UString(label));
            button.SetRect(wxRect(5, 0, 18, 18));
            button.SetFont(view->GetViewFont(4));
            button.textColour = !occupied ? wxColour(128, 128, 128)
                : highlighted             ? Colours::Get(Colours::SelectedLabelText, true)
                                          : Colours::Get(Colours::LabelText, true);
            button.Draw(dc, 0, 0);
            const wxRect box = view->GetTemplateButton(10)->GetRect();
            dc.SetPen(Colours::Pen(Colours::BoxPen));
            dc.SetBrush(Colours::Brush(Colours::BoxBack));
            dc.DrawRoundedRectangle(wxRect(26, 1, box.width, box.height - 1), 1.5 * s);
            if (occupied) {
                dc.SetFont(view->GetViewFont(4));
                dc.SetTextForeground(highlighted ? wxColour(255, 255, 255) : wxColour(192, 192, 192));
                dc.DrawText(name, 28, 4);
            }
        }
        const wxImage mine = bitmap.ConvertToImage();
        const int y = panel.y + slotY + slot * step - 1;
        return Crop(mine, wxRect(6, 2, 110, 14)) == Crop(image, wxRect(panel.x + 6, y + 2, 110, 14));
    };
    EXPECT_TRUE(expected(0, "on", true, true, "Compressor"));
    EXPECT_FALSE(expected(0, "on", true, true, "Quillstone Compressor"));
    EXPECT_FALSE(expected(0, "off", true, true, "Compressor"));
    EXPECT_TRUE(expected(1, "off", false, false, ""));
    EXPECT_TRUE(expected(2, "off", false, true, "Equalizer"));
    EXPECT_FALSE(expected(2, "on", false, true, "Equalizer"));

    // The effects button is highlighted while its panel is open (a 90-point row: one slider).
    const int stripY = view->GetTrackY(0) + 24 + 20 + 4;
    EXPECT_EQ(Text(At(image, 6 + 66 + 2, stripY + 2)), Text(Colours::Get(Colours::SelectedNameBoxBackFocused, true)));

    // Toggling "Bypass" asks for the panel again.
    ASSERT_TRUE(WaitFor([&] { return view->GetDirtyRect().IsEmpty(); }));
    bypassed->SetValue(UString("Bypass"), N::GetNull());
    EXPECT_TRUE(view->GetDirtyRect().Contains(panel));
    view->ShowEffects(-1);
    track->SetEffects(nullptr);
}
