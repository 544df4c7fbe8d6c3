// PasswordGrant: the part that the hosts signed in with a user name and password share (Blubrry,
// Libsyn): the resource-owner password grant and the refresh grant, the tokens kept in the
// target's "LSAT" and "LSRT" (through the secret store), and a list request of up to three
// attempts that refreshes the token on 401.
#pragma once

#include "Hosts/HostClient.h"

class PasswordGrant : public HostClient {
public:
    // Stores both tokens in the client and the target's secret keys.
    void SetTokens(const UString& accessToken, const UString& refreshToken);
    // Posts one grant; exactly 200 with a reply that holds both tokens stores them. Any other
    // answer (or an empty reply) leaves the tokens and sets the error message to the reply's
    // "error". Returns the status.
    int RequestToken(const UString& path, const UString& body);
    // The password grant. A password of "-" sends nothing: the last status, or 401 when none.
    // The password is read as stored (a bracketed one is unscrambled).
    int Login(const UString& user, const UString& password);
    // The refresh grant; 401 without a refresh token.
    int RefreshToken();

    // The tokens of a grant's reply, empty when missing.
    static void ReadGrant(const UString& reply, UString& accessToken, UString& refreshToken, UString& error);

protected:
    enum { AccessToken, RefreshTokenKey };
    // loginPath, refreshPath: the grants' paths; userAgent: the agent of the list and upload
    // requests (the grants send none).
    PasswordGrant(N::Element* target, const char* type, const char* loginPath, const char* refreshPath, const char* userAgentOfLists);

    // GETs the path with the access token up to three times: a 401 (also for no token) is
    // refreshed and tried again when the refresh gave 200, a status below 402 is tried again,
    // 402 and above end at once. The reply of a 200, or empty with found false.
    UString GetList(const char* path, bool& found);
    // A request with "Accept" "application/json" and the bearer token.
    std::unique_ptr<HttpRequest> MakeAuthorizedRequest(const char* method, const UString& path, const char* userAgent);

private:
    std::string m_loginPath;
    std::string m_refreshPath;
    const char* m_listAgent;
};
