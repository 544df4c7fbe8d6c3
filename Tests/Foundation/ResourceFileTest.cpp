/*
 * Checks where ResourceFile::Open and GetResourcesFolder look. ResourcesFolderScope redirects the
 * lookup through the QUILLSTONE_RESOURCES variable for the length of a test, temporary folders
 * hold the files, and ReadAll turns an opened stream into text so that its contents tell which
 * copy was found.
 */
#include "Foundation/ResourceFile.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/stream.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Points the resources folder at a test folder while it lives.
class ResourcesFolderScope {
public:
    explicit ResourcesFolderScope(const std::string& folder)
    {
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = getenv("QUILLSTONE_RESOURCES"))
            m_saved = old, m_had = true;
        setenv("QUILLSTONE_RESOURCES", folder.c_str(), 1);
    }
    ~ResourcesFolderScope()
    {
        if (m_had)
            setenv("QUILLSTONE_RESOURCES", m_saved.c_str(), 1);
        else
            unsetenv("QUILLSTONE_RESOURCES");
    }

private:
    std::string m_saved;
    // Tells a variable that was not set from one that was set but empty, since the first must be
    // unset again.
    bool m_had = false;
};

std::string ReadAll(wxInputStream* stream)
{
    std::string text;
    char buffer[256];
    // A read that delivers nothing ends the loop, at the end of the data or on an error. The
    // stream stays the caller's.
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
    // The slash at the end is dropped by GetResourcesFolder, as the next check shows.
    ResourcesFolderScope scope(resources.Path() + "/");
    EXPECT_EQ(GetResourcesFolder(), wxString::FromUTF8(resources.Path()));

    std::unique_ptr<wxInputStream> stream(ResourceFile("Template.aaf").Open());
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadAll(stream.get()), "from resources");

    stream.reset(ResourceFile(wxString::FromUTF8(elsewhere.File("Other.xml"))).Open());
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadAll(stream.get()), "plain");

    EXPECT_EQ(ResourceFile("Nowhere.xml").Open(), nullptr);
    EXPECT_EQ(ResourceFile(wxString::FromUTF8(elsewhere.File("Nowhere.xml"))).Open(), nullptr);
}

TEST(ResourceFile, InstalledFolderBesideTheProgram)
{
    ResourcesFolderScope scope("");
    // The test program lies in the build tree, in no "bin" folder.
    EXPECT_EQ(GetResourcesFolder(), "/usr/local/share/quillstone");
}
