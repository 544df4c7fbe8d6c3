// FlowDocument: a content element that owns the text container of a rich text, made with the
// document and released with it.
#pragma once

#include "ObjectModel/Text/TextElement.h"

class TextContainer;

class FlowDocument : public FrameworkContentElement {
public:
    explicit FlowDocument(const N::PropertyType* type = nullptr);
    ~FlowDocument() override;

    TextContainer* GetTextContainer() const { return m_container; }

private:
    TextContainer* m_container; // counted
};

N::PropertyType* GetFlowDocumentType(); // "FlowDocument", base "FrameworkContentElement"
