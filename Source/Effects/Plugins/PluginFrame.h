// PluginFrame: the small floating window that shows the editor of one effect. The plug-in element
// makes it when the user opens the effect's editor (Plugin::OpenEditor), gives it its title and
// shows it; the window lives until the user closes it. It holds a counted reference to the
// element for its whole life and is the element's editor window until it is closed.
//
// A VST 2 editor is asked for its size, opened inside this window, given idle time while the
// window is open and closed when the window goes; the element then stores the effect's state.
// A closed window goes later, when the loop is idle: a window opened meanwhile closes the
// effect's editor in the old window first and takes it over, and the old window, when it goes,
// leaves an editor that is no longer its own alone.
// A built-in effect's editor is handed this window itself and makes its wx panel inside it; any
// other editor is handed the X11 id of a native child window that fills the client area (it would
// take a wx pointer for a window id and crash). Without such an id the editor is not opened and
// the window stays empty.
// There are no Audio Unit views on this platform: such an element has no instance to show.
// UI thread only.
#pragma once

#include "Effects/Plugins/VstInterface.h"
#include "ObjectModel/Values/Property.h"

#include <wx/minifram.h>
#include <wx/timer.h>

class Plugin;

class PluginFrame : public wxMiniFrame {
public:
    // The window for the element's editor, placed by the parent's top-level window (cascading by
    // 20 pixels, again after six) and titled with the element's "Name"; not shown yet.
    PluginFrame(wxWindow* parent, Plugin* plugin, bool genericView);
    ~PluginFrame() override;

    Plugin* GetPlugin() const { return m_plugin.get(); }
    // The editor windows made in this process so far.
    static int& OpenedCount();
    // How often an open VST editor gets idle time.
    static constexpr int kIdleMs = 50;

    // The native child window that an external editor draws into; null for a built-in editor.
    wxWindow* GetEditorHost() const { return m_host; }

private:
    // Keys act on the main window while an editor has the focus.
    void OnKey(wxKeyEvent& event);
    // The native child follows the client size.
    void OnSize(wxSizeEvent& event);
    void OnIdleTimer(wxTimerEvent& event);
    // The effect's editor is open in this window, not taken over by a newer one.
    bool OwnsEditor() const;

    N::Ref<Plugin> m_plugin;
    AEffect* m_effect = nullptr;
    wxWindow* m_host = nullptr; // a child of this window
    bool m_editorOpen = false;
    wxTimer m_idle;
};
