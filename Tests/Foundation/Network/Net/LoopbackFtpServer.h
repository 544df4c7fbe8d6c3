// A throw-away FTP server on 127.0.0.1 for one test: FtpServer.py (pyftpdlib) serving a folder
// with one user. It stops when this object goes, and on its own after a bounded lifetime.
#pragma once

#include "TestServerProcess.h"

#include <chrono>
#include <string>

class LoopbackFtpServer {
public:
    LoopbackFtpServer(const std::string& root, const std::string& user, const std::string& password);
    LoopbackFtpServer(const LoopbackFtpServer&) = delete;
    LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;

    // The port it listens on; 0 when it did not start (the reason is in Error()).
    int Port() const { return m_port; }
    const std::string& Error() const { return m_error; }
    // "ftp://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path = std::string()) const;

private:
    TestServerProcess m_process { std::chrono::milliseconds(50) };
    int m_port = 0;
    std::string m_error;
};
