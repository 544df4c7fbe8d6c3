// The toolbar on a real display: the overflow pop-up menu as GTK shows it, and the main
// toolbar with the program's own icons kept as screenshots in both themes.
#include "Docking/ToolBar/PaneToolBarArt.h"
#include "Docking/ToolBar/ToolBar.h"
#include "ToolBarFixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dcmemory.h>
#include <wx/imagpng.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace DockTest;

// The pop-up menu GTK is showing right now, or null.
GtkMenuShell* FindShownMenu()
{
    GtkMenuShell* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it && !found; it = it->next) {
        GtkWidget* window = GTK_WIDGET(it->data);
        if (!gtk_widget_get_visible(window) || !GTK_IS_BIN(window))
            continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        if (child && GTK_IS_MENU(child) && gtk_widget_get_visible(child))
            found = GTK_MENU_SHELL(child);
    }
    g_list_free(windows);
    return found;
}

// What the shown menu holds: the labels of its items, "-" for separators.
std::vector<std::string> MenuEntries(GtkMenuShell* menu)
{
    std::vector<std::string> entries;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* it = children; it; it = it->next) {
        if (GTK_IS_SEPARATOR_MENU_ITEM(it->data))
            entries.push_back("-");
        else if (GTK_IS_MENU_ITEM(it->data)) {
            const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(it->data));
            entries.push_back(label ? label : "");
        }
    }
    g_list_free(children);
    return entries;
}

// Runs the action once the menu shows (checked from idle time, as the pop-up's own loop runs),
// giving up after half a minute so a menu that never shows cannot hang the test.
void WhenMenuShows(wxWindow* window, std::function<void(GtkMenuShell*)> action, int tries = 3000)
{
    window->CallAfter([window, action, tries] {
        if (GtkMenuShell* menu = FindShownMenu()) {
            action(menu);
            return;
        }
        if (tries > 0) {
            wxMilliSleep(10);
            WhenMenuShows(window, action, tries - 1);
        }
    });
}

PaneToolBarItem MenuItem(int id, int kind, const wxString& label, const wxString& shortHelp)
{
    PaneToolBarItem item;
    item.id = id;
    item.kind = kind;
    item.label = label;
    item.shortHelp = shortHelp;
    return item;
}

class ToolBarWindowTest : public ToolBarFixture { };

TEST_F(ToolBarWindowTest, OverflowMenuListsTheItemsAndGivesZeroWhenDismissed)
{
    auto* toolbar = new PaneToolBar(panel, wxID_ANY, wxPoint(0, 0), wxSize(200, 30));
    PaneDefaultToolBarArt art;
    const std::vector<PaneToolBarItem> items
        = { MenuItem(-1, wxITEM_SEPARATOR, "", ""), MenuItem(10, wxITEM_NORMAL, "Label", "Short help"),
              MenuItem(11, wxITEM_NORMAL, "Label only", ""), MenuItem(12, wxITEM_CHECK, "Check", "Skipped"),
              MenuItem(-1, wxITEM_SEPARATOR, "", ""), MenuItem(13, wxITEM_NORMAL, "", "") };

    std::vector<std::string> entries;
    bool shown = false;
    WhenMenuShows(toolbar, [&](GtkMenuShell* menu) {
        shown = true;
        entries = MenuEntries(menu);
        gtk_menu_shell_cancel(menu);
    });
    EXPECT_EQ(art.ShowDropDown(toolbar, items), 0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(entries, (std::vector<std::string> { "Short help", "Label only", "-", " " }));
    // The capture handler is gone again.
    EXPECT_EQ(toolbar->GetEventHandler(), toolbar);

    // A chosen item comes back as the result and does not reach the handlers.
    WhenMenuShows(toolbar, [&](GtkMenuShell* menu) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
        GtkWidget* second = GTK_WIDGET(g_list_nth_data(children, 1));
        g_list_free(children);
        gtk_menu_shell_activate_item(menu, second, TRUE);
    });
    EXPECT_EQ(art.ShowDropDown(toolbar, items), 11);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(toolbar->GetEventHandler(), toolbar);
}

// The tools of the main window's toolbar: command id, icon number, menu label and help text.
struct MainTool {
    int id;
    int icon;
    const char* menuLabel;
    const char* help;
};

const MainTool kMainTools[]
    = { { 5002, 19, "&New\tCtrl+N", "New Session" }, { 5000, 20, "&Open...\tCtrl+O", "Open Session" },
          { 5003, 27, "&Save\tCtrl+S", "Save Session" }, { 6000, 61, "&Import...\tCtrl+T", "Import Files" },
          { 6005, 10, "&Export...\tCtrl+E", "Export Session to Disk" },
          { 6020, 66, "P&ublish...\tCtrl+U", "Publish Session" }, { -1, 0, "", "" },
          { 5031, 7, "Cu&t\tCtrl+X", "" }, { 5032, 5, "&Copy\tCtrl+C", "" },
          { 5033, 21, "&Paste\tCtrl+V", "" }, { 6125, 13, "&Insert\tCtrl+I ", "" },
          { 5038, 3, "&Clear\tDelete", "" }, { 6126, 62, "&Split\tCtrl+B", "" }, { -1, 0, "", "" },
          { 5007, 37, "&Undo\tCtrl+Z", "" }, { 5008, 24, "&Redo\tCtrl+Y", "" }, { -1, 0, "", "" },
          { 5138, 39, "Zoom &Out\tCtrl+-", "" }, { 5137, 38, "Zoom &In\tCtrl++", "" } };

// The main toolbar as the main window fills it: labels in upper case without the accelerator,
// '&' and "...", the icons from the package at 20 pixels, the icon number as user data.
ToolBar* MakeMainToolBar(wxWindow* parent)
{
    auto* toolbar = new ToolBar(parent, wxID_ANY, wxPoint(0, 0));
    toolbar->SetToolBitmapSize(wxSize(16, 16));
    for (const MainTool& tool : kMainTools) {
        if (tool.id == -1) {
            toolbar->AddSeparator();
            continue;
        }
        wxString label
            = wxStripMenuCodes(wxString::FromUTF8(tool.menuLabel), wxStrip_Mnemonics | wxStrip_Accel);
        label.Replace("...", "");
        const wxString help = *tool.help ? wxString::FromUTF8(tool.help) : label;
        const wxBitmap icon = Resources::GetBitmap(tool.icon, 0, 20, 20);
        toolbar->AddTool(tool.id, label.Upper(), icon, wxNullBitmap, wxITEM_NORMAL, help, wxEmptyString,
            wxUIntPtr(tool.icon));
    }
    toolbar->Realize();
    return toolbar;
}

// The window's pixels as the X server holds them.
wxImage Screenshot(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window->GTKGetDrawingWindow(), 0, 0, size.x, size.y);
    if (!pixbuf)
        return wxImage();
    wxImage image(size.x, size.y);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    g_object_unref(pixbuf);
    return image;
}

int CountNear(const wxImage& image, const wxRect& rect, const wxColour& colour, int tolerance)
{
    int count = 0;
    for (int y = rect.y; y <= rect.GetBottom() && y < image.GetHeight(); ++y)
        for (int x = rect.x; x <= rect.GetRight() && x < image.GetWidth(); ++x)
            count += std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance
                    && std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance
                    && std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance
                ? 1
                : 0;
    return count;
}

class MainToolBarScreenshot : public ToolBarFixture, public testing::WithParamInterface<bool> { };

TEST_P(MainToolBarScreenshot, KeptForBothThemes)
{
    const bool dark = GetParam();
    SetDarkTheme(dark);
    LoadBackgroundTile();
    ASSERT_TRUE(GetBackgroundTile().IsOk()) << "the package has no background tile";
    ToolBar* toolbar = MakeMainToolBar(panel);
    ASSERT_EQ(toolbar->GetToolCount(), std::size(kMainTools));
    // Cut is disabled, Copy hovered, Paste pressed.
    toolbar->FindTool(5031)->state |= STATE_DISABLED;
    toolbar->SetHoverItem(toolbar->FindTool(5032));
    toolbar->FindTool(5033)->state |= STATE_PRESSED;
    int paints = 0;
    toolbar->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
        ++paints;
        e.Skip();
    });
    toolbar->Refresh();
    ASSERT_TRUE(WaitFor([&] { return paints > 0; }));
    WaitFor([] { return false; }, 200); // the display shows what was painted
    const wxImage shot = Screenshot(toolbar);
    ASSERT_TRUE(shot.IsOk());
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const std::string name = dark ? "MainToolBar-dark.png" : "MainToolBar-light.png";
    EXPECT_TRUE(shot.SaveFile(
        wxString::FromUTF8((std::filesystem::current_path() / name).string()), wxBITMAP_TYPE_PNG));

    // Every tool measures 40 + 4 high, so the toolbar is 48 high; the tile covers its top row.
    EXPECT_EQ(toolbar->GetClientSize().y, 48);
    const wxImage tile = GetBackgroundTile().ConvertToImage();
    const wxColour tileTop(tile.GetRed(3, 0), tile.GetGreen(3, 0), tile.GetBlue(3, 0));
    EXPECT_GT(CountNear(shot, wxRect(0, 0, shot.GetWidth(), 1), tileTop, 2), shot.GetWidth() / 20);
    // Labels: enabled tools in the theme's label colour, the disabled Cut tool in the other.
    const wxColour enabledLabel = dark ? wxColour(205, 204, 204) : wxColour(102, 102, 102);
    const wxColour disabledLabel = dark ? wxColour(102, 102, 102) : wxColour(205, 204, 204);
    const wxRect save = toolbar->FindTool(5003)->sizerItem->GetRect();
    const wxRect cut = toolbar->FindTool(5031)->sizerItem->GetRect();
    const wxRect saveLabel(save.x, save.y + save.height / 2 + 4, save.width, save.height / 2 - 4);
    const wxRect cutLabel(cut.x, cut.y + cut.height / 2 + 4, cut.width, cut.height / 2 - 4);
    EXPECT_GT(CountNear(shot, saveLabel, enabledLabel, 8), 0);
    EXPECT_GT(CountNear(shot, cutLabel, disabledLabel, 8), 0);
    // The hovered and pressed tools stand on their backgrounds, drawn from 2 below their top.
    const wxImage hover = Resources::GetBitmap(29, dark ? 0 : 2, -1, 39).ConvertToImage();
    const wxRect copy = toolbar->FindTool(5032)->sizerItem->GetRect();
    const wxColour plainAt(shot.GetRed(save.x + 2, save.y + 6), shot.GetGreen(save.x + 2, save.y + 6),
        shot.GetBlue(save.x + 2, save.y + 6));
    const wxColour hoverAt(shot.GetRed(copy.x + 2, copy.y + 6), shot.GetGreen(copy.x + 2, copy.y + 6),
        shot.GetBlue(copy.x + 2, copy.y + 6));
    EXPECT_NE(plainAt, hoverAt);
    EXPECT_TRUE(hover.IsOk());
}

INSTANTIATE_TEST_SUITE_P(Themes, MainToolBarScreenshot, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });

} // namespace
