// The track view's undo steps and region edit helpers, proven on the session model: each edit is
// undone and redone through the view's history, and the session saved and reopened holds the
// state the history shows.
#include "TrackViewFixture.h"

#include "AudioFiles/Markers/CuePoints.h"
#include "Engine/Analysis/AnalyzeTask.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/EngineHooks.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"
#include "TrackView/Commands/TrackCommand.h"

#include <wx/cmdproc.h>
#include <wx/filename.h>

#include <algorithm>
#include <map>
#include <sstream>

using namespace TrackViewTest;

namespace {

// Net of lock and unlock calls. A step that balances its calls leaves it at 0, and so does a step
// that takes no lock, so g_lockCalls counts the locks alone to tell the two apart.
int g_lockDepth = 0;
int g_lockCalls = 0;
bool FakeEngineLock(bool lock)
{
    g_lockDepth += lock ? 1 : -1;
    g_lockCalls += lock ? 1 : 0;
    return true;
}

std::string Text(const UString& text)
{
    return text.ToWxString().ToStdString();
}

class TrackViewUndo : public TrackViewFixture {
protected:
    // The order matters: Clean sets the pool's audio path to an empty one, so the test directory
    // is set after it, and the counters are zeroed before the fake hook can count anything.
    void SetUp() override
    {
        TrackViewFixture::SetUp();
        Clean();
        AudioPool::Get()->SetAudioPath(wxString::FromUTF8(dir.Path().c_str()), false, false);
        g_lockDepth = g_lockCalls = 0;
        GetEngineHooks().Lock = &FakeEngineLock;
    }

    // The hook is removed first, so nothing that the base teardown does reaches the fake, and
    // Clean empties the shared objects last.
    void TearDown() override
    {
        GetEngineHooks().Lock = nullptr;
        TrackViewFixture::TearDown();
        Clean();
    }

    // The session, the library, the pool and the analyzer's abort flag are reached through static
    // accessors and outlive a test. Without this, groups, links or a raised flag left by one test
    // would be seen by the next, so it runs in both SetUp and TearDown.
    static void Clean()
    {
        Session* session = Session::GetCurrent();
        session->GetRegionGroups().clear();
        session->GetTrackLinks().clear();
        Clipboard::Get()->Reset();
        AudioPool::Get()->Clear(false);
        AudioPool::Get()->SetAudioPath(wxString(), false, false);
        Analyzer::Aborted().store(false);
    }

    // A named region on a WAV file of its own that the pool holds, as a session's regions are.
    Region* Add(int track, const char* name, int start, int length)
    {
        Region* region = AddRegion(track, start, length);
        region->SetName(UString(name));
        // The reference is taken before the file enters the pool, so the pool's entry does not
        // live off the region's own reference.
        region->GetFile()->AddRef();
        AudioPool::Get()->AppendFile(region->GetFile());
        return region;
    }

    wxCommandProcessor* History() { return view->GetCommandProcessor(); }

    bool Undo() { return SendMenu(wxID_UNDO); }
    bool Redo() { return SendMenu(wxID_REDO); }

    // Sends the update request that a menu would send and returns the text the handler put into
    // it, so a test sees the label as the user would.
    std::string UndoLabel()
    {
        wxUpdateUIEvent event(wxID_UNDO);
        Send(event);
        return event.GetText().ToStdString();
    }

    // The session as text: per track its regions by start, then the region groups and the
    // markers, each in an order of its own so that list order does not count.
    static std::string Describe()
    {
        Session* session = Session::GetCurrent();
        std::ostringstream out;
        for (const Track* track : session->GetTracks()) {
            std::vector<std::string> regions;
            for (const Region* region : *track)
                regions.push_back(Text(region->GetName()) + "@" + std::to_string(region->GetStart()) + "+"
                    + std::to_string(region->GetLength()));
            // Sorts the finished texts, so the name decides before the start and numbers compare
            // as characters. That is enough here, since the order only has to be the same for
            // equal states.
            std::sort(regions.begin(), regions.end());
            out << Text(track->GetName()) << ":";
            for (const auto& region : regions)
                out << " " << region;
            out << "\n";
        }
        std::vector<std::string> groups;
        for (const auto& group : session->GetRegionGroups()) {
            std::vector<std::string> names;
            for (const Region* region : group->GetRegions())
                names.push_back(Text(region->GetName()));
            std::sort(names.begin(), names.end());
            // Each name is followed by a space, so a group of A and B reads "{A B }" with a space
            // before the brace. Tests search for exactly that text.
            std::string text = "{";
            for (const auto& name : names)
                text += name + " ";
            groups.push_back(text + "}");
        }
        std::sort(groups.begin(), groups.end());
        out << "groups:";
        for (const auto& group : groups)
            out << " " << group;
        std::vector<std::string> markers;
        // Markers with an id below 3 stay out of the text, so a difference in them does not make
        // two states unequal.
        for (const Marker* marker : Markers::Get()->GetList())
            if (marker->GetId() >= 3)
                markers.push_back(Text(marker->GetName()) + "@" + std::to_string(marker->GetTime()));
        std::sort(markers.begin(), markers.end());
        out << "\nmarkers:";
        for (const auto& marker : markers)
            out << " " << marker;
        return out.str();
    }

    // Saves the session, opens the file again into the current session and describes what it
    // holds; the view starts over on the reopened session as the main window's does.
    std::string SaveAndReopen()
    {
        // The counter rises before use, giving "Show 1.qstx", "Show 2.qstx" and so on, so a test
        // that saves more than once does not write over its earlier file.
        const std::string path = dir.File("Show " + std::to_string(++saves) + ".qstx");
        Session* session = Session::GetCurrent();
        // The text returned on failure cannot equal a description, which contains "groups:", so
        // the caller's comparison fails and prints which half went wrong.
        if (!session->Save(UString(path.c_str()), true, false, false))
            return "<not saved>";
        // The selection is dropped while its regions are still the session's. Opening replaces the
        // contents, so a test that goes on afterwards has to fetch its regions from the tracks
        // again.
        view->ClearRegionSelection(false);
        if (!session->Open(UString(path.c_str()), UString(dir.Path().c_str()), false))
            return "<not opened>";
        view->ResetView(false);
        return Describe();
    }

    // Takes a region off its track as a deletion does, recording it in the step.
    static void Delete(TrackView::TrackCommand* step, Region* region)
    {
        // The step records the region before the track lets go of it. The release at the end gives
        // up the track's reference, which could be the last one if neither the step nor the test
        // held another.
        step->RemoveRegion(region);
        Track* track = Session::GetCurrent()->GetTracks()[size_t(region->GetTrack())];
        track->erase(std::find(track->begin(), track->end(), region));
        region->Release();
    }

    // The group stores plain pointers to the regions, and the session's list holds the group by
    // reference. The returned pointer is borrowed and stays good only while some reference to the
    // group remains.
    RegionGroup* Group(std::initializer_list<Region*> regions)
    {
        auto* group = new RegionGroup;
        for (Region* region : regions)
            group->GetRegions().push_back(region);
        Session::GetCurrent()->GetRegionGroups().push_back(N::Ref<RegionGroup>(group));
        return group;
    }

    // Compares pointers in the track's list and does not look at the region's own track number. A
    // move has to change both, so tests check the number separately.
    static bool OnTrack(int track, const Region* region)
    {
        const Track* list = Session::GetCurrent()->GetTracks()[size_t(track)];
        return std::find(list->begin(), list->end(), region) != list->end();
    }

    int saves = 0;
};

} // namespace

TEST_F(TrackViewUndo, ChangeTrackIsUndoneAndRedoneWithTheSameRegionAndNamed)
{
    AddTrack("One");
    AddTrack("Two");
    AddTrack("Three");
    Region* region = Add(0, "Interview", 1000, 2000);
    CreateView();
    const std::string before = Describe();
    ASSERT_TRUE(view->SelectRegion(region, true, false, false));

    // False moves the selection one track down. The edit stays pending until EndEdit, which is
    // when it enters the history, so further moves could still belong to the same step.
    ASSERT_TRUE(view->ChangeTrack(false));
    ASSERT_NE(view->GetPendingCommand(), nullptr);
    EXPECT_EQ(view->GetPendingCommand()->GetStepName(), _("Change track"));
    EXPECT_TRUE(OnTrack(1, region));
    EXPECT_FALSE(OnTrack(0, region));
    EXPECT_EQ(region->GetTrack(), 1);
    EXPECT_GT(g_lockCalls, 0);
    EXPECT_EQ(g_lockDepth, 0);
    view->EndEdit();
    EXPECT_EQ(view->GetPendingCommand(), nullptr);
    ASSERT_EQ(History()->GetCommands().size(), 1u);
    const std::string after = Describe();
    // Searches within the label instead of comparing it whole, because the menu text may carry
    // more around the step's name.
    EXPECT_NE(UndoLabel().find((_("Change track") + ": Interview").ToStdString()), std::string::npos) << UndoLabel();

    // Reset so that the count checked after the undo comes from the undo alone and not from the
    // move before it.
    g_lockCalls = 0;
    ASSERT_TRUE(Undo());
    EXPECT_TRUE(OnTrack(0, region));
    EXPECT_FALSE(OnTrack(1, region));
    EXPECT_EQ(region->GetTrack(), 0);
    EXPECT_EQ(region->GetStart(), 1000);
    EXPECT_EQ(Describe(), before);
    EXPECT_GT(g_lockCalls, 0);
    EXPECT_EQ(g_lockDepth, 0);

    ASSERT_TRUE(Redo());
    EXPECT_TRUE(OnTrack(1, region));
    EXPECT_FALSE(OnTrack(0, region));
    EXPECT_EQ(Describe(), after);
    EXPECT_EQ(SaveAndReopen(), after);
}

TEST_F(TrackViewUndo, ChangeTrackRefusesAMoveOffTheTracksAndStoresNothing)
{
    AddTrack("One");
    AddTrack("Two");
    Region* top = Add(0, "Top", 0, 1000);
    Region* bottom = Add(1, "Bottom", 0, 1000);
    CreateView();

    // With both selected, moving up would take Top to track -1 and moving down would take Bottom
    // to track 2 of two. Either move is refused as a whole: the region that had room does not move
    // on its own.
    view->SelectRegion(top, true, false, false);
    view->SelectRegion(bottom, true, false, false);
    EXPECT_FALSE(view->ChangeTrack(true));
    EXPECT_FALSE(view->ChangeTrack(false));
    EXPECT_EQ(view->GetPendingCommand(), nullptr);
    view->EndEdit();
    EXPECT_TRUE(History()->GetCommands().empty());
    EXPECT_TRUE(OnTrack(0, top));
    EXPECT_TRUE(OnTrack(1, bottom));

    // A region being recorded stays where it is too.
    view->ClearRegionSelection(false);
    view->SelectRegion(top, true, false, false);
    top->SetRecording(true);
    EXPECT_FALSE(view->ChangeTrack(false));
    top->SetRecording(false);
    // The same call that was just refused now succeeds, so the recording flag alone was the reason
    // for the refusal.
    EXPECT_TRUE(view->ChangeTrack(false));
    view->EndEdit();
    EXPECT_TRUE(OnTrack(1, top));
    EXPECT_EQ(History()->GetCommands().size(), 1u);

    // Nothing selected: nothing to move, and nothing is refused.
    view->ClearRegionSelection(false);
    EXPECT_TRUE(view->ChangeTrack(true));
    view->EndEdit();
    EXPECT_EQ(History()->GetCommands().size(), 1u);
}

TEST_F(TrackViewUndo, AStepThatChangesNothingIsNotStored)
{
    AddTrack("One");
    Region* kept = Add(0, "Kept", 0, 1000);
    CreateView();

    // Made and deleted by the same edit.
    TrackView::TrackCommand* step = view->BeginCommand(_("&Paste\tCtrl+V"));
    Region* made = AddSpan(0, 3000, 500);
    // The test's own reference keeps the region alive after the track and the step have let go of
    // it, so its count can still be read below.
    made->AddRef();
    EXPECT_TRUE(step->AddNew(made));
    // Recording a region twice is refused with false and leaves the first record in place.
    // AddRegion on the same region still succeeds, as new and modified regions are recorded
    // separately.
    EXPECT_FALSE(step->AddNew(made));
    EXPECT_TRUE(step->AddRegion(made));
    made->SetStart(3500);
    EXPECT_TRUE(step->HasChanged());
    // Removing a region that the same step added cancels the record out: it leaves the added and
    // modified lists and does not enter the removed one, so the step has nothing to undo.
    Delete(step, made);
    EXPECT_TRUE(step->GetAddedRegions().empty());
    EXPECT_TRUE(step->GetRemovedRegions().empty());
    EXPECT_TRUE(step->GetModifiedRegions().empty());
    EXPECT_FALSE(step->HasChanged());
    view->EndEdit();
    EXPECT_TRUE(History()->GetCommands().empty());
    // The step let go of the region: the test's reference is the last one.
    EXPECT_EQ(made->GetCount(), 1u);
    made->Release();

    // A region recorded but left as it was.
    step = view->BeginCommand(_("&Mute\tCtrl+M"));
    EXPECT_TRUE(step->AddRegion(kept));
    EXPECT_FALSE(step->AddRegion(kept));
    // Recording alone is no change. The step compares the region with its state at the time it was
    // recorded, and here the two are equal.
    EXPECT_FALSE(step->HasChanged());
    view->EndEdit();
    EXPECT_TRUE(History()->GetCommands().empty());
    EXPECT_EQ(view->GetPendingCommand(), nullptr);

    // One region replaced by an equal one changes nothing either; a different one does.
    TrackView::TrackCommand replace(view, "Replace");
    // This step works on its records alone: the copy is on no track and the original stays on its
    // own. The copy equals the removed region until its start goes from 0 to 10, and then the step
    // counts as a change.
    Region* copy = kept->Clone(false);
    replace.AddNew(copy);
    replace.RemoveRegion(kept);
    EXPECT_FALSE(replace.HasChanged());
    copy->SetStart(10);
    EXPECT_TRUE(replace.HasChanged());
    copy->Release();
}

TEST_F(TrackViewUndo, RemovingTheSecondToLastRegionDissolvesItsGroupUntilUndone)
{
    AddTrack("One");
    AddTrack("Two");
    Region* a = Add(0, "A", 0, 1000);
    Region* b = Add(1, "B", 500, 1000);
    Region* c = Add(1, "C", 3000, 1000);
    Group({ a, b });
    CreateView();
    const std::string before = Describe();
    EXPECT_NE(before.find("groups: {A B }"), std::string::npos) << before;

    auto* step = new TrackView::TrackCommand(view, _("&Delete"));
    // Keeps the region valid for the pointer checks through undo, redo and the reopening, where
    // the tracks no longer hold it. Released at the end of the test.
    a->AddRef();
    Delete(step, a);
    // One member left is no group, so the whole group leaves the session and B stands alone. The
    // Delete helper does not touch the groups itself.
    EXPECT_TRUE(Session::GetCurrent()->GetRegionGroups().empty());
    ASSERT_TRUE(step->HasChanged());
    // Store takes ownership of the step and adds it without calling Do. That is what is needed
    // here, as the edit has already been made by hand.
    History()->Store(step);
    const std::string after = Describe();
    EXPECT_EQ(after.find("{"), std::string::npos) << after;

    ASSERT_TRUE(Undo());
    EXPECT_TRUE(OnTrack(0, a));
    ASSERT_EQ(Session::GetCurrent()->GetRegionGroups().size(), 1u);
    RegionGroup* group = Session::GetCurrent()->GetRegionGroups().front().get();
    EXPECT_TRUE(group->Contains(a) && group->Contains(b));
    EXPECT_FALSE(group->Contains(c));
    EXPECT_EQ(Describe(), before);
    EXPECT_EQ(g_lockDepth, 0);

    ASSERT_TRUE(Redo());
    EXPECT_FALSE(OnTrack(0, a));
    EXPECT_TRUE(Session::GetCurrent()->GetRegionGroups().empty());
    EXPECT_EQ(Describe(), after);

    // The undo comes before saving so that the file is written with the restored group in it, and
    // the reopened session has to show that group too.
    ASSERT_TRUE(Undo());
    EXPECT_EQ(SaveAndReopen(), before);
    a->Release();
}

TEST_F(TrackViewUndo, StepNamesCarryTheFirstRegionCutAt36Characters)
{
    const std::string forty = "0123456789012345678901234567890123456789";
    // Names of 36 characters or more keep their first 32 and get three dots, so 40 characters
    // become 35 while a name of 35 stays whole. A further ", ..." says that more regions were
    // recorded. The label loses its "&", its own dots and the shortcut after the tab; with no
    // region it stands alone.
    const struct {
        const char* label;
        std::string first;
        int regions;
        std::string expected;
    } cases[] = {
        { "&Mute\tCtrl+M", forty, 1, "Mute: " + forty.substr(0, 32) + "..." },
        { "&Mute\tCtrl+M", forty, 2, "Mute: " + forty.substr(0, 32) + "..., ..." },
        { "&Split\tCtrl+B", forty.substr(0, 35), 1, "Split: " + forty.substr(0, 35) },
        { "&Split\tCtrl+B", forty.substr(0, 36), 1, "Split: " + forty.substr(0, 32) + "..." },
        { "Fade in", "Voice", 0, "Fade in" },
        { "&Properties...\tCtrl+T", "Voice", 1, "Properties: Voice" },
    };
    AddTrack("One");
    CreateView();
    for (const auto& c : cases) {
        TrackView::TrackCommand step(view, c.label);
        for (int i = 0; i < c.regions; ++i) {
            Region* region = AddSpan(0, i * 1000, 500);
            // The last region recorded names the step.
            region->SetName(UString(i == c.regions - 1 ? c.first.c_str() : "Other"));
            step.AddRegion(region);
        }
        EXPECT_EQ(step.GetName().ToStdString(), c.expected) << c.label << " " << c.regions;
    }

    // The added regions name the step before the modified ones, and the last modified one
    // before the earlier ones.
    TrackView::TrackCommand step(view, "Edit");
    Region* first = AddSpan(0, 0, 100);
    first->SetName(UString("First"));
    Region* last = AddSpan(0, 200, 100);
    last->SetName(UString("Last"));
    step.AddRegion(first);
    step.AddRegion(last);
    EXPECT_EQ(step.GetName().ToStdString(), "Edit: Last, ...");
    Region* made = AddSpan(0, 400, 100);
    made->SetName(UString("Made"));
    step.AddNew(made);
    // One region was added, yet the dots remain: the modified regions count towards "more than
    // one" even though the added one gives the name.
    EXPECT_EQ(step.GetName().ToStdString(), "Edit: Made, ...");
}

TEST_F(TrackViewUndo, RecordStepLocatesAndItsUndoneTakeIsDeletedOnlyWhenOursAndUnused)
{
    AddTrack("One");
    AddTrack("Two");
    CreateView();
    // A file is deleted with its dropped take when the program created it and nothing else uses
    // it. The second case fails the latter condition through the library, the third the former.
    const struct {
        const char* name;
        bool created;
        bool inLibrary;
        bool deleted;
    } cases[] = {
        { "take", true, false, true },
        { "kept take", true, true, false },
        { "imported", false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFile* file;
        if (c.created) {
            file = AudioPool::Get()->CreateFile(c.name, 1, 2, true, false, 8000, 0);
            ASSERT_TRUE(file && file->IsOK());
            std::vector<int16_t> data(8000, 1000);
            file->Write(data.data(), data.size(), 0);
            file->EndWrite(UString());
            EXPECT_TRUE(file->IsCreated());
        } else {
            file = WriteWav("imported.wav", 1000);
            EXPECT_FALSE(file->IsCreated());
            file->AddRef();
            AudioPool::Get()->AppendFile(file);
        }
        // Copied now, because the file object may be gone by the time the path is checked. The
        // later pool check passes the old pointer only to look it up.
        const wxString path = file->GetPath().ToWxString();
        auto* take = new Region(1, file, 4000);
        take->SetName(UString(c.name));
        Session::GetCurrent()->GetTracks()[1]->push_back(take);
        if (c.inLibrary) {
            // The library item is a clone of the take on the same audio file. This second user is
            // what keeps the file when the take is dropped.
            N::Ref<Region> copy(take->Clone(false));
            Clipboard::Get()->Paste(copy.get(), 1, -1, false);
        }
        // Read while the take is certain to exist. Redo is expected to put the transport here, at
        // the end of the take, and undo at its start, 4000.
        const int end = int(take->GetEnd());
        EXPECT_GT(take->GetLength(), 0);

        auto* step = new TrackView::TrackCommand(view, _("Record"));
        step->AddNew(take);
        History()->Store(step);
        // Moves the transport away from both ends of the take, so the position 4000 checked next
        // can only come from the undo.
        view->LocateTo(100, false);

        ASSERT_TRUE(Undo());
        EXPECT_FALSE(OnTrack(1, take));
        EXPECT_EQ(hub->GetPosition(), 4000);
        EXPECT_EQ(view->GetPlayPosition(), 4000);
        ASSERT_TRUE(Redo());
        EXPECT_TRUE(OnTrack(1, take));
        EXPECT_EQ(hub->GetPosition(), end);
        ASSERT_TRUE(Undo());
        // An undone take can still be redone, so its file has to stay for now.
        EXPECT_TRUE(wxFileName::FileExists(path));

        // A new edit drops the undone take from the history.
        Region* other = Add(0, "Other", 0, 500);
        TrackView::TrackCommand* edit = view->BeginCommand("Move");
        edit->AddRegion(other);
        other->SetStart(300);
        // Storing the edit deletes the steps that could have been redone, and the Record step with
        // them. From here on neither that step nor the take may be used, and the history holds the
        // Move alone.
        view->EndEdit();
        EXPECT_EQ(History()->GetCommands().size(), 1u);
        EXPECT_EQ(wxFileName::FileExists(path), !c.deleted);
        EXPECT_EQ(AudioPool::Get()->Contains(file), !c.deleted);
        const std::string state = Describe();
        EXPECT_EQ(state.find(c.name), std::string::npos) << state;
        EXPECT_EQ(SaveAndReopen(), state);
        // Empties the library, the tracks and the view for the next case, which adds its take to
        // track 1 and expects to end with a single command in the history.
        Clipboard::Get()->Reset();
        ClearSessionTracks();
        AddTrack("One");
        AddTrack("Two");
        view->ResetView(false);
    }
}

TEST_F(TrackViewUndo, RippleStepsMoveTheTransportAndGiveBackTheMarkersOfADeletedSpan)
{
    AddTrack("One");
    Region* region = Add(0, "Speech", 0, 20000);
    CreateView();
    Markers* markers = Markers::Get();
    markers->Add(1000, -1, "Early", false);
    markers->Add(5000, -1, "Inside", false);
    markers->Add(9000, -1, "Late", false);
    const std::string before = Describe();

    // Cutting 4 to 6 seconds: the marker inside goes, the later one moves up.
    auto* cut = new TrackView::TrackCommand(view, _("Cu&t\tCtrl+X"));
    cut->AddRegion(region);
    region->SetLength(18000);
    // The step's own list receives the removed marker, which is how undo can bring Inside back at
    // 5000. Late moves from 9000 to 7000, by the 2000 ms cut out, and Early at 1000 lies before
    // the cut and stays.
    markers->Ripple(4000, 6000, true, false, cut->GetRemovedMarkers());
    // What followed 6000 now follows 4000. With this pair the step can shift the markers again on
    // redo and back on undo.
    cut->SetRipple(6000, 4000, false);
    History()->Store(cut);
    const std::string after = Describe();
    EXPECT_NE(after.find("markers: Early@1000 Late@7000"), std::string::npos) << after;

    ASSERT_TRUE(Undo());
    EXPECT_EQ(Describe(), before);
    ASSERT_TRUE(Redo());
    EXPECT_EQ(Describe(), after);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(SaveAndReopen(), before);

    // A step holding one position returns the transport there and back.
    Region* again = Session::GetCurrent()->GetTracks()[0]->front();
    view->LocateTo(500, false);
    auto* jump = new TrackView::TrackCommand(view, "Jump");
    jump->AddRegion(again);
    again->SetStart(100);
    // With equal positions the step trades places with the transport. Undo goes to 3000 and keeps
    // 500, where the transport stood, as the start; redo goes back to 500, while the end is still
    // 3000.
    jump->SetRipple(3000, 3000, false);
    History()->Store(jump);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(hub->GetPosition(), 3000);
    EXPECT_EQ(jump->GetRippleStart(), 500);
    ASSERT_TRUE(Redo());
    EXPECT_EQ(hub->GetPosition(), 500);
    EXPECT_EQ(jump->GetRippleEnd(), 3000);
}

TEST_F(TrackViewUndo, UndoRestoresTheSavedSelection)
{
    AddTrack("One");
    AddTrack("Two");
    AddTrack("Three");
    Region* region = Add(1, "Segment", 0, 5000);
    CreateView();

    auto* step = new TrackView::TrackCommand(view, "Clear");
    // One flag per track: tracks 0 and 2 are selected and track 1 is not, which gives the count of
    // 2 after the undo.
    const uint8_t flags[] = { 1, 0, 1 };
    step->SetRange(1000, 3000, 2, flags);
    // The region is recorded before it is changed. The step takes the state to return to from this
    // moment, so recording after SetLength would leave it with 1000 instead of 5000.
    step->AddRegion(region);
    region->SetLength(1000);
    History()->Store(step);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(view->GetMarkIn(), 1000);
    EXPECT_EQ(view->GetMarkOut(), 3000);
    EXPECT_EQ(view->GetCurrentTrack(), 2);
    EXPECT_EQ(view->GetSelectedTrackCount(), 2);
    EXPECT_TRUE(view->IsTrackSelected(0));
    EXPECT_FALSE(view->IsTrackSelected(1));
    EXPECT_EQ(hub->GetPosition(), 1000);
    EXPECT_EQ(region->GetLength(), 5000);
    ASSERT_TRUE(Redo());
    // Redo does not bring the range back: both marks are cleared to -1, as the redone edit has
    // used up the selection.
    EXPECT_EQ(view->GetMarkIn(), -1);
    EXPECT_EQ(view->GetMarkOut(), -1);
    EXPECT_EQ(region->GetLength(), 1000);
}

TEST_F(TrackViewUndo, UndoOffTheUiThreadRunsOnTheUiThreadAndReportsFalse)
{
    AddTrack("One");
    Region* region = Add(0, "Level", 0, 2000);
    CreateView();
    auto* step = new TrackView::TrackCommand(view, _("&Auto Level\tCtrl+L"));
    step->AddRegion(region);
    region->SetGain(false, -6.0);
    History()->Store(step);

    // Holds -1 until the worker has finished, then 0 or 1 for what Undo returned, so the wait
    // below can tell "not yet" from "false".
    std::atomic<int> result { -1 };
    // Undo is called on the step itself and not through the history, so the history's own position
    // does not move.
    std::thread worker([&] { result = step->Undo() ? 1 : 0; });
    // This thread plays the UI thread. Work handed to the dispatcher runs when ProcessPending is
    // called, so the wait has to pump it. Joining first could leave the worker waiting for work
    // that nobody runs.
    EXPECT_TRUE(WaitFor([&] {
        Dispatcher::Get()->ProcessPending();
        return result.load() >= 0;
    }));
    worker.join();
    // False does not mean that the undo failed: the gain is back at 0 and the step is marked
    // undone. A caller on another thread has to ask IsUndone instead of trusting the result.
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(region->GetGain(), 0.0);
    EXPECT_TRUE(step->IsUndone());
    // The undo leaves the shared abort flag raised; Clean lowers it again in TearDown.
    EXPECT_TRUE(Analyzer::Aborted().load());
}

TEST_F(TrackViewUndo, DeletedTrackComesBackAtItsIndexWithItsRegionsAndLeavesDisarmed)
{
    AddTrack("One");
    Track* second = AddTrack("Two");
    AddTrack("Three");
    Add(1, "First", 0, 1000);
    Add(1, "Second", 2000, 1000);
    Add(2, "Third", 0, 1000);
    second->SetArmed(true);
    second->SetSolo(true);
    CreateView();
    const std::string before = Describe();

    auto* step = new TrackView::TrackModifyCommand(view, "Delete Track");
    // The index is where undo puts the track back, between One and Three.
    step->SetIndex(1);
    step->AddTrack(second);
    // The step is carried out here because Store does not call Do.
    ASSERT_TRUE(step->Do());
    History()->Store(step);
    Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    ASSERT_EQ(tracks.size(), 2u);
    // A track that leaves must not go on counting as armed or soloed, so the shared solo count
    // falls to 0 as well. The description shows neither, so both are checked on the track.
    EXPECT_FALSE(second->IsRecording());
    EXPECT_FALSE(second->IsSoloed());
    EXPECT_EQ(Track::GetSoloCount(), 0);
    // The tracks behind the gap are renumbered: Three goes from 2 to 1, and back to 2 on undo.
    EXPECT_EQ(tracks[1]->GetNumber(), 1);
    const std::string after = Describe();
    EXPECT_EQ(after.find("First"), std::string::npos);

    ASSERT_TRUE(Undo());
    ASSERT_EQ(tracks.size(), 3u);
    // The same object returns, not a copy, so pointers to the track stay valid across undo and
    // redo.
    EXPECT_EQ(tracks[1], second);
    EXPECT_EQ(second->size(), 2u);
    for (size_t i = 0; i < tracks.size(); ++i)
        EXPECT_EQ(tracks[i]->GetNumber(), int(i));
    EXPECT_EQ(Describe(), before);
    EXPECT_EQ(view->GetCurrentTrack(), 1);
    EXPECT_EQ(g_lockDepth, 0);

    ASSERT_TRUE(Redo());
    EXPECT_EQ(tracks.size(), 2u);
    EXPECT_EQ(Describe(), after);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(SaveAndReopen(), before);
}

TEST_F(TrackViewUndo, GroupStepsPutGroupsIntoTheSessionAndTakeThemOut)
{
    AddTrack("One");
    Region* a = Add(0, "A", 0, 1000);
    Region* b = Add(0, "B", 2000, 1000);
    CreateView();
    auto* group = new RegionGroup;
    group->GetRegions() = { a, b };
    RegionGroup::List groups { N::Ref<RegionGroup>(group) };
    auto* step = new TrackView::TrackGroupCommand(view, "&Group\tCtrl+G", groups, false);
    // This step keeps its label as given, with the "&" and the shortcut, unlike the region steps,
    // which strip both and add a region's name.
    EXPECT_EQ(step->GetName(), "&Group\tCtrl+G");
    ASSERT_TRUE(step->Do());
    History()->Store(step);
    EXPECT_EQ(Session::GetCurrent()->GetRegionGroups().size(), 1u);
    ASSERT_TRUE(Undo());
    EXPECT_TRUE(Session::GetCurrent()->GetRegionGroups().empty());
    ASSERT_TRUE(Redo());
    EXPECT_EQ(Session::GetCurrent()->GetRegionGroups().size(), 1u);
    EXPECT_NE(SaveAndReopen().find("groups: {A B }"), std::string::npos);
}

TEST_F(TrackViewUndo, SelectingAGroupedRegionSelectsItsGroupOnce)
{
    AddTrack("One");
    AddTrack("Two");
    Region* a = Add(0, "A", 0, 1000);
    Region* b = Add(1, "B", 0, 1000);
    Region* c = Add(1, "C", 5000, 1000);
    Group({ a, b });
    CreateView();

    EXPECT_FALSE(view->SelectRegion(nullptr, true, false, false));
    EXPECT_TRUE(view->SelectRegion(a, true, false, false));
    EXPECT_EQ(view->GetSelectedRegions(), (Region::List { a, b }));
    EXPECT_EQ(view->GetSelectionCollection()->GetCount(), 2u);
    // Selected again: moved to the end, not doubled.
    view->SelectRegion(a, true, false, false);
    // Only A moves to the end. B, its partner in the group, is already selected and keeps its
    // place.
    EXPECT_EQ(view->GetSelectedRegions(), (Region::List { b, a }));
    view->SelectRegion(c, true, false, true);
    EXPECT_EQ(view->GetSelectedRegions(), (Region::List { b, a, c }));
    EXPECT_EQ(view->GetSelectionCollection()->GetCount(), 3u);
    EXPECT_TRUE(view->GetMarksFollowRegions());
}

TEST_F(TrackViewUndo, ALinkedTrackGivesTheRegionsBetweenTheFades)
{
    AddTrack("Host");
    AddTrack("Guest");
    AddTrack("Music");
    Region* host = Add(0, "Host", 1000, 4000);
    host->SetFadeIn(500);
    host->SetFadeOut(500);
    // The span between the fades is 1500 to 4499.
    Region* beforeFadeEnd = Add(1, "TouchesFadeIn", 0, 1500);
    Region* early = Add(1, "Early", 1400, 200);
    Region* inside = Add(1, "Inside", 2000, 1000);
    Region* late = Add(1, "Late", 4000, 600);
    // Early, from 1400 to 1600, reaches 100 ms into the span and counts. TouchesFadeIn ends at
    // 1500, where the span begins, and this region starts at 4500, one past its last millisecond,
    // so both stay out.
    Region* inFadeOut = Add(1, "InFadeOut", 4500, 1500);
    Region* unlinked = Add(2, "Unlinked", 2000, 1000);
    Session* session = Session::GetCurrent();
    // Links Host and Guest alone. Unlinked lies at the same time as Inside, so only the missing
    // link can keep it out.
    session->GetTrackLinks().push_back(
        std::make_unique<Track::List>(Track::List { session->GetTracks()[0], session->GetTracks()[1] }));
    CreateView();

    view->SelectRegion(host, true, true, false);
    Region::List selected = view->GetSelectedRegions();
    // Sorted by address on both sides, so the comparison does not depend on the order of
    // selection.
    std::sort(selected.begin(), selected.end());
    Region::List expected { host, early, inside, late };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);
    for (const Region* left : { beforeFadeEnd, inFadeOut, unlinked })
        EXPECT_EQ(std::count(selected.begin(), selected.end(), left), 0) << Text(left->GetName());

    // Without the include-earlier flag a range leaves out what starts before it.
    view->ClearRegionSelection(false);
    EXPECT_TRUE(view->SelectRegionsInRange(1, 1500, 4499, false));
    selected = view->GetSelectedRegions();
    std::sort(selected.begin(), selected.end());
    expected = { inside, late };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);
    EXPECT_TRUE(view->GetMarksFollowRegions());
    view->ClearRegionSelection(false);
    // Track -1 searches every track. The last region ends at 6000, so this range finds nothing and
    // returns false; 2500 to 2600 meets Host, Inside and Unlinked, one on each track.
    EXPECT_FALSE(view->SelectRegionsInRange(-1, 7000, 8000, true));
    EXPECT_TRUE(view->SelectRegionsInRange(-1, 2500, 2600, true));
    EXPECT_EQ(view->GetSelectedRegions().size(), 3u);
}

TEST_F(TrackViewUndo, ARegionWithCuePointsSchedulesTheMarkerStripRepaint)
{
    AddTrack("One");
    Region* plain = Add(0, "Plain", 0, 1000);
    Region* cued = Add(0, "Cued", 2000, 1000);
    N::Ref<CuePoints> cues(new CuePoints);
    cues->Add(UString("Cue"), 200);
    cued->SetCuePoints(cues.get(), false);
    ASSERT_TRUE(cued->GetCuePoints() && cued->GetCuePoints()->GetCount() > 0);
    CreateView();

    view->SetCuePointsDirty(false);
    view->RegionChanged(plain);
    EXPECT_FALSE(view->GetCuePointsDirty());
    EXPECT_FALSE(view->GetMarkerStripTimer().IsRunning());
    Markers::Get()->Add(500, -1, "Marker", false);
    // Drawing fills the ruler's item list, so the empty list found after the cued region changes
    // is the work of RegionChanged and not the list's initial state.
    DrawView();
    EXPECT_FALSE(view->GetCuePointsDirty());
    EXPECT_GT(view->GetRulerItems()->GetCount(), 0u);
    view->RegionChanged(cued);
    EXPECT_TRUE(view->GetCuePointsDirty());
    EXPECT_EQ(view->GetRulerItems()->GetCount(), 0u);
    ASSERT_TRUE(view->GetMarkerStripTimer().IsRunning());
    EXPECT_EQ(view->GetMarkerStripTimer().GetId(), TrackView::kMarkerStripTimer);
    EXPECT_EQ(view->GetMarkerStripTimer().GetInterval(), 150);
    EXPECT_TRUE(view->GetMarkerStripTimer().IsOneShot());
    // Further changes before the ruler's rebuild are covered by the same one.
    view->RegionChanged(cued);
    EXPECT_TRUE(WaitFor([&] { return !view->GetMarkerStripTimer().IsRunning(); }, 2000));

    // The tick repaints the marker strip.
    ASSERT_TRUE(WaitFor([&] { return view->GetDirtyRect().IsEmpty(); }));
    // The tick is sent by hand once nothing is waiting to be repainted, so the dirty area compared
    // below comes from this tick alone. It covers the marker strip to the right of the track
    // headers.
    wxTimerEvent tick(view->GetMarkerStripTimer());
    Send(tick);
    const TrackView::Metrics& m = TrackView::GetMetrics();
    const wxRect strip(m.headerWidth, m.labelStrip, view->GetUsableWidth() - m.headerWidth, m.markerStrip);
    EXPECT_EQ(view->GetDirtyRect(), strip);

    // A null region schedules the rebuild too.
    view->SetCuePointsDirty(false);
    view->RegionChanged(nullptr);
    EXPECT_TRUE(view->GetCuePointsDirty());
}

TEST_F(TrackViewUndo, AClipTakenFromTheLibraryGoesBackOnUndoAndIsTakenAgainOnRedo)
{
    AddTrack("One");
    CreateView();
    Clipboard* library = Clipboard::Get();
    N::Ref<Region> item(new Region(0, UString("Jingle"), 3000, 0));
    ASSERT_GE(library->Paste(item.get(), 2, -1, false), -1);
    Clipboard::Group* group = library->GetGroup(2);
    ASSERT_EQ(group->GetCount(), 1u);
    // Taking the item raises the group's used count to 1, the state an insertion leaves behind.
    // The step made below has to start from it, so that undo can lower the count to 0.
    ASSERT_EQ(library->MarkUsed(2, -1, false), item.get());
    EXPECT_EQ(group->GetUsed(), 1);

    Region* placed = AddSpan(0, 0, 3000);
    placed->SetName(UString("Jingle"));
    auto* step = new TrackView::TrackCommand(view, "Insert Clip");
    step->AddNew(placed);
    // Ties the step to the library group and item. The placed region is an object of its own, so
    // without this the step would undo the placement and leave the item marked as used.
    step->SetClip(2, item.get());
    History()->Store(step);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(group->GetUsed(), 0);
    EXPECT_TRUE(Session::GetCurrent()->GetTracks()[0]->empty());
    ASSERT_TRUE(Redo());
    EXPECT_EQ(group->GetUsed(), 1);
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[0]->size(), 1u);
}
