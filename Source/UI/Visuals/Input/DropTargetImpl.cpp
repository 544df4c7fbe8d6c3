/*
 * Turns wx's drag callbacks for one window into routed drag events and turns the handlers' effects
 * back into wx results. Hovering goes through EnterElementAt, which keeps m_current, the counted
 * element entered last, and m_accepting, its answer. m_data holds the offered data from the hover
 * until OnData has raised the drop. The shared drag pasteboard must point at this target before
 * GetData can wrap a drag from elsewhere. RaiseEvent takes over one reference to its arguments, so
 * code that reads them afterwards adds one first.
 */
#include "UI/Visuals/Input/DropTargetImpl.h"

#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DataObjectImpl.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Tree/UIElement.h"

namespace {

QS_NAME(AllowDropName, "AllowDrop")

int EffectForProposal(wxDragResult result)
{
    return result == wxDragCopy ? DragDropEffects::kCopy
        : result == wxDragMove  ? DragDropEffects::kMove
                                : DragDropEffects::kNone;
}

} // namespace

DropTargetImpl::DropTargetImpl(wxWindow* window, UIElement* root)
    : wxDropTarget(new DataObjectImpl(nullptr)), m_window(window), m_root(root)
{
    m_formats = static_cast<DataObjectEx*>(wxDropTarget::GetDataObject());
}

DropTargetImpl::~DropTargetImpl()
{
    if (DataObject::GetDragPasteboard() == this)
        DataObject::SetDragPasteboard(nullptr);
    SetCurrent(nullptr);
    if (m_data)
        m_data->Release();
}

void DropTargetImpl::SetCurrent(UIElement* element)
{
    // The new element is counted before the old one is released, so passing the current element
    // again cannot destroy it.
    if (element)
        element->AddRef();
    if (m_current)
        m_current->Release();
    m_current = element;
}

wxDataFormat DropTargetImpl::GetOfferedFormat() { return GetMatchingPair(); }

bool DropTargetImpl::GetData()
{
    if (m_data)
        m_data->Release();
    m_data = nullptr;
    // A drag started in this program wins and shares its DataObject. Otherwise the pasteboard must
    // already point here; if it does not, false is returned and m_data stays null.
    if (DataObject* inProcess = DragDrop::GetDragData()) {
        inProcess->AddRef();
        m_data = inProcess;
        return true;
    }
    if (DataObject::GetDragPasteboard() == this) {
        m_data = DataObject::OverPasteboard(DataObject::kDragPasteboard);
        return true;
    }
    return false;
}

wxDragResult DropTargetImpl::OnEnter(wxCoord x, wxCoord y, wxDragResult def)
{
    DataObject::SetDragPasteboard(this);
    GetData();
    // GTK answers a drag's first motion with this result alone: the element under the pointer
    // is entered now and decides it, so that a source that moves no further is told the truth.
    m_lastProposal = def;
    DragDrop::SetDragPosition(x, y);
    def = EnterElementAt(x, y, def);
    return m_accepting && m_current ? def : wxDragNone;
}

wxDragResult DropTargetImpl::EnterElementAt(wxCoord x, wxCoord y, wxDragResult def)
{
    UIElement* target = nullptr;
    // Climbs from the hit element to the first one with AllowDrop true. A miss, or no such
    // ancestor, leaves target null, which counts as leaving the current element.
    for (Visual* v = UIElement::HitTestPoint(m_root, x, y); v && !target; v = v->GetVisualParent())
        if (N::Property::ToBool(v->GetValue(AllowDropName())))
            target = dynamic_cast<UIElement*>(v);
    if (target != m_current) {
        if (m_current) {
            N::Ref<UIElement> previous = N::Ref<UIElement>::Share(m_current);
            previous->RaiseEvent(new DragEventArgs(&DragDrop::DragLeaveEvent, m_data));
        }
        m_accepting = false;
        if (target) {
            N::Ref<DragEventArgs> enter(new DragEventArgs(&DragDrop::DragEnterEvent, m_data));
            enter->SetSource(DragDrop::GetDragSource());
            enter->AddRef();
            target->RaiseEvent(enter.get());
            // An unhandled enter accepts. One handled with effects kNone refuses, and the refusal
            // lasts until a target is entered anew, because this block is skipped while the target
            // stays the same.
            m_accepting = !enter->IsHandled() || enter->GetEffects() != DragDropEffects::kNone;
            if (enter->GetEffects() == DragDropEffects::kMove)
                def = wxDragMove;
            else if (enter->GetEffects() == DragDropEffects::kCopy)
                def = wxDragCopy;
        }
        SetCurrent(target);
    }
    return def;
}

wxDragResult DropTargetImpl::OnDragOver(wxCoord x, wxCoord y, wxDragResult def)
{
    m_leftBeforeDrop = false;
    m_lastProposal = def;
    DataObject::SetDragPasteboard(this);
    if (!m_data)
        GetData();
    DragDrop::SetDragPosition(x, y);
    def = EnterElementAt(x, y, def);
    if (!m_accepting || !m_current)
        return wxDragNone;
    N::Ref<DragEventArgs> over(new DragEventArgs(&DragDrop::DragOverEvent, m_data));
    over->SetSource(DragDrop::GetDragSource());
    // The handler starts from wx's proposal, so leaving it alone confirms it: wxDragCopy becomes 1
    // and returns as wxDragCopy. Only exactly 1 or 2 pass below; a combined 3 ends as wxDragNone.
    over->SetEffects(EffectForProposal(def));
    over->AddRef();
    N::Ref<UIElement> current = N::Ref<UIElement>::Share(m_current);
    current->RaiseEvent(over.get());
    if (over->GetEffects() == DragDropEffects::kCopy)
        return wxDragCopy;
    if (over->GetEffects() == DragDropEffects::kMove)
        return wxDragMove;
    return wxDragNone;
}

void DropTargetImpl::OnLeave()
{
    m_leftBeforeDrop = m_current != nullptr;
    if (m_current) {
        N::Ref<UIElement> previous = N::Ref<UIElement>::Share(m_current);
        // Cleared before the event so that handlers already see no current target; the local
        // reference keeps the element alive meanwhile.
        SetCurrent(nullptr);
        previous->RaiseEvent(new DragEventArgs(&DragDrop::DragLeaveEvent, m_data));
    }
    if (DataObject::GetDragPasteboard() == this)
        DataObject::SetDragPasteboard(nullptr);
}

// The data of a drag from another program arrives only after the drop was accepted; "Drop"
// runs in OnData, once it is there.
bool DropTargetImpl::OnDrop(wxCoord x, wxCoord y)
{
    // GTK reports a leave just before every drop: the element under the pointer is entered
    // again, so that the drop reaches it.
    if (m_leftBeforeDrop && !m_current)
        OnDragOver(x, y, m_lastProposal);
    m_leftBeforeDrop = false;
    if (m_current && m_accepting)
        return true;
    SetCurrent(nullptr);
    if (DataObject::GetDragPasteboard() == this)
        DataObject::SetDragPasteboard(nullptr);
    return false;
}

wxDragResult DropTargetImpl::OnData(wxCoord, wxCoord, wxDragResult def)
{
    wxDragResult result = wxDragNone;
    if (m_current) {
        if (!DragDrop::GetDragData()) {
            DataObject::SetDragPasteboard(this);
            // Fetches the dropped content into the wx data object; GetReceived hands that object
            // out only while m_received is true, which ends with this call. GetData then makes a
            // fresh m_data for the handlers.
            m_received = wxDropTarget::GetData();
            GetData();
        } else if (!m_data) {
            GetData();
        }
        N::Ref<UIElement> target = N::Ref<UIElement>::Share(m_current);
        SetCurrent(nullptr);
        N::Ref<DragEventArgs> drop(new DragEventArgs(&DragDrop::DropEvent, m_data));
        drop->SetSource(DragDrop::GetDragSource());
        drop->SetEffects(EffectForProposal(def));
        drop->AddRef();
        target->RaiseEvent(drop.get());
        // An unhandled drop reports wxDragNone whatever effect was proposed, and so does a handled
        // one whose effects match no case, such as 3.
        if (drop->IsHandled())
            switch (drop->GetEffects()) {
            case DragDropEffects::kCopy:
                result = wxDragCopy;
                break;
            case DragDropEffects::kMove:
                result = wxDragMove;
                break;
            case DragDropEffects::kLink:
                result = wxDragLink;
                break;
            default:
                break;
            }
    }
    m_received = false;
    if (DataObject::GetDragPasteboard() == this)
        DataObject::SetDragPasteboard(nullptr);
    if (m_data)
        m_data->Release();
    m_data = nullptr;
    return result;
}
