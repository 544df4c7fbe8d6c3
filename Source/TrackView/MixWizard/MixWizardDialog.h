// The "Doror Uveziv" dialog: the damping slider and its text, the status, the progress gauge,
// "Merge on close", "Analyze" and the close button. Built over a track view, it starts the
// levelling at once and follows it on a 500 ms timer; moving the slider moves the ducking.
#pragma once

#include "ObjectModel/Values/Property.h"

#include <wx/dialog.h>
#include <wx/timer.h>

class MixWizard;
class TrackView;
class wxButton;
class wxCheckBox;
class wxGauge;
class wxSlider;
class wxStaticText;

class MixWizardDialog : public wxDialog {
public:
    enum : int {
        kDampingSliderId = 6400,
        kMergeId = 6401,
        kDampingTextId = 6402,
        kTimerId = 6403,
        kAnalyzeId = 5100,
        kCloseId = 5101,
        kGaugeId = 1000,
    };

    // Builds the controls and starts the wizard over the view; when it cannot start, the
    // wizard's message is logged as an error and IsRunning is false.
    explicit MixWizardDialog(TrackView* view);
    ~MixWizardDialog() override;

    // The hook the application installs: the dialog runs modally with the modal-dialog marker
    // set to it; kMixWizardNotReady when it did not start, kMixWizardMerge when "Merge on close"
    // was ticked after the work finished.
    static int Run(wxWindow* view);

    bool IsRunning() const { return m_running; }
    bool GetMerge() const { return m_merge; }
    MixWizard* GetWizard() const { return m_wizard.get(); }

    void OnAnalyze(wxCommandEvent& event);
    void OnDamping(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnClose(wxCommandEvent& event);

private:
    TrackView* m_view;
    N::Ref<MixWizard> m_wizard;
    wxSlider* m_slider = nullptr;
    wxStaticText* m_dampingText = nullptr;
    wxStaticText* m_status = nullptr;
    wxGauge* m_gauge = nullptr;
    wxCheckBox* m_mergeBox = nullptr;
    wxButton* m_analyze = nullptr;
    wxButton* m_close = nullptr;
    wxTimer m_timer;
    bool m_running = false;
    bool m_dampingChanged = false;
    bool m_merge = false;
};
