#include "UI/Text/Document/FlowDocument.h"

#include "UI/Text/Document/TextContainer.h"

namespace {

class FlowDocumentTypeImpl : public N::ElementTypeImpl {
public:
    FlowDocumentTypeImpl() : ElementTypeImpl(UString("FlowDocument"), GetFrameworkContentElementType()) { GetFlags(); }
    N::Property* CreateInstance() const override { return new FlowDocument; }
};

const bool s_registered = (GetFlowDocumentType(), true);

} // namespace

N::PropertyType* GetFlowDocumentType()
{
    static N::PropertyType* type = new FlowDocumentTypeImpl;
    return type;
}

FlowDocument::FlowDocument(const N::PropertyType* type)
    : FrameworkContentElement(type ? type : GetFlowDocumentType())
    , m_container(new TextContainer)
{
}

FlowDocument::~FlowDocument() { m_container->Release(); }
