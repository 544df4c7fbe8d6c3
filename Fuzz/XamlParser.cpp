// Feeds arbitrary bytes to the markup reader, from a stream as views read markup: extensions
// (nested ones among them), resource lookups, implicit styles and simple values as elements all
// meet hostile text. The tree is then released, which walks every value the reader stored.
#include "UI/Controls/Markup/XamlParser.h"

#include <cstddef>
#include <cstdint>
#include <wx/mstream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    {
        XamlParser parser(size > 0 && (data[0] & 1));
        wxMemoryInputStream stream(bytes, size);
        if (!parser.ParseStream(stream))
            (void)parser.GetErrorText().length();
    }
    // Attribute texts alone, without a document around them.
    XamlParser parser;
    N::Ref<N::Element> element(new N::Element(UString("Fuzz")));
    parser.SetAttribute(element.get(), UString("Tag"), UString(bytes, size));
    return 0;
}
