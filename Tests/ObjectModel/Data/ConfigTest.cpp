#include "ObjectModel/Data/Config.h"

#include "Support/TempDir.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string Text(N::Element* group, const char* key)
{
    return N::Property::ToString(N::Element::GetValue(group, key)).c_str();
}

// Each test has its own user data folder and machine-wide folder, and starts without layers.
class ConfigTest : public testing::Test {
protected:
    void SetUp() override
    {
        N::Config::ReleaseAll();
        SaveEnv("XDG_DATA_HOME", m_oldDataHome);
        SaveEnv("XDG_DATA_DIRS", m_oldDataDirs);
        setenv("XDG_DATA_HOME", m_home.Path().c_str(), 1);
        setenv("XDG_DATA_DIRS", m_machine.Path().c_str(), 1);
    }
    void TearDown() override
    {
        N::Config::ReleaseAll();
        setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
        setenv("XDG_DATA_DIRS", m_oldDataDirs.c_str(), 1);
    }
    static void SaveEnv(const char* name, std::string& into)
    {
        const char* value = getenv(name);
        into = value ? value : "";
    }

    std::string UserFile() const { return m_home.Path() + "/Quillstone/Config.xml"; }
    std::string MachineFile(const char* name) const { return m_machine.Path() + "/quillstone/" + name; }

    TempDir m_home, m_machine;
    std::string m_oldDataHome, m_oldDataDirs;
};

const char* const kLongUserFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<Config>\n <Audio>\n  <Defaults Rate=\"96000\" Note=\"recovered from the copy\"/>\n"
                                  " </Audio>\n</Config>\n";

} // namespace

TEST_F(ConfigTest, NothingExistsBeforeTheFirstRealGet)
{
    EXPECT_EQ(N::Config::Get(false), nullptr);
    EXPECT_FALSE(Exists(m_home.Path() + "/Quillstone"));
    EXPECT_FALSE(N::Config::SaveIfModified());
    N::Config* user = N::Config::Get(true);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(N::Config::Get(false), user);
    EXPECT_EQ(std::string(user->GetFilePath().c_str()), UserFile());
    EXPECT_FALSE(user->IsModified());
}

TEST_F(ConfigTest, GroupsAreMadeInTheUserLayer)
{
    N::Config* user = N::Config::Get(true);
    EXPECT_EQ(user->FindElement("Audio", "Defaults"), nullptr);
    N::Element* defaults = user->GetGroup("Audio", "Defaults");
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(user->GetGroup("Audio", "Defaults"), defaults);
    EXPECT_EQ(user->FindElement("Audio", "Defaults"), defaults);
    EXPECT_EQ(user->FindElement("Audio", "", "Defaults"), defaults); // empty names are skipped
    EXPECT_EQ(user->GetGroup("Audio", ""), user->GetChild("Audio", false));
    EXPECT_EQ(user->GetChild("Update", false), nullptr);
    N::Element* deep = user->GetGroup("Interface", "Defaults", "Colours");
    EXPECT_EQ(user->FindElement("Interface", "Defaults", "Colours"), deep);
    EXPECT_EQ(user->FindElement("Interface", "Colours"), nullptr);

    // A leaf value of the same name stays a leaf.
    N::Property rate(48000);
    defaults->SetValue("Rate", &rate);
    EXPECT_EQ(N::Config::FindOrCreateChild(defaults, "Rate", true), nullptr);
    EXPECT_EQ(Text(defaults, "Rate"), "48000");
}

TEST_F(ConfigTest, LayersAreSearchedInOrderWithoutMerging)
{
    WriteFile(MachineFile("Config.xml"),
        "<Config><Audio><Defaults Rate=\"48000\" Bits=\"24\"/></Audio><Update Url=\"https://machine\"/>"
        "<Interface Theme=\"machine\"/></Config>");
    WriteFile(MachineFile("CustomConfig.xml"), "<Config><Interface Theme=\"custom\"/></Config>");
    WriteFile(UserFile(),
        "<Config><Audio><Defaults Rate=\"44100\"/></Audio><Element Name=\"Encoders\" Preset=\"mp3\"/></Config>");

    N::Config* user = N::Config::Get(true);
    N::Element* defaults = user->FindElement("Audio", "Defaults");
    EXPECT_EQ(Text(defaults, "Rate"), "44100");
    EXPECT_EQ(Text(defaults, "Bits"), ""); // the machine's keys are not merged into the user's group
    EXPECT_EQ(Text(user->FindElement("Interface"), "Theme"), "custom");
    EXPECT_EQ(Text(user->FindElement("Update"), "Url"), "https://machine");
    EXPECT_EQ(user->FindElement("Nothing"), nullptr);

    // GetGroup consults the user layer alone: it makes a group there, which then hides the
    // machine's one.
    N::Element* update = user->GetGroup("Update", "");
    EXPECT_EQ(user->GetChild("Update", false), update);
    EXPECT_EQ(user->FindElement("Update"), update);
    EXPECT_EQ(Text(update, "Url"), "");

    // A group named in "Children" by its "Name".
    EXPECT_EQ(Text(user->FindElement("Encoders"), "Preset"), "mp3");
    EXPECT_EQ(user->GetGroup("Encoders", ""), user->FindElement("Encoders"));
}

TEST_F(ConfigTest, SavesThroughTheTildeFileAndLoadsBack)
{
    N::Config* user = N::Config::Get(true);
    N::Element* defaults = user->GetGroup("Audio", "Defaults");
    N::Property rate(96000);
    N::Property name(UString("Morning \"show\" & <news>"));
    defaults->SetValue("Rate", &rate);
    defaults->SetValue("Name", &name);
    user->SetModified();
    ASSERT_TRUE(N::Config::SaveIfModified());
    EXPECT_FALSE(user->IsModified());
    EXPECT_FALSE(Exists(UserFile() + "~"));
    std::string saved = ReadFile(UserFile());
    EXPECT_NE(saved.find("<Config>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n <Audio>"), std::string::npos) << saved; // indented by one blank
    EXPECT_FALSE(N::Config::SaveIfModified()); // nothing pending

    N::Config::ReleaseAll();
    N::Element* loaded = N::Config::Get(true)->FindElement("Audio", "Defaults");
    EXPECT_EQ(Text(loaded, "Rate"), "96000");
    EXPECT_EQ(Text(loaded, "Name"), "Morning \"show\" & <news>");
}

TEST_F(ConfigTest, AFailedSaveKeepsTheOldFileAndTheMark)
{
    WriteFile(UserFile(), kLongUserFile);
    N::Config* user = N::Config::Get(true);
    N::Property rate(22050);
    user->GetGroup("Audio", "Defaults")->SetValue("Rate", &rate);
    user->SetModified();

    // The "~" file cannot be written.
    fs::create_directory(UserFile() + "~");
    EXPECT_FALSE(N::Config::SaveIfModified());
    EXPECT_TRUE(user->IsModified());
    EXPECT_EQ(ReadFile(UserFile()), kLongUserFile);
    fs::remove(UserFile() + "~");

    // The rename cannot replace the settings file.
    fs::rename(UserFile(), m_home.Path() + "/kept.xml");
    fs::create_directories(UserFile() + "/blocker");
    EXPECT_FALSE(N::Config::SaveIfModified());
    EXPECT_TRUE(user->IsModified());
    EXPECT_FALSE(Exists(UserFile() + "~"));
    fs::remove_all(UserFile());

    ASSERT_TRUE(N::Config::SaveIfModified());
    EXPECT_FALSE(user->IsModified());
    EXPECT_NE(ReadFile(UserFile()).find("22050"), std::string::npos);
}

TEST_F(ConfigTest, AnEmptyFileIsRecoveredFromItsTildeCopy)
{
    WriteFile(UserFile(), "");
    WriteFile(UserFile() + "~", kLongUserFile);
    ASSERT_GE(std::string(kLongUserFile).size(), 101u);
    N::Config* user = N::Config::Get(true);
    EXPECT_TRUE(user->IsModified());
    EXPECT_EQ(Text(user->FindElement("Audio", "Defaults"), "Rate"), "96000");
    ASSERT_TRUE(N::Config::SaveIfModified());
    EXPECT_NE(ReadFile(UserFile()).find("recovered from the copy"), std::string::npos);
    EXPECT_FALSE(Exists(UserFile() + "~"));
}

TEST_F(ConfigTest, AnEmptyFileWithAShortCopyStaysEmpty)
{
    for (bool withCopy : { false, true }) {
        N::Config::ReleaseAll();
        WriteFile(UserFile(), "");
        fs::remove(UserFile() + "~");
        if (withCopy)
            WriteFile(UserFile() + "~", "<Config><Audio Rate=\"1\"/></Config>");
        N::Config* user = N::Config::Get(true);
        EXPECT_TRUE(user->IsModified()) << withCopy;
        EXPECT_EQ(user->FindElement("Audio"), nullptr) << withCopy;
        EXPECT_EQ(user->GetPropertyCount(), 0u) << withCopy;
    }
}

TEST_F(ConfigTest, LoadFailures)
{
    N::Config* user = N::Config::Get(true);
    EXPECT_FALSE(user->Load((m_home.Path() + "/missing.xml").c_str()));
    WriteFile(m_home.Path() + "/broken.xml", "<Config><Audio></Config>");
    EXPECT_FALSE(user->Load((m_home.Path() + "/broken.xml").c_str()));
    EXPECT_EQ(user->GetPropertyCount(), 0u);
    EXPECT_FALSE(user->IsModified());

    // A damaged user file gives an empty layer, and is kept aside rather than saved over.
    N::Config::ReleaseAll();
    const std::string damaged = "<Config><Audio><Defaults Rate=\"48000\"/></Audio>";
    WriteFile(UserFile(), damaged);
    user = N::Config::Get(true);
    EXPECT_EQ(user->GetPropertyCount(), 0u);
    N::Property rate(44100);
    user->GetGroup("Audio", "Defaults")->SetValue("Rate", &rate);
    user->SetModified();
    ASSERT_TRUE(N::Config::SaveIfModified());
    EXPECT_NE(ReadFile(UserFile()).find("44100"), std::string::npos);
    EXPECT_EQ(ReadFile(UserFile() + ".damaged"), damaged);
}

TEST_F(ConfigTest, ReadOnlyLayersAreNeverWritten)
{
    WriteFile(MachineFile("Config.xml"), "<Config><Update Url=\"https://machine\"/></Config>");
    N::Config* user = N::Config::Get(true);
    N::Element* update = user->FindElement("Update");
    N::Property url(UString("https://changed"));
    update->SetValue("Url", &url);
    user->SetModified();
    N::Config::ReleaseAll(); // saves the user layer on the way
    EXPECT_EQ(ReadFile(MachineFile("Config.xml")), "<Config><Update Url=\"https://machine\"/></Config>");
    EXPECT_EQ(ReadFile(UserFile()).find("changed"), std::string::npos);
    EXPECT_TRUE(Exists(UserFile())); // the pending (empty) user layer was saved at release
}
