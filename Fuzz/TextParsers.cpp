// Feeds arbitrary bytes to the text readers of times, numbers, wildcard patterns and key values.
#include "Foundation/Text/TimeText.h"
#include "Foundation/Text/UString.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    UString text(bytes, size);
    wxString wide = wxString::FromUTF8(bytes, size);

    volatile int ms = ParseMilliseconds(wide);
    volatile int number = ParseInteger(wide);
    volatile double real = ParseDouble(wide);
    (void)ms;
    (void)number;
    (void)real;
    FormatMilliseconds(ParseMilliseconds(wide));

    // The first byte splits the input into a pattern or key and a text.
    size_t split = size ? data[0] % (size + 1) : 0;
    UString head(bytes, split), tail(bytes + split, size - split);
    tail.Matches(head);
    tail.ExtractValue(head);
    text.Ellipsize(split);
    UStringArray parts;
    UStringTokenizer(tail, size ? char(data[0]) : ',').Tokenize(parts);
    return 0;
}
