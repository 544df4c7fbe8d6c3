// Feeds arbitrary bytes as a picture from outside data: the GIF structure check, and the
// decoding that a GIF passing it (or any other picture) gets.
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Files/GifStructure.h"

#include <cstddef>
#include <cstdint>
#include <wx/image.h>
#include <wx/init.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer wx;
    EnsureImageHandlers(); // the program's picture kinds
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IsSoundGif(data, size);
    wxImage image;
    LoadImageFromBytes(data, size, image);
    return 0;
}
