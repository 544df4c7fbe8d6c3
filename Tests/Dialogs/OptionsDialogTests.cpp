/*
 * Checks two static functions of the options dialog without opening a window: which languages can
 * be chosen, and how the text of the pre-roll time is read. The language tests point the shared
 * resources folder at a temporary one, put catalogues into it and ask IsLanguageAvailable. Its
 * answers come from a list that is read once and then kept, so the fixture drops that list before
 * and after each test.
 */
#include "Dialogs/OptionsDialog.h"

#include "Foundation/Files/ResourceFile.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/intl.h>

#include <filesystem>
#include <fstream>

namespace {

// A resources folder of the test's own, with a catalogue for each named language folder.
class LanguageFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = ResourcesFolder();
        ResourcesFolder() = wxString::FromUTF8(m_resources.Path());
        OptionsDialog::ForgetLanguageList();
    }
    void TearDown() override
    {
        ResourcesFolder() = m_saved;
        // The list is dropped after the folder is restored, so that later tests do not get answers
        // from this test's folder.
        OptionsDialog::ForgetLanguageList();
    }
    void AddCatalogue(const std::string& folder)
    {
        const std::string messages = m_resources.File(folder + "/LC_MESSAGES");
        std::filesystem::create_directories(messages);
        // The temporary stream closes at the end of the statement, so the file is complete on
        // return. Its content is no real catalogue; being there under this name is enough.
        std::ofstream(messages + "/Quillstone.mo") << "catalogue";
    }
    void AddEmptyFolder(const std::string& folder)
    {
        std::filesystem::create_directories(m_resources.File(folder + "/LC_MESSAGES"));
    }

    TempDir m_resources;
    wxString m_saved;
};

} // namespace

TEST_F(LanguageFolders, AnswersFromTheCataloguesOfTheResourcesFolder)
{
    AddCatalogue("de");
    AddCatalogue("cs");
    AddCatalogue("Fr"); // names compare case-sensitively
    AddEmptyFolder("sv"); // a folder without the catalogue
    // The default language and every English variant are available without any folder.
    const struct {
        int language;
        bool available;
    } cases[] = {
        { wxLANGUAGE_DEFAULT, true },
        { wxLANGUAGE_ENGLISH, true },
        { wxLANGUAGE_ENGLISH_US, true },
        { wxLANGUAGE_ENGLISH_AUSTRALIA, true },
        { wxLANGUAGE_GERMAN, true },
        { wxLANGUAGE_GERMAN_AUSTRIAN, true }, // "de_AT" up to its "_"
        { wxLANGUAGE_CZECH, true },
        { wxLANGUAGE_FRENCH, false },
        { wxLANGUAGE_SWEDISH, false },
        { wxLANGUAGE_PORTUGUESE, false },
        { wxLANGUAGE_UNKNOWN, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionsDialog::IsLanguageAvailable(c.language), c.available) << c.language;
}

TEST_F(LanguageFolders, TheFolderIsListedOnce)
{
    // This first question makes the list while the folder is still empty.
    EXPECT_FALSE(OptionsDialog::IsLanguageAvailable(wxLANGUAGE_GERMAN));
    AddCatalogue("de");
    EXPECT_FALSE(OptionsDialog::IsLanguageAvailable(wxLANGUAGE_GERMAN)) << "the first list is kept";
    OptionsDialog::ForgetLanguageList();
    EXPECT_TRUE(OptionsDialog::IsLanguageAvailable(wxLANGUAGE_GERMAN));
}

TEST_F(LanguageFolders, AMissingResourcesFolderHoldsNoTranslation)
{
    ResourcesFolder() = wxString::FromUTF8(m_resources.File("missing"));
    EXPECT_FALSE(OptionsDialog::IsLanguageAvailable(wxLANGUAGE_GERMAN));
    EXPECT_TRUE(OptionsDialog::IsLanguageAvailable(wxLANGUAGE_ENGLISH_UK));
}

TEST(PreRollTime, TheTextIsADecimalNumberFrom500To20000Else3000)
{
    // A number outside the range is not moved to the nearest limit: 499 and 20001 both give 3000,
    // as does text that is no number.
    const struct {
        const char* text;
        int ms;
    } cases[] = {
        { "500", 500 },
        { "20000", 20000 },
        { " 1500 ", 1500 },
        { "499", 3000 },
        { "20001", 3000 },
        { "-600", 3000 },
        { "", 3000 },
        { "abc", 3000 },
        { "12x", 3000 },
        { "0x600", 3000 }, // decimal only
        { "99999999999999999999", 3000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionsDialog::ParsePreRollTime(c.text), c.ms) << '"' << c.text << '"';
}
