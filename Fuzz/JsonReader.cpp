// Feeds arbitrary bytes to the JSON reader, writes whatever tree came out and reads that again.
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Values/Property.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    N::Ref<N::Property> tree(ParseJson(UString(bytes, size)));
    if (!tree)
        return 0;
    const UString written = WriteJson(tree.get());
    N::Ref<N::Property> again(ParseJson(written));

    // The cursor form must stop inside the text, whatever it holds.
    const char* cursor = bytes;
    size_t length = size;
    while (length > 0) {
        const size_t before = length;
        N::Ref<N::Property> value(ParseJsonValue(cursor, length));
        if (!value || length >= before)
            break;
    }
    return 0;
}
