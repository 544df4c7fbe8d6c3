// The message a second launch sends to the first: what it carries, and what the reader refuses.
#include "App/Startup/ForwardedMessage.h"
#include "App/Startup/SingleInstance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ForwardedMessage;

// Equality after Write and Read checks both directions at once. The lists include an empty one, a
// path with a space and a non-ASCII letter, and an item of exactly kMaxItemBytes: one slash plus
// kMaxItemBytes - 1 letters.
TEST(ForwardedMessage, WrittenItemsReadBack)
{
    const std::vector<std::vector<std::string>> lists = {
        {},
        { "/home/a/Show.qstx" },
        { "quillstone://http://127.0.0.1/a.wav", "/tmp/Ä b.mp3" },
        // As long as a command-line argument may be.
        { "quillstone://http://127.0.0.1/" + std::string(100000, 'a') + ".wav" },
        { "/" + std::string(kMaxItemBytes - 1, 'b') },
    };
    for (const auto& items : lists) {
        const std::string message = Write(items);
        // Write refuses by returning an empty string, so even a list without items must give a
        // message that has bytes in it.
        ASSERT_FALSE(message.empty());
        std::vector<std::string> read;
        ASSERT_TRUE(Read(message.data(), message.size(), read));
        EXPECT_EQ(read, items);
    }
}

TEST(ForwardedMessage, TheReaderRefusesAnythingElse)
{
    // The cases edit messages by offset: six leading bytes, then a four-byte length at 6 and the
    // item's text from 10.
    const std::string good = Write({ "/a.qstx" });
    auto with = [](std::string text, size_t at, char c) {
        text[at] = c;
        return text;
    };
    // The replacements inside the text keep its size, so the length still fits and only the
    // content can be refused. C3 opens a two-byte character but "b" follows it; C0 AF spells a
    // slash in two bytes. A 200 at offset 6 claims more than the seven bytes of "/a.qstx".
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "wrong magic", with(good, 0, 'X') },
        { "cut length", good.substr(0, 8) },
        { "cut item", good.substr(0, good.size() - 1) },
        { "longer than the rest", with(good, 6, char(200)) },
        { "an option", Write({ "/a" }).replace(10, 1, "-") },
        { "a relative path", Write({ "/a" }).replace(10, 1, "a") },
        { "a control character", Write({ "/ab" }).replace(11, 1, "\n") },
        { "bad UTF-8", Write({ "/ab" }).replace(11, 1, "\xC3") },
        { "overlong UTF-8", Write({ "/abc" }).replace(11, 2, "\xC0\xAF") },
        { "an empty item", std::string(good.data(), 6) + std::string(4, '\0') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled beforehand, so the check below proves that a refusal also empties the caller's
        // list.
        std::vector<std::string> read { "left over" };
        EXPECT_FALSE(Read(c.bytes.data(), c.bytes.size(), read));
        EXPECT_TRUE(read.empty());
    }
    std::vector<std::string> many(kMaxItems + 1, "/a");
    EXPECT_TRUE(Write(many).empty());
    EXPECT_TRUE(Write({ "-Export" }).empty());
    EXPECT_TRUE(Write({ "relative.qstx" }).empty());
    const std::string tooLong = "/" + std::string(kMaxItemBytes, 'b');
    EXPECT_TRUE(Write({ tooLong }).empty());
    std::string forged = Write({ "/a" });
    // Write refuses this item, so the message is forged by hand: the length and text of "/a" (4 +
    // 2 bytes) give way to a new length, 131073 with the low byte first, and the long text. The
    // explicit 4 keeps the zero bytes of the literal.
    forged.replace(6, 6, std::string("\x01\x00\x02\x00", 4) + tooLong);
    std::vector<std::string> read;
    EXPECT_FALSE(Read(forged.data(), forged.size(), read));
}

TEST(ForwardedMessage, OnlyDocumentsAndUrlsAreForwarded)
{
    // Relative names are expected as absolute paths under this folder.
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        std::vector<const char*> argv;
        bool forward;
        std::vector<std::string> items;
    } cases[] = {
        { { "quillstone" }, true, {} },
        { { "quillstone", "Show.qstx" }, true, { cwd + "/Show.qstx" } },
        { { "quillstone", "/a/../b/Show.qstx" }, true, { "/b/Show.qstx" } },
        { { "quillstone", "quillstone://oauth?state=1" }, true, { "quillstone://oauth?state=1" } },
        { { "quillstone", "-NoSuchOption" }, true, {} },
        { { "quillstone", "x.qstx", "-Export", "y.wav" }, false, {} },
        { { "quillstone", "x.qstx", "-Publish", "a" }, false, {} },
        { { "quillstone", "-VST", "module.so" }, false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "none");
        std::vector<std::string> items;
        EXPECT_EQ(SingleInstance::ItemsToForward(int(c.argv.size()), c.argv.data(), items), c.forward);
        EXPECT_EQ(items, c.items);
    }
}
