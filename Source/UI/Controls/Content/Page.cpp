#include "UI/Controls/Content/Page.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

namespace {

class PageTypeImpl : public ControlTypeImpl {
public:
    PageTypeImpl() : ControlTypeImpl(UString("Page"), GetContentControlType()) { }
    N::Property* CreateInstance() const override { return new Page; }
};

QS_NAME(ContentName, "Content")

void DeclareProperties()
{
    N::PropertyType* type = GetPageType();
    const N::Property content("Content");
    new N::PropertyDescriptor(type, "DefaultProperty", &content);
    new N::PropertyDescriptor(type, "Content", static_cast<const N::Property*>(nullptr),
        new N::FrameworkPropertyMetadata(N::FrameworkPropertyMetadata::kAffectsMeasure,
            static_cast<N::PropertyChangedCallback>(&Page::OnContentChanged)));
    new N::PropertyDescriptor(type, "Focusable", N::GetTrue());
}

} // namespace

Page::Page(const N::PropertyType* type)
    : ContentControl(type ? type : GetPageType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

Size Page::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    auto* shown = dynamic_cast<UIElement*>(GetTemplateRoot());
    if (!shown) {
        shown = dynamic_cast<UIElement*>(GetValue(ContentName()));
        if (!shown)
            return Size(7, 7);
        shown->AddRef();
        SetTemplateRoot(shown);
    }
    return shown->MeasureCore(gc, available, incremental);
}

void Page::OnContentChanged(const N::PropertyChangeRecord*)
{
    SetTemplateRoot(nullptr);
    SetFlag(this, kFlagMeasureInvalid, true);
}

N::PropertyType* GetPageType()
{
    static N::PropertyType* type = new PageTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetPageType(), true);
}
