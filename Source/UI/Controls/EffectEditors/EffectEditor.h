// EffectEditor: what the built-in effects' editors share (CLEditor and the others derive from
// it). The editor's rectangle is its panel's size times the interface scale, truncated; opening
// makes the panel as a child of the host's window at (0, 0), closing deletes it. The editor is
// made with its effect and lives as long as the effect; it makes no window before it is opened.
#pragma once

#include "Effects/Plugins/AEffEditor.h"

#include <wx/weakref.h>
#include <wx/window.h>

class EffectEditor : public AEffEditor {
public:
    // width and height: the panel's size at scale 1.
    EffectEditor(AudioEffect* owner, int width, int height);
    ~EffectEditor() override;

    bool getRect(ERect** rect) override;
    // ptr is the host's wxWindow.
    bool open(void* ptr) override;
    void close() override;
    bool isOpen() override { return panel.get() != nullptr; }

    wxWindow* GetPanel() const { return panel.get(); }

protected:
    // Makes the effect's panel inside the parent.
    virtual wxWindow* CreatePanel(wxWindow* parent) = 0;

    ERect rect;
    // Cleared by itself when the host deletes its window, and the panel with it, first.
    wxWeakRef<wxWindow> panel;
};
