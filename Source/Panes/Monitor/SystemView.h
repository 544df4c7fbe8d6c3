// SystemView: the system monitor pane ("System"), floating when first shown: five load meters
// and the dropout count of the engine's monitor record, refreshed every 100 ms. Its markup
// ("XAML/SystemMonitor.baml") names the meters "P1" to "P5" (each with a double "Value", inside
// a parent that is collapsed while the meter's source is absent) and the text "Dropouts".
// Without readable markup the pane stays empty and starts no timer.
#pragma once

#include "Engine/Core/EngineMonitor.h"
#include "Panes/CoreView.h"

#include <wx/timer.h>

#include <functional>

class SystemView : public CoreView {
public:
    static constexpr int kTimerId = 789;

    SystemView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);
    ~SystemView() override;

    // The content of the markup of that name, read like the base's loader but without copying
    // the tree's "Resources"; null when missing or unreadable.
    static N::Ref<FrameworkElement> LoadContent(const UString& name);

    // Shows the record: collapses the parents of "P3" and "P4" while their sources are absent
    // (showing them again when the source returns),
    // sets each found meter's "Value" to its load and, when the count is not 0, "Dropouts" to
    // the count.
    void ShowRecord(const EngineMonitorRecord& record);

    bool IsTimerRunning() const { return m_timer.IsRunning(); }
    N::Element* GetMeter(int index) const { return index >= 0 && index < 5 ? m_meters[index].get() : nullptr; }
    N::Element* GetDropouts() const { return m_dropouts.get(); }

    // Where the pane reads the record (ReadEngineMonitor unless a test sets another source).
    static std::function<EngineMonitorRecord()>& RecordSource();

private:
    void OnTimer(wxTimerEvent& event);

    wxTimer m_timer;
    N::Ref<N::Element> m_meters[5];
    N::Ref<N::Element> m_dropouts;
    // Whether the rows of "P3" and "P4" were collapsed here.
    bool m_collapsed[2] = { false, false };

    wxDECLARE_EVENT_TABLE();
};
