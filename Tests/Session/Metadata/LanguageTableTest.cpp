#include "Session/Metadata/LanguageTable.h"

#include <gtest/gtest.h>

TEST(LanguageTable, FindLanguage)
{
    const struct {
        const char* code;
        int index;
    } cases[] = {
        { "EN-GB", 47 }, // English - Great Britain
        { "en-xx", 42 }, // the first row whose code begins with "en": English
        { "EN-XX", 42 },
        { "af", 0 },
        { "zu", 167 },
        { "pap", 111 },
        { "mn", 104 }, // the first of the two Mongolian rows
        { "nb", 108 },
        { "e", -1 },
        { "", -1 },
        { "qq", -2 },
        { "xx-en", -2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindLanguage(UString(c.code)), c.index) << c.code;
}

TEST(LanguageTable, CodesByIndex)
{
    EXPECT_TRUE(GetLanguageCode(-1).IsEmpty());
    EXPECT_EQ(GetLanguageCode(0), "af");
    EXPECT_EQ(GetLanguageCode(47), "en-gb");
    EXPECT_EQ(GetLanguageCode(167), "zu");
    EXPECT_TRUE(GetLanguageCode(168).IsEmpty());
    // Every row's own code finds a row with the same code.
    for (int i = 0; i < int(kLanguageCount); ++i)
        EXPECT_EQ(GetLanguageCode(FindLanguage(GetLanguageCode(i))), GetLanguageCode(i)) << i;
}
