// Feeds arbitrary reply bodies of the sound library service (at most 1 MiB, as a reply is read)
// to the sound library's readers: the worker's scan of a login or search reply (array, error
// member, first session id) and the result rows built from a parsed search reply.
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/Property.h"
#include "Panes/Library/Sounds.h"
#include "Session/Tracks/Region.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        size = 1u << 20;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Sounds::ReplyScan scan = Sounds::ScanReply(text);
    if (!scan.array && (scan.error || !scan.sessionId.empty()))
        abort();

    N::Ref<N::Property> parsed(ParseJson(UString(text.c_str())));
    N::Ref<N::Collection> rows(new N::Collection);
    Sounds::AppendMatches(parsed.get(), rows.get());
    for (size_t i = 0; i < rows->GetCount(); ++i) {
        auto* row = dynamic_cast<Region*>(rows->Item(i));
        if (!row || row->GetFile() || row->GetLength() <= 0)
            abort();
    }
    return 0;
}
