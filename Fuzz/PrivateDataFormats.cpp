// Feeds arbitrary bytes to the SetData of the private clip, element and plug-in formats, alone
// and through the composite, both as they come and laid over a live token of this process:
// nothing may crash, read past the input, or hand out an object other than the one the token
// names.
#include "UI/Visuals/Input/DataObjectImpl.h"

#include "ObjectModel/Elements/Element.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Live {
    N::Element* element = new N::Element(UString("Offered"));
    ElementDataObject offered { element };
    std::vector<unsigned char> token;
    Live()
    {
        token.resize(offered.GetDataSize());
        offered.GetDataHere(token.data());
    }
};

void Check(const void* bytes, size_t size, const Live& live)
{
    ElementDataObject element;
    if (element.SetData(size, bytes) && element.GetElement() != live.element)
        abort();
    RegionDataObject regions;
    if (regions.SetData(size, bytes) && regions.GetObject() != live.element)
        abort();
    DataObjectEx composite;
    for (const wxDataFormat& format :
        { TransferTokens::ElementFormat(), TransferTokens::ClipFormat(), TransferTokens::PluginFormat() })
        composite.SetData(format, size, bytes);
    N::Element* got = composite.GetElementPart()->GetElement();
    if (got && got != live.element)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Live* live = new Live;
    Check(data, size, *live);
    // The input laid over the live token, so that near-valid tokens are tried too.
    std::vector<unsigned char> over(live->token);
    if (size > over.size())
        over.resize(size);
    for (size_t i = 0; i < size; ++i)
        over[i] ^= data[i];
    Check(over.data(), over.size(), *live);
    return 0;
}
