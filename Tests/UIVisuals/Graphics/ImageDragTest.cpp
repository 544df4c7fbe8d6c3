/*
 * Drags over an image element are played through the drop target interface, with no real pointer.
 * The fixture lays an image and a leaf side by side in a panel and hooks the drag runner, so that
 * a drag started in the program enters, moves and drops over the image. Outcomes come back through
 * file globals: the image's handlers append to a log and the hook fills a hover record. The other
 * two tests skip the hook: one drives the drop target itself with an offered format, the other
 * raises the drag events straight on an image.
 */
#include "InputTestTree.h"

#include "UI/Visuals/Graphics/Image.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/DropTargetImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using N::Ref;

namespace {

std::vector<std::string> g_log;

// An image whose own handlers log what reaches them after the class handlers ran, and may
// accept the drag themselves.
class LoggingImage : public Image {
public:
    void OnDrag(N::Element*, RoutedEventArgs* args)
    {
        // The cast is unchecked; it holds because Listen registers this handler for the three drag
        // events alone.
        auto* drag = static_cast<DragEventArgs*>(args);
        const RoutedEvent* event = args->GetRoutedEvent();
        // The entry is written before the handler changes anything, so an accepting image still
        // logs "effects 0" on enter; the copy it chose shows as "effects 1" in the DragOver that
        // follows.
        g_log.push_back(std::string(event->GetName().c_str()) + (args->IsHandled() ? " handled" : "") + " effects "
            + std::to_string(drag->GetEffects()));
        // Events are told apart by address. The enter event arrives here already marked handled,
        // yet the effects set now still decide whether the drag goes on.
        if (event == &DragDrop::DragEnterEvent && acceptEnter)
            drag->SetEffects(DragDropEffects::kCopy);
        if (event == &DragDrop::DropEvent && takeDrop)
            args->SetHandled(true);
    }
    void Listen()
    {
        for (const RoutedEvent* e : { &DragDrop::DragEnterEvent, &DragDrop::DragOverEvent, &DragDrop::DropEvent })
            AddHandler(e, ToRoutedEventHandler(&LoggingImage::OnDrag));
    }
    bool acceptEnter = false;
    bool takeDrop = false;
};

// A drag from another program that offers one format; the drop target sees only the format
// while the drag hovers.
class OfferingTarget : public DropTargetImpl {
public:
    OfferingTarget(UIElement* root, wxDataFormat offered) : DropTargetImpl(nullptr, root), m_offered(offered) { }
    wxDataFormat GetOfferedFormat() override { return m_offered; }

private:
    wxDataFormat m_offered;
};

// Both results start as wxDragError, which no case expects, so a first drag whose hook never ran
// cannot pass for a refusal or a copy.
struct Hover {
    wxDragResult over = wxDragError;
    bool dropped = false;
    wxDragResult result = wxDragError;
};
Hover g_hover;
// The hook is a plain function with no argument for the tree, so the root is lent to it here. The
// pointer owns nothing and is set only between SetUp and TearDown.
Panel* g_root = nullptr;

// The host's side of an in-process drag: the pointer enters at (50, 50), moves and drops there.
wxDragResult HoverAndDrop(wxDataObject&, wxWindow*, int)
{
    DropTargetImpl target(nullptr, g_root);
    target.OnEnter(50, 50, wxDragCopy);
    g_hover.over = target.OnDragOver(50, 50, wxDragCopy);
    g_hover.dropped = target.OnDrop(50, 50);
    // Data is asked for only after OnDrop agreed; a refused drop reports wxDragNone without
    // calling OnData.
    g_hover.result = g_hover.dropped ? target.OnData(50, 50, wxDragCopy) : wxDragNone;
    return g_hover.result;
}

struct ImageDragFixture : testing::Test {
    void SetUp() override
    {
        ResetInput();
        g_log.clear();
        g_hover = Hover();
        root.Reset(new Panel);
        g_root = root.get();
        Place(root.get(), 0, 0, 200, 100);
        image.Reset(new LoggingImage);
        leaf.Reset(new InputLeaf("leaf"));
        AddChild(root.get(), image.get());
        AddChild(root.get(), leaf.get());
        // The image covers x from 0 to 100 and the leaf the next 100, so (50, 50) hits the image
        // and (150, 50) the leaf.
        Place(image.get(), 0, 0, 100, 100);
        Place(leaf.get(), 100, 0, 100, 100);
        image->Listen();
        // Both elements allow drops, so a refusal over the image comes from its handlers and not
        // from a missing flag.
        image->SetValue(UString("AllowDrop"), N::GetTrue());
        leaf->SetValue(UString("AllowDrop"), N::GetTrue());
        GetDragDropHooks().RunDrag = &HoverAndDrop;
    }
    void TearDown() override
    {
        // The hook must not outlive the fixture, because it builds its drop target on g_root,
        // which is cleared next.
        GetDragDropHooks().RunDrag = nullptr;
        g_root = nullptr;
        ResetInput();
    }
    Ref<Panel> root;
    Ref<LoggingImage> image;
    Ref<InputLeaf> leaf;
};

} // namespace

TEST_F(ImageDragFixture, AnInProcessDragOverAnImageEndsAsItsOwnHandlersDecide)
{
    Ref<DataObject> data(new DataObject(Ref<N::Element>(new N::Element(UString("Item"))).get()));
    ASSERT_FALSE(data->ContainsBitmap());
    const struct {
        const char* name;
        bool acceptEnter, takeDrop;
        wxDragResult over;
        bool dropped;
        int effect;
        std::vector<std::string> log;
    } cases[] = {
        // Entering is handled with no effect: the drag is refused and never dropped.
        { "plain image", false, false, wxDragNone, false, DragDropEffects::kNone, { "DragEnter handled effects 0" } },
        // The class handlers leave an effect its own handler chose; a drop nobody marks handled
        // reports no effect, so the source keeps its data.
        { "accepting, drop not taken", true, false, wxDragCopy, true, DragDropEffects::kNone,
            { "DragEnter handled effects 0", "DragOver effects 1", "Drop effects 1" } },
        { "accepting and taking the drop", true, true, wxDragCopy, true, DragDropEffects::kCopy,
            { "DragEnter handled effects 0", "DragOver effects 1", "Drop effects 1" } },
    };
    for (const auto& c : cases) {
        // All cases share one fixture, so the log and both switches are set afresh before each
        // drag.
        g_log.clear();
        image->acceptEnter = c.acceptEnter;
        image->takeDrop = c.takeDrop;
        EXPECT_EQ(DragDrop::DoDragDrop(leaf.get(), data.get(), DragDropEffects::kMoveOrCopy), c.effect) << c.name;
        EXPECT_EQ(g_hover.over, c.over) << c.name;
        EXPECT_EQ(g_hover.dropped, c.dropped) << c.name;
        EXPECT_EQ(g_log, c.log) << c.name;
    }
}

TEST_F(ImageDragFixture, ADragFromAnotherProgramOfferingAPictureIsRefused)
{
    for (wxDataFormat offered : { wxDataFormat(wxDF_BITMAP), wxDataFormat(wxString("image/png")), wxDataFormat(wxDF_UNICODETEXT) }) {
        g_log.clear();
        OfferingTarget target(root.get(), offered);
        target.OnEnter(50, 50, wxDragCopy);
        // Entering alone creates the data object, and even the bitmap format does not make it
        // report a bitmap.
        ASSERT_NE(target.GetDataObject(), nullptr);
        EXPECT_FALSE(target.GetDataObject()->ContainsBitmap());
        EXPECT_EQ(target.OnDragOver(50, 50, wxDragCopy), wxDragNone) << offered.GetId();
        // Dropping anyway is refused too, and the log still holds the enter event alone: neither
        // the move nor the drop reached the image.
        EXPECT_FALSE(target.OnDrop(50, 50));
        EXPECT_EQ(g_log, (std::vector<std::string> { "DragEnter handled effects 0" }));

        // The same drag is taken by an element that is no image.
        OfferingTarget beside(root.get(), offered);
        beside.OnEnter(150, 50, wxDragCopy);
        EXPECT_EQ(beside.OnDragOver(150, 50, wxDragCopy), wxDragCopy);
        beside.OnLeave();
    }
}

TEST_F(ImageDragFixture, DragEventsWithoutDataReachTheClassHandlersSafely)
{
    Ref<Image> plain(new Image);
    Ref<DragEventArgs> enter(new DragEventArgs(&DragDrop::DragEnterEvent, nullptr));
    // The args are read again after the raise, so an extra reference is taken first.
    enter->AddRef();
    EXPECT_TRUE(plain->RaiseEvent(enter.get()));
    EXPECT_EQ(enter->GetEffects(), DragDropEffects::kNone);
    for (const RoutedEvent* event : { &DragDrop::DragOverEvent, &DragDrop::DropEvent }) {
        Ref<DragEventArgs> args(new DragEventArgs(event, nullptr));
        // A move effect is set beforehand so that a class handler overwriting it would show; over
        // and drop must come back unhandled with the effect untouched.
        args->SetEffects(DragDropEffects::kMove);
        args->AddRef();
        EXPECT_FALSE(plain->RaiseEvent(args.get())) << event->GetName().c_str();
        EXPECT_EQ(args->GetEffects(), DragDropEffects::kMove);
    }
}
