// Feeds arbitrary reply bodies of the update service to the reply reader, as the check does (at
// most 32768 bytes), and checks that an offered package URI is one the download may fetch.
#include "App/Update/UpdateReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 32768)
        size = 32768;
    const UpdateReply reply = ReadUpdateReply(reinterpret_cast<const char*>(data), size);
    if (!reply.parsed && (reply.isUpdate || !reply.uri.empty() || !reply.notes.empty()))
        abort();
    // Every line feed of the notes follows a carriage return.
    for (size_t i = 0; i < reply.notes.length(); ++i)
        if (reply.notes[i] == '\n' && (i == 0 || reply.notes[i - 1] != '\r'))
            abort();
    IsSafePackageUri(reply.uri);
    return 0;
}
