// The voice profile menu: "Generic" and the profiles of the folder, and the list positions that
// a voice profiler takes as its profile selection.
#include "BuiltinTestSupport.h"
#include "Effects/Builtin/ProfileList.h"
#include "Effects/Builtin/QuillstoneFFT.h"
#include "Foundation/Files/FileHelpers.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

TEST(ProfileMenu, ListsGenericAndTheProfilesOfTheFolder)
{
    const std::string folder = QuillstoneFFT::GetProfileFolder().c_str();
    GetUserDataFolder(true);
    std::filesystem::remove_all(folder);

    // No folder: "Generic" only.
    {
        wxMenu menu;
        EXPECT_EQ(QuillstoneFFT::FillProfileMenu(&menu, 500), 1);
        ASSERT_EQ(menu.GetMenuItemCount(), 1u);
        EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabelText(), "Generic");
        EXPECT_EQ(menu.FindItemByPosition(0)->GetId(), 500);
    }

    std::filesystem::create_directories(folder + "/Sub.qsvp");
    const char* files[] = { "My_Voice.qsvp", "Deep_Male_Voice.qsvp", "Other.txt", "Plain.qsvp" };
    for (const char* name : files)
        std::ofstream(folder + "/" + name) << "<?xml version=\"1.0\"?><Profile><Reference><![CDATA[1 2 3]]></Reference></Profile>";

    wxMenu menu;
    ASSERT_EQ(QuillstoneFFT::FillProfileMenu(&menu, 500), 4);
    ASSERT_EQ(menu.GetMenuItemCount(), 4u);
    ASSERT_EQ(ProfileList::GetCount(), 4u);
    UString path;
    ASSERT_TRUE(ProfileList::GetPath(0, path));
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_FALSE(ProfileList::GetPath(4, path));
    std::map<std::string, std::string> labels; // label -> file
    for (size_t position = 1; position < 4; ++position) {
        const wxMenuItem* item = menu.FindItemByPosition(position);
        EXPECT_EQ(item->GetId(), 500 + int(position));
        ASSERT_TRUE(ProfileList::GetPath(position, path));
        labels[item->GetItemLabelText().ToStdString()] = std::filesystem::path(path.c_str()).filename().string();
        EXPECT_EQ(std::filesystem::path(path.c_str()).parent_path().string(), folder);
    }
    const std::map<std::string, std::string> expected
        = { { "MyVoice", "My_Voice.qsvp" }, { "DeepMaleVoice", "Deep_Male_Voice.qsvp" }, { "Plain", "Plain.qsvp" } };
    EXPECT_EQ(labels, expected);

    // A profiler given a position loads that entry; one beyond the list is ignored.
    BuiltinTest::Driven fft(QuillstoneFFT::CreateEffect(nullptr));
    QuillstoneFFT* e = static_cast<QuillstoneFFT*>(AudioEffect::FromAEffect(fft.effect));
    for (size_t position = 1; position < 4; ++position) {
        ASSERT_TRUE(ProfileList::GetPath(position, path));
        fft.Set(8193, float(position));
        EXPECT_EQ(std::string(e->profileName.c_str()) + ".qsvp", std::filesystem::path(path.c_str()).filename().string());
        ASSERT_TRUE(e->profileCurve);
        EXPECT_EQ(e->profileCurve[2], 3.0f);
    }
    const UString before = e->profileName;
    fft.Set(8193, 4.0f);
    EXPECT_EQ(e->profileName, before);
    fft.Set(8193, 0.0f);
    EXPECT_TRUE(e->generic);
    EXPECT_EQ(e->profileName, before);
    std::filesystem::remove_all(folder);
}
