// List boxes in two real CoreView windows, dragged with the real pointer through
// wxUIActionSimulator and GTK's own drag loop: a drag inside one list reorders its items, a drag
// into the other list moves the item there. The drag loop is modal, so the pointer's path is
// played by a timer that keeps firing inside it.
#include "Panes/CoreView.h"
#include "ViewTestSupport.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Lists/ListBox.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Layout/Canvas.h"
#include "UI/Visuals/Layout/Panel.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

void Pump(int ms) { PumpUntil([] { return false; }, ms); }

Ref<Property> Number(double value) { return Ref<Property>(new Property(value)); }

std::string Texts(const N::Collection* values)
{
    std::string out;
    for (size_t i = 0; values && i < values->GetCount(); ++i)
        out += (out.empty() ? "" : " ") + std::string(Property::ToString(values->Item(i)).c_str());
    return out;
}

// A list box whose items are 160 x 24, moving its items away when a drag from it ends as a move.
class MovingList : public ListBox {
public:
    UIElement* GetContainerForItem() override
    {
        UIElement* item = ListBox::GetContainerForItem();
        item->SetValue(UString("Width"), Number(160).get());
        item->SetValue(UString("Height"), Number(24).get());
        return item;
    }
    void OnStarted(N::Element*, RoutedEventArgs* args)
    {
        auto* drag = static_cast<DragEventArgs*>(args);
        dragged = Ref<Property>::Share(drag->GetData() ? drag->GetData()->GetValue() : nullptr);
    }
    void OnCompleting(N::Element*, RoutedEventArgs* args)
    {
        auto* drag = static_cast<DragEventArgs*>(args);
        ended = true;
        auto* values = dynamic_cast<N::Collection*>(dragged.get());
        // A move inside this list was done by the drop already.
        if (drag->GetEffects() != DragDropEffects::kMove || !values || !droppedElsewhere)
            return;
        std::vector<Ref<Property>> held;
        for (size_t i = 0; i < values->GetCount(); ++i)
            held.push_back(Ref<Property>::Share(values->Item(i)));
        for (const Ref<Property>& value : held)
            GetItemsCollection()->Remove(value.get());
    }
    Ref<Property> dragged;
    bool ended = false;
    bool droppedElsewhere = false;
};

// The pointer's path, one point (screen coordinates) per tick; the button goes up after the last.
// A GLib timeout, not a wxTimer: wx holds back its own events while GTK's drag loop runs. Each
// tick schedules the next before it moves the pointer, because the move that starts the drag
// runs the drag loop inside this very tick, where its own source cannot fire again.
class PathPlayer {
public:
    ~PathPlayer() { Stop(); }
    void Start(unsigned ms)
    {
        m_interval = ms;
        m_source = g_timeout_add(ms, &PathPlayer::Tick, this);
    }
    void Stop()
    {
        if (m_source)
            g_source_remove(m_source);
        m_source = 0;
    }
    static gboolean Tick(gpointer data)
    {
        auto* player = static_cast<PathPlayer*>(data);
        player->m_source = 0;
        if (player->next < player->path.size()) {
            const wxPoint to = player->path[player->next++];
            player->m_source = g_timeout_add(player->m_interval, &PathPlayer::Tick, player);
            player->simulator.MouseMove(to);
        } else if (!player->released) {
            player->released = true;
            player->simulator.MouseUp();
        }
        return G_SOURCE_REMOVE;
    }
    wxUIActionSimulator simulator;
    std::vector<wxPoint> path;
    size_t next = 0;
    bool released = false;

private:
    guint m_source = 0;
    unsigned m_interval = 30;
};

struct Window {
    wxFrame* frame = nullptr;
    CoreView* view = nullptr;
    Ref<Canvas> root;
    Ref<MovingList> list;
    Ref<N::Collection> items;
};

struct ListDragView : testing::Test {
    void Open(Window& window, const wxPoint& at, std::initializer_list<const char*> texts)
    {
        window.frame = new wxFrame(nullptr, wxID_ANY, "List", at, wxSize(240, 220));
        window.view = new CoreView(window.frame);
        window.root.Reset(new Canvas);
        window.list.Reset(new MovingList);
        window.items.Reset(new N::Collection);
        for (const char* text : texts)
            window.items->Add(Ref<Property>(new Property(text)).get());
        MovingList* list = window.list.get();
        list->SetValue(UString("ItemsSource"), window.items.get());
        list->SetValue(UString("Width"), Number(200).get());
        list->SetValue(UString("Height"), Number(180).get());
        list->SetValue(UString("Canvas.Left"), Number(10).get());
        list->SetValue(UString("Canvas.Top"), Number(10).get());
        list->SetValue(UString("AllowDrop"), N::GetTrue());
        list->SetValue(UString("CanReorderItems"), N::GetTrue());
        list->AddHandler(&ListViewBase::DragItemsStartedEvent, ToRoutedEventHandler(&MovingList::OnStarted));
        list->AddHandler(&DragDrop::DragCompletingEvent, ToRoutedEventHandler(&MovingList::OnCompleting));
        window.root->GetChildren(true)->Add(list);
        window.view->SetContent(window.root.get());
        window.frame->Show();
        ASSERT_TRUE(PumpUntil([&] {
            UIElement* last = Container(window, texts.size() - 1);
            return last && last->GetRenderSize().height > 0 && !window.view->IsRepaintPending();
        }));
    }
    void TearDown() override
    {
        for (Window* window : { &first, &second })
            if (window->frame)
                window->frame->Destroy();
        Pump(50);
    }
    static UIElement* Container(const Window& window, size_t i)
    {
        Panel* panel = window.list->GetItemsPanel();
        N::Collection* children = panel ? panel->GetChildren() : nullptr;
        return children && i < children->GetCount() ? dynamic_cast<UIElement*>(children->Item(i)) : nullptr;
    }
    static wxPoint ScreenPoint(const Window& window, size_t i, double dy = 0)
    {
        const HRect bounds = Container(window, i)->GetRootBounds();
        return window.view->ClientToScreen(
            wxPoint(int(bounds.x + bounds.width / 2), int(bounds.y + bounds.height / 2 + dy)));
    }
    // Presses at the start and moves through the path in steps of a few pixels, then releases.
    void DragAlong(const wxPoint& from, const std::vector<wxPoint>& stops, Window& source)
    {
        player.simulator.MouseMove(from);
        Pump(100);
        player.simulator.MouseDown();
        Pump(100);
        wxPoint at = from;
        for (const wxPoint& stop : stops) {
            for (int step = 1; step <= 8; ++step)
                player.path.push_back(at + wxPoint((stop.x - at.x) * step / 8, (stop.y - at.y) * step / 8));
            for (int rest = 0; rest < 4; ++rest)
                player.path.push_back(stop);
            at = stop;
        }
        player.Start(30);
        ASSERT_TRUE(PumpUntil([&] { return player.released && source.list->ended; }, 8000));
        Pump(200);
    }

    PathPlayer player;
    Window first, second;
};

} // namespace

TEST_F(ListDragView, DraggingWithinAListReordersIt)
{
    Open(first, wxPoint(100, 100), { "a", "b", "c", "d" });
    DragAlong(ScreenPoint(first, 0), { ScreenPoint(first, 2, 6) }, first);
    EXPECT_EQ(Texts(first.items.get()), "b c a d");
    std::string shown;
    for (size_t i = 0; i < 4; ++i)
        shown += (i ? " " : "") + std::string(Property::ToString(first.list->ItemOf(Container(first, i))).c_str());
    EXPECT_EQ(shown, "b c a d");
    EXPECT_TRUE(Container(first, 2)->IsVisible());
}

TEST_F(ListDragView, DraggingIntoTheOtherListMovesTheItemThere)
{
    Open(first, wxPoint(100, 100), { "a", "b", "c" });
    Open(second, wxPoint(420, 100), { "x", "y" });
    first.list->droppedElsewhere = true;
    DragAlong(ScreenPoint(first, 1), { ScreenPoint(second, 1, 8) }, first);
    EXPECT_EQ(Texts(second.items.get()), "x y b");
    EXPECT_EQ(Texts(first.items.get()), "a c");
}
