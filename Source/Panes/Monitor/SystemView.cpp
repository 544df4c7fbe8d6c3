/*
 * Shows engine load figures in an element tree loaded from markup. The constructor looks up five
 * meters and a dropout text by name and then starts a 100 ms timer; each tick fetches a record,
 * and ShowRecord writes it into those elements. If the markup does not load, the timer is not
 * started and the elements stay unset.
 */
#include "Panes/Monitor/SystemView.h"

#include "Foundation/Files/ResourceFile.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Controls/Markup/BamlReader.h"
#include "UI/Controls/Markup/XamlParser.h"
#include "UI/Visuals/Tree/FrameworkElement.h"
#include "UI/Visuals/Tree/Visual.h"

#include <wx/stream.h>

#include <memory>

namespace {

QS_NAME(ContentName, "Content")
QS_NAME(ValueName, "Value")
QS_NAME(TextName, "Text")
QS_NAME(VisibilityName, "Visibility")

// The element whose "Children" hold the element, searched from the root; null when none does.
N::Element* ChildrenOwner(N::Element* root, const N::Element* element)
{
    N::Collection* children = root ? root->GetChildren() : nullptr;
    if (!children)
        return nullptr;
    if (children->Contains(element))
        return root;
    // A child that is not an element becomes null in the cast, and the call for it returns null at
    // once.
    for (size_t i = 0; i < children->GetCount(); ++i)
        if (N::Element* found = ChildrenOwner(dynamic_cast<N::Element*>(children->Item(i)), element))
            return found;
    return nullptr;
}

// The parent a meter's row collapses: its visual parent, else the element whose children hold it
// (before the first layout).
N::Element* ParentOf(N::Element* root, N::Element* element)
{
    auto* visual = dynamic_cast<Visual*>(element);
    if (Visual* parent = visual ? visual->GetVisualParent() : nullptr)
        return parent;
    return ChildrenOwner(root, element);
}

} // namespace

wxBEGIN_EVENT_TABLE(SystemView, CoreView)
    EVT_TIMER(SystemView::kTimerId, SystemView::OnTimer)
wxEND_EVENT_TABLE()

std::function<EngineMonitorRecord()>& SystemView::RecordSource()
{
    static std::function<EngineMonitorRecord()> source;
    return source;
}

SystemView::SystemView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : CoreView(parent, id, position, size)
    , m_timer(this, kTimerId)
{
    N::Ref<FrameworkElement> content = LoadContent(UString("XAML/SystemMonitor.baml"));
    if (!content)
        return;
    SetContent(content.get());
    static const char* const kMeters[] = { "P1", "P2", "P3", "P4", "P5" };
    for (int i = 0; i < 5; ++i) {
        const N::Property name(kMeters[i]);
        // ShowRecord tests each meter for null, so a name the markup lacks just leaves that meter
        // out.
        m_meters[i] = N::Ref<N::Element>::Share(content->FindElement(N::Names::xName(), &name, true));
    }
    const N::Property dropouts("Dropouts");
    m_dropouts = N::Ref<N::Element>::Share(content->FindElement(N::Names::xName(), &dropouts, true));
    m_timer.Start(100);
}

SystemView::~SystemView() { m_timer.Stop(); }

N::Ref<FrameworkElement> SystemView::LoadContent(const UString& name)
{
    std::unique_ptr<wxInputStream> stream(ResourceFile(wxString::FromUTF8(name.c_str())).Open());
    if (!stream || !stream->IsOk())
        return {};
    // Peeking leaves the byte in the stream for the parser chosen by it. An empty resource fails
    // the check that follows.
    const int first = stream->Peek();
    if (!stream->IsOk())
        return {};
    N::Ref<N::Element> tree;
    if (first == '<') {
        XamlParser parser;
        if (parser.ParseStream(*stream))
            tree = N::Ref<N::Element>::Share(parser.GetRoot());
    } else if (first == '1') {
        BamlReader reader(stream.get());
        tree = N::Ref<N::Element>::Share(reader.GetRoot());
    }
    if (!tree)
        return {};
    // The root serves only as a wrapper: its Content is what the pane shows. The result is null
    // when that is not a FrameworkElement.
    return N::Ref<FrameworkElement>::Share(dynamic_cast<FrameworkElement*>(tree->GetValue(ContentName())));
}

void SystemView::ShowRecord(const EngineMonitorRecord& record)
{
    // Only the third and fourth meters can be absent, hence the index i - 2 into m_collapsed.
    const bool present[5] = { true, true, record.hasProcessorLoad, record.hasVolumeFill, true };
    // A row collapsed here shows again once its source is back (a session on another volume).
    for (int i = 2; i <= 3; ++i) {
        N::Element* parent = m_meters[i] ? ParentOf(GetContent(), m_meters[i].get()) : nullptr;
        // Acts only on a change. With hasVolumeFill false and m_collapsed[1] still false, row 3 is
        // collapsed and the flag set; the next tick finds them in agreement and skips it. Without
        // a parent the flag stays as it was, so a later tick tries again.
        if (!parent || present[i] == !m_collapsed[i - 2])
            continue;
        m_collapsed[i - 2] = !present[i];
        parent->SetValue(VisibilityName(), GetVisibilityType()->Find(present[i] ? "Visible" : "Collapsed"));
    }
    for (int i = 0; i < 5; ++i)
        if (m_meters[i]) {
            const N::Ref<N::Property> value(new N::Property(record.loads[i]));
            m_meters[i]->SetValue(ValueName(), value.get());
        }
    // A zero count writes nothing, so the markup's own text stands until the first dropout.
    if (m_dropouts && record.dropouts != 0) {
        const N::Ref<N::Property> count(new N::Property(int(record.dropouts)));
        m_dropouts->SetValue(TextName(), count.get());
    }
}

void SystemView::OnTimer(wxTimerEvent&)
{
    // The source is looked at on every tick, so one set later takes effect without a new pane.
    ShowRecord(RecordSource() ? RecordSource()() : ReadEngineMonitor());
}
