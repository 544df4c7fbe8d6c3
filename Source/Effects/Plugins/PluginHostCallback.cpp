// PluginManager::HostCallback: what the program answers to a VST 2 effect.
#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginManager.h"

#include <wx/window.h>

#include <cstring>

namespace {

// The element hosting the effect; null during a scan and while the effect is being created.
Plugin* HostingPlugin(AEffect* effect)
{
    return effect ? reinterpret_cast<Plugin*>(effect->resvd1) : nullptr;
}

// An effect's idle or display request comes back to the same effect as effEditIdle, on the calling
// thread and before the callback returns.
intptr_t SendIdle(AEffect* effect)
{
    return effect ? effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f) : 0;
}

intptr_t CopyText(void* buffer, const char* text)
{
    if (!buffer)
        return 0;
    // The terminating zero is copied too, so the buffer needs 11 bytes for "Quillstone".
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return 1;
}

} // namespace

intptr_t PluginManager::HostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode) {
    case audioMasterAutomate:
    case audioMasterEndEdit:
        if (Plugin* plugin = HostingPlugin(effect))
            plugin->OnParameterChanged(index, opt);
        return 0;
    case audioMasterVersion:
        return 2400;
    case audioMasterCurrentId:
        // Nonzero only while PluginManager::Create is inside a module's entry function; a module
        // that holds several effects asks here which one to build.
        return GetCurrentUniqueId();
    case audioMasterIdle:
    case audioMasterUpdateDisplay:
        return SendIdle(effect);
    case audioMasterGetNumAutomatableParameters:
        return 1000;
    case audioMasterIOChanged:
        if (Plugin* plugin = HostingPlugin(effect))
            plugin->SetLatency(effect->initialDelay);
        return 1;
    case audioMasterSizeWindow: {
        Plugin* plugin = HostingPlugin(effect);
        wxWindow* editor = plugin ? plugin->GetEditor() : nullptr;
        if (!editor)
            return 0;
        // index is the width and value the height of the editor's client area, without the
        // window's borders.
        editor->SetClientSize(int(index), int(value));
        return 1;
    }
    case audioMasterGetSampleRate:
        return intptr_t(GetCurrentSampleRate());
    case audioMasterGetBlockSize:
        // The same number as PluginCollection::kMaxFrames; keep them equal, since effects may size
        // their buffers by this answer.
        return 1024;
    case audioMasterGetVendorString:
        return CopyText(ptr, kBuiltinVendor);
    case audioMasterGetProductString:
        return CopyText(ptr, "Quillstone");
    case audioMasterGetVendorVersion:
        return 2048;
    case audioMasterCanDo: {
        const char* text = static_cast<const char*>(ptr);
        // These two claims are backed by the audioMasterCurrentId and audioMasterSizeWindow cases
        // above.
        return text && (std::strcmp(text, "shellCategory") == 0 || std::strcmp(text, "sizeWindow") == 0) ? 1 : 0;
    }
    default:
        return 0;
    }
}
