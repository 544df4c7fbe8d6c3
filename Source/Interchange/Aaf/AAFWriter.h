// AAFWriter: an AAF export as a file other editors read. The compound file (512-byte sectors)
// holds the template's fixed objects (the meta-dictionary and the dictionary) and, written from
// the composition: the header with the identification of the program, one file source mob per
// source with a WAVE descriptor and its audio embedded as essence data, a master mob per source,
// and one composition mob named after the file, with a timeline slot per track (a pan operation
// around a sequence of clips, each inside a gain operation, with fillers in the gaps and a
// transition for each overlap).
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/string.h>

#include <cstdint>
#include <string>

class AAFComposition;

class AAFWriter {
public:
    // The largest audio file a source may embed: a stream of a compound file with 512-byte
    // sectors stays below 2 GiB.
    static constexpr uint64_t kMaxStreamSize = 0x7FFFFFFFull;

    // Writes the file at the path from the inflated template and the composition, with one
    // progress unit per source under the title. The file is written under a temporary name
    // beside the path and renamed over it once whole; a failure (reported through the progress
    // display) or a cancel leaves any earlier file of the path as it was. False then.
    static bool Write(const wxString& path, const std::string& templ, const AAFComposition& composition,
        const UString& title);
};
