#include "Effects/Builtin/BuiltinEditorHooks.h"

BuiltinEditorHooks& GetBuiltinEditorHooks()
{
    static BuiltinEditorHooks hooks;
    return hooks;
}

AEffEditor* CreateBuiltinEditor(AudioEffect* effect, int32_t uniqueId)
{
    const BuiltinEditorHooks& hooks = GetBuiltinEditorHooks();
    return hooks.CreateEditor ? hooks.CreateEditor(effect, uniqueId) : nullptr;
}
