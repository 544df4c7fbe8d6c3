#include "Foundation/Drawing/DrawingHelpers.h"
#include "Platform/Appearance.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/settings.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> s_themes;
int s_systemLook = 2;

void RecordTheme(const UString& theme)
{
    s_themes.push_back(theme.c_str());
}

int FakeSystemLook()
{
    return s_systemLook;
}

std::string ThemeName(GtkSettings* settings)
{
    gchar* name = nullptr;
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    std::string result = name ? name : "";
    g_free(name);
    return result;
}

bool PreferDark(GtkSettings* settings)
{
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
}

// Whether GTK now draws windows on a dark background.
bool WindowsAreDark()
{
    return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW).GetLuminance() < 0.5;
}

// A light theme and its dark twin in the test's own data folder, where GTK looks for themes.
void InstallThemes()
{
    const struct {
        const char* name;
        const char* css;
    } themes[] = {
        {"Studio", "window, textview, textview text { background-color: #f4f4f4; color: #101010; }"},
        {"Studio-dark", "window, textview, textview text { background-color: #1e1e1e; color: #eeeeee; }"},
    };
    for (const auto& theme : themes) {
        std::filesystem::path folder = std::filesystem::path(getenv("XDG_DATA_HOME")) / "themes" / theme.name / "gtk-3.0";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "gtk.css") << theme.css << "\n";
    }
}

} // namespace

// The process-wide appearance state is walked through once, in order.
TEST(AppearanceGui, FollowsTheSystemAndTheChoicesOfTheUser)
{
    GtkSettings* settings = gtk_settings_get_default();
    ASSERT_NE(settings, nullptr);
    g_object_set(settings, "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", FALSE, nullptr);
    ASSERT_FALSE(WindowsAreDark());
    GetAppearanceHooks().SetTheme = RecordTheme;
    GetAppearanceHooks().ReadSystemAppearance = FakeSystemLook;
    SetDisplayScale(2.0);
    GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    ASSERT_NE(monitor, nullptr);

    // A dark system, followed: the system's look stays, in GTK's dark variant.
    SetAppearanceMode(0);
    ApplyAppearance();
    EXPECT_EQ(s_themes, std::vector<std::string> {"Dark"});
    EXPECT_TRUE(PreferDark(settings));
    EXPECT_TRUE(WindowsAreDark());
    EXPECT_EQ(GetDisplayScale(), double(gdk_monitor_get_scale_factor(monitor)));

    // Light chosen, then following the system again: the dark look recorded at first.
    SetAppearanceMode(1);
    ApplyAppearance();
    EXPECT_EQ(s_themes.back(), "Default");
    EXPECT_FALSE(PreferDark(settings));
    EXPECT_FALSE(WindowsAreDark());
    s_systemLook = 1; // no longer asked once a choice was applied
    SetAppearanceMode(0);
    ApplyAppearance();
    EXPECT_EQ(s_themes.back(), "Dark");
    EXPECT_TRUE(PreferDark(settings));
    EXPECT_TRUE(WindowsAreDark());

    // A theme that is dark by name is made light without its "-dark", and comes back for dark.
    InstallThemes();
    g_object_set(settings, "gtk-theme-name", "Studio-dark", nullptr);
    ASSERT_TRUE(WindowsAreDark());
    SetAppearanceMode(1);
    ApplyAppearance();
    EXPECT_EQ(ThemeName(settings), "Studio");
    EXPECT_FALSE(PreferDark(settings));
    EXPECT_FALSE(WindowsAreDark());
    SetAppearanceMode(2);
    ApplyAppearance();
    EXPECT_EQ(s_themes.back(), "Dark");
    EXPECT_EQ(ThemeName(settings), "Studio-dark");
    EXPECT_TRUE(WindowsAreDark());

    GetAppearanceHooks() = AppearanceHooks();
    g_object_set(settings, "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

TEST(AppearanceGui, SystemLookComesFromGtkWithoutAPortal)
{
    // The test run has no session bus, so GTK's theme decides.
    GtkSettings* settings = gtk_settings_get_default();
    ASSERT_NE(settings, nullptr);
    g_object_set(settings, "gtk-theme-name", "Adwaita", nullptr);
    EXPECT_EQ(ReadSystemAppearance(), 1);
    g_object_set(settings, "gtk-theme-name", "Adwaita-dark", nullptr);
    EXPECT_EQ(ReadSystemAppearance(), 2);
    g_object_set(settings, "gtk-theme-name", "Adwaita", nullptr);
}
