/*
 * Checks the header at call time, so a caller's own value wins.
 */
#include "HttpDefaultAgent.h"

wxInputStream* DefaultAgentHTTP::GetInputStream(const wxString& path)
{
    if (GetHeader("User-Agent").empty())
        SetHeader("User-Agent", kUserAgent);
    return wxHTTP::GetInputStream(path);
}
