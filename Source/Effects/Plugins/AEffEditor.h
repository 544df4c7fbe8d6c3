// AEffEditor: the base of a VST 2 effect's editor. The host asks it for its size
// (effEditGetRect), opens it inside a parent window it supplies (effEditOpen), lets it idle and
// closes it (effEditClose); the owning AudioEffect routes those opcodes here. The defaults
// report no size, keep the parent pointer and do nothing else.
#pragma once

#include "Effects/Plugins/VstInterface.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* owner = nullptr)
        : effect(owner)
    {
    }
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // Points *rect at the editor's rectangle; false when the editor has no size to give.
    virtual bool getRect(ERect** rect)
    {
        *rect = nullptr;
        return false;
    }
    // ptr is the host's parent window (here a wxWindow*).
    virtual bool open(void* ptr)
    {
        systemWindow = ptr;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() { }

    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};
