// The main window's menu bar, built once in code with fixed command ids, its accelerators for
// the shortcuts no menu label carries, and the File menu's New entry, which lists the session
// templates when there are any.
#include "App/MainFrame/MainFrame.h"

#include "Interchange/SyncBackupDialog.h"
#include "Session/Document/SessionTemplates.h"

#include <wx/menu.h>
#include <wx/translation.h>

namespace {

// Appends the items of a table: a null label is a separator.
struct MenuRow {
    // Kept untranslated, with its mnemonic and shortcut; AppendRows translates it when the menu is
    // built.
    const char* label;
    int id;
    wxItemKind kind = wxITEM_NORMAL;
    // Null stands for no help text: AppendRows then passes an empty string and looks nothing up.
    const char* help = nullptr;
};

// Rows go to the end of the menu, so BuildMenuBar can call this several times for one menu and put
// submenus or conditional items between the calls.
void AppendRows(wxMenu* menu, std::initializer_list<MenuRow> rows)
{
    for (const MenuRow& row : rows) {
        if (!row.label)
            menu->AppendSeparator();
        else
            menu->Append(row.id, wxGetTranslation(row.label), row.help ? wxGetTranslation(row.help) : wxString(),
                row.kind);
    }
}

// The id 0 is never read, since AppendRows tests the label first.
constexpr MenuRow kSeparator { nullptr, 0 };

} // namespace

// File has to be the first menu appended and New its first item: BuildNewMenu finds both by
// position. A menu belongs to the bar, or to its parent menu, once it is appended, so nothing is
// deleted here.
wxMenuBar* MainFrame::BuildMenuBar()
{
    auto* bar = new wxMenuBar;

    auto* file = new wxMenu;
    AppendRows(file,
        {
            { "&New\tCtrl+N", wxID_NEW },
            { "&Open...\tCtrl+O", wxID_OPEN },
            { "&Save\tCtrl+S", wxID_SAVE },
            { "Save &As...\tCtrl+Shift+S", wxID_SAVEAS },
            { "Save As &Template...", 6004 },
            kSeparator,
        });
    // UseMenu ties the history to this menu, so that files added later, as SaveAs does, show up in
    // it; AddFilesToMenu puts in the entries the history already holds.
    m_recentMenu = new wxMenu;
    m_fileHistory.UseMenu(m_recentMenu);
    m_fileHistory.AddFilesToMenu(m_recentMenu);
    file->AppendSubMenu(m_recentMenu, _("&Recent Sessions"));
    AppendRows(file, { { "&Import...\tCtrl+T", 6000 } });
    // This test and the media folder's below run once, while the bar is built. BuildNewMenu
    // replaces only the New entry, so a backup that turns up later does not bring the item in.
    if (SyncBackupDialog::HasBackups())
        AppendRows(file, { { "Import from i&Device...", 6002 } });
    if (!MediaItemFolder().empty())
        AppendRows(file, { { "Import &Media Item...", 6001 } });
    auto* exports = new wxMenu;
    AppendRows(exports,
        {
            { "&Export...\tCtrl+E", 6005 },
            { "Ex&port Selection...\tCtrl+Shift+E", 6006 },
            { "Ex&port &Tracks...", 6007 },
        });
    file->AppendSubMenu(exports, _("&Export"));
    AppendRows(file,
        {
            kSeparator,
            { "P&ublish...\tCtrl+U", 6020 },
            { "Music &Report...", 6022 },
            kSeparator,
            { "&Properties...", 6021 },
            kSeparator,
            { "E&xit\tAlt+F4", wxID_EXIT },
        });
    bar->Append(file, _("&File"));

    auto* edit = new wxMenu;
    AppendRows(edit,
        {
            { "&Undo\tCtrl+Z", wxID_UNDO },
            { "&Redo\tCtrl+Y", wxID_REDO },
            kSeparator,
            { "Cu&t\tCtrl+X", wxID_CUT },
            { "&Copy\tCtrl+C", wxID_COPY },
            { "&Paste\tCtrl+V", wxID_PASTE },
            { "Repl&ace\tCtrl+Shift+V", wxID_REPLACE },
            { "&Insert\tCtrl+I ", 6125 },
            { "C&lear\tDelete", wxID_DELETE },
            kSeparator,
            { "&Split\tCtrl+B", 6126 },
            { "&Duplicate\tCtrl+D", wxID_DUPLICATE },
            { "&Fade\tCtrl+F", 6128 },
            { "&Mute\tCtrl+M", 6339 },
            { "Re&name\tEnter", 6131 },
            { "&Merge\tCtrl+Shift+M", 6135 },
            kSeparator,
            { "Proper&ties...\tAlt+Enter", wxID_PROPERTIES },
        });
    bar->Append(edit, _("&Edit"));

    auto* view = new wxMenu;
    auto* toolbars = new wxMenu;
    // The ids are positions in the pane command table of MainFrameOptionalPanes.cpp, counted from
    // 6147: 6156 gives index 9, the Clock. From 6154 on, OnTogglePane hides a pane that is
    // showing, hence the check items, whose marks OnUpdateTogglePane sets.
    AppendRows(toolbars,
        {
            { "T&ools", 6154, wxITEM_CHECK },
            { "&Transport", 6155, wxITEM_CHECK },
            { "&Clock", 6156, wxITEM_CHECK },
            { "Co&lours\tAlt+C", 6157, wxITEM_CHECK },
            { "&System Monitor", 6158, wxITEM_CHECK },
        });
    view->AppendSubMenu(toolbars, _("&Toolbars"));
    // The id picks the pane, not the place in the menu: Manuscript stands last but is 6151, index
    // 4 of the pane command table. These ids lie below 6154, so choosing a pane already showing
    // brings it forward instead of hiding it.
    AppendRows(view,
        {
            { "&Clipboard\tCtrl+Alt+C", 6147 },
            { "Mar&kers\tCtrl+Alt+M", 6148 },
            { "&Favorites\tCtrl+Alt+F", 6149 },
            { "C&hapters\tCtrl+Alt+H", 6150 },
            { "&Video\tCtrl+Alt+V", 6152 },
            { "&Sounds\tCtrl+Alt+U", 6153 },
            { "&Manuscript\tCtrl+Alt+S", 6151 },
            kSeparator,
        });
    auto* zoom = new wxMenu;
    AppendRows(zoom,
        {
            { "I&ncrease Height\tCtrl+Shift++", 6160 },
            { "&Decrease Height\tCtrl+Shift+-", 6161 },
            { "Zoom &In\tCtrl++", wxID_ZOOM_IN },
            { "Zoom &Out\tCtrl+-", wxID_ZOOM_OUT },
        });
    // Zoom Selection keeps no shortcut of its own; a translation without a tab is taken whole.
    const wxString zoomSelection = _("Zoom &Selection\tCtrl+H");
    // "Zoom &Selection\tCtrl+H" gives "Zoom &Selection". BeforeFirst returns the whole string when
    // there is no tab, so the fallback below serves only a text with nothing before its tab.
    const wxString beforeTab = zoomSelection.BeforeFirst('\t');
    zoom->Append(6159, beforeTab.empty() ? zoomSelection : beforeTab);
    view->AppendSubMenu(zoom, _("&Zoom"));
    auto* waveforms = new wxMenu;
    AppendRows(waveforms,
        {
            { "&Enabled", 6167, wxITEM_CHECK, "Show waveforms" },
            { "&Peaks only", 6168, wxITEM_CHECK, "Show only peaks" },
        });
    view->AppendSubMenu(waveforms, _("Waveforms"));
    auto* grid = new wxMenu;
    AppendRows(grid,
        {
            { "&Enabled", 6170, wxITEM_CHECK },
            { "&Fine Grid", 6171, wxITEM_CHECK },
        });
    view->AppendSubMenu(grid, _("Grid"));
    auto* regions = new wxMenu;
    AppendRows(regions, { { "Display Transcription", 6172, wxITEM_CHECK } });
    view->AppendSubMenu(regions, _("Regions"));
    AppendRows(view, { { "&Automatic Scroll", 6173, wxITEM_CHECK, "Scroll view during playback" } });
    bar->Append(view, _("&View"));

    auto* tools = new wxMenu;
    // The Alt+T shortcut is attached to the item without showing in its label.
    auto* splitStereo = new wxMenuItem(tools, 6179, _("&Split Stereo"));
    splitStereo->AddExtraAccel(wxAcceleratorEntry(wxACCEL_ALT, 'T', 6179));
    tools->Append(splitStereo);
    AppendRows(tools,
        {
            { "Split by Speaker", 6180 },
            { "&Auto Level\tCtrl+L", 6181 },
            { "Doror Uveziv...\tCtrl+Shift+L", 6188 },
            { "&Transcribe...\tCtrl+Shift+T", 6144 },
        });
    // The dots and the shortcut are joined on after the lookup, so the catalogue needs only the
    // bare word and a translation cannot change the shortcut.
    tools->Append(wxID_PREFERENCES, _("Preferences") + "...\tCtrl+,");
    bar->Append(tools, _("&Tools"));

    auto* window = new wxMenu;
    AppendRows(window,
        {
            { "&Minimize", 6189 },
            { "Zoom", 6190 },
            kSeparator,
            kSeparator,
            { "&Reset Layout", 6195 },
        });
    bar->Append(window, _("&Window"));

    auto* help = new wxMenu;
    AppendRows(help,
        {
            { "&Contents", wxID_HELP_CONTENTS },
            kSeparator,
            { "&About...\tF1", wxID_ABOUT },
        });
    bar->Append(help, _("&Help"));
    return bar;
}

// Call it once the menu bar is attached to the frame, because GetMenuBar returns null until then.
void MainFrame::InstallAccelerators()
{
    CreateAppleMenu(GetMenuBar(), this);
    // Several entries are second shortcuts for commands that already have one in a label: Redo
    // answers to Ctrl+Y and Ctrl+Shift+Z, Cut to Ctrl+X and Shift+Delete. Command 6140 has two
    // here, Ctrl+Alt+X and Alt+X.
    AddAccelerators({
        wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', wxID_REDO),
        wxAcceleratorEntry(wxACCEL_SHIFT, WXK_DELETE, wxID_CUT),
        wxAcceleratorEntry(wxACCEL_CTRL, WXK_INSERT, wxID_COPY),
        wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, 'X', 6139),
        wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_ALT, 'X', 6140),
        wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, 'N', kNewDefaultId),
        wxAcceleratorEntry(wxACCEL_ALT, 'X', 6140),
        wxAcceleratorEntry(wxACCEL_ALT, 'G', 6201),
        wxAcceleratorEntry(wxACCEL_ALT, 'M', 6202),
        wxAcceleratorEntry(wxACCEL_CTRL, WXK_F4, 6194),
    });
}

// Can be called again at any time, as SaveAs does after writing a template. Each call removes the
// item at position 0 and inserts its replacement there, so no other item may be placed above New.
void MainFrame::BuildNewMenu()
{
    wxMenuBar* bar = GetMenuBar();
    wxMenu* file = bar ? bar->GetMenu(0) : nullptr;
    if (!file)
        return;
    // Destroy deletes the item together with its submenu; Remove would only detach it and leave
    // the old template list to be freed by hand.
    if (file->GetMenuItemCount() > 0)
        file->Destroy(file->FindItemByPosition(0));
    SessionTemplates* templates = SessionTemplates::Get();
    if (templates->GetCount() > 0) {
        auto* submenu = new wxMenu;
        // An entry that opens a submenu sends no command of its own, so the plain new session,
        // with its id and shortcut, moves to this item.
        submenu->Append(wxID_NEW, _("Default\tCtrl+N"));
        templates->BuildMenu(submenu, kFirstTemplateId);
        // Stripping turns "&New\tCtrl+N" into "New", so the shortcut is shown only at Default.
        // With wxID_ANY the parent entry does not share wxID_NEW with that item.
        file->Insert(0, wxID_ANY, wxStripMenuCodes(_("&New\tCtrl+N"), wxStrip_All), submenu);
    } else {
        file->Insert(0, wxID_NEW, _("&New\tCtrl+N"));
    }
}
