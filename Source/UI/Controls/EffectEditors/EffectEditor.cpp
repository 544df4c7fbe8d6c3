/*
 * Runs the open and close cycle the editors share: open first closes an earlier panel, then asks
 * CreatePanel for a new one, so an editor holds at most one panel.
 */
#include "UI/Controls/EffectEditors/EffectEditor.h"

#include "Foundation/Drawing/DrawingHelpers.h"


EffectEditor::EffectEditor(AudioEffect* owner, int width, int height)
    : AEffEditor(owner)
{
    const double scale = GetInterfaceScale();
    rect.top = 0;
    rect.left = 0;
    rect.bottom = int16_t(int(height * scale));
    rect.right = int16_t(int(width * scale));
}

EffectEditor::~EffectEditor()
{
    close();
}

bool EffectEditor::getRect(ERect** out)
{
    *out = &rect;
    return true;
}

bool EffectEditor::open(void* ptr)
{
    auto* parent = static_cast<wxWindow*>(ptr);
    if (!parent)
        return false;
    close();
    panel = CreatePanel(parent);
    systemWindow = ptr;
    return panel != nullptr;
}

void EffectEditor::close()
{
    if (wxWindow* shown = panel.get()) {
        // Emptied before the delete, so isOpen already answers false while the panel's destructor
        // runs.
        panel = nullptr;
        delete shown;
    }
    systemWindow = nullptr;
}
