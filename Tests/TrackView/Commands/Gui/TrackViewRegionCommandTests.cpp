// The region edit commands as the menus send them to a view in a frame: Fade, Bump and Duck, the
// flag and stretch toggles, Top and Tail, Apply Colour and Properties, with their update-UI
// states; each edit checked on the rows, and its step undone and redone to the same session file.
#include "TrackViewEditFixture.h"

#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Commands/TrackViewDialogs.h"

#include <cstdio>

using namespace TrackViewTest;

namespace {

// What a command's update handler answered, copied out of the event so that tests can compare
// states after the event is gone.
struct UiState {
    bool enabled;
    bool checked;
    wxString text;
};

// Sends commands by number and reads the result from the rows, the gains and the history. Tests
// call Open for the tracks, then Cut for the regions, then Show for the view. A test with several
// cases destroys the view and clears the tracks at the start of each one, so the step count begins
// at 0.
class TrackViewRegionCommands : public TrackViewEditFixture {
protected:
    void SetUp() override
    {
        TrackViewEditFixture::SetUp();
        // The two amounts are shared by all views and are changed by commands that learn from a
        // copied region, so every test has to start from the same values.
        TrackView::BumpAmount() = 9.0;
        TrackView::DuckAmount() = -15.0;
    }
    void TearDown() override
    {
        TrackView::BumpAmount() = 9.0;
        TrackView::DuckAmount() = -15.0;
        // A test may have put in functions that answer for the dialog. Default hooks are restored
        // so that no later test gets those answers.
        GetTrackViewDialogHooks() = TrackViewDialogHooks();
        TrackViewEditFixture::TearDown();
    }

    // Sends an update event for one command and returns what the handler set in it, without
    // running the command itself.
    UiState Update(int id)
    {
        wxUpdateUIEvent event(id);
        Send(event);
        return { event.GetEnabled(), event.GetChecked(), event.GetText() };
    }

    // The plain name of the history's last step, "" when there is none.
    std::string LastStep()
    {
        // The cast gives null both for an empty history and for a step of another class, and
        // either way the result is an empty string.
        auto* step = dynamic_cast<TrackView::TrackCommand*>(History()->GetCurrentCommand());
        return step ? step->GetStepName().ToStdString() : std::string();
    }

    // A region's gain and its envelope points: "gain" then " start+length:gain" each, one decimal.
    static std::string Gains(const Region* region)
    {
        // The buffer is used again for each point and copied into the result before the next one
        // is written.
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", region->GetGain());
        std::string out = text;
        // A region without an envelope gives null here, and the result is then just its gain.
        if (const Region::FadeList* envelope = region->GetEnvelope())
            for (const auto& point : *envelope) {
                // A point's start counts from the start of its region, not of the track. In "
                // 1000+500:9.0" the level takes 500 ms from there to reach 9.0 dB.
                std::snprintf(text, sizeof text, " %d+%d:%.1f", point->GetStart(), point->GetLength(), point->GetGain());
                out += text;
            }
        return out;
    }

    // Adds tracks named A, B and so on. It makes no view, so regions can still be cut before Show.
    void Open(int tracks = 1)
    {
        for (int t = 0; t < tracks; ++t)
            AddTrack(std::string(1, char('A' + t)).c_str());
    }
    // Creates the view over the tracks and regions present by now and selects the first track,
    // which the commands then work on.
    void Show()
    {
        CreateView(wxSize(1200, 400));
        view->SelectTrack(0, 0, false, false, false, false);
    }
};

// ---------------------------------------------------------------------------------------------
// Fade

TEST_F(TrackViewRegionCommands, FadeAtThePlayPositionFadesInBeforeTheMidpointAndOutFromIt)
{
    const struct {
        int play;
        const char* row;
        const char* step;
    } cases[] = {
        { 2999, "1000+4000/1999/0", "Fade in" },
        { 3000, "1000+4000/0/2000", "Fade out" },
        { 4500, "1000+4000/0/500", "Fade out" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.play);
        DestroyView();
        ClearSessionTracks();
        Open();
        Cut(0, 1000, 10000, 4000);
        Show();
        view->LocateTo(c.play, false);
        const std::string before = Saved();
        EXPECT_TRUE(Update(6128).enabled);
        EXPECT_TRUE(SendMenu(6128));
        EXPECT_EQ(Row(0), c.row);
        EXPECT_EQ(LastStep(), c.step);
        ExpectUndoRedo(before, 0);
    }
}

// The marks ask for a crossfade from 8000 to 12000. The first region is lengthened to 12000 and
// the second started at 8000, each only as far as its file has audio. The fades then cover what
// was reached, so they can differ in length, as 4000 and 3000 do.
TEST_F(TrackViewRegionCommands, FadeOverTwoOverlappingRegionsCrossfadesAsFarAsEachHasAudio)
{
    const struct {
        const char* name;
        int firstFile;   // the first region's file; it shows its first 10 s
        int secondOffset; // the second region starts at 9 s and shows 10 s from here
        const char* row;
    } cases[] = {
        { "audio to spare on both sides", 20000, 2000, "0+12000/0/4000 8000+11000/4000/0" },
        { "the second has no audio before its start", 20000, 0, "0+12000/0/4000 9000+10000/3000/0" },
        { "the first has 1 s of audio after its end", 11000, 2000, "0+11000/0/3000 8000+11000/4000/0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView();
        ClearSessionTracks();
        Open();
        Cut(0, 0, c.firstFile, 10000);
        Region* second = Cut(0, 9000, 10000 + c.secondOffset, 10000 + c.secondOffset);
        // The region is cut over its whole file first and then narrowed, so that it starts at 9000
        // and has secondOffset ms of unused audio in front. With 2000 it can start 1000 earlier;
        // with 0 it cannot move at all.
        second->SetOffset(c.secondOffset, false);
        second->SetLength(10000);
        Show();
        view->SetMarkIn(8000);
        view->SetMarkOut(12000);
        const std::string before = Saved();
        // With only 11000 ms in the first file, the first region ends at 11000, and its fade-out
        // from 8000 is 3000 long.
        EXPECT_TRUE(SendMenu(6128));
        EXPECT_EQ(Row(0), c.row);
        EXPECT_EQ(LastStep(), "Cross-fade");
        ExpectUndoRedo(before, 0);
    }
}

// The region's midpoint is 2000. A selection from 500 that ends exactly there or at 2500 is
// refused by the command as well as by its update state.
TEST_F(TrackViewRegionCommands, FadeWithASelectionOfTheFirstHalfEndingAtTheMidpointOrLaterDoesNothing)
{
    Open();
    Cut(0, 0, 10000, 4000);
    Show();
    for (int out : { 2000, 2500 }) {
        SCOPED_TRACE(out);
        view->SetMarkIn(500);
        view->SetMarkOut(out);
        EXPECT_FALSE(Update(6128).enabled);
        // The command is sent although it is disabled, which shows that it checks the selection
        // itself and does not depend on the menu.
        SendMenu(6128);
        EXPECT_EQ(Row(0), "0+4000/0/0");
        EXPECT_EQ(Steps(), 0u);
    }
    // Ending before the midpoint: a fade-in from the mark in to the mark out (the menu offers it
    // only for a selection from the region's start, the command does it from inside too).
    view->SetMarkOut(1500);
    // The part before the mark in is cut off, so the region starts at 500, and the fade-in is 1500
    // - 500 = 1000.
    SendMenu(6128);
    EXPECT_EQ(Row(0), "500+3500/1000/0");
}

// The fade-in ends at 1500 and the fade-out starts at 4700. A fade to exactly these times would
// change nothing, so the command is off there and on again 1 ms further inside.
TEST_F(TrackViewRegionCommands, FadeIsDisabledAtAFadeInEndUnlessTwoRegionsAreSelected)
{
    Open();
    Region* a = Cut(0, 1000, 10000, 4000, 500, 300);
    Region* b = Cut(0, 6000, 10000, 4000);
    Show();
    const struct {
        int play;
        // The time 5500 lies in the gap between the regions, which end at 5000 and start at 6000,
        // so there is nothing to fade.
        bool enabled;
    } cases[] = { { 1500, false }, { 1501, true }, { 4700, false }, { 4699, true }, { 5500, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.play);
        view->LocateTo(c.play, false);
        EXPECT_EQ(Update(6128).enabled, c.enabled);
    }
    // The same time was disabled in the loop above. With two regions selected the command is
    // judged by the selection instead.
    view->LocateTo(1500, false);
    view->SelectRegion(a, false, false, false);
    view->SelectRegion(b, false, false, false);
    EXPECT_TRUE(Update(6128).enabled);
}

// A straight slope is laid over the whole run of regions. Each region takes the level the one
// before it ended on as its gain, and an envelope point carries it to the level at its own end, so
// there is no jump at the borders.
TEST_F(TrackViewRegionCommands, SlopeOverThreeAdjacentRegionsFallsByThirtyDecibels)
{
    Open();
    Region* a = Cut(0, 0, 10000, 4000, 1000, 0);
    Region* b = Cut(0, 4000, 10000, 4000);
    Region* c = Cut(0, 8000, 10000, 4000);
    Show();
    for (Region* r : { a, b, c })
        view->SelectRegion(r, false, false, false);
    // The run lasts from 0 to 12000, so 500 is in its first half and the slope falls.
    view->LocateTo(500, false);
    const std::string before = Saved();
    EXPECT_TRUE(SendMenu(6128));
    EXPECT_EQ(LastStep(), "Fade out");
    // -30 dB over the 11 s from the first fade-in end to the last region's end.
    EXPECT_EQ(Gains(a), "0.0 1000+3000:-8.2");
    // At 8000 the slope has run for 7000 ms, and 30 * 7000 / 11000 = 19.1 dB.
    EXPECT_EQ(Gains(b), "-8.2 0+4000:-19.1");
    // The last region gets no point. It keeps its level and reaches silence by a fade-out over its
    // full 4000 ms.
    EXPECT_EQ(Gains(c), "-19.1");
    EXPECT_EQ(Row(0), "0+4000/1000/0 4000+4000/0/0 8000+4000/0/4000");
    ExpectUndoRedo(before, 0);

    // From the second half, a fade in: -30 dB over the 12 s up to the last region's level, the
    // first region fading in over its whole length.
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    view->LocateTo(11000, false);
    EXPECT_TRUE(SendMenu(6128));
    EXPECT_EQ(LastStep(), "Fade in");
    // Rising from -30 dB over 12000 ms gains 10 dB per region, so the borders lie at -20 and -10
    // dB. The first region takes its end level as gain, and its fade-in does the rest.
    EXPECT_EQ(Gains(a), "-20.0");
    EXPECT_EQ(Gains(b), "-20.0 0+4000:-10.0");
    EXPECT_EQ(Gains(c), "-10.0 0+4000:0.0");
    EXPECT_EQ(Row(0), "0+4000/4000/0 4000+4000/0/0 8000+4000/0/0");
}

// Two regions are selected in both cases, so the slope is attempted, and it must give up without
// storing a step or leaving a partial change.
TEST_F(TrackViewRegionCommands, SlopeChangesNothingOnATrackWithAGapOrNoSpanToSlopeOver)
{
    const struct {
        const char* name;
        int secondTrack, secondStart, fadeIn;
    } cases[] = {
        { "a gap between the two", 0, 4500, 0 },
        // The second region lies on another track, so the current track's run is the first
        // alone, which fades in over its whole length: from its fade-in end to its end is 0 ms.
        { "all fade-in", 1, 0, 4000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView();
        ClearSessionTracks();
        Open(2);
        Region* a = Cut(0, 0, 10000, 4000, c.fadeIn, 0);
        Region* b = Cut(c.secondTrack, c.secondStart, 10000, 4000);
        Show();
        view->SelectRegion(a, false, false, false);
        view->SelectRegion(b, false, false, false);
        view->LocateTo(100, false);
        const std::string before = Saved();
        // The result is not checked here because only the outcome counts: the same saved session
        // and no step.
        SendMenu(6128);
        EXPECT_EQ(Saved(), before);
        EXPECT_EQ(Steps(), 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// Bump and Duck

TEST_F(TrackViewRegionCommands, BumpAndDuckAddASegmentInsideOneRegionsFades)
{
    const struct {
        int id;
        int in, out;
        const char* gains;
        const char* step;
    } cases[] = {
        { 6130, 2000, 5000, "0.0 1000+500:9.0 3500+500:0.0", "Bump" },
        { 6129, 2000, 5000, "0.0 1000+500:-15.0 3500+500:0.0", "Duck" },
        // A mark inside the fade-in or beyond the region changes nothing.
        { 6130, 1100, 5000, "0.0", "" },
        { 6130, 2000, 9500, "0.0", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.in));
        DestroyView();
        ClearSessionTracks();
        Open();
        Region* r = Cut(0, 1000, 10000, 8000, 200, 200);
        Show();
        view->SetMarkIn(c.in);
        view->SetMarkOut(c.out);
        const std::string before = Saved();
        SendMenu(c.id);
        EXPECT_EQ(Gains(r), c.gains);
        // An empty name stands for a case that is refused, where the history has to stay empty.
        if (*c.step) {
            EXPECT_EQ(LastStep(), c.step);
            ExpectUndoRedo(before, 0);
        } else {
            EXPECT_EQ(Steps(), 0u);
        }
    }
}

// The amount is taken from the copied region when Bump or Duck is next used, and only for the
// command being used. It is the distance between the segment's level and the region's gain, not
// the level itself.
TEST_F(TrackViewRegionCommands, BumpAndDuckLearnTheirAmountsFromACopiedTwoPointEnvelope)
{
    Open(2);
    Region* r = Cut(0, 0, 20000, 20000);
    Region* source = Cut(1, 0, 20000, 6000);
    Show();
    // Copies the source region with a segment the amount above its gain of -2 dB.
    const auto copy = [&](double above) {
        // The envelope of an earlier call is removed first. Otherwise the points would add up and
        // the copy would no longer have exactly two.
        source->RemoveEnvelopeRange(0, source->GetLength());
        source->SetGain(false, -2.0);
        // With a gain of -2 dB and 5 above it, the segment lies at 3 dB. Bump must learn 5, so
        // this gain tells a difference from a plain level.
        source->AddEnvelopePoint(1000, 3000, 2500)->SetGain(-2.0 + above);
        // Marks and selection are cleared so that Copy works on the source region alone and not on
        // the range left by the last bump.
        view->SetMarkIn(-1);
        view->SetMarkOut(-1);
        view->ClearRegionSelection(true);
        view->SelectRegion(source, false, false, false);
        EXPECT_TRUE(SendMenu(wxID_COPY));
        view->ClearRegionSelection(true);
    };
    const auto bump = [&](int id, int in) {
        // The target region is on track 0 while the copied one is on track 1, so the track is
        // selected again before the marks are set.
        view->SelectTrack(0, 0, false, false, false, false);
        view->SetMarkIn(in);
        view->SetMarkOut(in + 3000);
        EXPECT_TRUE(SendMenu(id));
    };
    copy(5.0);
    bump(6130, 2000);
    EXPECT_EQ(Gains(r), "0.0 2000+500:5.0 4500+500:0.0");
    // Bump has learned 5, and the amount of Duck still has its old value.
    EXPECT_DOUBLE_EQ(TrackView::DuckAmount(), -15.0);

    copy(2.0);
    bump(6129, 8000);
    // Duck takes over the 2 as it is, sign included, so this duck raises the level. The segment
    // made earlier by Bump is not touched.
    EXPECT_EQ(Gains(r), "0.0 2000+500:5.0 4500+500:0.0 8000+500:2.0 10500+500:0.0");
    EXPECT_DOUBLE_EQ(TrackView::BumpAmount(), 5.0);

    // A copied region whose envelope does not have exactly two points teaches nothing.
    source->RemoveEnvelopeRange(0, source->GetLength());
    view->SetMarkIn(-1);
    view->SetMarkOut(-1);
    view->SelectRegion(source, false, false, false);
    SendMenu(wxID_COPY);
    view->ClearRegionSelection(true);
    bump(6130, 13000);
    // Without a new amount to learn, Bump uses the 5 from before, not its starting value of 9.
    EXPECT_EQ(Gains(r), "0.0 2000+500:5.0 4500+500:0.0 8000+500:2.0 10500+500:0.0 13000+500:5.0 15500+500:0.0");
}

// ---------------------------------------------------------------------------------------------
// Flags and stretch

TEST_F(TrackViewRegionCommands, ReverseAndTapeReplaceTheFlagsAndMakeNoStep)
{
    Open();
    Region* r = Cut(0, 0, 10000, 4000);
    r->SetFlags(kRegionTape);
    Show();
    // Nothing is selected yet, so the command has no region to work on.
    EXPECT_FALSE(Update(6136).enabled);
    view->SelectRegion(r, false, false, false);
    UiState reverse = Update(6136), tape = Update(6137);
    EXPECT_TRUE(reverse.enabled);
    EXPECT_FALSE(reverse.checked);
    EXPECT_TRUE(tape.checked);
    SendMenu(6136);
    EXPECT_EQ(r->GetFlags(), uint32_t(kRegionReverse));
    EXPECT_TRUE(Update(6136).checked);
    EXPECT_FALSE(Update(6137).checked);
    SendMenu(6136);
    EXPECT_EQ(r->GetFlags(), 0u);
    SendMenu(6137);
    EXPECT_EQ(r->GetFlags(), uint32_t(kRegionTape));
    // The four toggles changed the region directly, and the history has stayed empty.
    EXPECT_EQ(Steps(), 0u);
}

// Offset and length are both multiplied by the new ratio, so the region goes on showing the same
// part of the file: 1000 and 2000 become 4000 and 8000. The second toggle divides them back
// without loss.
TEST_F(TrackViewRegionCommands, StretchTogglesBetweenOneAndFourRescalingOffsetAndLength)
{
    Open();
    Region* r = Cut(0, 0, 10000, 3000);
    r->SetOffset(1000, false);
    r->SetLength(2000);
    Region* other = Cut(0, 5000, 10000, 3000);
    Show();
    view->SelectRegion(r, false, false, false);
    EXPECT_TRUE(Update(6138).enabled);
    EXPECT_FALSE(Update(6138).checked);
    SendMenu(6138);
    EXPECT_DOUBLE_EQ(r->GetRatio(), 4.0);
    EXPECT_EQ(r->GetOffset(), 4000);
    EXPECT_EQ(r->GetLength(), 8000);
    EXPECT_TRUE(Update(6138).checked);
    SendMenu(6138);
    EXPECT_DOUBLE_EQ(r->GetRatio(), 1.0);
    EXPECT_EQ(r->GetOffset(), 1000);
    EXPECT_EQ(r->GetLength(), 2000);
    EXPECT_EQ(Steps(), 0u);
    // This adds a second region to the selection, and Stretch is offered for a single one only.
    view->SelectRegion(other, false, false, false);
    EXPECT_FALSE(Update(6138).enabled);
}

// ---------------------------------------------------------------------------------------------
// Top and Tail

TEST_F(TrackViewRegionCommands, TopAndTailTakeThePartBeforeOrAfterThePlayPosition)
{
    const struct {
        int id;
        const char* row;
        int play;
        const char* step;
    } cases[] = {
        { 5149, "2000+5000/0/0 9000+2000/0/0", 2000, "Top" },
        { 6133, "2000+3000/0/0 7000+2000/0/0", 5000, "Tail" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        DestroyView();
        ClearSessionTracks();
        Open();
        Region* r = Cut(0, 2000, 20000, 8000);
        Cut(0, 12000, 20000, 2000);
        Show();
        view->LocateTo(5000, false);
        EXPECT_TRUE(Update(c.id).enabled);
        const std::string before = Saved();
        EXPECT_TRUE(SendMenu(c.id));
        EXPECT_EQ(Row(0), c.row);
        // After Top the play position goes to 2000, where the remaining audio now starts. After
        // Tail it stays at the cut.
        EXPECT_EQ(view->GetPlayPosition(), c.play);
        EXPECT_EQ(LastStep(), c.step);
        if (c.id == 5149) {
            // The rest of the region reads its audio from 3 s on.
            EXPECT_EQ(r->GetOffset(), 0);
            const Track* track = Session::GetCurrent()->GetTracks()[0];
            // The original region object is the piece that was removed, so the remaining one has
            // to be looked up on the track by its new start.
            const auto rest = std::find_if(track->begin(), track->end(), [](Region* x) { return x->GetStart() == 2000; });
            ASSERT_NE(rest, track->end());
            EXPECT_EQ((*rest)->GetOffset(), 3000);
        }
        ExpectUndoRedo(before, 0);
        EXPECT_TRUE(SendMenu(wxID_UNDO));
        // The step restores the play position as well as the regions.
        EXPECT_EQ(view->GetPlayPosition(), 5000);
    }
}

// Both tracks are selected and the current one is track 1, yet the piece is removed from track 0.
// The track is thus found from the piece the split selected, not from the current track.
TEST_F(TrackViewRegionCommands, TopOverTwoSelectedTracksRemovesThePieceFromTheTrackHoldingIt)
{
    Open(2);
    Cut(0, 2000, 20000, 8000);
    Cut(1, 2000, 20000, 8000);
    Show();
    view->SelectTrack(1, wxMOD_SHIFT, false, false, true, false);
    ASSERT_EQ(view->GetCurrentTrack(), 1);
    view->LocateTo(5000, false);
    const std::string before = Saved();
    EXPECT_TRUE(SendMenu(5149));
    // The split cuts both tracks; the first piece it selected, on track 0, goes.
    EXPECT_EQ(Row(0), "2000+5000/0/0");
    // Track 1 keeps both pieces in their places, so it is split but loses no audio.
    EXPECT_EQ(Row(1), "2000+3000/0/0 5000+5000/0/0");
    ExpectUndoRedo(before, 0);
}

// In each case the play position lies inside the region, where Top and Tail would normally cut, so
// the stated condition alone is what stops them.
TEST_F(TrackViewRegionCommands, TopAndTailNeverCutARecordingRegionOrWorkOnARangeOrALinkedTrack)
{
    const struct {
        const char* name;
        bool recording, range, linked;
    } cases[] = {
        { "recording", true, false, false },
        { "range", false, true, false },
        { "linked", false, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView();
        ClearSessionTracks();
        Session::GetCurrent()->GetTrackLinks().clear();
        Open(2);
        Region* r = Cut(0, 2000, 20000, 8000);
        r->SetRecording(c.recording);
        // The link joins both tracks, although the second is empty. Being linked is enough to rule
        // the commands out.
        if (c.linked) {
            auto link = std::make_unique<Track::List>();
            link->push_back(Session::GetCurrent()->GetTracks()[0]);
            link->push_back(Session::GetCurrent()->GetTracks()[1]);
            Session::GetCurrent()->GetTrackLinks().push_back(std::move(link));
        }
        Show();
        view->LocateTo(5000, false);
        if (c.range) {
            view->SetMarkIn(3000);
            view->SetMarkOut(4000);
        }
        if (c.recording) {
            // Split is disabled by a recording region for the same reason as Top, since both have
            // to cut it.
            EXPECT_FALSE(Update(5149).enabled);
            EXPECT_FALSE(Update(6126).enabled);
        }
        for (int id : { 5149, 6133 })
            SendMenu(id);
        EXPECT_EQ(Row(0), "2000+8000/0/0");
        EXPECT_EQ(Steps(), 0u);
        // The flag is taken back while the pointer is still good; the next case clears the tracks.
        r->SetRecording(false);
    }
    // The last case leaves a link to the tracks of this test, which has to go before they do.
    Session::GetCurrent()->GetTrackLinks().clear();
}

// ---------------------------------------------------------------------------------------------
// Split, Duplicate, Mute

TEST_F(TrackViewRegionCommands, SplitDuplicateAndMuteFollowTheirUpdateRules)
{
    Open();
    Region* r = Cut(0, 1000, 10000, 4000);
    Cut(0, 6000, 10000, 2000);
    Show();
    view->LocateTo(1000, false);
    EXPECT_FALSE(Update(6126).enabled);
    view->LocateTo(2000, false);
    EXPECT_TRUE(Update(6126).enabled);
    EXPECT_FALSE(Update(5036).enabled);
    EXPECT_FALSE(Update(6339).enabled);

    // A range whose mark out cuts a region qualifies though its mark in cuts none.
    view->SetMarkIn(5500);
    view->SetMarkOut(7000);
    EXPECT_TRUE(Update(6126).enabled);
    EXPECT_TRUE(Update(5036).enabled);
    EXPECT_TRUE(Update(6339).enabled);
    // The marks are removed so that the states below come from the selected region and not from
    // the range.
    view->SetMarkIn(-1);
    view->SetMarkOut(-1);

    view->SelectRegion(r, false, false, false);
    EXPECT_TRUE(Update(5036).enabled);
    UiState mute = Update(6339);
    EXPECT_TRUE(mute.enabled);
    EXPECT_EQ(mute.text, _("&Mute\tCtrl+M"));
    EXPECT_TRUE(SendMenu(6339));
    EXPECT_TRUE(r->IsMuted());
    EXPECT_EQ(Update(6339).text, _("Un&mute\tCtrl+M"));

    // The play position is still 2000, so the region is cut after 1000 ms. Both pieces stay muted,
    // and the other region is not changed.
    EXPECT_TRUE(SendMenu(6126));
    EXPECT_EQ(Row(0), "1000+1000/0/0m 2000+3000/0/0m 6000+2000/0/0");
    EXPECT_EQ(LastStep(), "Split");
}

// ---------------------------------------------------------------------------------------------
// Apply Colour and Properties

TEST_F(TrackViewRegionCommands, ApplyColourRecoloursTheSelectedRegionsInOneStep)
{
    Open();
    Region* a = Cut(0, 0, 10000, 2000);
    Region* b = Cut(0, 3000, 10000, 2000);
    Region* c = Cut(0, 6000, 10000, 2000);
    b->SetColour(120);
    Show();
    view->SelectRegion(a, false, false, false);
    view->SelectRegion(b, false, false, false);
    const std::string before = Saved();
    wxCommandEvent event(wxEVT_MENU, 6145);
    // The colour travels as the number in the menu event, so the event is built by hand here,
    // without SendMenu.
    event.SetInt(120);
    EXPECT_TRUE(Send(event));
    EXPECT_EQ(a->GetColour(), 120);
    EXPECT_EQ(c->GetColour(), 0);
    EXPECT_EQ(LastStep(), "Apply Colour");
    ExpectUndoRedo(before, 0);
    // Nothing to recolour: no step.
    Send(event);
    // ExpectUndoRedo ended with a redo, so both regions have the colour again. The second use
    // finds no difference, and the count stays at 1.
    EXPECT_EQ(Steps(), 1u);
}

// The dialog's answer: every region renamed "Renamed", recorded before its change.
int RenameAll(wxWindow*, wxWindow*, const Region::List& regions, Region::List& changed, Region::List& copies)
{
    for (Region* region : regions) {
        // The list of changed regions gets a reference of its own for each entry, besides the one
        // the track holds.
        region->AddRef();
        changed.push_back(region);
        // The copy is made before the new name is set. Taken afterwards it would hold the changed
        // name, and undo would have nothing to go back to.
        copies.push_back(region->Clone(false));
        region->SetName(UString("Renamed"));
    }
    return wxID_OK;
}

// Leaves both lists empty and changes no region, so the command must not build a step.
int CancelDialog(wxWindow*, wxWindow*, const Region::List&, Region::List&, Region::List&) { return wxID_CANCEL; }

// The dialog changes the regions itself and reports them with copies of their old state. The
// command only turns these two lists into a step, and only if the answer was OK.
TEST_F(TrackViewRegionCommands, PropertiesBuildsItsStepFromTheDialogsResult)
{
    Open();
    Region* a = Cut(0, 0, 10000, 2000);
    Region* b = Cut(0, 3000, 10000, 2000);
    Show();
    EXPECT_FALSE(Update(wxID_PROPERTIES).enabled);
    view->SelectRegion(a, false, false, false);
    view->SelectRegion(b, false, false, false);
    EXPECT_TRUE(Update(wxID_PROPERTIES).enabled);

    // The hook replaces the dialog, which would otherwise wait for input.
    GetTrackViewDialogHooks().RunRegionProperties = &CancelDialog;
    SendMenu(wxID_PROPERTIES);
    EXPECT_EQ(Steps(), 0u);

    GetTrackViewDialogHooks().RunRegionProperties = &RenameAll;
    const std::string before = Saved();
    SendMenu(wxID_PROPERTIES);
    EXPECT_EQ(a->GetName(), "Renamed");
    EXPECT_EQ(b->GetName(), "Renamed");
    EXPECT_EQ(LastStep(), "Properties");
    ExpectUndoRedo(before, 0);
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    // The same region object has its old name again, so undo restores the region in place and
    // pointers to it stay valid.
    EXPECT_NE(a->GetName(), "Renamed");
}

} // namespace
