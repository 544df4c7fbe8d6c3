#include "Publishing/PublishDialog.h"

#include "Foundation/Text/TextUtils.h"
#include "Foundation/Text/UString.h"

#include <wx/arrstr.h>

#include <map>
#include <random>

namespace {

std::map<wxString, PublishDialog::Receiver>& Waiting()
{
    static std::map<wxString, PublishDialog::Receiver> waiting;
    return waiting;
}

} // namespace

wxString PublishDialog::BeginAuthorization(Receiver receiver)
{
    std::random_device device;
    wxString state;
    do {
        state.clear();
        for (int i = 0; i < 4; ++i)
            state += wxString::Format("%08x", unsigned(device()));
    } while (Waiting().count(state));
    Waiting()[state] = std::move(receiver);
    return state;
}

void PublishDialog::CancelAuthorization(const wxString& state)
{
    Waiting().erase(state);
}

wxString PublishDialog::StateOf(const wxString& url)
{
    const wxString query = url.AfterFirst('?').BeforeFirst('#');
    for (const wxString& pair : wxSplit(query, '&', 0)) {
        if (pair.BeforeFirst('=') != "state")
            continue;
        // Form encoding: "+" stands for a blank.
        wxString raw = pair.AfterFirst('=');
        raw.Replace("+", " ");
        return UrlDecode(UString(raw)).ToWxString();
    }
    return wxString();
}

bool PublishDialog::OnAuthorizationUrl(const wxString& url)
{
    const wxString state = StateOf(url);
    if (state.empty())
        return false;
    const auto it = Waiting().find(state);
    if (it == Waiting().end())
        return false;
    Receiver receiver = std::move(it->second);
    Waiting().erase(it);
    if (receiver)
        receiver(url);
    return true;
}
