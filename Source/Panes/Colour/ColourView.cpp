/*
 * Fills the colour pane, keeps its outlines in step with a followed collection and turns clicks
 * into menu commands for the top window. Static state ties this together: the current pane and the
 * watched collection, which can be set while no pane exists, so the constructor ends with
 * UpdateMarks to catch up. A change in the collection goes through TargetWatch::OnChanged and a
 * posted timer event to UpdateMarks, which reads the numbers afresh on both sides. All of it
 * relies on each swatch carrying its number in "Colour", written once by the constructor.
 */
#include "Panes/Colour/ColourView.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Events/EventManager.h"
#include "ObjectModel/Events/RoutedEventArgs.h"
#include "TrackView/State/TrackView.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <wx/app.h>

namespace {

QS_NAME(ColourName, "Colour")
QS_NAME(BackgroundName, "Background")
QS_NAME(BorderBrushName, "BorderBrush")
QS_NAME(AllowFocusName, "AllowFocusOnInteraction")

class ColourViewType : public N::ElementTypeImpl {
public:
    ColourViewType() : ElementTypeImpl(UString("ColourView"), GetCoreControllerType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

ColourView* g_current = nullptr;

// The collection followed and the handler its changes reach; the handler outlives any pane.
struct TargetWatch {
    N::Ref<N::Collection> target;
    void OnChanged(N::Element*, N::Property*)
    {
        // With no pane there is nothing to outline, and with an update pending the posted event
        // will read the newest state anyway, so further changes post nothing.
        if (g_current && !g_current->IsUpdatePending())
            g_current->UpdateMarksLater();
    }
};

// Never destroyed: a target still held at exit is not released after the session it belongs
// to has gone.
TargetWatch& Watch()
{
    static TargetWatch& watch = *new TargetWatch;
    return watch;
}

// Runs as a static initialiser, so the handler is registered and the track view's hook filled
// without a pane having been made.
const bool s_hooked = [] {
    GetColourViewType();
    TrackView::ColourTargetHook() = &ColourView::SetTarget;
    return true;
}();

} // namespace

N::PropertyType* GetColourViewType()
{
    // Made on the first call and kept, so that the handler name is registered once for the one
    // type object.
    static N::PropertyType* type = [] {
        auto* made = new ColourViewType;
        EventManager::RegisterNamedHandler(UString("OnColour"), made, ToRoutedEventHandler(&ColourController::OnColourClicked));
        return made;
    }();
    return type;
}

wxBEGIN_EVENT_TABLE(ColourView, CoreView)
    EVT_TIMER(ColourView::kUpdateTimerId, ColourView::OnUpdateTimer)
wxEND_EVENT_TABLE()

ColourView::ColourView(wxWindow* parent, const wxSize& size)
    : CoreView(parent, size, UString("XAML/Colours.baml"))
    , ColourController(GetColourViewType())
    , m_timer(this, kUpdateTimerId)
{
    if (FrameworkElement* content = GetContent()) {
        EventManager::SetController(content, static_cast<CoreController*>(this));
        // A press on a swatch leaves the keyboard focus where it is (the track view).
        content->SetValue(AllowFocusName(), N::GetFalse());
        if (N::Collection* swatches = content->GetChildren()) {
            for (size_t n = 0; n < swatches->GetCount(); ++n) {
                auto* swatch = dynamic_cast<N::Element*>(swatches->Item(n));
                if (!swatch)
                    continue;
                // Swatch 0 gets 1, swatch 1 gets 21 and swatch 18 gets 361, whose hue is 361 % 360
                // = 1 again: numbers stay distinct where hues repeat.
                const int number = 1 + 20 * int(n);
                const N::Ref<N::Property> value(new N::Property(number));
                swatch->SetValue(ColourName(), value.get());
                N::Ref<Color> colour(Color::FromHsv(number % 360, 0.43, 1.0, 1.0));
                const N::Ref<SolidColorBrush> brush(new SolidColorBrush(colour.get()));
                swatch->SetValue(BackgroundName(), brush.get());
            }
        }
    }
    g_current = this;
    UpdateMarks();
}

ColourView::~ColourView()
{
    // A pane made later may have taken the place already; then it stays current. The content's
    // controller is likewise cleared only if it is still this pane.
    if (g_current == this)
        g_current = nullptr;
    if (FrameworkElement* content = GetContent(); content && EventManager::GetController(content) == this)
        EventManager::ClearController(content);
}

ColourView* ColourView::GetCurrent() { return g_current; }

N::Collection* ColourView::GetTarget() { return Watch().target.get(); }

void ColourView::SetTarget(N::Element* target)
{
    TargetWatch& watch = Watch();
    auto* collection = dynamic_cast<N::Collection*>(target);
    if (collection == watch.target.get())
        return;
    // The handler leaves the old collection before the reference is replaced, since that may
    // release the collection.
    if (watch.target)
        watch.target->CollectionChanged.Remove(N::EventHandler(&watch));
    watch.target = N::Ref<N::Collection>::Share(collection);
    if (collection)
        collection->CollectionChanged.Add(N::EventHandler(&watch, &TargetWatch::OnChanged));
    if (g_current)
        g_current->UpdateMarks();
}

void ColourView::UpdateMarks()
{
    // Cleared before the work, also on the early return below; left set, it would keep OnChanged
    // from posting again.
    m_updatePending = false;
    FrameworkElement* content = GetContent();
    N::Collection* swatches = content ? content->GetChildren() : nullptr;
    if (!swatches)
        return;
    N::Collection* target = GetTarget();
    N::Ref<SolidColorBrush> mark;
    for (size_t n = 0; n < swatches->GetCount(); ++n) {
        auto* swatch = dynamic_cast<N::Element*>(swatches->Item(n));
        if (!swatch)
            continue;
        const N::Property* number = swatch->GetValue(ColourName());
        bool marked = false;
        // One match is enough, so the search stops at the first. Without a target the loop does
        // not run and each swatch is cleared.
        for (size_t i = 0; target && i < target->GetCount() && !marked; ++i) {
            auto* element = dynamic_cast<N::Element*>(target->Item(i));
            marked = element && N::Property::ToInt(element->GetValue(ColourName())) == N::Property::ToInt(number);
        }
        if (marked) {
            // Made at the first marked swatch and shared by the rest.
            if (!mark) {
                N::Ref<Color> colour(Color::FromText(UString("#FFF8")));
                mark.Reset(new SolidColorBrush(colour.get()));
            }
            swatch->SetValue(BorderBrushName(), mark.get());
        } else {
            swatch->SetValue(BorderBrushName(), N::GetNull());
        }
    }
}

void ColourView::UpdateMarksLater()
{
    m_updatePending = true;
    PostUpdate();
}

void ColourView::PostUpdate()
{
    // The event carries the timer's id, so the EVT_TIMER entry takes it without the timer having
    // to run.
    wxTimerEvent event(m_timer);
    wxPostEvent(this, event);
}

void ColourView::OnUpdateTimer(wxTimerEvent&) { UpdateMarks(); }

void ColourView::OnColour(N::Element* sender, RoutedEventArgs* args)
{
    auto* swatch = sender;
    if (!swatch)
        return;
    const int number = N::Property::ToInt(swatch->GetValue(ColourName()));
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) {
        wxCommandEvent command(wxEVT_MENU, kApplyColourCommand);
        command.SetInt(number);
        wxPostEvent(top, command);
    }
    // The clicked swatch is outlined at once as feedback. The update posted after it goes by the
    // collection again, so the outline goes if no element has taken the number.
    N::Ref<Color> colour(Color::FromText(UString("#FFF8")));
    const N::Ref<SolidColorBrush> mark(new SolidColorBrush(colour.get()));
    swatch->SetValue(BorderBrushName(), mark.get());
    PostUpdate();
    if (args)
        args->SetHandled(true);
}
