// WaveTransform: the value of a plug-in's or track's "WaveTransform" property, through which an
// effect may reshape the waveform the track view draws. The waveform brush asks it whether its
// drawing changed, tells it when a rebuild starts, and lets it adjust the levels of each point
// unless its bypass bit is set. No effect hands one out yet.
#pragma once

#include "Effects/Plugins/AutomationEvents.h"
#include "ObjectModel/Elements/Element.h"

#include <cstdint>

class WaveTransform : public N::Element {
public:
    static constexpr uint8_t kBypass = 1;

    // The element whose waveform the transform reshapes (not counted: it holds the transform)
    // and the function told when the drawing changes; set by whoever gives it to a track.
    using ChangeCallback = void (*)(N::Element* owner);
    void SetOwner(N::Element* owner, ChangeCallback changed)
    {
        m_owner = owner;
        m_changed = changed;
    }
    N::Element* GetOwner() const { return m_owner; }
    // The effect's drawing changed (UI thread).
    void NotifyChanged()
    {
        if (m_changed)
            m_changed(m_owner);
    }

    bool IsBypassed() const { return (m_flags & kBypass) != 0; }
    void SetBypassed(bool on) { m_flags = uint8_t(on ? m_flags | kBypass : m_flags & ~kBypass); }

    // True when the waveform drawn for the brush must be rebuilt.
    virtual bool HasChanged(N::Element* brush) = 0;
    // A rebuild for the brush starts.
    virtual void OnRebuildStart(N::Element* brush) = 0;
    // May rewrite the lower, peak and average levels (dB) of one point; the fourth level comes
    // preset to -100 dB and is not read back.
    virtual void AdjustLevels(double scale, int64_t point, float* lower, float* peak, float* average, float* fourth) = 0;

protected:
    WaveTransform() : Element(GetWaveTransformType()) { }

private:
    uint8_t m_flags = 0;
    N::Element* m_owner = nullptr;
    ChangeCallback m_changed = nullptr;
};
