// Drops through the view's real drop target and drags out of the view: outside file lists
// (offered as the desktop offers them, their data fetched at the drop), in-process region drags
// (the drag loop replaced by a script that drives the view's target), the picture of the item
// and its translucency, and the session and history after each.
#include "TrackViewEditFixture.h"

#include "AudioFiles/WavTestSupport.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Import/TrackViewDropTarget.h"
#include "UI/Visuals/Input/DataObjectImpl.h"
#include "UI/Visuals/Input/DragDrop.h"

#include <wx/ffile.h>

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <thread>

// GDK's X11 window id; declared here, as the X11 headers' Region clashes with the session's.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

using namespace TrackViewTest;

namespace {

// The script of an in-process drag: the target it drives, the points it passes (the last one is
// the drop, none: the drag ends nowhere) and the default result wx proposes.
struct DragScript {
    TrackView::DropTarget* target = nullptr;
    std::vector<wxPoint> points;
    wxDragResult proposal = wxDragMove;
    std::vector<wxDragResult> overResults;
    wxBitmap preview;
    wxRect previewRect;
};
DragScript g_script;

wxDragResult PlayDrag(wxDataObject&, wxWindow*, int)
{
    DragScript& s = g_script;
    if (s.points.empty())
        return wxDragNone;
    wxDragResult result = s.target->OnEnter(s.points.front().x, s.points.front().y, s.proposal);
    if (result == wxDragNone)
        return wxDragNone;
    for (const wxPoint& p : s.points)
        s.overResults.push_back(s.target->OnDragOver(p.x, p.y, s.proposal));
    s.preview = s.target->GetPreview();
    s.previewRect = s.target->GetPreviewRect();
    const wxPoint drop = s.points.back();
    s.target->OnLeave();
    if (!s.target->OnDrop(drop.x, drop.y))
        return wxDragNone;
    return s.target->OnData(drop.x, drop.y, s.proposal);
}

class TrackViewDrop : public TrackViewEditFixture {
protected:
    void SetUp() override
    {
        TrackViewEditFixture::SetUp();
        g_script = DragScript();
        GetDragDropHooks().RunDrag = &PlayDrag;
        AutomaticLeveling() = false;
    }

    void TearDown() override
    {
        GetDragDropHooks().RunDrag = nullptr;
        TrackView::GetDropTargetHooks() = TrackView::DropTargetHooks();
        g_script = DragScript();
        AutomaticLeveling() = true;
        TrackViewEditFixture::TearDown();
    }

    TrackView::DropTarget* Target() { return view->GetDropTargetOfView(); }

    // The desktop offers a file list of the paths; its data comes only at the drop.
    void OfferFiles(const std::vector<std::string>& paths)
    {
        TrackView::GetDropTargetHooks().offeredFormat = [] { return wxDataFormat(wxDF_FILENAME); };
        std::string list;
        for (const std::string& path : paths)
            list += "file://" + path + "\r\n";
        TrackView::GetDropTargetHooks().fetchData = [list](wxDataObject& data) {
            return data.SetData(wxDataFormat(wxDF_FILENAME), list.size(), list.data());
        };
    }

    // One drop of the offered files at the point; the result of the drop.
    wxDragResult DropAt(int x, int y)
    {
        if (Target()->OnEnter(x, y, wxDragCopy) == wxDragNone)
            return wxDragNone;
        if (Target()->OnDragOver(x, y, wxDragCopy) == wxDragNone)
            return wxDragNone;
        Target()->OnLeave();
        if (!Target()->OnDrop(x, y))
            return wxDragNone;
        return Target()->OnData(x, y, wxDragCopy);
    }

    int RowY(int track) { return view->GetTrackY(track) + view->GetDefaultTrackHeight() / 2; }
};

// ---------------------------------------------------------------------------------------------
// Files from other programs

TEST_F(TrackViewDrop, OneOutsideFileIsImportedWhereItIsDroppedAndOthersAreRefused)
{
    Session::GetCurrent()->SetSampleRate(44100);
    AddTrack("A");
    AddTrack("B");
    CreateView(wxSize(1000, 300));
    const std::string wav = WriteTitledWav("drop.wav", 44100, 1, "Dropped");
    const std::string png = dir.File("cover.png");
    wxImage(4, 4).SaveFile(wxString::FromUTF8(png.c_str()), wxBITMAP_TYPE_PNG);

    const struct {
        std::vector<std::string> files;
        const char* what;
    } refused[] = {
        { { wav, wav }, "two files" },
        { { png }, "an image" },
        { { dir.File("missing.wav") }, "a missing file" },
    };
    const int x = view->TimeToX(3000);
    for (const auto& c : refused) {
        OfferFiles(c.files);
        EXPECT_EQ(DropAt(x, RowY(1)), wxDragNone) << c.what;
        EXPECT_EQ(Row(1), "") << c.what;
        EXPECT_EQ(Steps(), 0u) << c.what;
    }

    // Hovering takes the list on its format alone: no picture until the data comes.
    OfferFiles({ wav });
    EXPECT_EQ(Target()->OnEnter(x, RowY(1), wxDragMove), wxDragCopy);
    EXPECT_FALSE(Target()->GetPreview().IsOk());
    Target()->OnLeave();
    EXPECT_EQ(DropAt(x, RowY(1)), wxDragCopy);
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(1), "3000+1000/0/0");
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[1]->front()->GetName(), UString("Dropped"));
    ASSERT_EQ(Steps(), 1u);
    const auto* step = static_cast<const wxCommand*>(History()->GetCommands().GetLast()->GetData());
    EXPECT_EQ(step->GetName().BeforeFirst(':'), _("Insert"));
}

TEST_F(TrackViewDrop, AFileDraggedByAnotherXClientLandsWhereItIsDropped)
{
    Session::GetCurrent()->SetSampleRate(44100);
    AddTrack("A");
    AddTrack("B");
    CreateView(wxSize(1000, 300));
    const std::string wav = WriteTitledWav("far.wav", 44100, 1, "From afar");
    ASSERT_TRUE(WaitFor([&] { return gtk_widget_get_window(static_cast<GtkWidget*>(frame->GetHandle())) != nullptr; }));
    const unsigned long window = gdk_x11_window_get_xid(gtk_widget_get_window(static_cast<GtkWidget*>(frame->GetHandle())));
    const wxPoint at = view->ClientToScreen(wxPoint(view->TimeToX(3000), RowY(1)));

    // The other client runs its drag while this one keeps handling its events.
    const std::string command = std::string(QS_XDND_SOURCE) + " " + std::to_string(window) + " "
        + std::to_string(at.x) + " " + std::to_string(at.y) + " 'file://" + wav + "\r\n' 2>&1";
    std::atomic<bool> done { false };
    std::string output;
    std::thread drag([&] {
        output = WavTest::RunCommand(command);
        done = true;
    });
    const bool ended = WaitFor([&] { return done.load(); }, 30000);
    if (!ended)
        WaitFor([&] { return done.load(); }, 30000);
    drag.join();
    EXPECT_EQ(output, "accepted XdndActionCopy\n");
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(1), "3000+1000/0/0");
    ASSERT_EQ(Session::GetCurrent()->GetTracks()[1]->size(), 1u);
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[1]->front()->GetName(), UString("From afar"));
    ASSERT_EQ(Steps(), 1u);
}

TEST_F(TrackViewDrop, AMasterTrackTheHeaderAndThePrivateFormatsOfOtherProgramsRefuse)
{
    AddTrack("A");
    Session::GetCurrent()->GetTracks().push_back(new Track(UString("Master"), 1, Track::kMaster));
    CreateView(wxSize(1000, 300));
    OfferFiles({ WriteTitledWav("drop.wav", 44100, 1) });
    const int x = view->TimeToX(1000);
    ASSERT_EQ(Target()->OnEnter(x, RowY(0), wxDragMove), wxDragCopy);
    EXPECT_EQ(Target()->OnDragOver(x, RowY(0), wxDragMove), wxDragCopy);
    EXPECT_EQ(Target()->OnDragOver(x, RowY(1), wxDragMove), wxDragNone);
    EXPECT_EQ(Target()->OnDragOver(5, RowY(0), wxDragMove), wxDragNone);
    EXPECT_FALSE(Target()->OnDrop(x, RowY(1)));
    Target()->OnLeave();

    // Without the view's own drag of a panel effect a plug-in is refused too.
    for (const wxDataFormat& format :
        { TransferTokens::ClipFormat(), TransferTokens::ElementFormat(), TransferTokens::PluginFormat() }) {
        TrackView::GetDropTargetHooks().offeredFormat = [format] { return format; };
        EXPECT_EQ(Target()->OnEnter(x, RowY(0), wxDragMove), wxDragNone) << format.GetId();
    }
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Steps(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Drags inside the view

TEST_F(TrackViewDrop, ARegionDraggedNowhereChangesNothing)
{
    AddTrack("A");
    Region* region = Add(0, 2000, 2000);
    CreateView(wxSize(1000, 300));
    view->AddToSelection(region);
    view->SetPressPoint(wxPoint(view->TimeToX(3000), RowY(0)));
    const std::string before = Saved();
    g_script.target = Target();
    EXPECT_TRUE(view->StartDrag());
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(view->GetPendingCommand(), nullptr);
    EXPECT_FALSE(view->IsDraggingOut());

    // Nothing selected: nothing to drag.
    view->ClearRegionSelection(false);
    EXPECT_FALSE(view->StartDrag());
}

TEST_F(TrackViewDrop, AMoveInsideTheViewIsOneDragStepAndLandsUnderThePicturesLeftEdge)
{
    AddTrack("A");
    AddTrack("B");
    Region* region = Add(0, 2000, 2000);
    CreateView(wxSize(1000, 300));
    view->AddToSelection(region);
    // Grabbed 1 s into the region, dropped with the mouse at 4 s on the second track: the region
    // starts at 3 s.
    view->SetPressPoint(wxPoint(view->TimeToX(3000), RowY(0)));
    const std::string before = Saved();
    g_script.target = Target();
    g_script.points = { wxPoint(view->TimeToX(3500), RowY(0)), wxPoint(view->TimeToX(4000), RowY(1)) };
    EXPECT_TRUE(view->StartDrag());
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(1), "3000+2000/0/0");
    ASSERT_EQ(Steps(), 1u);
    const auto* step = static_cast<const wxCommand*>(History()->GetCommands().GetLast()->GetData());
    EXPECT_EQ(step->GetName().BeforeFirst(':'), _("Drag"));
    // The picture followed the mouse with its hot spot at the grab point.
    ASSERT_TRUE(g_script.preview.IsOk());
    EXPECT_EQ(g_script.preview.GetWidth(), view->LengthToPixels(2000) + 2);
    EXPECT_EQ(g_script.previewRect.x, view->TimeToX(3000));
    EXPECT_EQ(g_script.overResults, (std::vector<wxDragResult> { wxDragMove, wxDragMove }));
    ExpectUndoRedo(before, 0);
}

TEST_F(TrackViewDrop, TheStartOffsetRoundsAwayFromZero)
{
    const struct {
        int64_t press, start;
        double zoom;
        int offset;
    } cases[] = {
        { 1000, 0, 0.1, 100 },
        { 1005, 0, 0.1, 101 }, // 100.5 + 0.5
        { 1004, 0, 0.1, 100 },
        { 0, 1005, 0.1, -101 },
        { 0, 1004, 0.1, -100 },
        { 500, 500, 0.1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrackView::DragStartOffset(c.press, c.start, c.zoom), c.offset) << c.press << " " << c.start;
}

TEST_F(TrackViewDrop, ThePictureIsTranslucentAndCroppedAroundTheGrabPointWhenWide)
{
    AddTrack("A");
    AddTrack("B");
    Region* region = Add(0, 0, 2000);
    CreateView(wxSize(1000, 300));
    view->AddToSelection(region);
    view->SetPressPoint(wxPoint(view->TimeToX(500), RowY(0)));
    g_script.target = Target();
    g_script.points = { wxPoint(view->TimeToX(600), RowY(1)) };
    g_script.proposal = wxDragCopy;
    EXPECT_TRUE(view->StartDrag());
    ASSERT_TRUE(g_script.preview.IsOk());
    wxImage picture = g_script.preview.ConvertToImage();
    ASSERT_TRUE(picture.HasAlpha());
    int keyed = 0, translucent = 0, other = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const bool key = picture.GetRed(x, y) == 255 && picture.GetGreen(x, y) == 254;
            const int alpha = picture.GetAlpha(x, y);
            (key && alpha == 0 ? keyed : !key && alpha == 153 ? translucent : other)++;
        }
    EXPECT_GT(keyed, 0);
    EXPECT_GT(translucent, 0);
    EXPECT_EQ(other, 0);

    // Zoomed in so far that the region is wider than twice the view: cropped around the grab.
    DestroyView();
    g_script = DragScript();
    Region* wide = Add(0, 4000, 10000);
    CreateView(wxSize(400, 300));
    for (int i = 0; i < 12 && view->LengthToPixels(10000) <= 2 * 400; ++i)
        view->Zoom(true, false, false, 200);
    ASSERT_GT(view->LengthToPixels(10000), 800);
    view->AddToSelection(wide);
    const int grab = view->LengthToPixels(7500);
    view->SetPressPoint(wxPoint(view->TimeToX(11500), RowY(0)));
    g_script.target = Target();
    g_script.points = { wxPoint(300, RowY(1)) };
    g_script.proposal = wxDragCopy;
    EXPECT_TRUE(view->StartDrag());
    ASSERT_TRUE(g_script.preview.IsOk());
    const int client = view->GetClientSize().x;
    EXPECT_LE(g_script.preview.GetWidth(), 2 * client + 2);
    EXPECT_NEAR(double(g_script.previewRect.x), 300.0 - client, 1.0);
    // The copy still starts where the true start lay under the mouse.
    const int expected = std::max(view->XToTime(300 - grab), 0);
    EXPECT_EQ(Row(0), "0+2000/0/0 4000+10000/0/0");
    const Track* track = Session::GetCurrent()->GetTracks()[1];
    bool found = false;
    for (const Region* r : *track)
        found = found || std::abs(r->GetStart() - expected) <= 2 / view->GetZoom() + 1;
    EXPECT_TRUE(found) << Row(1) << " expected start " << expected;
}

// ---------------------------------------------------------------------------------------------
// Effects dragged between slots

// The chain's effects by slot: their names, "-" for an empty slot.
std::string Slots(const PluginCollection* chain)
{
    std::string out;
    for (int slot = 0; slot < TrackView::kEffectSlots; ++slot) {
        const Plugin* effect = TrackView::GetSlotEffect(chain, slot);
        out += effect ? std::string(N::Property::ToString(effect->GetValue(UString("Name"))).c_str()) : "-";
    }
    return out;
}

// A chain with an effect named by each letter in its slot ("-": empty).
N::Ref<PluginCollection> MakeChain(const char* slots)
{
    N::Ref<PluginCollection> chain(new PluginCollection);
    for (int slot = 0; slot < TrackView::kEffectSlots; ++slot) {
        if (slots[slot] == '-')
            continue;
        auto* plugin = new Plugin();
        const N::Property id { int32_t(slot) }, name { UString(std::string(1, slots[slot]).c_str()) };
        plugin->SetValue(UString("Id"), &id);
        plugin->SetValue(UString("Name"), &name);
        chain->Add(plugin);
        plugin->Release();
    }
    return chain;
}

TEST(TrackViewEffectDrag, TheEffectsBetweenTheSlotsMoveTowardsTheSourceAndACopyNeedsRoom)
{
    const struct {
        const char* before;
        int from, to;
        bool copy;
        bool changed;
        const char* after;
    } cases[] = {
        { "-abcd-", 1, 4, false, true, "-bcda-" }, // slot 1 moved to 4
        { "-abcd-", 4, 1, false, true, "-dabc-" },
        { "-ab-d-", 1, 4, false, true, "--bda-" }, // the walk stops at the empty slot
        { "-a--d-", 4, 1, false, true, "-da---" },
        { "-abcd-", 1, 5, false, true, "--bcda" },
        { "-ab-d-", 1, 4, true, false, "-ab-d-" }, // an effect that cannot run is not copied
        { "-abcd-", 1, 1, false, false, "-abcd-" },
        { "-abcd-", 1, 6, false, false, "-abcd-" },
        { "-abcd-", 1, 4, true, false, "-abcd-" }, // a copy onto a full stretch is refused
    };
    for (const auto& c : cases) {
        N::Ref<PluginCollection> chain = MakeChain(c.before);
        Plugin* dragged = TrackView::GetSlotEffect(chain.get(), c.from);
        EXPECT_EQ(TrackView::DropEffectInSlot(chain.get(), dragged, c.from, c.to, c.copy), c.changed)
            << c.before << " " << c.from << ">" << c.to;
        EXPECT_EQ(Slots(chain.get()), c.after) << c.before << " " << c.from << ">" << c.to;
    }
}

// A press on a slot's name and a drag through the view's own drop target: the effect moves to
// the slot it is dropped on, a drop outside the panel or a refused copy leaves the chain alone.
TEST_F(TrackViewDrop, AnEffectDraggedInThePanelMovesThroughTheViewsDropTarget)
{
    AddTrack("A");
    CreateView(wxSize(900, 600));
    const struct {
        int to; // the slot dropped on, -1: outside the panel
        wxDragResult proposal;
        const char* after;
    } cases[] = {
        { 4, wxDragMove, "-bcda-" },
        { -1, wxDragMove, "-abcd-" },
        { 4, wxDragCopy, "-abcd-" },
        { 1, wxDragMove, "-abcd-" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        Session::GetCurrent()->GetTracks()[0]->SetEffects(MakeChain("-abcd-").get());
        view->ShowEffects(0);
        const wxRect panel = view->GetEffectsRect();
        const int slotHeight = view->GetMetrics().buttonHeight;
        const auto slotY = [&](int slot) { return panel.y + int(1.5 * slotHeight) + slot * slotHeight + slotHeight / 2; };
        const int x = panel.x + panel.width / 2;
        TrackView::GetDropTargetHooks().offeredFormat = [] { return TransferTokens::PluginFormat(); };
        g_script = DragScript();
        g_script.target = Target();
        g_script.proposal = c.proposal;
        g_script.points = { wxPoint(x, slotY(1) + 20), c.to < 0 ? wxPoint(panel.x - 40, slotY(2)) : wxPoint(x, slotY(c.to)) };

        ASSERT_TRUE(SendMouse(wxEVT_LEFT_DOWN, x, slotY(1)));
        ASSERT_NE(view->GetPluginDrag(), nullptr);
        SendMouse(wxEVT_MOTION, x, slotY(1) + 20);
        SendMouse(wxEVT_LEFT_UP, x, slotY(1) + 20);
        EXPECT_EQ(Slots(Session::GetCurrent()->GetTracks()[0]->GetEffects()), c.after);
        EXPECT_EQ(view->GetPluginDrag(), nullptr);
        ASSERT_FALSE(g_script.overResults.empty());
        // Over a slot the picture of the dragged slot follows; outside the panel nothing drops.
        EXPECT_EQ(g_script.overResults.back(), c.to < 0 ? wxDragNone : c.proposal);
        if (c.to >= 0) {
            EXPECT_TRUE(g_script.preview.IsOk());
        }
    }
    EXPECT_EQ(Steps(), 0u);
}

} // namespace
