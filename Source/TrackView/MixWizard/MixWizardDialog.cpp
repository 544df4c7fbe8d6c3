/*
 * Runs the levelling dialog from start to finish. The constructor lays out the controls and starts
 * a MixWizard over the view, timer ticks copy its progress into the gauge, and the close handler
 * either takes the merge choice or aborts. Slider moves go straight to the wizard, while the
 * repaint of the view waits for the next tick. Run reads the result from the dialog's flags once
 * the modal loop has ended, before it destroys the dialog.
 */
#include "TrackView/MixWizard/MixWizardDialog.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "TrackView/Commands/TrackViewDialogs.h"
#include "TrackView/MixWizard/MixWizard.h"
#include "TrackView/State/TrackView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/utils.h>

MixWizardDialog::MixWizardDialog(TrackView* view)
    : wxDialog(view, wxID_ANY, "Doror Uveziv")
    , m_view(view)
    , m_timer(this, kTimerId)
{
    const double scale = GetInterfaceScale();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Damping"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    // The slider counts half decibels above 10 dB, so 0 to 20 covers 10 to 20 dB. The initial 10
    // stands for 15.0 dB, which matches the text below and the wizard's initial damping of -15.
    m_slider = new wxSlider(this, kDampingSliderId, 10, 0, 20, wxDefaultPosition, wxSize(int(300 * scale), -1));
    sizer->Add(m_slider, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    m_dampingText = new wxStaticText(this, kDampingTextId, "15.0 dB");
    sizer->Add(m_dampingText, 0, wxLEFT | wxRIGHT, 10);
    m_status = new wxStaticText(this, wxID_ANY, "Analyzing...");
    sizer->Add(m_status, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_gauge = new wxGauge(this, kGaugeId, 1000, wxDefaultPosition, wxSize(-1, int(10 * scale)));
    sizer->Add(m_gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    m_mergeBox = new wxCheckBox(this, kMergeId, "Merge on close");
    sizer->Add(m_mergeBox, 0, wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_analyze = new wxButton(this, kAnalyzeId, "Analyze");
    m_close = new wxButton(this, kCloseId, "Close");
    buttons->Add(m_analyze, 0, wxRIGHT, 10);
    buttons->Add(m_close);
    sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);

    Bind(wxEVT_BUTTON, &MixWizardDialog::OnAnalyze, this, kAnalyzeId);
    Bind(wxEVT_BUTTON, &MixWizardDialog::OnClose, this, kCloseId);
    Bind(wxEVT_SLIDER, &MixWizardDialog::OnDamping, this, kDampingSliderId);
    Bind(wxEVT_TIMER, &MixWizardDialog::OnTimer, this, kTimerId);
    // Escape and the window's close box go through the close button, so that a running
    // levelling is cancelled.
    SetEscapeId(kCloseId);
    // The event is not skipped, so the default close handling does not follow; Run destroys the
    // dialog itself.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        wxCommandEvent close(wxEVT_BUTTON, kCloseId);
        OnClose(close);
    });

    m_wizard = N::Ref<MixWizard>(new MixWizard(view));
    // The timer starts only with the wizard. After a refusal m_running stays false, which tells
    // Run to give up without showing the dialog.
    if (m_wizard->Start()) {
        m_analyze->Disable();
        m_close->SetLabel("Cancel");
        m_timer.Start(500);
        m_running = true;
    } else {
        wxLogError("%s", m_wizard->GetMessage().ToWxString());
    }
}

MixWizardDialog::~MixWizardDialog()
{
    m_timer.Stop();
    m_wizard = N::Ref<MixWizard>();
}

void MixWizardDialog::OnAnalyze(wxCommandEvent&)
{
    if (!Validate())
        return;
    m_status->SetLabel("Analyzing...");
    m_close->SetLabel("Cancel");
    m_running = true;
}

void MixWizardDialog::OnDamping(wxCommandEvent&)
{
    // Position 13 gives 16.5 dB in the text and -16.5 for the wizard, which takes the damping as a
    // negative value.
    const double d = 10.0 + m_slider->GetValue() / 2.0;
    m_dampingText->SetLabel(wxString::Format("%2.1f dB", d));
    if (m_wizard->SetDamping(-d))
        m_dampingChanged = true;
}

void MixWizardDialog::OnTimer(wxTimerEvent&)
{
    const double progress = m_wizard->GetProgress();
    m_gauge->SetValue(int(1000 * progress));
    if (progress >= 1.0)
        m_running = false;
    // Several slider moves between two ticks cost one repaint, and moves the wizard turned down
    // cost none.
    if (m_dampingChanged) {
        m_dampingChanged = false;
        m_view->Refresh(false, nullptr);
    }
    if (!m_running) {
        m_close->SetLabel("Close");
        m_status->SetLabel("Done");
    }
}

void MixWizardDialog::OnClose(wxCommandEvent&)
{
    // The merge box counts only once the progress has reached 1.0; closing earlier aborts the
    // wizard and drops the choice.
    if (m_wizard->GetProgress() >= 1.0) {
        m_merge = m_mergeBox->GetValue();
    } else {
        m_wizard->Abort();
        m_merge = false;
    }
    m_timer.Stop();
    wxMilliSleep(50);
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

int MixWizardDialog::Run(wxWindow* window)
{
    auto* view = dynamic_cast<TrackView*>(window);
    if (!view)
        return kMixWizardNotReady;
    auto* dialog = new MixWizardDialog(view);
    if (!dialog->IsRunning()) {
        dialog->Destroy();
        return kMixWizardNotReady;
    }
    int answer;
    {
        // The scope ends before Destroy, so the marker does not outlast the dialog it points to.
        ModalDialogMarker::Scope marker(static_cast<wxWindow*>(dialog));
        dialog->ShowModal();
        answer = dialog->GetMerge() ? kMixWizardMerge : kMixWizardClosed;
    }
    dialog->Destroy();
    return answer;
}
