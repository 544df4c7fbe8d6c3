// Reads arbitrary documents into element trees through wxXmlNode, strictly and leniently, then
// writes each tree back to nodes and to markup text.
#include "ObjectModel/Elements/Element.h"

#include <cstddef>
#include <cstdint>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxLogNull quiet;
    wxMemoryInputStream stream(data, size);
    wxXmlDocument document;
    if (!document.Load(stream) || !document.GetRoot())
        return 0;
    for (bool lenient : { false, true }) {
        N::Ref<N::Property> read(N::Element::FromXmlNode(document.GetRoot(), nullptr, lenient));
        auto* element = dynamic_cast<N::Element*>(read.get());
        if (!element)
            continue;
        wxXmlNode root(wxXML_ELEMENT_NODE, "root");
        N::Element::ToXmlNode(&root, element);
        UString text;
        N::Element::DumpXml(element, text, 0);
    }
    return 0;
}
