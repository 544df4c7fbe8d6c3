/*
 * Checks, without a network, how Buzzsprout turns keywords into tag text and how it reads a host's
 * reply. Both tests run a table of literal cases through a static helper and compare plain
 * strings. The second also captures the log, because the messages of an XML error reply are
 * expected there as warnings and not in the error text.
 */
#include "Hosts/Buzzsprout.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Buzzsprout, TagsAreTrimmedPiecesJoinedByBlanksWithBlankPiecesQuoted)
{
    // An empty piece keeps its place between the joining blanks: "a,,b" splits into a, nothing and
    // b, which gives two blanks, and "a," ends in one.
    const struct {
        const char* keywords;
        const char* tags;
    } cases[] = {
        { "a, b c,d", "a \"b c\" d" },
        { "a,,b", "a  b" },
        { "  news  ", "news" },
        { "one two", "\"one two\"" },
        { "a,", "a " },
        { ",a", " a" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(Buzzsprout::MakeTagText(UString(c.keywords)).c_str()), c.tags) << c.keywords;
}

TEST(Buzzsprout, RepliesGiveALinkWarningsOrTheFirstFieldError)
{
    const struct {
        const char* reply;
        const char* link;
        const char* error;
        std::vector<std::string> warnings;
    } cases[] = {
        { "<?xml version=\"1.0\"?><track><id>5</id><permalink-url>https://host/e/5?a=1&amp;b=2</permalink-url></track>",
            "https://host/e/5?a=1&b=2", "", {} },
        { "<?xml version=\"1.0\"?><errors><error>Title is missing</error><error>File is too big</error></errors>", "", "",
            { "Title is missing", "File is too big" } },
        { "<?xml version=\"1.0\"?><errors><note>n</note><error>E1</error><other>E2</other></errors>", "", "", { "E1", "E2" } },
        { "<?xml version=\"1.0\"?><errors><error>broken", "", "", {} },
        { R"({"audio_file":["is too big","and more"],"title":["missing"]})", "", "audio_file is too big", {} },
        { R"({"audio_file":"is too big"})", "", "", {} },
        { R"(["only a list"])", "", "", {} },
        { "", "", "", {} },
        { "<?x", "", "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        LogCapture log;
        // The markers show what ReadReply writes: an empty link in the table means "(kept)" must
        // survive, while "(old)" has to be gone even after an empty reply.
        UString link("(kept)"), error("(old)");
        Buzzsprout::ReadReply(UString(c.reply), link, error);
        EXPECT_EQ(std::string(link.c_str()), *c.link ? c.link : "(kept)");
        EXPECT_EQ(std::string(error.c_str()), c.error);
        EXPECT_EQ(log.Texts(wxLOG_Warning), c.warnings);
    }
}
