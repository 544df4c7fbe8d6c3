/*
 * Checks the folders and file states the program asks the system for, using real files in
 * temporary folders. The folder tests compare with TMPDIR and XDG_DATA_HOME, so both must be set
 * in the environment of the test program.
 */
#include "Platform/SystemFiles.h"
#include "Support/TempDir.h"
#include "Support/TestMain.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

TEST(SystemFolders, TemporaryFolderIsPrivateAndEndsWithSlash)
{
    UString folder = GetTempDirectory();
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_EQ(folder.GetChar(folder.Length() - 1), '/');
    EXPECT_TRUE(folder.StartsWith(getenv("TMPDIR"))) << folder.c_str();
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask keeps just the permission bits; 0700 gives access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A second call returns the same folder instead of making another.
    EXPECT_EQ(GetTempDirectory(), folder);
    // Callers append file names directly.
    std::string file = std::string(folder.c_str()) + "QuillstonePRO.pkg";
    EXPECT_TRUE(std::ofstream(file).good());
    unlink(file.c_str());
}

TEST(SystemFolders, ApplicationSupportIsTheDataHomeOfTheUserDataFolder)
{
    EXPECT_EQ(GetUserApplicationSupportDirectory(), getenv("XDG_DATA_HOME"));
}

TEST(LockedFiles, ExistingFilesThatCannotBeWrittenAreLocked)
{
    TempDir dir;
    std::string writable = dir.File("Show.qstx"), readOnly = dir.File("Template.qstx");
    // The unnamed stream closes at the end of the statement, so the file is complete before its
    // mode is changed below.
    std::ofstream(writable) << "x";
    std::ofstream(readOnly) << "x";
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    std::string link = dir.File("Link.qstx");
    // A link has a mode of its own, so this case fails if the link is examined instead of its
    // target.
    ASSERT_EQ(symlink(readOnly.c_str(), link.c_str()), 0);
    const struct {
        std::string path;
        bool locked;
    } cases[] = {
        {dir.File("Missing.qstx"), false},
        {writable, false},
        {readOnly, true},
        {link, true}, // the file behind the link decides
        {dir.File("Missing/Show.qstx"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLockedOrStationery(wxString::FromUTF8(c.path.c_str())), c.locked) << c.path;
}

TEST(CloudItems, NoFileIsACloudPlaceholder)
{
    TempDir dir;
    std::string file = dir.File("Audio.wav");
    std::ofstream(file) << "x";
    // Existing and missing files alike are no placeholders, and a download cannot be started.
    EXPECT_FALSE(IsICloudItem(file.c_str()));
    EXPECT_FALSE(IsICloudItem(dir.File("Missing.wav").c_str()));
    EXPECT_FALSE(StartICloudDownload(dir.File("Missing.wav").c_str()));
}
