/*
 * Checks the record of an FTP dialogue: stamped lines, hidden passwords, warnings with only new
 * text, and the file that collects the logs. A log's text is appended to that file when the object
 * is destroyed, so some tests call Clear last to keep the file untouched. The file's folder
 * depends on HOME and on user-dirs.dirs below XDG_CONFIG_HOME. Both variables must be set, and the
 * tests write and delete real files there.
 */
#include "Foundation/Network/FTPLog.h"
#include "FtpTestSupport.h"
#include "Support/TempDir.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sys/stat.h>

namespace {

std::vector<std::string> SplitLines(const wxString& text)
{
    std::vector<std::string> lines;
    std::string all(text.utf8_str());
    size_t start = 0;
    for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(all.substr(start, end - start));
    // The rest after the last line break is added even when empty: "a\r\n" gives "a" and "". The
    // line counts therefore also show that a log's text has no line break at its end.
    lines.push_back(all.substr(start));
    return lines;
}

std::string Home()
{
    return getenv("HOME");
}

std::string UserDirsFile()
{
    return std::string(getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
}

} // namespace

TEST(FTPLog, TimeStampsEveryLineAndNeverRecordsThePassword)
{
    FTPLog log;
    log.LogRequest("USER alice");
    log.LogRequest("PASS hunter2");
    log.LogResponse("230 Login successful.");
    // The command is also recognized in small letters, and is recorded in capitals with the
    // password masked.
    log.LogRequest("pass hunter2");
    log.AddLine("a line of our own");
    const std::vector<std::string> lines = SplitLines(log.GetText());
    const char* expected[] = {"==> USER alice", "==> PASS ****", "<== 230 Login successful.", "==> PASS ****",
        "a line of our own"};
    ASSERT_EQ(lines.size(), std::size(expected));
    // The stamp varies from run to run, so only its form is checked and the rest of the line is
    // captured for comparison.
    const std::regex stamp("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d (.*)");
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, stamp)) << lines[i];
        EXPECT_EQ(match[1], expected[i]);
    }
    EXPECT_EQ(log.GetText().Find("hunter2"), wxNOT_FOUND);
    log.Clear(); // nothing for the log file
}

TEST(FTPLog, FlushWarningShowsOnlyWhatWasAddedSince)
{
    LogCapture capture;
    FTPLog log;
    log.AddLine("first");
    log.FlushWarning();
    log.FlushWarning(); // nothing new
    log.AddLine("second");
    log.FlushWarning();
    log.Clear();
    log.AddLine("third"); // after a clear, shorter than what was flushed before
    log.FlushWarning();

    const std::vector<std::string> warnings = capture.Texts(wxLOG_Warning);
    // Four flushes give three warnings, since the second one had nothing new to show.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("first"), std::string::npos);
    EXPECT_EQ(warnings[1].find("first"), std::string::npos);
    EXPECT_NE(warnings[1].find("second"), std::string::npos);
    EXPECT_EQ(warnings[2].find("second"), std::string::npos);
    // Clear must also reset the place up to which text was shown; otherwise the short new text
    // would lie before it and be missed.
    EXPECT_NE(warnings[2].find("third"), std::string::npos);
    log.Clear();
}

TEST(FTPLog, AppendsOneBlockPerLogToAPrivateFile)
{
    const std::string path(FTPLog::GetFilePath().utf8_str());
    EXPECT_EQ(path, Home() + "/Documents/QuillstoneFTP.log");
    // The file is appended to, so one left by an earlier run would spoil the comparison.
    std::remove(path.c_str());

    wxString first, second;
    {
        FTPLog log;
        log.LogRequest("USER alice");
        log.LogResponse("331 Username ok, send password.");
        // The text holds the time stamps, so it is copied before the log is destroyed and used to
        // build the expected file.
        first = log.GetText();
    }
    { FTPLog empty; } // an empty dialogue adds nothing
    {
        FTPLog log;
        log.LogRequest("QUIT");
        second = log.GetText();
    }
    // Each block is a line break, the text and another line break, which leaves an empty line
    // between two blocks.
    const std::string expected = "\r\n" + std::string(first.utf8_str()) + "\r\n" + "\r\n"
        + std::string(second.utf8_str()) + "\r\n";
    EXPECT_EQ(ReadFile(path), expected);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::remove(path.c_str());
}

TEST(FTPLog, DocumentsFolderFollowsTheUserDirsFile)
{
    const std::string home = Home();
    // The last valid entry wins, and a backslash keeps a quote inside the value. $HOME counts only
    // as a whole name, so $HOMEWORK is not taken for it. Commented, relative and unclosed values
    // are passed over, and the folder is then Documents in the home folder.
    const struct {
        const char* file; // null: no user-dirs.dirs
        std::string folder;
    } cases[] = {
        {nullptr, home + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", home + "/Papers"},
        {"  XDG_DOCUMENTS_DIR=\"/srv/shared docs\"\n", "/srv/shared docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", home + "/My \"Docs\""},
        {"# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n", home + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"relative/path\"\n", home + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n", home + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Unclosed\n", home + "/Documents"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", home + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/New\"\n", home + "/New"},
    };
    for (const auto& c : cases) {
        // Removed before each case, so the one without a file really finds none.
        std::remove(UserDirsFile().c_str());
        if (c.file)
            WriteFile(UserDirsFile(), c.file);
        EXPECT_EQ(std::string(FTPLog::GetDocumentsFolder().utf8_str()), c.folder) << (c.file ? c.file : "(none)");
    }
    std::remove(UserDirsFile().c_str());
}
