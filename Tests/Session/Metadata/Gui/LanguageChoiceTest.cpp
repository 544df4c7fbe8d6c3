#include "Session/Metadata/LanguageTable.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>

#include <cstdint>

TEST(LanguageChoice, FillsTheNamesInTableOrderWithTheirRowNumbers)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Languages");
    auto* choice = new wxChoice(frame, wxID_ANY);
    FillLanguageChoice(choice);
    ASSERT_EQ(choice->GetCount(), kLanguageCount);
    EXPECT_EQ(choice->GetString(0), "Afrikaans");
    EXPECT_EQ(choice->GetString(47), "English - Great Britain");
    EXPECT_EQ(choice->GetString(108), wxString::FromUTF8("Norwegian - Bokm\xC3\xA5l"));
    EXPECT_EQ(choice->GetString(124), "Sinhala; Sinhalese");
    EXPECT_EQ(choice->GetString(167), "Zulu");
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(choice->GetClientData(i)), uintptr_t(i + 1)) << i;
    EXPECT_FALSE(choice->IsFrozen());
    frame->Destroy();
}
