// Helpers of the fuzz targets that hand their input to a reader as a file on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace FuzzFiles {

// A new empty file named after the target in $TMPDIR (or /tmp); aborts when none can be made.
inline std::string MakeScratchFile(const char* name)
{
    const char* base = getenv("TMPDIR");
    std::string file = std::string(base && *base ? base : "/tmp") + "/" + name + ".XXXXXX";
    int fd = mkstemp(file.data());
    if (fd < 0)
        abort();
    close(fd);
    return file;
}

// Replaces the file's contents with the input; false when it cannot be opened.
inline bool WriteScratchFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    return true;
}

} // namespace FuzzFiles
