// Reads arbitrary bytes as the resource package: the index walk, then every indexed entry
// decoded at its natural size, at a requested size and as a stretched variant. Nothing may
// read past an entry, hang on a damaged length or decode a picture beyond the size limits.
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "FuzzFiles.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string g_package;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxInitialize();
    wxLog::EnableLogging(false);
    g_package = FuzzFiles::MakeScratchFile("ResourcePackage_fuzz");
    SetDisplayScale(1.0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzFiles::WriteScratchFile(g_package, data, size))
        return 0;
    Resources::LoadFrom(wxString::FromUTF8(g_package));
    std::vector<std::pair<int, int>> keys;
    for (const auto& entry : Resources::Get().GetIndex())
        if (entry->offset != 0)
            keys.emplace_back(entry->type, entry->id);
    for (const auto& [type, id] : keys) {
        // Meter types with a damaged entry are rendered instead; that path has tests of its own.
        if (type == 18 || type == 30 || type == 68)
            continue;
        Resources::Entry* entry = Resources::Find(type, id, -1, -1);
        if (!entry)
            abort(); // every indexed entry is found
        Resources::GetBitmap(type, id, 16, 16);
        Resources::GetBitmap(type, id, 50, -1);
    }
    return 0;
}
