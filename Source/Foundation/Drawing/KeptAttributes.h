// The default visual attributes of a window (font and colours), looked up in the toolkit's styles
// once until the system's colours change. Every device context made on a window without its own
// font and colours asks for them when it is made, and each lookup walks the toolkit's style
// tree: a window that paints often keeps them.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

#include <optional>

class KeptAttributes {
public:
    // Forgets what it keeps when the window hears that the system's colours changed.
    explicit KeptAttributes(wxWindow* window)
    {
        window->Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
            m_kept.reset();
            event.Skip();
        });
    }
    KeptAttributes(const KeptAttributes&) = delete;
    KeptAttributes& operator=(const KeptAttributes&) = delete;

    // The kept attributes, looked up with look() when none are kept.
    template <class Look> wxVisualAttributes Get(Look&& look) const
    {
        if (!m_kept)
            m_kept = look();
        return *m_kept;
    }

    void Forget() { m_kept.reset(); }

private:
    mutable std::optional<wxVisualAttributes> m_kept;
};
