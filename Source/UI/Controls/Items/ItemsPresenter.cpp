#include "UI/Controls/Items/ItemsPresenter.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Items/ItemsControl.h"
#include "UI/Controls/Templates/ItemsPanelTemplate.h"
#include "UI/Visuals/Layout/StackPanel.h"

using N::Property;
using N::Ref;

namespace {

QS_NAME(ItemsPanelName, "ItemsPanel")
QS_NAME(ContentName, "Content")

class ItemsPresenterTypeImpl : public FrameworkElementTypeImpl {
public:
    ItemsPresenterTypeImpl() : FrameworkElementTypeImpl(UString("ItemsPresenter"), GetFrameworkElementType()) { }
    Property* CreateInstance() const override { return new ItemsPresenter; }
};

// The owner's panel template's content when it is a panel, else a plain stack panel.
Panel* LoadPanel(N::Element* owner)
{
    Property* value = owner->GetValue(ItemsPanelName());
    if (value && value->GetType() != N::GetTypeType()
        && N::PropertyType::IsKindOf(value->GetType(), GetItemsPanelTemplateType()))
        if (auto* panelTemplate = dynamic_cast<ItemsPanelTemplate*>(value))
            if (Panel* panel = N::TakeAs<Panel>(panelTemplate->LoadContent(nullptr)))
                return panel;
    return new StackPanel;
}

} // namespace

ItemsPresenter::ItemsPresenter() : FrameworkElement(GetItemsPresenterType()) { }

ItemsPresenter::~ItemsPresenter()
{
    if (Panel* panel = std::exchange(m_panel, nullptr)) {
        if (panel->GetVisualParent() == this)
            Visual::SetVisualParent(panel, nullptr);
        panel->Release();
    }
}

void ItemsPresenter::MakePanel()
{
    m_owner = nullptr;
    for (Visual* visual = this; visual && !m_owner; visual = visual->GetVisualParent())
        if (auto* framework = dynamic_cast<FrameworkElement*>(visual))
            m_owner = framework->GetTemplatedParent();

    if (auto* control = dynamic_cast<ItemsControl*>(m_owner)) {
        m_panel = LoadPanel(control);
        Visual::SetVisualParent(m_panel, this);
        control->SetItemsPanel(m_panel);
    } else {
        m_panel = new StackPanel;
        if (m_owner) {
            UString name = Property::ToString(m_owner->GetValue(N::Names::DefaultProperty()));
            if (name.IsEmpty())
                name = ContentName();
            if (auto* values = dynamic_cast<N::Collection*>(m_owner->GetValue(name))) {
                N::Collection* children = m_panel->GetChildren(true);
                for (size_t i = 0; i < values->GetCount(); ++i)
                    children->Insert(values->Item(i), -1);
            }
        }
    }
    SetValue(N::Names::Child(), m_panel);
}

Size ItemsPresenter::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    if (!m_panel && (GetStateFlags() & kFlagNew))
        MakePanel();
    if (!m_panel)
        return Size(8, 8);
    Visual::SetVisualParent(m_panel, this);
    return m_panel->MeasureCore(gc, available, incremental);
}

Size ItemsPresenter::ArrangeOverride(const HRect& rect)
{
    if (m_panel)
        m_panel->ArrangeCore(rect);
    return Size(rect.width, rect.height);
}

void ItemsPresenter::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    if (m_panel)
        m_panel->Render(gc, clip);
}

UIElement* ItemsPresenter::GetSingleVisualChild() const
{
    return m_panel && m_panel->GetVisualParent() == this ? m_panel : nullptr;
}

N::PropertyType* GetItemsPresenterType()
{
    static N::PropertyType* type = new ItemsPresenterTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetItemsPresenterType(), true);
}
