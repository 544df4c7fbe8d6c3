/*
 * Checks where resource files are looked up and which document-given paths may be opened. A folder
 * named by QUILLSTONE_RESOURCES comes first; otherwise a folder beside the program or the
 * installed one is used. ResourceFile::Open also accepts a plain path, while OpenSource accepts
 * only regular files inside the resources folder or the base folder passed to it. The tests change
 * the environment and one makes a folder beside the test program, so they share state outside
 * their temporary folders.
 */
#include "Foundation/Files/ResourceFile.h"

#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/stream.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ReadAll(wxInputStream* stream)
{
    std::string text;
    char buffer[256];
    // A read may return less than the buffer holds, so the loop ends only on a read of nothing: a
    // 14-byte file gives 14, then 0.
    while (stream->Read(buffer, sizeof buffer).LastRead() > 0)
        text.append(buffer, stream->LastRead());
    return text;
}

} // namespace

TEST(ResourceFile, ResourcesFolderFirstThenPlainPath)
{
    TempDir resources;
    TempDir elsewhere;
    std::ofstream(resources.File("Template.aaf")) << "from resources";
    std::ofstream(elsewhere.File("Template.aaf")) << "from the path";
    std::ofstream(elsewhere.File("Other.xml")) << "plain";
    // The variable's value ends in a slash but the expected folder does not, so GetResourcesFolder
    // has to drop it.
    ScopedEnv scope("QUILLSTONE_RESOURCES", (resources.Path() + "/").c_str());
    EXPECT_EQ(GetResourcesFolder(), wxString::FromUTF8(resources.Path()));

    std::unique_ptr<wxInputStream> stream(ResourceFile("Template.aaf").Open());
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadAll(stream.get()), "from resources");

    stream.reset(ResourceFile(wxString::FromUTF8(elsewhere.File("Other.xml"))).Open());
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadAll(stream.get()), "plain");

    // A file found nowhere gives a null pointer, not a stream in an error state, for a relative
    // name and an absolute path alike.
    EXPECT_EQ(ResourceFile("Nowhere.xml").Open(), nullptr);
    EXPECT_EQ(ResourceFile(wxString::FromUTF8(elsewhere.File("Nowhere.xml"))).Open(), nullptr);
}

// One test for both: the build-tree folder made beside the program would be seen by the
// other check if the two ran side by side.
TEST(ResourceFile, InstalledAndBuildTreeFoldersBesideTheProgram)
{
    ScopedEnv scope("QUILLSTONE_RESOURCES", "");
    // The test program lies in the build tree, in no "bin" folder.
    EXPECT_EQ(GetResourcesFolder(), "/usr/local/share/quillstone");

    char exe[4096];
    // readlink writes no terminating null, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    const std::filesystem::path share = std::filesystem::path(std::string(exe, size_t(n))).parent_path() / "share";
    // The cleanup below removes the whole share folder, so the test stops here if one was already
    // there.
    ASSERT_FALSE(std::filesystem::exists(share));
    std::filesystem::create_directories(share / "quillstone");
    // The answer is taken while the folder exists and compared after its removal, so a mismatch
    // leaves nothing behind for later runs.
    const wxString folder = GetResourcesFolder();
    std::filesystem::remove_all(share);
    EXPECT_EQ(folder, wxString::FromUTF8((share / "quillstone").string()));
}

TEST(ResourceFile, DocumentSourcesOpenOnlyInsideTheirFolders)
{
    TempDir resources, document, elsewhere;
    ScopedEnv scope("QUILLSTONE_RESOURCES", resources.Path().c_str());
    std::filesystem::create_directory(resources.File("sub"));
    std::ofstream(resources.File("sub/Inside.xml")) << "inside";
    std::ofstream(document.File("Beside.xml")) << "beside";
    std::ofstream(elsewhere.File("Outside.xml")) << "outside";
    ASSERT_EQ(mkfifo(resources.File("Pipe").c_str(), 0600), 0);
    const wxString base = wxString::FromUTF8(document.Path());
    // Texts with ".." are refused even when they lead back to an allowed file, as
    // sub/../sub/Inside.xml does. The one built from the document folder begins with that folder's
    // path and then leaves it, so comparing the start of the path would not be enough to refuse
    // it.
    const struct {
        std::string text;
        const char* content; // null: refused
    } cases[] = {
        { "sub/Inside.xml", "inside" },
        { resources.File("sub/Inside.xml"), "inside" },
        { document.File("Beside.xml"), "beside" },
        { "Beside.xml", nullptr }, // relative texts name the resources folder only
        { elsewhere.File("Outside.xml"), nullptr },
        { "sub/../sub/Inside.xml", nullptr },
        { resources.File("sub/../sub/Inside.xml"), nullptr },
        { document.File("../") + std::filesystem::path(elsewhere.Path()).filename().string() + "/Outside.xml", nullptr },
        { "sub", nullptr }, // a folder
        { "Pipe", nullptr }, // no regular file: opening it would wait for a writer
        { "", nullptr },
    };
    for (const auto& c : cases) {
        std::unique_ptr<wxInputStream> stream(ResourceFile::OpenSource(wxString::FromUTF8(c.text), base));
        // A refusal has no content to compare, so the loop goes on to the next case.
        if (!c.content) {
            EXPECT_EQ(stream, nullptr) << c.text;
            continue;
        }
        ASSERT_TRUE(stream) << c.text;
        EXPECT_EQ(ReadAll(stream.get()), c.content) << c.text;
    }
    // Without a base folder, the document's folder is not reachable.
    EXPECT_EQ(std::unique_ptr<wxInputStream>(ResourceFile::OpenSource(wxString::FromUTF8(document.File("Beside.xml")), wxString())), nullptr);
}
