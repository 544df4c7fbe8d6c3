/*
 * Fixes the base URL at construction; port 8080, for instance, yields plain http with ":8080"
 * appended.
 */
#include "HttpConnection.h"

HttpConnection::HttpConnection(HttpSession* session, const wxString& host, int port)
    : m_session(session)
{
    m_baseUrl = port == 443 ? "https://" : "http://";
    m_baseUrl += host;
    if (port != 80 && port != 443)
        m_baseUrl += wxString::Format(":%d", port);
}
