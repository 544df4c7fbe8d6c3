#include "Session/Document/SessionTemplates.h"

#include "Foundation/Text/ProductInfo.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The templates folder of this test run, emptied before and after each test.
class SessionTemplatesMenu : public testing::Test {
protected:
    void SetUp() override
    {
        folder = SessionTemplates::Get()->GetPath(false).c_str();
        fs::remove_all(folder);
        SessionTemplates::Get()->GetPath(true);
        ASSERT_TRUE(fs::is_directory(folder));
    }
    void TearDown() override
    {
        SessionTemplates::Get()->Reset();
        fs::remove_all(folder);
    }
    void Touch(const std::string& relative)
    {
        fs::path path = fs::path(folder) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "<Session/>\n";
    }

    std::string folder;
};

std::string Label(const wxMenuItem* item)
{
    return item->GetItemLabel().utf8_string();
}

} // namespace

TEST_F(SessionTemplatesMenu, GetPathIsTheTemplatesFolderOfTheDocuments)
{
    const char* home = getenv("HOME");
    ASSERT_TRUE(home);
    EXPECT_EQ(folder, std::string(home) + "/Documents/" + GetProductDirName().c_str() + "/Templates/");
}

TEST_F(SessionTemplatesMenu, BuildsTheNewMenuFromTheFolderTree)
{
    Touch("Rock & Roll.qttx");
    Touch("show.v2.qttx");
    Touch(".Hidden.qttx");
    Touch("notes.txt");
    Touch("Jingles.qttx"); // replaced by the folder of the same name
    Touch("Jingles/Outro.qttx");
    Touch("Jingles/Intro.qttx");
    Touch("Nested/Deep/Deep One.qttx");
    fs::create_directories(fs::path(folder) / "Empty/Emptier");
    Touch(".hidden/Secret.qttx");
    Touch("Folder.qttx/Inside.qttx"); // a folder is never taken for a template

    SessionTemplates* templates = SessionTemplates::Get();
    templates->Scan();
    EXPECT_EQ(templates->GetCount(), 5);

    wxMenu menu;
    ASSERT_TRUE(templates->BuildMenu(&menu, 6024));
    ASSERT_EQ(menu.GetMenuItemCount(), 5u);
    const wxMenuItemList& items = menu.GetMenuItems();

    // Folders come first, then templates, each by name.
    const wxMenuItem* folderItem = items[0];
    EXPECT_EQ(Label(items[0]), "Folder.qttx");
    EXPECT_EQ(Label(items[1]), "Jingles");
    EXPECT_EQ(Label(items[2]), "Nested");
    EXPECT_EQ(Label(items[3]), "Rock && Roll");
    EXPECT_EQ(items[3]->GetItemLabelText().utf8_string(), "Rock & Roll");
    EXPECT_EQ(Label(items[4]), "show.v2");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(items[i]->IsSubMenu()) << i;
        EXPECT_LT(items[i]->GetId(), 0) << "submenus get automatic ids";
    }
    EXPECT_EQ(items[3]->GetId(), 6028);
    EXPECT_EQ(items[4]->GetId(), 6029);
    EXPECT_FALSE(items[3]->IsSubMenu());
    EXPECT_EQ(items[3]->GetKind(), wxITEM_NORMAL);
    EXPECT_TRUE(items[3]->GetHelp().empty());

    const wxMenuItemList& inFolder = folderItem->GetSubMenu()->GetMenuItems();
    ASSERT_EQ(inFolder.size(), 1u);
    EXPECT_EQ(Label(inFolder[0]), "Inside");
    EXPECT_EQ(inFolder[0]->GetId(), 6024);

    const wxMenuItemList& jingles = items[1]->GetSubMenu()->GetMenuItems();
    ASSERT_EQ(jingles.size(), 2u);
    EXPECT_EQ(Label(jingles[0]), "Intro");
    EXPECT_EQ(jingles[0]->GetId(), 6025);
    EXPECT_EQ(Label(jingles[1]), "Outro");
    EXPECT_EQ(jingles[1]->GetId(), 6026);

    const wxMenuItemList& nested = items[2]->GetSubMenu()->GetMenuItems();
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(Label(nested[0]), "Deep");
    ASSERT_TRUE(nested[0]->IsSubMenu());
    const wxMenuItemList& deep = nested[0]->GetSubMenu()->GetMenuItems();
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_EQ(Label(deep[0]), "Deep One");
    EXPECT_EQ(deep[0]->GetId(), 6027);

    // The folder entries carry the last id used inside them.
    N::Collection* entries = templates->GetEntries();
    ASSERT_TRUE(entries);
    const auto idOf = [&](size_t index) {
        return N::Property::ToInt(static_cast<N::Element*>(entries->Item(index))->GetValue(UString("Id")));
    };
    EXPECT_EQ(idOf(0), 6024);
    EXPECT_EQ(idOf(1), 6026);
    EXPECT_EQ(idOf(2), 6027);

    const struct {
        int32_t id;
        std::string path;
    } cases[] = {
        { 6023, "" },
        { 6024, folder + "Folder.qttx/Inside.qttx" },
        { 6025, folder + "Jingles/Intro.qttx" },
        { 6026, folder + "Jingles/Outro.qttx" },
        { 6027, folder + "Nested/Deep/Deep One.qttx" },
        { 6028, folder + "Rock & Roll.qttx" },
        { 6029, folder + "show.v2.qttx" },
        { 6030, "" },
        { -1, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(templates->GetItemPath(c.id).c_str()), c.path) << c.id;
}

TEST_F(SessionTemplatesMenu, ALevelListsAtMostFiftyOneItemsAfterItsFirstId)
{
    for (int i = 0; i < 60; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "T%02d.qttx", i);
        Touch(name);
        Touch(std::string("Sub/") + name);
    }
    SessionTemplates* templates = SessionTemplates::Get();
    templates->Scan();
    EXPECT_EQ(templates->GetCount(), 61);

    wxMenu menu;
    templates->BuildMenu(&menu, 6024);
    const wxMenuItemList& items = menu.GetMenuItems();
    // The submenu takes ids 6024 to 6074; the top level stops at its own limit right after it.
    ASSERT_EQ(items.size(), 1u);
    const wxMenuItemList& sub = items[0]->GetSubMenu()->GetMenuItems();
    ASSERT_EQ(sub.size(), 51u);
    EXPECT_EQ(sub[0]->GetId(), 6024);
    EXPECT_EQ(Label(sub[50]), "T50");
    EXPECT_EQ(sub[50]->GetId(), 6074);
    EXPECT_EQ(std::string(templates->GetItemPath(6074).c_str()), folder + "Sub/T50.qttx");
    EXPECT_EQ(std::string(templates->GetItemPath(6075).c_str()), "");

    // Scanning again drops the ids until the menu is built again.
    fs::remove_all(fs::path(folder) / "Sub");
    templates->Scan();
    EXPECT_EQ(templates->GetCount(), 60);
    EXPECT_EQ(std::string(templates->GetItemPath(6024).c_str()), "");
    wxMenu top;
    templates->BuildMenu(&top, 6024);
    ASSERT_EQ(top.GetMenuItemCount(), 51u);
    EXPECT_EQ(top.GetMenuItems()[50]->GetId(), 6074);
    EXPECT_EQ(Label(top.GetMenuItems()[50]), "T50");
}

TEST_F(SessionTemplatesMenu, AMissingFolderGivesNoEntriesAndAnEmptyMenu)
{
    fs::remove_all(folder);
    SessionTemplates* templates = SessionTemplates::Get();
    templates->Scan();
    EXPECT_EQ(templates->GetCount(), 0);
    EXPECT_EQ(templates->GetEntries(), nullptr);
    wxMenu menu;
    EXPECT_TRUE(templates->BuildMenu(&menu, 6024));
    EXPECT_EQ(menu.GetMenuItemCount(), 0u);
    EXPECT_EQ(std::string(templates->GetItemPath(6024).c_str()), "");
}

TEST_F(SessionTemplatesMenu, AFolderThatCannotBeMadeIsLogged)
{
    // A file where the product folder should be keeps the templates folder from being made.
    const fs::path product = fs::path(folder).parent_path().parent_path();
    fs::remove_all(product);
    std::ofstream(product) << "in the way";
    {
        LogCapture log;
        const UString& path = SessionTemplates::Get()->GetPath(true);
        EXPECT_EQ(std::string(path.c_str()), folder);
        EXPECT_TRUE(log.Contains(wxLOG_Error, "Failed to create directory: \"" + folder + "\""));
    }
    fs::remove(product);
}
