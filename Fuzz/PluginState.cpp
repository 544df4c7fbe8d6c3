// Reads arbitrary text as a plug-in's stored state ("cdata": "BZ:" and hexadecimal zlib or gzip
// data), then stores the bytes that came out and reads them back, which must give them again.
#include "Effects/Plugins/Plugin.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    N::Ref<Plugin> reader(new Plugin);
    const N::Property value(UString(text.c_str()));
    reader->SetValue(UString("cdata"), &value);
    const std::vector<uint8_t> bytes = reader->GetStateData();

    N::Ref<Plugin> writer(new Plugin);
    writer->SetStateData(bytes.data(), bytes.size());
    N::Ref<Plugin> again(new Plugin);
    const N::Property stored(N::Property::ToString(writer->GetValue(UString("cdata"))));
    again->SetValue(UString("cdata"), &stored);
    if (again->GetStateData() != bytes)
        abort();
    return 0;
}
