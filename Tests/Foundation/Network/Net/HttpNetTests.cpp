// The HTTP client against a loopback server that the tests start themselves (HttpTestServer.py).
// Suites named HttpNet... need that server; the others need no network.
#include "Foundation/Network/HttpBodyStream.h"
#include "Foundation/Network/HttpConnection.h"
#include "Foundation/Network/HttpDefaultAgent.h"
#include "Foundation/Network/HttpRequest.h"
#include "ClosedLoopbackPort.h"
#include "HttpTestServer.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Repeats the values 0 to 250, so byte 251 is 0 again and byte 300 is 49. The period 251 divides
// none of the usual buffer sizes: after a lost piece of 32768 bytes the next value would be 138
// instead of 0, and a comparison would notice. The server's /bytes answers are checked against the
// same sequence.
std::string Pattern(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// Lower-case hex with the high half of each byte first, so the byte 0x3f becomes "3f". It has to
// match the form in which the server's /echo answer prints its sum.
std::string Sha256(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned char c : digest) {
        text += hex[c >> 4];
        text += hex[c & 15];
    }
    return text;
}

// The whole body through Read, in pieces of the given size.
std::string ReadBody(HttpRequest& request, size_t piece = 32768)
{
    std::string body;
    std::vector<char> buffer(piece);
    // The bound stops a Read that keeps returning data. A result of 0 ends the loop for a finished
    // body as well as for a failed one, so callers compare the contents or the size.
    for (int guard = 0; guard < 100000; ++guard) {
        size_t got = request.Read(buffer.data(), piece);
        if (got == 0)
            break;
        body.append(buffer.data(), got);
    }
    return body;
}

// Passes the length along, so that a zero byte does not cut the text short.
std::string Text(const UString& text)
{
    return std::string(text.c_str(), text.Length());
}

// Shares one server among the tests of a suite, while the session and the connections are new for
// each test. The aliases below reuse this class under other suite names, and the server is started
// and stopped once for each of those suites.
class HttpNet : public testing::Test {
public:
    static void SetUpTestSuite()
    {
        if (!s_server)
            s_server = new HttpTestServer();
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        // Must be null again, because the next suite that uses this fixture starts a new server
        // only when it finds none.
        s_server = nullptr;
    }

protected:
    void SetUp() override { ASSERT_TRUE(s_server->IsRunning()) << "the loopback test server did not start"; }

    // Creates the connection on first use and returns the same one afterwards, so requests of a
    // test share it. The index picks one of the server's ports and must be 0 or 1, the size of
    // m_connections.
    HttpConnection& Connection(size_t which = 0)
    {
        if (!m_connections[which])
            m_connections[which] = std::make_unique<HttpConnection>(&m_session, "127.0.0.1", s_server->GetPort(which));
        return *m_connections[which];
    }

    // One GET, answered; the body as text.
    std::string Get(const std::string& path, size_t which = 0)
    {
        HttpRequest request(Connection(which), "GET", path, false);
        request.Send();
        // An EXPECT and not an ASSERT, since the function returns a value and the body still helps
        // to explain a failure.
        EXPECT_EQ(request.GetStatus(), 200) << path;
        return Text(request.ReadAll());
    }

    // The requests the server on the given port has seen, one line each.
    std::string Log(size_t which = 0) { return Get("/log", which); }

    static HttpTestServer* s_server;
    // Declared before m_connections, which are built with its address, so that it is destroyed
    // after them.
    HttpSession m_session;
    std::unique_ptr<HttpConnection> m_connections[2];
};

HttpTestServer* HttpNet::s_server = nullptr;

using HttpNetRequest = HttpNet;
using HttpNetRedirect = HttpNet;
using HttpNetUpload = HttpNet;

} // namespace

// The port alone decides the scheme: 443 gives https and the others http. The two standard ports
// are left out of the URL.
TEST(HttpConnection, BaseUrlFromHostAndPort)
{
    const struct {
        int port;
        const char* url;
    } cases[] = {
        { 443, "https://example.org" },
        { 80, "http://example.org" },
        { 8000, "http://example.org:8000" },
    };
    HttpSession session;
    for (const auto& c : cases)
        EXPECT_EQ(HttpConnection(&session, "example.org", c.port).GetBaseUrl(), c.url) << c.port;
}

// A path without a leading slash gets one, and an empty path becomes the root. The query string is
// kept as it is.
TEST(HttpRequest, PathsResolveAgainstTheBaseUrl)
{
    HttpSession session;
    HttpConnection connection(&session, "example.org", 443);
    const struct {
        const char* path;
        const char* url;
    } cases[] = {
        { "a/b/sound.wav?x=1", "https://example.org/a/b/sound.wav?x=1" },
        { "/api/v1/items", "https://example.org/api/v1/items" },
        { "", "https://example.org/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpRequest(connection, "GET", c.path, false).GetUrl(), c.url) << c.path;
}

// The blanks are not escaped for the caller, so the URL cannot be parsed. From then on each call
// must fail at once, and Read has to return 0 instead of waiting for an answer that will not come.
TEST(HttpRequest, UnparsableUrlMakesNoRequest)
{
    HttpSession session;
    HttpConnection connection(&session, "example.org", 80);
    HttpRequest request(connection, "GET", "a path with spaces", false);
    EXPECT_TRUE(request.GetUrl().empty());
    EXPECT_FALSE(request.SetHeader("Accept", "*/*"));
    EXPECT_FALSE(request.SendStreamed(10));
    EXPECT_FALSE(request.Send());
    EXPECT_EQ(request.GetStatus(), CurlExchange::ErrorBadUrl);
    char buffer[16];
    EXPECT_EQ(request.Read(buffer, sizeof buffer), 0u);
}

// Nobody reads from this stream, so one piece of kBufferSize fills it. The next 10 bytes find no
// room, and the writer gives up after the short limit passed as the second argument. The announced
// total is far larger, so it is not what stops the write. The error is final: Wait and later
// writes fail as well.
TEST(HttpBodyStream, WriterWithoutRoomGivesUpWith2009)
{
    BodyStream stream(1000000, 50);
    const std::string piece = Pattern(BodyStream::kBufferSize);
    EXPECT_EQ(stream.WriteBuffer(piece.data(), piece.size()), piece.size());
    EXPECT_EQ(stream.WriteBuffer(piece.data(), 10), 0u);
    EXPECT_EQ(stream.GetError(), 2009);
    EXPECT_EQ(stream.GetStatus(), BodyStream::StatusError);
    EXPECT_FALSE(stream.Wait());
    EXPECT_EQ(stream.WriteBuffer(piece.data(), 10), 0u);
}

// The piece is 100 bytes larger than the buffer and there is no reader, so the writer has to wait.
// The delay gives it time to get there before the error is posted. The result must be 0, although
// part of the piece would have fitted.
TEST(HttpBodyStream, ErrorReleasesAWaitingWriter)
{
    BodyStream stream(1000000);
    const std::string piece = Pattern(BodyStream::kBufferSize + 100);
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stream.PostError(413);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(stream.WriteBuffer(piece.data(), piece.size()), 0u);
    // Joined before the checks and before the stream is destroyed, since the thread uses it by
    // reference.
    poster.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(stream.GetError(), 413);
}

// Of the 150 bytes offered only the announced 100 are taken, and the next write takes none. What
// was accepted stays available to the reader.
TEST(HttpBodyStream, TakesNoMoreThanTheAnnouncedTotal)
{
    BodyStream stream(100);
    const std::string piece = Pattern(150);
    EXPECT_EQ(stream.WriteBuffer(piece.data(), piece.size()), 100u);
    EXPECT_EQ(stream.WriteBuffer(piece.data(), piece.size()), 0u);
    EXPECT_TRUE(stream.HasBytesAvailable());
}

TEST_F(HttpNetRequest, BodyWithLengthArrivesWhole)
{
    HttpRequest request(Connection(), "GET", "/bytes?n=300000", false);
    ASSERT_TRUE(request.Send());
    EXPECT_EQ(request.GetStatus(), 200);
    EXPECT_TRUE(request.HasContentLength());
    EXPECT_EQ(request.GetContentLength(), 300000u);
    EXPECT_EQ(request.GetContentType(), "application/octet-stream");
    EXPECT_FALSE(request.IsChunked());
    EXPECT_NE(request.GetHeaders().Find("\"Content-Length\" = 300000;"), wxNOT_FOUND) << request.GetHeaders();
    // Odd piece sizes cross the server's own pieces.
    EXPECT_EQ(ReadBody(request, 7777), Pattern(300000));
    char more[8];
    // Reading on after the end must return 0 again and not block.
    EXPECT_EQ(request.Read(more, sizeof more), 0u);
}

// Without a Content-Length the end is marked either by the closed connection or by the last chunk.
// The reported length stays 0 even after the body was read, so it is not filled in from the bytes
// counted.
TEST_F(HttpNetRequest, BodyWithoutLengthIsReadToItsEnd)
{
    const struct {
        const char* mode;
        bool chunked;
    } cases[] = { { "close", false }, { "chunked", true } };
    for (const auto& c : cases) {
        HttpRequest request(Connection(), "GET", std::string("/bytes?n=150000&mode=") + c.mode, false);
        request.Send();
        EXPECT_EQ(request.GetStatus(), 200) << c.mode;
        EXPECT_FALSE(request.HasContentLength()) << c.mode;
        EXPECT_EQ(request.GetContentLength(), 0u) << c.mode;
        EXPECT_EQ(request.IsChunked(), c.chunked) << c.mode;
        EXPECT_EQ(ReadBody(request), Pattern(150000)) << c.mode;
        EXPECT_EQ(request.GetContentLength(), 0u) << c.mode;
    }
}

// The part after the dash is read as hexadecimal: 3c8 is 3 * 256 + 12 * 16 + 8 = 968. A quoted tag
// (%22 is the quote character) or one without a dash gives 0. The close mode sends no
// Content-Length, which would otherwise supply the number.
TEST_F(HttpNetRequest, NumericEtagGivesTheExpectedLength)
{
    const struct {
        const char* etag;
        uint64_t expected;
    } cases[] = { { "1f-3c8", 968 }, { "%221f-3c8%22", 0 }, { "77", 0 } };
    for (const auto& c : cases) {
        HttpRequest request(Connection(), "GET", std::string("/bytes?n=2000&mode=close&etag=") + c.etag, false);
        request.Send();
        EXPECT_EQ(request.GetStatus(), 200);
        EXPECT_EQ(request.GetContentLength(), c.expected) << c.etag;
        // The tag is a hint only: the body is still read to its end.
        EXPECT_EQ(ReadBody(request).size(), 2000u) << c.etag;
    }
}

// Covers an empty body, a short text and an error page. A status of 404 does not keep ReadAll from
// returning the text that came with it.
TEST_F(HttpNetRequest, ReadAllFollowsTheAnnouncedLength)
{
    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        { "/bytes?n=0", "" },
        { "/ratelimit", "limited" },
        { "/status?code=404", "status 404" },
    };
    for (const auto& c : cases) {
        HttpRequest request(Connection(), "GET", c.path, false);
        request.Send();
        request.GetStatus();
        EXPECT_EQ(Text(request.ReadAll()), c.text) << c.path;
    }
}

// The answer to HEAD announces 500 bytes that do not follow. Read must know this and return 0
// instead of waiting for them.
TEST_F(HttpNetRequest, HeadGivesLengthWithoutBody)
{
    HttpRequest request(Connection(), "HEAD", "/bytes?n=500", false);
    request.Send();
    EXPECT_EQ(request.GetStatus(), 200);
    EXPECT_EQ(request.GetContentLength(), 500u);
    char buffer[100];
    EXPECT_EQ(request.Read(buffer, sizeof buffer), 0u);
}

// Header names ignore case, so setting "x-test" has to replace "X-Test". The checks look for the
// values without the name, which leaves open the spelling that is sent. The last case shows that a
// POST with an empty body still arrives as a POST with length 0.
TEST_F(HttpNetRequest, MethodHeadersAndBodyReachTheServer)
{
    const struct {
        const char* method;
        const char* body;
    } cases[] = { { "GET", "" }, { "POST", "hello" }, { "PUT", "some text" }, { "DELETE", "" }, { "POST", "" } };
    for (const auto& c : cases) {
        HttpRequest request(Connection(), c.method, "/echo?q=1", false);
        EXPECT_TRUE(request.SetHeader("X-Test", "first"));
        EXPECT_TRUE(request.SetHeader("x-test", "second"));
        ASSERT_TRUE(request.Send(wxString(), c.body, strlen(c.body)));
        EXPECT_EQ(request.GetStatus(), 200) << c.method;
        const std::string echo = Text(request.ReadAll());
        EXPECT_NE(echo.find(std::string("method: ") + c.method + "\n"), std::string::npos) << echo;
        EXPECT_NE(echo.find("path: /echo?q=1\n"), std::string::npos) << echo;
        EXPECT_NE(echo.find(": second\n"), std::string::npos) << echo;
        EXPECT_EQ(echo.find(": first\n"), std::string::npos) << echo;
        EXPECT_NE(echo.find("length: " + std::to_string(strlen(c.body)) + "\n"), std::string::npos) << echo;
        // An Expect header would make the client hold back the body until the server agrees to
        // receive it.
        EXPECT_EQ(echo.find("header Expect"), std::string::npos) << echo;
    }
}

// With an output file set, Read still returns the number of bytes, so the caller can count
// progress while the contents go to the file.
TEST_F(HttpNetRequest, OutputFileReceivesTheBody)
{
    TempDir folder;
    const std::string path = folder.File("body.bin");
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    {
        HttpRequest request(Connection(), "GET", "/bytes?n=400000", false);
        request.SetOutputFile(file);
        request.Send();
        EXPECT_EQ(request.GetStatus(), 200);
        char buffer[32768];
        uint64_t counted = 0;
        while (size_t got = request.Read(buffer, sizeof buffer))
            counted += got;
        EXPECT_EQ(counted, 400000u);
    }
    // Closed only after the request is gone, because the request writes to this handle and does
    // not close it.
    fclose(file);
    std::string contents;
    FILE* in = fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char buffer[65536];
    while (size_t got = fread(buffer, 1, sizeof buffer, in))
        contents.append(buffer, got);
    fclose(in);
    EXPECT_EQ(contents, Pattern(400000));
}

// A refused login is an ordinary answer from the server. It is reported with its HTTP status, not
// as one of the negative failure codes.
TEST_F(HttpNetRequest, RejectedCredentialsGive401)
{
    const struct {
        const char* authorization;
        int status;
    } cases[] = { { "Basic d3Jvbmc6d3Jvbmc=", 401 }, { "Basic dXNlcjpwYXNz", 200 } };
    for (const auto& c : cases) {
        HttpRequest request(Connection(), "GET", "/auth", false);
        request.SetHeader("Authorization", c.authorization);
        request.Send();
        EXPECT_EQ(request.GetStatus(), c.status) << c.authorization;
    }
}

TEST_F(HttpNetRequest, FailuresGiveNegativeCodes)
{
    int port = GetClosedLoopbackPort();
    ASSERT_NE(port, 0);
    // A connection of its own, since Connection() leads to the running server.
    HttpConnection closed(&m_session, "127.0.0.1", port);
    {
        HttpRequest request(closed, "GET", "/", false);
        request.Send();
        EXPECT_EQ(request.GetStatus(), CurlExchange::ErrorCannotConnect);
        char buffer[16];
        EXPECT_EQ(request.Read(buffer, sizeof buffer), 0u);
        EXPECT_FALSE(request.Send()) << "a failed exchange is reported";
    }
    {
        // A response that arrives before Send returns is no failure: asked again once the status
        // is in, Send still reports success.
        HttpRequest request(Connection(), "GET", "/bytes?n=10", false);
        ASSERT_TRUE(request.Send());
        ASSERT_EQ(request.GetStatus(), 200);
        EXPECT_TRUE(request.Send());
    }
    {
        // The connection ends before the announced length: the reader gets no partial piece as
        // if it were the end.
        HttpRequest request(Connection(), "GET", "/short?n=1000&send=10", false);
        request.Send();
        char buffer[1000];
        // 1000 bytes are announced but only 10 arrive, so the result is 0 and not 10. The status
        // then tells this apart from a normal end.
        EXPECT_EQ(request.Read(buffer, sizeof buffer), 0u);
        EXPECT_EQ(request.GetStatus(), CurlExchange::ErrorConnectionLost);
    }
}

// The server sends this body slowly in small portions, so after the first 1000 bytes nearly all of
// it is still to come. Destroying the request has to break off the transfer instead of waiting for
// the rest.
TEST_F(HttpNetRequest, DestroyedWhileReceivingEndsPromptly)
{
    auto request = std::make_unique<HttpRequest>(Connection(), "GET", "/bytes?n=50000000&pace=50", false);
    request->Send();
    EXPECT_EQ(request->GetStatus(), 200);
    char buffer[1000];
    EXPECT_EQ(request->Read(buffer, sizeof buffer), sizeof buffer);
    const auto start = std::chrono::steady_clock::now();
    request.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Cancel from another thread lets a caller waiting for the answer or for body bytes go at once,
// and nothing more reaches the output file. The bounds only fail a hung wait: unanswered, each
// call would wait 20 s per silent stretch, for minutes in all.
TEST_F(HttpNetRequest, CancelEndsWaitsForTheAnswerAndTheBody)
{
    TempDir folder;
    // Three places to wait: for the answer itself, for more body bytes, and for body bytes that
    // also go to a file.
    const struct {
        const char* path;
        bool toFile;
    } cases[] = {
        { "/stall?ms=300000", false },
        { "/bytes?n=50000000&pace=2000", false },
        { "/bytes?n=50000000&pace=2000", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.toFile ? " to a file" : ""));
        FILE* file = c.toFile ? fopen(folder.File("body").c_str(), "wb") : nullptr;
        int status = 0;
        size_t read = 0;
        {
            HttpRequest request(Connection(), "GET", c.path, false);
            request.SetOutputFile(file);
            request.Send();
            // With position 0, rfind can match only at the start, which makes this a prefix test.
            const bool stalls = std::string(c.path).rfind("/stall", 0) == 0;
            char buffer[100000];
            if (!stalls) {
                ASSERT_EQ(request.GetStatus(), 200);
                // Makes sure that the first piece has arrived. The later Read asks for 100000
                // bytes, more than the rest of that piece, so it is waiting for the second one
                // when Cancel comes after 200 ms.
                ASSERT_EQ(request.Read(buffer, 1000), 1000u);
            }
            // From here to the join only EXPECT checks are used. An ASSERT would return early and
            // destroy a thread that is still joinable, which ends the whole program.
            std::thread canceller([&request] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                request.Cancel();
            });
            const auto start = std::chrono::steady_clock::now();
            if (stalls)
                status = request.GetStatus();
            else
                read = request.Read(buffer, sizeof buffer);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            canceller.join();
            EXPECT_TRUE(request.IsCancelled());
            // The cancellation replaces the status, even where 200 had been reported before.
            EXPECT_EQ(request.GetStatus(), CurlExchange::ErrorCancelled);
            EXPECT_EQ(request.Read(buffer, sizeof buffer), 0u);
        }
        if (std::string(c.path).rfind("/stall", 0) == 0)
            EXPECT_EQ(status, CurlExchange::ErrorCancelled);
        else
            EXPECT_EQ(read, 0u);
        if (file) {
            // The request has been destroyed by now, so nothing can write any more and the
            // position is final.
            const long written = ftell(file);
            fclose(file);
            // The first piece (16 KiB) and no more: the server sends the next one 2 s later.
            EXPECT_GT(written, 0);
            EXPECT_LE(written, 16384);
        }
    }
}

TEST_F(HttpNetRedirect, FollowedUnlessTheRequestAsksForIt)
{
    // The later request's choice does not change the earlier one's.
    HttpRequest reported(Connection(), "GET", "/redirect?code=302&to=/bytes%3Fn%3D10%26from%3Dreported", true);
    // Both requests exist before either is sent, so a setting shared through the connection would
    // show up here. The last argument true asks for the redirect itself. In the target, %3F, %3D
    // and %26 stand for ?, = and &, which keeps its query apart from the outer one.
    HttpRequest followed(Connection(), "GET", "/redirect?code=302&to=/bytes%3Fn%3D10%26from%3Dfollowed", false);
    reported.Send();
    followed.Send();
    EXPECT_EQ(reported.GetStatus(), 302);
    EXPECT_EQ(reported.GetContentLength(), strlen("href=\"/bytes?n=10&from=reported\"") + 1);
    EXPECT_EQ(Text(reported.ReadAll()), "href=\"/bytes?n=10&from=reported\"");
    EXPECT_EQ(followed.GetStatus(), 200);
    EXPECT_EQ(ReadBody(followed), Pattern(10));
    // The server's own log proves that the target of the reported redirect was not requested
    // behind the caller's back.
    const std::string log = Log();
    EXPECT_EQ(log.find("GET /bytes?n=10&from=reported"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /bytes?n=10&from=followed"), std::string::npos) << log;
}

// After 301 and 302 a POST turns into a GET without a body, and 303 does the same to a PUT. 307
// and 308 repeat the method and the 5 bytes of "hello". A PUT also survives a 302, because that
// change applies to POST alone.
TEST_F(HttpNetRedirect, MethodAndBodyAsTheStatusSays)
{
    const struct {
        int code;
        const char* method;
        const char* then;
        size_t length;
    } cases[] = {
        { 301, "POST", "GET", 0 },
        { 302, "POST", "GET", 0 },
        { 303, "PUT", "GET", 0 },
        { 307, "POST", "POST", 5 },
        { 308, "PUT", "PUT", 5 },
        { 302, "PUT", "PUT", 5 },
    };
    for (const auto& c : cases) {
        HttpRequest request(Connection(), c.method,
            "/redirect?code=" + std::to_string(c.code) + "&to=/echo", false);
        request.Send(wxString(), "hello", 5);
        EXPECT_EQ(request.GetStatus(), 200);
        const std::string echo = Text(request.ReadAll());
        EXPECT_NE(echo.find(std::string("method: ") + c.then + "\n"), std::string::npos) << c.code << echo;
        EXPECT_NE(echo.find("length: " + std::to_string(c.length) + "\n"), std::string::npos) << c.code << echo;
    }
}

// The second target is the same address on another port, and that already counts as a different
// host. Both the Authorization and the Cookie value contain "secret", so one search covers them:
// neither may reach the other port. The X-Other header shows that ordinary headers still travel
// along.
TEST_F(HttpNetRedirect, CredentialsStayWithTheirHost)
{
    const struct {
        std::string to;
        size_t server;
        bool carried;
    } cases[] = {
        { "/echo", 0, true },
        { s_server->GetUrl(1) + "/echo", 1, false },
    };
    for (const auto& c : cases) {
        HttpRequest request(Connection(), "GET", "/redirect?code=302&to=" + c.to, false);
        request.SetHeader("Authorization", "Bearer secret-token");
        request.SetHeader("Cookie", "session=secret");
        request.SetHeader("X-Other", "kept");
        request.Send();
        EXPECT_EQ(request.GetStatus(), 200);
        const std::string echo = Text(request.ReadAll());
        EXPECT_EQ(echo.find("secret") != std::string::npos, c.carried) << c.to << "\n" << echo;
        EXPECT_NE(echo.find("X-Other: kept"), std::string::npos) << echo;
    }
}

// A redirect may not lead to a local file or to another protocol. The request ends with a failure
// code, and Read returns nothing instead of the redirect's own body.
TEST_F(HttpNetRedirect, OnlyToHttpAndHttps)
{
    for (const char* target : { "file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/" }) {
        HttpRequest request(Connection(), "GET", std::string("/redirect?code=302&to=") + target, false);
        request.Send();
        EXPECT_EQ(request.GetStatus(), CurlExchange::ErrorUnsupportedUrl) << target;
        char buffer[16];
        EXPECT_EQ(request.Read(buffer, sizeof buffer), 0u);
    }
}

// The body goes out in one single write, in odd pieces, and as exactly 65536 bytes. With 1000000
// bytes in pieces of 7777 there are 128 full writes and a last one of 4544. Each Write must take
// its whole piece, waiting for room where needed.
TEST_F(HttpNetUpload, StreamedBodyArrivesWhole)
{
    const struct {
        size_t total;
        size_t piece;
    } cases[] = { { 200000, 200000 }, { 1000000, 7777 }, { 65536, 65536 } };
    for (const auto& c : cases) {
        const std::string body = Pattern(c.total);
        HttpRequest request(Connection(), "POST", "/echo", false);
        // The total is announced before the first Write and becomes the Content-Length, so the
        // writes have to add up to exactly this number.
        ASSERT_TRUE(request.SendStreamed(c.total));
        size_t written = 0;
        while (written < c.total) {
            const size_t piece = std::min(c.piece, c.total - written);
            ASSERT_EQ(request.Write(body.data() + written, piece), piece) << c.total;
            written += piece;
        }
        EXPECT_TRUE(request.Wait());
        EXPECT_EQ(request.GetStatus(), 200);
        const std::string echo = Text(request.ReadAll());
        EXPECT_NE(echo.find("Content-Length: " + std::to_string(c.total) + "\n"), std::string::npos) << echo;
        EXPECT_NE(echo.find("length: " + std::to_string(c.total) + "\n"), std::string::npos) << echo;
        // The sum is taken over what the server received, so swapped or repeated pieces are found
        // even when the length is right.
        EXPECT_NE(echo.find("sha256: " + Sha256(body)), std::string::npos) << echo;
    }
}

// The body would be 268435456 bytes, or 4096 pieces, large enough for the server's refusal to
// arrive in the middle of the upload. Write then returns 0, which is the writer's signal to stop.
// Wait reports the incomplete upload, while the status is still the server's 413.
TEST_F(HttpNetUpload, EarlyReplyStopsTheWriter)
{
    const uint64_t total = 256ull << 20;
    HttpRequest request(Connection(), "PUT", "/refuse-upload", false);
    ASSERT_TRUE(request.SendStreamed(total));
    const std::string piece = Pattern(65536);
    uint64_t written = 0;
    while (written < total) {
        size_t got = request.Write(piece.data(), piece.size());
        if (got == 0)
            break;
        written += got;
    }
    EXPECT_LT(written, total);
    EXPECT_FALSE(request.Wait());
    EXPECT_EQ(request.GetStatus(), 413);
}

// A total of 0 leaves nothing to write, so Write and Wait report failure. The request itself is
// still sent and answered, and the server sees a body of length 0.
TEST_F(HttpNetUpload, WithoutLengthSendsNoBody)
{
    HttpRequest request(Connection(), "POST", "/echo", false);
    ASSERT_TRUE(request.SendStreamed(0));
    EXPECT_EQ(request.Write("x", 1), 0u);
    EXPECT_FALSE(request.Wait());
    EXPECT_EQ(request.GetStatus(), 200);
    EXPECT_NE(Text(request.ReadAll()).find("length: 0\n"), std::string::npos);
}

// Starts its own server with a self-signed certificate made on the spot, which no authority
// vouches for. The handshake must fail with the certificate's own error code, not with a general
// connection error.
TEST(HttpNetTls, UntrustedCertificateIsRefused)
{
    TempDir folder;
    const std::string cert = folder.File("cert.pem"), key = folder.File("key.pem");
    // The single quotes keep blanks in the temporary path from splitting the arguments in the
    // shell.
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '"
        + key + "' -out '" + cert + "' >/dev/null 2>&1";
    // Without a working openssl program the test is skipped, not failed.
    if (system(command.c_str()) != 0)
        GTEST_SKIP() << "openssl could not make a test certificate";
    HttpTestServer server(cert, key);
    ASSERT_TRUE(server.IsRunning());
    ASSERT_NE(server.GetPort(2), 0);
    HttpSession session;
    // Port 443 gives an https URL; the host text carries the real port.
    HttpConnection connection(&session, "127.0.0.1:" + std::to_string(server.GetPort(2)), 443);
    HttpRequest request(connection, "GET", "/bytes?n=10", false);
    request.Send();
    EXPECT_EQ(request.GetStatus(), CurlExchange::ErrorServerCertificateUntrusted);
}

// With no User-Agent set, or an empty one, the program's own name is sent, while a name set by the
// caller is kept.
TEST_F(HttpNetRequest, WxHttpRequestsNameTheProgram)
{
    const struct {
        const char* set; // null: no header set
        const char* sent;
    } cases[] = { { nullptr, "Quillstone 2.0" }, { "", "Quillstone 2.0" }, { "Tool 1.0", "Tool 1.0" } };
    for (const auto& c : cases) {
        DefaultAgentHTTP http;
        // Limits the wait to 10 seconds, so a missing answer fails the test instead of blocking
        // the run.
        http.SetTimeout(10);
        if (c.set)
            http.SetHeader("User-Agent", c.set);
        ASSERT_TRUE(http.Connect("127.0.0.1", (unsigned short)s_server->GetPort()));
        // Declared after http, so the stream is destroyed first, while the connection it reads
        // from still exists.
        std::unique_ptr<wxInputStream> in(http.GetInputStream("/echo"));
        ASSERT_TRUE(in);
        std::string echo;
        char buffer[4096];
        while (!in->Eof()) {
            in->Read(buffer, sizeof buffer);
            echo.append(buffer, in->LastRead());
            if (in->LastRead() == 0)
                break;
        }
        EXPECT_NE(echo.find(std::string("header User-Agent: ") + c.sent + "\n"), std::string::npos) << echo;
    }
}
