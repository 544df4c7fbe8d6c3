#include "Publishing/PublishDialog.h"

#include <wx/arrstr.h>

#include <map>
#include <random>

namespace {

std::map<wxString, PublishDialog::Receiver>& Waiting()
{
    static std::map<wxString, PublishDialog::Receiver> waiting;
    return waiting;
}

int HexValue(char c)
{
    const int v = static_cast<unsigned char>(c);
    if (v >= '0' && v <= '9')
        return v - '0';
    if (v >= 'a' && v <= 'f')
        return v - 'a' + 10;
    if (v >= 'A' && v <= 'F')
        return v - 'A' + 10;
    return -1;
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
        const wxString raw = pair.AfterFirst('=');
        std::string bytes;
        const std::string text = raw.utf8_string();
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
                bytes += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
                i += 2;
            } else {
                bytes += text[i] == '+' ? ' ' : text[i];
            }
        }
        return wxString::FromUTF8(bytes);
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
