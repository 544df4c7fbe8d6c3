// Feeds arbitrary bytes to the reader of the messages a second launch sends to the first, as the
// listener does (at most the largest message), and checks that what it accepts is only
// documents and URLs and writes back to the same bytes.
#include "App/Startup/ForwardedMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > ForwardedMessage::kMaxBytes + 16)
        size = ForwardedMessage::kMaxBytes + 16;
    std::vector<std::string> items;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (!ForwardedMessage::Read(bytes, size, items)) {
        if (!items.empty())
            abort();
        return 0;
    }
    if (items.size() > ForwardedMessage::kMaxItems)
        abort();
    for (const std::string& item : items)
        if (item.empty() || (item[0] != '/' && !ForwardedMessage::IsUrl(item)))
            abort();
    if (ForwardedMessage::Write(items) != std::string(bytes, size))
        abort();
    return 0;
}
