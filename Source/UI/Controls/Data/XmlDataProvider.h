// XmlDataProvider: reads an XML document (inline in markup under "XData", its own children, or
// the file "Source" names) into an element tree, optionally narrowed by an "XPath" query. The
// document is loaded and queried once; a failure leaves the provider to try again at the next
// read.
#pragma once

#include "UI/Controls/Data/DataSourceProvider.h"

class XmlDataProvider : public DataSourceProvider {
public:
    XmlDataProvider();
    ~XmlDataProvider() override;

    bool Refresh() override;
    N::Element* GetDocument() const { return m_document; }

private:
    N::Element* LoadSource();

    N::Element* m_document = nullptr; // counted; the document loaded from "Source"
};

N::PropertyType* GetXmlDataProviderType(); // "XmlDataProvider", base "DataSourceProvider"
