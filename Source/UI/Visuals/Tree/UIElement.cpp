#include "UI/Visuals/Tree/UIElement.h"

#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"

namespace {

class UIElementTypeImpl : public N::ElementTypeImpl {
public:
    UIElementTypeImpl() : ElementTypeImpl(UString("UIElement"), GetVisualType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

class BackgroundFormatInfoTypeImpl : public N::ElementTypeImpl {
public:
    BackgroundFormatInfoTypeImpl() : ElementTypeImpl(UString("BackgroundFormatInfo"), GetUIElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

// The nearest visual above that is a UI element; plain visuals between hold no flags.
UIElement* UIParent(const Visual* visual)
{
    for (Visual* parent = visual->GetVisualParent(); parent; parent = parent->GetVisualParent())
        if (auto* element = dynamic_cast<UIElement*>(parent))
            return element;
    return nullptr;
}

const UString& FlagsName()
{
    static const UString* name = new UString("Flags");
    return *name;
}

} // namespace

UIElement::UIElement(const N::PropertyType* type) : Visual(type ? type : GetUIElementType()) { }

UIElement::~UIElement()
{
    if (m_repaintList)
        m_repaintList->Release();
}

void UIElement::SetFlags(UIElement* element, uint32_t flags)
{
    while (element && flags != element->m_flags) {
        const uint32_t old = element->m_flags;
        element->m_flags = flags;
        const uint32_t dirty = flags & kDirtyFlags;
        if (!dirty)
            return;
        UIElement* parent = UIParent(element);
        if (!parent) {
            N::Ref<N::Property> newValue(new N::Property(int(flags))), oldValue(new N::Property(int(old)));
            element->NotifyPropertyChanged(FlagsName(), newValue.get(), oldValue.get());
            return;
        }
        // A parent learns that something below needs work; a descendant's measure request
        // reaches it as "a descendant is invalid".
        const uint32_t passed = flags & kFlagDescendantMeasure
            ? (flags & (kFlagMeasureInvalid | kFlagRenderInvalid | kFlagArrangeInvalid | kFlagLayoutPending))
                | kFlagDescendantInvalid
            : dirty;
        element = parent;
        flags = parent->m_flags | passed;
    }
}

void UIElement::SetFlag(UIElement* element, uint32_t bit, bool on)
{
    if (element)
        SetFlags(element, on ? element->m_flags | bit : element->m_flags & ~bit);
}

void UIElement::InvalidateVisual(UIElement* element)
{
    if (!element)
        return;
    Visual* root = element;
    while (root->GetVisualParent())
        root = root->GetVisualParent();
    if (auto* top = dynamic_cast<UIElement*>(root))
        if (top->m_repaintList)
            top->m_repaintList->Add(element);
}

void UIElement::SetRepaintList(N::Collection* list)
{
    if (list)
        list->AddRef();
    if (m_repaintList)
        m_repaintList->Release();
    m_repaintList = list;
}

BackgroundFormatInfo::BackgroundFormatInfo(uint32_t deadline)
    : UIElement(GetBackgroundFormatInfoType()), m_deadline(deadline)
{
}

bool BackgroundFormatInfo::CanContinue() const
{
    return m_complete || GetTimeMs() < m_deadline;
}

N::PropertyType* GetUIElementType()
{
    static N::PropertyType* type = new UIElementTypeImpl;
    return type;
}

N::PropertyType* GetBackgroundFormatInfoType()
{
    static N::PropertyType* type = new BackgroundFormatInfoTypeImpl;
    return type;
}

namespace {

// Property metadata of the object model marks UI elements through these hooks; other elements
// carry no state flags and are left alone.
bool InstallFrameworkHooks()
{
    N::FrameworkHooks& hooks = N::GetFrameworkHooks();
    hooks.GetFlags = [](const N::Element* element) -> uint32_t {
        auto* ui = dynamic_cast<const UIElement*>(element);
        return ui ? ui->GetStateFlags() : 0;
    };
    hooks.SetFlags = [](N::Element* element, uint32_t flags) {
        UIElement::SetFlags(dynamic_cast<UIElement*>(element), flags);
    };
    hooks.InvalidateVisual = [](N::Element* element) {
        UIElement::InvalidateVisual(dynamic_cast<UIElement*>(element));
    };
    return true;
}

const bool s_registered = (GetUIElementType(), GetBackgroundFormatInfoType(), InstallFrameworkHooks(), true);

} // namespace
