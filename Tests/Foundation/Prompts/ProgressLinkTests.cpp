/*
 * Feeds completion messages to ProgressDlg::ParseLink and link addresses to OpenProgressLink,
 * comparing the results with tables. The parsing cases take a decoded label and a raw address out
 * of an HTML anchor. The opening cases go through the OpenWithSystem hook, which here stores its
 * target in g_opened instead of starting a program, so a refusal shows as an empty list plus one
 * logged warning.
 */
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Prompts/ProgressDlg.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Filled by the OpenWithSystem hook and cleared before each link is tried.
std::vector<std::string> g_opened;

} // namespace

TEST(ProgressLink, TheFinalMessagesAnchorGivesLabelAndAddress)
{
    const struct {
        const char* message;
        bool found;
        const char* label;
        const char* url;
    } cases[] = {
        { "Done.  <a href=\"file:///tmp/a%20%26%20b.wav\">a &amp; b&lt;1&gt; &quot;x&quot; &#39;y&#39;.wav</a>", true,
            "a & b<1> \"x\" 'y'.wav", "file:///tmp/a%20%26%20b.wav" },
        { "Done. <a href=\"https://example.org/show\">Show</a>", true, "Show", "https://example.org/show" },
        { "<a href=\"file:///tmp/x.wav\">x.wav</a>", false, "", "" }, // the anchor must not come first
        { "Done.", false, "", "" },
        { "", false, "", "" },
        { "Done. <a href=\"file:///tmp/x.wav\">unclosed", false, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        wxString label, url;
        EXPECT_EQ(ProgressDlg::ParseLink(wxString::FromUTF8(c.message), label, url), c.found);
        // The outputs are compared just for a found link; otherwise nothing is expected of label
        // and url.
        if (c.found) {
            EXPECT_EQ(label.utf8_string(), c.label);
            EXPECT_EQ(url.utf8_string(), c.url);
        }
    }
}

TEST(ProgressLink, OnlyWebAndMailLinksAndExistingFilesAreOpened)
{
    TempDir dir;
    const std::string file = dir.File("take one & two.wav");
    std::ofstream(file) << "RIFF";
    std::filesystem::create_directories(dir.File("folder"));
    GetProgressHooks().OpenWithSystem = [](const wxString& target) {
        g_opened.push_back(target.utf8_string());
        return true;
    };
    const std::string folderUrl = "file://" + dir.File("folder");
    // The escapes decode to the name on disk: %20 gives a space and %26 an ampersand, so
    // "take%20one%20%26%20two.wav" must reach the hook as "take one & two.wav".
    const std::string fileUrl = "file://" + dir.Path() + "/take%20one%20%26%20two.wav";
    const struct {
        std::string url;
        std::string opened; // empty: refused
    } cases[] = {
        { "https://example.org/a?b=1", "https://example.org/a?b=1" },
        { "http://example.org/", "http://example.org/" },
        { "MAILTO:show@example.org", "MAILTO:show@example.org" },
        { fileUrl, file },
        { "file://localhost" + dir.Path() + "/take%20one%20%26%20two.wav", file },
        { folderUrl, "" },
        { "file://" + dir.File("missing.wav"), "" },
        { "file://otherhost" + dir.Path() + "/take%20one%20%26%20two.wav", "" },
        { "file:///dev/null", "" },
        { "javascript:alert(1)", "" },
        { "ftp://example.org/x", "" },
        { file, "" },
        { "-x", "" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        g_opened.clear();
        // A fresh capture per link, so the warning count below belongs to this link alone.
        LogCapture log;
        EXPECT_EQ(OpenProgressLink(wxString::FromUTF8(c.url)), !c.opened.empty());
        if (c.opened.empty()) {
            EXPECT_TRUE(g_opened.empty());
            EXPECT_EQ(log.Texts(wxLOG_Warning).size(), 1u);
        } else {
            EXPECT_EQ(g_opened, std::vector<std::string> { c.opened });
        }
    }
    // The hooks outlive this test, so the recording one is taken out again.
    GetProgressHooks().OpenWithSystem = nullptr;
}
