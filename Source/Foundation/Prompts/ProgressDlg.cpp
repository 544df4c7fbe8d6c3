#include "Foundation/Prompts/ProgressDlg.h"
#include "Foundation/Text/TextUtils.h"
#include "Foundation/Text/UString.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(ProgressDlg, wxGenericProgressDialog)
    EVT_CLOSE(ProgressDlg::OnClose)
wxEND_EVENT_TABLE()

namespace {

// The toolkit dialog's message line: the static text that shows the current message.
wxStaticText* FindMessageLine(wxWindow* dialog, const wxString& message)
{
    for (wxWindow* child : dialog->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == message)
            return text;
    return nullptr;
}

} // namespace

ProgressDlg::ProgressDlg(const wxString& finalMessage)
    : wxGenericProgressDialog("Quillstone", _("Performing Operation..."), 1000, wxTheApp->GetTopWindow(),
        wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_ELAPSED_TIME)
    , m_finalMessage(finalMessage)
{
    // The link line goes under the message line, hidden until the run is finished. Its text is
    // only a stand-in: the finished state gives it the final message's.
    m_link = new wxHyperlinkCtrl(this, kLinkId, " ", "about:blank", wxDefaultPosition, wxDefaultSize,
        wxHL_DEFAULT_STYLE);
    m_link->Hide();
    m_link->Bind(wxEVT_HYPERLINK, &ProgressDlg::OnLink, this);
    wxStaticText* line = FindMessageLine(this, GetMessage());
    wxSizer* sizer = line ? line->GetContainingSizer() : nullptr;
    if (!sizer)
        sizer = GetSizer();
    int index = -1;
    int flags = wxLEFT | wxRIGHT;
    int border = 10;
    if (sizer && line) {
        const wxSizerItemList& items = sizer->GetChildren();
        int i = 0;
        for (const wxSizerItem* item : items) {
            if (item->GetWindow() == line) {
                index = i;
                // Placed as the message line is, without its space above.
                flags = item->GetFlag() & ~wxTOP;
                border = item->GetBorder();
                break;
            }
            ++i;
        }
    }
    if (sizer) {
        if (index >= 0)
            sizer->Insert(size_t(index + 1), m_link, 0, flags, border);
        else
            sizer->Add(m_link, 0, flags, border);
    }
}

ProgressDlg::~ProgressDlg()
{
    if (ProgressHooks& hooks = GetProgressHooks(); hooks.NotifyRecordArm)
        hooks.NotifyRecordArm(false);
}

bool ProgressDlg::ParseLink(const wxString& finalMessage, wxString& label, wxString& url)
{
    const size_t anchor = finalMessage.find("<a");
    if (anchor == wxString::npos || anchor == 0)
        return false;
    const size_t open = finalMessage.find('>');
    const size_t close = open == wxString::npos ? wxString::npos : finalMessage.find('<', open + 1);
    const size_t quote = finalMessage.find('"');
    const size_t endQuote = quote == wxString::npos ? wxString::npos : finalMessage.find('"', quote + 1);
    if (close == wxString::npos || endQuote == wxString::npos)
        return false;
    label = XmlUnescape(UString(finalMessage.substr(open + 1, close - open - 1))).ToWxString();
    url = finalMessage.substr(quote + 1, endQuote - quote - 1);
    return true;
}

bool ProgressDlg::Update(int value, const wxString& message)
{
    if (value < 1000 || !message.empty())
        return wxGenericProgressDialog::Update(std::min(value, 999), message);
    if (m_finished)
        return true;
    m_finished = true;
    // The finished state: the link to the result, then the toolkit's own completion, which
    // relabels Cancel "Close", shows "Done." and waits modally for the user.
    wxString label, url;
    if (ParseLink(m_finalMessage, label, url) && !label.empty()) {
        // The label is the file's name as it is: an "&" in it is no mnemonic.
        m_link->SetLabel(wxControl::EscapeMnemonics(label));
        m_link->SetURL(url);
        m_link->Show();
        Layout();
        Fit();
        // Return still closes the dialog: the keyboard stays with its button, not the link.
        if (wxWindow* close = FindWindow(wxID_CANCEL))
            close->SetFocus();
    }
    m_completing = true;
    const bool result = wxGenericProgressDialog::Update(1000, _("Done."));
    m_completing = false;
    return result;
}

void ProgressDlg::Finish()
{
    ReleaseProgressHandler(this);
    // Hiding also enables the other windows again.
    if (wxThread::IsMain())
        Hide();
    auto* request = new wxCloseEvent(wxEVT_CLOSE_WINDOW, 0);
    request->SetEventObject(this);
    GetEventHandler()->QueueEvent(request);
}

void ProgressDlg::OnClose(wxCloseEvent&)
{
    // No reporting call uses the dialog from here on: a run whose dialog was closed reports
    // false and its end finds no handler.
    ReleaseProgressHandler(this);
    if (IsModal() || WasCancelled()) {
        m_end = false;
        m_continue = false;
        if (IsModal()) {
            // The finished state's wait ends; the run's end (Finish) then queues the request
            // that destroys the dialog, once no call of it is on the stack.
            EndModal(0);
            return;
        }
        Hide();
        Destroy();
        return;
    }
    if (m_completing) {
        // Closed while the finished state lets the display catch up before its modal wait:
        // the wait is not entered, and the run's end destroys the dialog as above. Destroyed
        // here, it would go at the wait's first idle time, with the completion still using it.
        m_closedBeforeWait = true;
        m_end = false;
        m_continue = false;
        Hide();
        return;
    }
    Hide();
    Destroy();
    m_continue = false;
}

int ProgressDlg::ShowModal()
{
    if (m_closedBeforeWait)
        return wxID_CANCEL;
    return wxGenericProgressDialog::ShowModal();
}

void ProgressDlg::OnLink(wxHyperlinkEvent& event)
{
    // Not the toolkit's own browser launch: only what the result link may open.
    OpenProgressLink(event.GetURL());
}
