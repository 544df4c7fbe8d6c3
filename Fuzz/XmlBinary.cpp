// Feeds arbitrary bytes to the plain binary markup reader, as the image classes and the resource
// package read drawings (no dictionary) and as with the built-in one: claimed lengths, deep
// nesting, unknown records and truncation all meet it. The tree is then released.
#include "ObjectModel/Xml/XmlBinary.h"

#include <cstddef>
#include <cstdint>
#include <wx/mstream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const XML::BamlDictionary* dictionary : { static_cast<const XML::BamlDictionary*>(nullptr), &XML::BamlDictionary::Get() }) {
        wxMemoryInputStream stream(data, size);
        XML::XmlBinaryReader reader(&stream, dictionary);
        (void)reader.GetRoot();
    }
    return 0;
}
