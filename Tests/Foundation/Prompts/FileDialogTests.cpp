/*
 * Checks two static helpers of the file dialog as plain functions, without making a dialog: one
 * turns a filter pattern into file extensions, the other joins a chosen path to a folder. Each
 * test runs a table of cases and names the failing case in its message.
 */
#include "Foundation/Prompts/FileDialog.h"

#include <gtest/gtest.h>

#include <vector>

TEST(FileDialogTypes, MasksBecomeExtensionsAndAWholeMaskAllowsEveryFile)
{
    struct Case {
        const char* pattern;
        std::vector<const char*> types; // empty: every file type
    };
    // One mask for every file empties the whole list, even beside a narrower one, as in
    // "*.mp3;*.*".
    const Case cases[] = {
        { "*.wav", { "wav" } },
        { "*.m4a;*.mp4", { "m4a", "mp4" } },
        { "*.*", {} },
        { "*", {} },
        { "*.mp3;*.*", {} },
        { ".aif", { "aif" } },
        { "*.tar.gz", { "tar.gz" } },
    };
    for (const Case& c : cases) {
        const wxArrayString types = FileDialog::GetFileTypes(c.pattern);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same
        // count.
        ASSERT_EQ(types.size(), c.types.size()) << c.pattern;
        for (size_t i = 0; i < types.size(); ++i)
            EXPECT_EQ(types[i], c.types[i]) << c.pattern;
    }
}

TEST(FileDialogPaths, ARelativePathIsJoinedToTheFolderWithOneSlash)
{
    struct Case {
        const char* folder;
        const char* path;
        const char* joined;
    };
    const Case cases[] = {
        { "/home/a/Exports", "take.wav", "/home/a/Exports/take.wav" },
        { "/home/a/Exports/", "take.wav", "/home/a/Exports/take.wav" },
        { "/", "take.wav", "/take.wav" },
        { "/home/a/Exports", "/elsewhere/take.wav", "/elsewhere/take.wav" },
        { "/home/a/Exports/", "/elsewhere/take.wav", "/elsewhere/take.wav" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialog::JoinToFolder(c.folder, c.path), c.joined) << c.folder << " + " << c.path;
}
