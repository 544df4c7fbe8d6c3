// Feeds arbitrary bytes to the zip reader as an archive file: the directory scan, the entry
// checks and the extraction into a folder, which is emptied after every input. An entry that
// lands outside the output folder stops the run.
#include "ObjectModel/Data/ZipFile.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string g_folder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxInitialize();
    wxLog::EnableLogging(false);
    std::error_code ignored;
    const bool memory = std::filesystem::is_directory("/dev/shm", ignored);
    std::string pattern = std::string(memory ? "/dev/shm" : "/tmp") + "/ZipReader_fuzz.XXXXXX";
    if (!mkdtemp(pattern.data()))
        abort();
    g_folder = pattern;
    atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string archive = g_folder + "/input.zip";
    const std::string out = g_folder + "/out";
    FILE* file = fopen(archive.c_str(), "wb");
    if (!file)
        abort();
    fwrite(data, 1, size, file);
    fclose(file);
    std::filesystem::create_directory(out);
    {
        ZipInput zip;
        if (zip.Open(archive.c_str()))
            zip.ExtractAll(out.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
    for (const auto& item : std::filesystem::directory_iterator(g_folder))
        if (item.path().filename() != "input.zip")
            abort();
    return 0;
}
