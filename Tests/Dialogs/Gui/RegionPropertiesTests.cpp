// The region properties dialog on a real display: its name row for one or several regions, the
// renaming at OK with the copies taken before each region's change, and its modal run as the
// track view opens it, registered as the modal dialog while it is shown.
#include "Dialogs/RegionProperties.h"

#include "Foundation/Prompts/InfoDialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/textctrl.h>

#include <string>

namespace {

class RegionPropertiesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (Region::List* list : { &regions, &changed, &copies })
            for (Region* region : *list)
                region->Release();
    }

    Region* Add(const char* name)
    {
        regions.push_back(new Region(0, UString(name), 1000, int(regions.size()) * 2000));
        return regions.back();
    }

    // The OK or Cancel button of the dialog pressed.
    static void Press(wxDialog& dialog, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog.FindWindow(id));
        dialog.ProcessWindowEvent(event);
    }

    Region::List regions, changed, copies;
};

TEST_F(RegionPropertiesTest, TheNameRowShowsTheCommonNameOrMultipleValues)
{
    Add("Intro");
    {
        RegionProperties dialog(nullptr, nullptr, regions);
        EXPECT_EQ(dialog.GetTitle(), _("Region Properties"));
        EXPECT_EQ(dialog.GetNameField()->GetValue(), "Intro");
    }
    Add("Outro");
    RegionProperties dialog(nullptr, nullptr, regions);
    EXPECT_EQ(dialog.GetNameField()->GetValue(), "");
    EXPECT_EQ(dialog.GetNameField()->GetHint(), _("(Multiple Values)"));

    // OK without a name renames nothing.
    dialog.Show();
    Press(dialog, wxID_OK);
    EXPECT_FALSE(dialog.GetResult(changed, copies));
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(regions[0]->GetName(), "Intro");
}

TEST_F(RegionPropertiesTest, OkRenamesEveryRegionWhoseNameDiffersAndKeepsACopyOfEachBefore)
{
    Add("A");
    Add("B");
    Add("C ");
    RegionProperties dialog(nullptr, nullptr, regions);
    dialog.Show();
    dialog.GetNameField()->ChangeValue("C  ");
    Press(dialog, wxID_OK);
    ASSERT_TRUE(dialog.GetResult(changed, copies));
    for (const Region* region : regions)
        EXPECT_EQ(region->GetName(), "C");
    // "C " differs from "C" only by a trailing blank, which goes too.
    ASSERT_EQ(changed.size(), 3u);
    ASSERT_EQ(copies.size(), 3u);
    const char* old[] = { "A", "B", "C " };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(changed[i], regions[i]);
        EXPECT_EQ(copies[i]->GetName(), old[i]);
        EXPECT_EQ(copies[i]->GetStart(), regions[i]->GetStart());
    }
}

TEST_F(RegionPropertiesTest, RunShowsTheDialogModallyAsTheRegisteredModalDialog)
{
    Add("A");
    for (const int button : { wxID_CANCEL, wxID_OK }) {
        SCOPED_TRACE(button);
        bool registered = false;
        wxTheApp->CallAfter([&] {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<RegionProperties*>(window);
                if (!dialog || !dialog->IsModal())
                    continue;
                registered = ModalDialogMarker::Get() == static_cast<void*>(static_cast<wxWindow*>(dialog));
                dialog->GetNameField()->ChangeValue("Renamed");
                Press(*dialog, button);
            }
        });
        EXPECT_EQ(RegionProperties::Run(nullptr, nullptr, regions, changed, copies), button);
        EXPECT_TRUE(registered);
        EXPECT_EQ(ModalDialogMarker::Get(), nullptr);
    }
    // Cancel left the name as it was; OK renamed it and handed over the region and its copy.
    EXPECT_EQ(regions[0]->GetName(), "Renamed");
    ASSERT_EQ(changed.size(), 1u);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(changed[0], regions[0]);
    EXPECT_EQ(copies[0]->GetName(), "A");
}

} // namespace
