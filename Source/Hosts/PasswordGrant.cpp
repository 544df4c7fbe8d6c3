/*
 * Obtains and renews a token pair and uses it for list requests. Login and RefreshToken build a
 * form body and hand it to RequestToken, which posts it and stores the pair; MakeAuthorizedRequest
 * then puts the access token into a request's header. GetList ties these together by refreshing on
 * 401. The status of the latest exchange stays in m_lastStatus, which also serves as the result of
 * a skipped login.
 */
#include "Hosts/PasswordGrant.h"

#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Values/Property.h"

#include <memory>

// The key names follow the order of the token enum. The paths are copied, but userAgentOfLists is
// kept as a pointer, so its text must outlive the client; null means no User-Agent.
PasswordGrant::PasswordGrant(
    N::Element* target, const char* type, const char* loginPath, const char* refreshPath, const char* userAgentOfLists)
    : HostClient(target, type, nullptr, { "LSAT", "LSRT" })
    , m_loginPath(loginPath)
    , m_refreshPath(refreshPath)
    , m_listAgent(userAgentOfLists)
{
}

void PasswordGrant::SetTokens(const UString& accessToken, const UString& refreshToken)
{
    WriteToken(AccessToken, accessToken);
    WriteToken(RefreshTokenKey, refreshToken);
}

void PasswordGrant::ReadGrant(const UString& reply, UString& accessToken, UString& refreshToken, UString& error)
{
    N::Ref<N::Property> root(ParseReply(reply));
    accessToken = GetMember(root.get(), { "access_token" });
    refreshToken = GetMember(root.get(), { "refresh_token" });
    error = GetMember(root.get(), { "error" });
}

int PasswordGrant::RequestToken(const UString& path, const UString& body)
{
    std::unique_ptr<HttpRequest> request = MakeRequest("POST", path, nullptr);
    request->SetHeader("Accept", "application/json");
    if (!body.IsEmpty())
        request->SetHeader("Content-Type", "application/x-www-form-urlencoded");
    const bool sent = request->Send(wxString(), body.IsEmpty() ? nullptr : body.c_str(), body.Length());
    m_lastStatus = request->GetStatus();
    if (!sent)
        return m_lastStatus;
    const UString reply = request->ReadAll();
    UString accessToken, refreshToken, error;
    ReadGrant(reply, accessToken, refreshToken, error);
    if (m_lastStatus == 200 && !reply.IsEmpty()) {
        // The pair is replaced as a whole or not at all, so an access token isn't stored beside a
        // refresh token of another grant.
        if (!accessToken.IsEmpty() && !refreshToken.IsEmpty())
            SetTokens(accessToken, refreshToken);
    } else {
        m_errorMessage = error.ToWxString();
    }
    request.reset();
    CloseRequest();
    return m_lastStatus;
}

int PasswordGrant::Login(const UString& user, const UString& password)
{
    if (password == "-")
        return m_lastStatus ? m_lastStatus : 401;
    UString body;
    AppendFormValue(body, "grant_type", UString("password"));
    AppendFormValue(body, "client_id", GetHostSetting("ClientId"));
    AppendFormValue(body, "client_secret", GetHostSetting("ClientSecret"));
    AppendFormValue(body, "username", user);
    AppendFormValue(body, "password", DecodeStoredValue(password));
    return RequestToken(UString(m_loginPath.c_str()), body);
}

int PasswordGrant::RefreshToken()
{
    if (Token(RefreshTokenKey).IsEmpty())
        return 401;
    UString body;
    AppendFormValue(body, "grant_type", UString("refresh_token"));
    AppendFormValue(body, "client_id", GetHostSetting("ClientId"));
    AppendFormValue(body, "client_secret", GetHostSetting("ClientSecret"));
    AppendFormValue(body, "refresh_token", Token(RefreshTokenKey));
    return RequestToken(UString(m_refreshPath.c_str()), body);
}

std::unique_ptr<HttpRequest> PasswordGrant::MakeAuthorizedRequest(const char* method, const UString& path, const char* userAgent)
{
    std::unique_ptr<HttpRequest> request = MakeRequest(method, path, nullptr);
    request->SetHeader("Accept", "application/json");
    request->SetHeader("Authorization", wxString("Bearer ") + Token(AccessToken).ToWxString());
    if (userAgent)
        request->SetHeader("User-Agent", userAgent);
    return request;
}

// With an expired token the first GET gives 401, the refresh gives 200 and the second GET uses the
// new token. A refused refresh ends the loop, with the refresh's own status left in m_lastStatus.
UString PasswordGrant::GetList(const char* path, bool& found)
{
    found = false;
    m_lastStatus = 0;
    UString reply;
    for (int attempt = 0; attempt < 3; ++attempt) {
        reply.Clear();
        if (Token(AccessToken).IsEmpty()) {
            m_lastStatus = 401;
        } else {
            // The request lives in this block, so it is gone before CloseRequest and before
            // RefreshToken makes a request of its own.
            std::unique_ptr<HttpRequest> request = MakeAuthorizedRequest("GET", UString(path), m_listAgent);
            const bool sent = request->Send();
            m_lastStatus = request->GetStatus();
            if (sent)
                reply = request->ReadAll();
        }
        if (m_lastStatus == 200) {
            found = true;
            break;
        }
        if (m_lastStatus == 401) {
            CloseRequest();
            if (RefreshToken() != 200)
                break;
            continue;
        }
        // Lower statuses, a 302 for example, fall through to the next attempt; after the third the
        // result is empty with found false.
        if (m_lastStatus >= 402)
            break;
    }
    CloseRequest();
    return found ? reply : UString();
}
