// BuiltinEditorHooks: how a built-in effect gets its editor. The editors draw with the controls
// library, which sits above the effects, so that library fills this table when it starts; each
// built-in effect's constructor asks it for its editor and keeps the editor for its whole life.
// An editor makes no window before it is opened, so an effect made off the UI thread may ask.
// Without the hook (programs that link no controls library) an effect has no editor.
#pragma once

#include <cstdint>

class AEffEditor;
class AudioEffect;

struct BuiltinEditorHooks {
    // The editor of the built-in effect with that unique id, owned by the caller; null when the
    // id has no editor.
    AEffEditor* (*CreateEditor)(AudioEffect* effect, int32_t uniqueId) = nullptr;
};
BuiltinEditorHooks& GetBuiltinEditorHooks();

// The effect's editor through the hook; null without one.
AEffEditor* CreateBuiltinEditor(AudioEffect* effect, int32_t uniqueId);
