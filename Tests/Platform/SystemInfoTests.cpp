/*
 * Checks the facts about the system that the program reads: preferred language, computer name,
 * distribution, fresh identifiers and thread names. Parsing is tested on locale strings and on
 * small files written for the purpose. Where a function reads the real machine, the expected value
 * is worked out from the same source, so the tests do not depend on where they run.
 */
#include "Platform/SystemInfo.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

TEST(PreferredLanguage, LocaleNamesBecomeLowerCaseTags)
{
    // Encoding and modifier are cut off, the underscore becomes a hyphen and letters turn lower
    // case: "ca_ES.UTF-8@valencia" gives "ca-es". "C" and "POSIX" name no language and give an
    // empty tag.
    const struct {
        const char* locale;
        const char* tag;
    } cases[] = {
        {"de_DE.UTF-8", "de-de"}, {"pt_BR", "pt-br"}, {"ca_ES.UTF-8@valencia", "ca-es"}, {"fr", "fr"},
        {"sr_RS@latin", "sr-rs"}, {"C", ""}, {"C.UTF-8", ""}, {"POSIX", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(LanguageTagFromLocale(c.locale).c_str(), c.tag) << c.locale;
    EXPECT_TRUE(LanguageTagFromLocale(nullptr).IsEmpty());
}

TEST(PreferredLanguage, TakesTheFirstVariableThatNamesALanguage)
{
    // The order is LANGUAGE, a list separated by colons, then LC_ALL, LC_MESSAGES and LANG, with
    // "en" as the last resort. In the fourth case LANGUAGE is empty and LC_ALL is "C", so the
    // search goes on to LC_MESSAGES and gives "it-it".
    const struct {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    } cases[] = {
        {"nb_NO:de", "fr_FR.UTF-8", "it_IT", "es_ES", "nb-no"},
        {":C:sv_SE", nullptr, nullptr, "es_ES", "sv-se"}, // empty and C entries are skipped
        {nullptr, "fr_FR.UTF-8", "it_IT", "es_ES", "fr-fr"},
        {"", "C", "it_IT.UTF-8", "es_ES", "it-it"},
        {nullptr, nullptr, nullptr, "es_ES.UTF-8", "es-es"},
        {nullptr, "POSIX", "C", "C.UTF-8", "en"},
        {nullptr, nullptr, nullptr, nullptr, "en"},
    };
    for (const auto& c : cases) {
        ScopedEnv language("LANGUAGE", c.language);
        ScopedEnv all("LC_ALL", c.all);
        ScopedEnv messages("LC_MESSAGES", c.messages);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(FindPreferredLanguage(), c.expected) << (c.language ? c.language : "-") << " "
                                                       << (c.lang ? c.lang : "-");
    }
}

TEST(PreferredLanguage, IsComputedOnceForTheProcess)
{
    UString first = GetPreferredLanguage();
    // Picks a language other than the first answer, so a value computed afresh would differ from
    // it.
    ScopedEnv language("LANGUAGE", first == "ja-jp" ? "ko_KR" : "ja_JP");
    EXPECT_EQ(GetPreferredLanguage(), first);
}

TEST(KeyValueFile, ReadsShellStyleValues)
{
    TempDir dir;
    std::string path = dir.File("os-release");
    WriteFile(path,
        "# comment\n"
        "NAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID='12'\n"
        "ID=debian\n"
        "  PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\n"
        "EMPTY=\n"
        "TRAILING=plain # remark\n"
        "ID=later\n");
    // The last of two equal keys wins, escapes inside double quotes are undone, and a key must
    // match in full: "NAM" does not find NAME. A missing key and an empty value look the same to
    // the caller.
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"NAME", "Debian GNU/Linux"}, {"VERSION_ID", "12"}, {"ID", "later"},
        {"PRETTY_NAME", "Say \"hi\" \\ $HOME"}, {"EMPTY", ""}, {"TRAILING", "plain"}, {"MISSING", ""},
        {"NAM", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ReadKeyValueFile(path.c_str(), c.key).c_str(), c.value) << c.key;
    EXPECT_TRUE(ReadKeyValueFile(dir.File("absent").c_str(), "NAME").IsEmpty());
}

TEST(ComputerName, PrefersThePrettyHostName)
{
    TempDir dir;
    std::string info = dir.File("machine-info");
    WriteFile(info, "CHASSIS=laptop\nPRETTY_HOSTNAME=\"Studio B — Mixer\"\n");
    EXPECT_EQ(ReadPrettyHostName(info.c_str()), "Studio B — Mixer");
    WriteFile(info, "CHASSIS=laptop\n");
    EXPECT_TRUE(ReadPrettyHostName(info.c_str()).IsEmpty());

    UString name = GetComputerName();
    EXPECT_FALSE(name.IsEmpty());
    EXPECT_LE(name.Length(), 256u);
    // The result depends on the machine: a pretty name, if set, must win; otherwise the host name
    // is expected.
    UString pretty = ReadPrettyHostName("/etc/machine-info");
    if (pretty.IsEmpty()) {
        // The array has one byte more than gethostname() may fill, so the text stays terminated
        // even at full length.
        char host[257] = {};
        ASSERT_EQ(gethostname(host, 256), 0);
        EXPECT_EQ(name, host);
    } else {
        EXPECT_EQ(name, pretty);
    }
}

TEST(OSVersion, NamesDistributionAndVersion)
{
    TempDir dir;
    // The text is "Linux", then NAME, then VERSION_ID or else BUILD_ID. A missing name becomes
    // "Linux" and a missing version "0", so a file with only an ID gives "Linux Linux 0".
    const struct {
        const char* contents;
        const char* expected;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", "Linux Debian GNU/Linux 12"},
        {"NAME=Fedora\nVERSION_ID=40\nVERSION=\"40 (Workstation Edition)\"\n", "Linux Fedora 40"},
        {"NAME=\"Arch Linux\"\nBUILD_ID=rolling\n", "Linux Arch Linux rolling"},
        {"ID=custom\n", "Linux Linux 0"},
    };
    for (const auto& c : cases) {
        std::string path = dir.File("os-release");
        WriteFile(path, c.contents);
        EXPECT_EQ(ReadOSVersionString(path.c_str()), c.expected) << c.contents;
    }
    EXPECT_EQ(ReadOSVersionString(dir.File("absent").c_str()), "Linux Linux 0");

    UString running = GetOSVersionString();
    EXPECT_TRUE(running.StartsWith("Linux ")) << running.c_str();
    EXPECT_FALSE(running.Contains("macOS"));
    if (access("/etc/os-release", R_OK) == 0) {
        EXPECT_EQ(running, ReadOSVersionString("/etc/os-release"));
    }
}

TEST(UUID, IsRandomInTextForm)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        UString id = NewUUIDString();
        ASSERT_EQ(id.Length(), 36u);
        const std::string text = id.c_str();
        for (size_t k = 0; k < text.size(); ++k) {
            // The groups have 8, 4, 4, 4 and 12 digits, which puts the hyphens at these places: 32
            // digits and 4 hyphens make 36 characters.
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ(text[k], '-') << text;
            else
                EXPECT_TRUE(isxdigit((unsigned char)text[k]) && !islower((unsigned char)text[k])) << text;
        }
        EXPECT_EQ(text[14], '4') << text; // random version
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text; // RFC variant
        seen.insert(text);
    }
    // The set drops duplicates, so 100 entries mean that no two identifiers were equal.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(ThreadName, NamesTheCallingThreadWithinTheSystemLimit)
{
    // Linux keeps 15 bytes and a terminator. "Aufnahme Spur " takes 14 bytes and "Ü" two more in
    // UTF-8, so the whole letter is dropped.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Play", "Play"},
        {"Record buffer of track 12", "Record buffer o"},
        {"Aufnahme Spur Ü", "Aufnahme Spur "}, // "Ü" would be cut in half at byte 15
        {"", ""},
    };
    for (const auto& c : cases) {
        char seen[32] = {};
        // A thread of its own keeps the name of the test program's main thread unchanged; seen is
        // read only after the join.
        std::thread worker([&] {
            SetCurrentThreadName(c.name);
            pthread_getname_np(pthread_self(), seen, sizeof seen);
        });
        worker.join();
        EXPECT_STREQ(seen, c.expected) << c.name;
    }
}
