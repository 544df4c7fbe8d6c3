/*
 * Checks what the program decides while it starts and idles: the command-line request, the
 * appearance mode, whether the settings file may be written, where toolkit assertions go, when
 * queued work runs and which interface language is loaded. Much of this lives in process-wide
 * state, such as the resources folder, the active translations, the assertion handler and the
 * closing flag. A test that changes such state puts it back before it ends, so the tests do not
 * depend on their order. The language tests share a fixture that points the resources folder at a
 * temporary one, where a German catalogue exists only if the test adds it.
 */
#include "App/MainFrame/MainFrame.h"
#include "App/Startup/Startup.h"

#include "Dialogs/OptionsDialog.h"
#include "Foundation/Files/ResourceFile.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Support/LogCapture.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/intl.h>
#include <wx/translation.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Puts the program name in front, as in a real argv, so the tables list only what follows it. The
// list is taken by value and the insertion leaves the caller's table alone.
CommandLineRequest Read(std::vector<const char*> args)
{
    args.insert(args.begin(), "quillstone");
    return ReadCommandLine(int(args.size()), args.data());
}

// A text the about box shows, and its German form in the test's catalogue.
const char* const kEnglish = "MP3 encoding by the LAME encoder library";
const char* const kGerman = "MP3-Kodierung mit der LAME-Bibliothek";

// A resources folder of the test's own; Catalogue writes a German one with msgfmt.
class InterfaceLanguageTest : public ::testing::Test {
protected:
    // Saves the old folder before overwriting it through the returned reference. The lookup prefix
    // is what lets wxWidgets find de/LC_MESSAGES below the temporary folder.
    void SetUp() override
    {
        m_saved = ResourcesFolder();
        ResourcesFolder() = wxString::FromUTF8(m_resources.Path());
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(ResourcesFolder());
        OptionsDialog::ForgetLanguageList();
    }
    // Setting null deletes the active translations, so the next test starts with the untranslated
    // texts.
    void TearDown() override
    {
        wxTranslations::Set(nullptr);
        ResourcesFolder() = m_saved;
        OptionsDialog::ForgetLanguageList();
    }
    // Writes a .po file with one message and compiles it, as wxWidgets loads the binary .mo form.
    // The entry with the empty msgid is the catalogue's header and declares its charset. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    void AddGermanCatalogue()
    {
        const std::string folder = m_resources.File("de/LC_MESSAGES");
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/Quillstone.po") << "msgid \"\"\nmsgstr \"\"\n"
                                                    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                                 << "msgid \"" << kEnglish << "\"\nmsgstr \"" << kGerman << "\"\n";
        const std::string command = "msgfmt -o '" + folder + "/Quillstone.mo' '" + folder + "/Quillstone.po'";
        ASSERT_EQ(system(command.c_str()), 0) << command;
    }
    // Gives the English text back when no loaded catalogue has a translation, which lets the tests
    // tell the two states apart.
    static wxString Translated() { return wxGetTranslation(kEnglish); }

    TempDir m_resources;
    wxString m_saved;
};

} // namespace

TEST(CommandLine, TheFirstRowThatAppliesWins)
{
    // The table fixes position, spelling and count. -VST must come first with exactly one argument
    // after it; -Export must come second, again with exactly one. -Publish must also be second but
    // accepts further words and leaves the argument empty. A different case, as in "-vst", gives
    // kNone.
    const struct {
        std::vector<const char*> args;
        CommandLineRequest::Kind kind;
        const char* argument;
    } cases[] = {
        { { "-VST", "/plugins/Reverb.so" }, CommandLineRequest::kScanner, "/plugins/Reverb.so" },
        { { "-VST" }, CommandLineRequest::kNone, "" },
        { { "-VST", "/plugins/a.so", "/plugins/b.so" }, CommandLineRequest::kNone, "" },
        { { "Show.qstx", "-VST", "/plugins/a.so" }, CommandLineRequest::kNone, "" },
        { { "-vst", "/plugins/a.so" }, CommandLineRequest::kNone, "" },
        { { "Show.qstx", "-Export", "/out/Show.mp3" }, CommandLineRequest::kExport, "/out/Show.mp3" },
        { { "Show.qstx", "-Export", "/out/Show.mp3", "extra" }, CommandLineRequest::kNone, "" },
        { { "Show.qstx", "-Export" }, CommandLineRequest::kNone, "" },
        { { "Show.qstx", "-export", "/out/Show.mp3" }, CommandLineRequest::kNone, "" },
        { { "Show.qstx", "-Publish" }, CommandLineRequest::kPublish, "" },
        { { "Show.qstx", "-Publish", "more", "words" }, CommandLineRequest::kPublish, "" },
        { { "Show.qstx", "-publish" }, CommandLineRequest::kNone, "" },
        { { "-Publish" }, CommandLineRequest::kNone, "" },
        { { "Show.qstx" }, CommandLineRequest::kNone, "" },
        { {}, CommandLineRequest::kNone, "" },
    };
    for (const auto& c : cases) {
        std::string line;
        for (const char* arg : c.args)
            line += std::string(" ") + arg;
        const CommandLineRequest request = Read(c.args);
        EXPECT_EQ(request.kind, c.kind) << line;
        EXPECT_EQ(request.argument, c.argument) << line;
    }
}

TEST(Appearance, TheThemeSettingGivesTheAppearanceMode)
{
    // Only the exact spellings count: another case or a trailing space falls back to 0, like a
    // setting that is absent.
    const struct {
        const char* theme; // null: not set
        int mode;
    } cases[] = {
        { "Light", 1 }, { "Dark", 2 }, { "dark", 0 }, { "LIGHT", 0 }, { "Dark ", 0 }, { "", 0 }, { "Auto", 0 },
        { nullptr, 0 },
    };
    for (const auto& c : cases) {
        // A new configuration for each case, so the null row really has no theme set.
        N::Config config;
        if (c.theme) {
            N::Property value { UString(c.theme) };
            config.GetGroup(UString("Interface"), UString("Defaults"))->SetValue(UString("Theme"), &value);
        }
        EXPECT_EQ(ReadAppearanceSetting(&config), c.mode) << (c.theme ? c.theme : "(none)");
    }
    EXPECT_EQ(ReadAppearanceSetting(nullptr), 0);
}

TEST(SettingsFile, AFileTheUserMadeReadOnlyMayNotBeWritten)
{
    TempDir folder;
    const std::string path = folder.File("Config.xml");
    EXPECT_TRUE(IsSettingsFileWritable(wxString::FromUTF8(path))) << "a missing file is made later";
    std::ofstream(path) << "<Config/>";
    EXPECT_TRUE(IsSettingsFileWritable(wxString::FromUTF8(path)));
    // Mode 0444 takes away every write bit while the file stays readable, so existence alone
    // cannot decide the answer.
    chmod(path.c_str(), 0444);
    EXPECT_FALSE(IsSettingsFileWritable(wxString::FromUTF8(path)));
    chmod(path.c_str(), 0644);
}

TEST(ToolkitAssertions, AreLoggedAtDebugLevelInsteadOfAsking)
{
    // The test program's own handler comes back afterwards.
    const wxAssertHandler_t previous = wxSetAssertHandler(nullptr);
    // The handler can only be learned by replacing it, so it is put straight back.
    wxSetAssertHandler(previous);
    {
        LogCapture log;
        LogToolkitAssertions();
        // Does nothing in builds where wxWidgets' assertions are compiled out, so the single
        // message expected below needs them enabled.
        wxFAIL_MSG("must call GetPaths() instead");
        // Restored before the checks, because a failing ASSERT_EQ would leave the test at once.
        wxSetAssertHandler(previous);
        wxLog::FlushActive();
        const std::vector<std::string> texts = log.Texts(wxLOG_Debug);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("must call GetPaths() instead"), std::string::npos) << texts[0];
        EXPECT_TRUE(log.Texts(wxLOG_Error).empty());
        EXPECT_TRUE(log.Texts(wxLOG_Warning).empty());
    }
}

TEST(IdleWork, QueuedOperationsStopOnceTheMainWindowCloses)
{
    // Queued calls go to a member function of an Element, so the counter derives from it.
    struct Counter : N::Element {
        Counter() : Element(N::GetElementType()) { }
        void Count(const N::Property*) { ++count; }
        int count = 0;
    };
    // The test runs no event loop, so there is nothing to wake; it drains the queue itself with
    // RunIdleOperations.
    Dispatcher::SetWakeUp([] { });
    auto counter = std::make_unique<Counter>();
    Dispatcher::Get()->BeginInvoke(2, counter.get(), &Counter::Count, nullptr);
    RunIdleOperations();
    EXPECT_EQ(counter->count, 1);
    // The flag is global and returned by reference. It is set before the second call is queued and
    // cleared again below for the tests that follow.
    MainFrameClosing() = true;
    Dispatcher::Get()->BeginInvoke(2, counter.get(), &Counter::Count, nullptr);
    RunIdleOperations();
    EXPECT_EQ(counter->count, 1) << "queued after the main window started closing";
    MainFrameClosing() = false;
    // The call queued last was given the counter's address, so the dispatcher goes before the
    // counter is destroyed at the end of the scope.
    Dispatcher::Destroy();
}

TEST(InterfaceLanguages, ElevenLanguagesByNameAndNoOther)
{
    size_t count = 0;
    const InterfaceLanguage* languages = GetInterfaceLanguages(&count);
    ASSERT_EQ(count, 11u);
    EXPECT_STREQ(languages[0].description, "Arabic");
    EXPECT_TRUE(languages[0].rightToLeft);
    EXPECT_STREQ(languages[2].canonicalName, "cs_CZ");
    EXPECT_EQ(languages[2].localeName, nullptr);
    // Czech's identifier is looked up by its canonical name at run time, then used as the expected
    // value for both "cs_CZ" and "Czech".
    const int czech = wxLocale::FindLanguageInfo("cs_CZ")->Language;
    // A short code, a canonical name and an English description all lead to the same language, and
    // "german" shows that case may differ. A known language with another region is not enough:
    // "de_AT" stays unknown although "de" and "de_DE" are found.
    const struct {
        const char* text;
        int language;
    } cases[] = {
        { "de", wxLANGUAGE_GERMAN }, { "German", wxLANGUAGE_GERMAN }, { "de_DE", wxLANGUAGE_GERMAN },
        { "german", wxLANGUAGE_GERMAN }, { "cs_CZ", czech }, { "Czech", czech },
        { "ar", wxLANGUAGE_ARABIC }, { "sv", wxLANGUAGE_SWEDISH }, { "en", wxLANGUAGE_ENGLISH }, { "en_GB", wxLANGUAGE_ENGLISH },
        { "pt", wxLANGUAGE_UNKNOWN }, { "Portuguese", wxLANGUAGE_UNKNOWN }, { "de_AT", wxLANGUAGE_UNKNOWN },
        { "", wxLANGUAGE_UNKNOWN }, { "Klingon", wxLANGUAGE_UNKNOWN },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindInterfaceLanguage(c.text), c.language) << c.text;
}

TEST_F(InterfaceLanguageTest, GermanLoadsTheCatalogueOfTheResourcesFolder)
{
    AddGermanCatalogue();
    ASSERT_TRUE(InstallInterfaceLanguage("de"));
    ASSERT_NE(wxTranslations::Get(), nullptr);
    EXPECT_EQ(Translated(), wxString::FromUTF8(kGerman));
    // Numbers stay in the C form whatever the interface language.
    EXPECT_EQ(wxString::Format("%.1f", 1.5), "1.5");
    // A second call replaces the first; English drops it.
    EXPECT_FALSE(InstallInterfaceLanguage("English"));
    EXPECT_EQ(wxTranslations::Get(), nullptr);
    EXPECT_EQ(Translated(), kEnglish);
}

TEST_F(InterfaceLanguageTest, GermanIsInstalledEvenWithoutItsFolder)
{
    // A language named outright counts as installed without a catalogue, unlike the system's
    // language, which needs its folder.
    EXPECT_TRUE(InstallInterfaceLanguage("German"));
    EXPECT_NE(wxTranslations::Get(), nullptr);
    EXPECT_EQ(Translated(), kEnglish) << "no catalogue: the texts stay English";
}

TEST_F(InterfaceLanguageTest, PortugueseAndEnglishLoadNothing)
{
    // With the German catalogue present, a wrong fallback to German would show up here.
    AddGermanCatalogue();
    for (const char* language : { "pt", "en", "English", "en_GB", "xx" }) {
        EXPECT_FALSE(InstallInterfaceLanguage(language)) << language;
        EXPECT_EQ(wxTranslations::Get(), nullptr) << language;
    }
}

TEST_F(InterfaceLanguageTest, AnEmptyLanguageTakesTheSystemsOnlyWhenItsFolderExists)
{
    // These variables can override LANG, so they are cleared first to let LANG alone choose the
    // language.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv list("LANGUAGE", nullptr);
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    ASSERT_EQ(GetSystemInterfaceLanguage(), wxLANGUAGE_GERMAN);
    EXPECT_FALSE(InstallInterfaceLanguage(wxString())) << "no German folder";
    EXPECT_EQ(wxTranslations::Get(), nullptr);
    AddGermanCatalogue();
    // The folder appeared after the first attempt, so a language list made before then must not be
    // reused.
    OptionsDialog::ForgetLanguageList();
    EXPECT_TRUE(InstallInterfaceLanguage(wxString()));
    EXPECT_EQ(Translated(), wxString::FromUTF8(kGerman));

    // A system language outside the eleven gives none.
    ScopedEnv portuguese("LANG", "pt_BR.UTF-8");
    // The German folder still exists, so the refusal below comes from the system language and not
    // from an empty resources folder.
    EXPECT_EQ(GetSystemInterfaceLanguage(), wxLANGUAGE_UNKNOWN);
    EXPECT_FALSE(InstallInterfaceLanguage(wxString()));
}
