// The Spreaker client's upload of a 512 MiB file to a TLS sink of the benchmark's own on
// 127.0.0.1, beside libcurl posting the same body from a read callback to the same sink. Both
// sides check that the sink received the whole announced body and the closing boundary.
#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TextUtils.h"
#include "Hosts/Spreaker.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <wx/init.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// 536870912 bytes, a whole number of the 1 MiB blocks that FilePath writes, so the file gets
// exactly this size after 512 writes.
constexpr uint64_t kFileSize = 512ull << 20;

// Made on the first call and then the same for the whole run; it holds the keys, the certificates
// and the uploaded file until main deletes it.
std::string Folder()
{
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "qs-bench-hostupload-XXXXXX").string();
        return std::string(mkdtemp(path.data()));
    }();
    return folder;
}

// Accepts TLS connections and answers each request after reading its whole body: "v2/me" with a
// user, anything else with 201. Records the last body's length and its last bytes.
class TlsSink {
public:
    // Builds a small certificate chain with the openssl tool, loads it, listens, and starts
    // accepting last, when the context, listener and port are set. A failing step leaves IsReady
    // false, and the benchmarks then skip with an error.
    TlsSink()
    {
        const std::string f = Folder();
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        std::ofstream(f + "/san.cnf") << "subjectAltName=IP:127.0.0.1\n";
        const std::string quiet = " >/dev/null 2>&1";
        // The order matters: the CA first, then the server's key and request, then the certificate
        // signed from both. The && stops at the first command that doesn't exit with 0. The keys
        // have no passphrase, as nobody is there to type one.
        m_ready = system(("openssl req -x509" + ec + "-days 1 -subj /CN=Bench-CA -keyout " + f + "/ca.key -out " + f + "/ca.pem" + quiet).c_str()) == 0
            && system(("openssl req" + ec + "-subj /CN=127.0.0.1 -keyout " + f + "/server.key -out " + f + "/server.csr" + quiet).c_str()) == 0
            && system(("openssl x509 -req -days 1 -in " + f + "/server.csr -CA " + f + "/ca.pem -CAkey " + f
                   + "/ca.key -CAcreateserial -extfile " + f + "/san.cnf -out " + f + "/server.pem" + quiet).c_str())
                == 0;
        if (!m_ready)
            return;
        m_context = SSL_CTX_new(TLS_server_method());
        m_ready = SSL_CTX_use_certificate_file(m_context, (f + "/server.pem").c_str(), SSL_FILETYPE_PEM) == 1
            && SSL_CTX_use_PrivateKey_file(m_context, (f + "/server.key").c_str(), SSL_FILETYPE_PEM) == 1;
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so the system picks a free one; getsockname then reads back which it
        // was, for GetPort.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        m_ready = m_ready && bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && listen(m_listener, 16) == 0 && getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        m_port = ntohs(address.sin_port);
        // The detached threads use this object until the process ends, which holds because Sink()
        // keeps it as a static.
        if (m_ready)
            std::thread([this] { Accept(); }).detach();
    }

    bool IsReady() const { return m_ready; }
    int GetPort() const { return m_port; }
    std::string GetCAFile() const { return Folder() + "/ca.pem"; }
    uint64_t LastBodyLength() const { return m_lastLength; }
    bool LastBodyClosed() const { return m_lastClosed; }

private:
    void Accept()
    {
        for (;;) {
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            // A thread per connection, so a client that opens a second connection while the first
            // is still open isn't blocked.
            std::thread([this, fd] { Serve(fd); }).detach();
        }
    }

    // Handles the requests of one connection in turn until the peer closes it or a read fails. The
    // head string carries bytes from one round to the next, since a read can end in the middle of
    // a request or beyond it.
    void Serve(int fd)
    {
        SSL* ssl = SSL_new(m_context);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            // Each connection has a thread of its own and so its own 64 KiB buffer, which stays
            // off the stack.
            static thread_local char buffer[1 << 16];
            std::string head;
            for (;;) {
                size_t end;
                while ((end = head.find("\r\n\r\n")) == std::string::npos) {
                    const int n = SSL_read(ssl, buffer, sizeof buffer);
                    if (n <= 0)
                        goto done;
                    head.append(buffer, size_t(n));
                }
                // What was read past the blank line is already body. The head keeps the line break
                // of its last header, hence + 2 there and + 4 here.
                std::string rest = head.substr(end + 4);
                head.resize(end + 2);
                std::string lower = head;
                for (char& c : lower)
                    c = char(tolower(c));
                // Header names ignore case, so the search runs on a lowered copy. The leading line
                // break ties the match to the start of a line, and 17 is the length of the
                // searched text; strtoull skips the space after the colon. Without the header the
                // length is 0.
                const size_t at = lower.find("\r\ncontent-length:");
                const uint64_t length = at == std::string::npos ? 0 : strtoull(lower.c_str() + at + 17, nullptr, 10);
                uint64_t received = std::min<uint64_t>(rest.size(), length);
                std::string tail = rest.substr(0, size_t(received));
                while (received < length) {
                    // Never asks for more than the body still lacks, so this loop can't swallow
                    // the start of a following request.
                    const int n = SSL_read(ssl, buffer, int(std::min<uint64_t>(sizeof buffer, length - received)));
                    if (n <= 0)
                        goto done;
                    received += uint64_t(n);
                    tail.append(buffer, size_t(n));
                    // Only the end of the body matters for the boundary check, so the tail is cut
                    // to its last 64 bytes once it passes 256, instead of collecting 512 MiB. The
                    // threshold spares an erase after small reads.
                    if (tail.size() > 256)
                        tail.erase(0, tail.size() - 64);
                }
                const bool me = head.find(" /v2/me ") != std::string::npos;
                // Requests without a body, such as the user query, leave the record of the last
                // upload untouched. It is stored before the reply goes out, so a client that has
                // the reply finds it in place; the fields are atomic because another thread reads
                // them.
                if (length > 0) {
                    m_lastLength = received;
                    const std::string closing = std::string("\r\n--") + HostClient::kBoundary + "--\r\n";
                    m_lastClosed = tail.size() >= closing.size()
                        && tail.compare(tail.size() - closing.size(), closing.size(), closing) == 0;
                }
                const std::string body = me ? R"({"response":{"user":{"user_id":1}}})" : "{}";
                const std::string reply = std::string(me ? "HTTP/1.1 200 OK" : "HTTP/1.1 201 Created")
                    + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
                SSL_write(ssl, reply.data(), int(reply.size()));
                // Bytes beyond this body open the next request: with 150 bytes in rest and a
                // length of 100, the last 50 become the new head.
                head = rest.size() > length ? rest.substr(size_t(length)) : std::string();
            }
        }
    done:
        SSL_shutdown(ssl);
        SSL_free(ssl);
        close(fd);
    }

    SSL_CTX* m_context = nullptr;
    int m_listener = -1;
    int m_port = 0;
    bool m_ready = false;
    std::atomic<uint64_t> m_lastLength { 0 };
    std::atomic<bool> m_lastClosed { false };
};

TlsSink& Sink()
{
    static TlsSink sink;
    return sink;
}

// Writes the file on the first call; both benchmarks ask for it before their timed loop. The block
// has varied but repeatable bytes: index 1 gives 2654435761 >> 13 = 324027, whose low byte is 187.
std::string FilePath()
{
    static const std::string path = [] {
        const std::string file = Folder() + "/episode.mp3";
        FILE* out = fopen(file.c_str(), "wb");
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char((i * 2654435761u) >> 13);
        for (uint64_t written = 0; written < kFileSize; written += block.size())
            fwrite(block.data(), 1, block.size(), out);
        fclose(out);
        return file;
    }();
    return path;
}

// Progress that shows nothing, driven on the uploading thread.
class QuietProgress : public ProgressHandler {
public:
    bool Update(int, const wxString&) override { return true; }
    void Finish() override { }
    bool IsDrivenByReports() const override { return true; }
};

// Points the client's configured endpoint at the sink and has CurlExchange trust the sink's own
// CA. It has to run after the sink is ready, because the port is known just then, and before the
// client is used.
void UseSink()
{
    N::Element* group = N::Config::Get(true)->GetGroup(UString("Hosts"), UString("Spreaker"));
    N::Property endpoint(UString(("127.0.0.1:" + std::to_string(Sink().GetPort())).c_str()));
    group->SetValue(UString("Endpoint"), &endpoint);
    CurlExchange::SetCAFile(Sink().GetCAFile());
}

void BM_HostUpload_Spreaker(benchmark::State& state)
{
    if (!Sink().IsReady())
        return state.SkipWithError("no TLS sink");
    UseSink();
    const std::string path = FilePath();
    QuietProgress progress;
    N::Element target(UString("Target"));
    N::Property token("bench-token"), show("1");
    target.SetValue(UString("AT"), &token);
    target.SetValue(UString("Show"), &show);
    N::Element metadata(UString("MetaData"));
    for (auto _ : state) {
        // A new client per iteration, so its setup is part of the time. The sink's record is read
        // after the upload returns; the body also has form text around the file, so a complete one
        // is longer than kFileSize.
        Spreaker client(&target);
        if (!client.UploadTrack(path, UString("T"), &target, &metadata, {}) || Sink().LastBodyLength() < kFileSize
            || !Sink().LastBodyClosed())
            return state.SkipWithError("the upload failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

// Position in a body of three parts that are sent in turn: 0 is the prefix, 1 the file, 2 the
// suffix.
struct CurlBody {
    std::string prefix, suffix;
    FILE* file = nullptr;
    size_t at = 0; // within prefix, then suffix
    int part = 0;
};

// Returns what the current part can give, which may be less than the room offered; libcurl simply
// calls again. A prefix of 300 bytes is one call of 300, and the next call starts on the file.
size_t ReadBody(char* into, size_t size, size_t count, void* data)
{
    auto* body = static_cast<CurlBody*>(data);
    // Caps a single read at 32 KiB, however large the buffer libcurl offers.
    const size_t room = std::min<size_t>(size * count, 32768);
    if (body->part == 0) {
        const size_t n = std::min(room, body->prefix.size() - body->at);
        memcpy(into, body->prefix.data() + body->at, n);
        body->at += n;
        if (body->at == body->prefix.size())
            body->part = 1, body->at = 0;
        return n;
    }
    if (body->part == 1) {
        const size_t n = fread(into, 1, room, body->file);
        if (n > 0)
            return n;
        // At the end of the file the same call goes on with the suffix, because returning 0 here
        // would tell libcurl that the body is over. The offset was reset to 0 when the prefix
        // ended, so the suffix starts at its first byte.
        body->part = 2;
    }
    const size_t n = std::min(room, body->suffix.size() - body->at);
    memcpy(into, body->suffix.data() + body->at, n);
    body->at += n;
    return n;
}

void BM_HostUpload_libcurl(benchmark::State& state)
{
    if (!Sink().IsReady())
        return state.SkipWithError("no TLS sink");
    const std::string path = FilePath();
    // The same form as the client's: its text fields, the file part's header, the closing text.
    UString fields;
    // The same text as in the Content-Type header below; the two have to match for the form to be
    // readable.
    const UString boundary("--------xXx--------");
    AppendFormDataPart(fields, boundary, UString("title"), UString("T"));
    AppendFormDataPart(fields, boundary, UString("hidden"), UString("false"));
    AppendFormDataPart(fields, boundary, UString("chapters"), UString("[]"));
    const std::string prefix = std::string(fields.c_str())
        + "--" + HostClient::kBoundary + "\r\nContent-Disposition: form-data; name=\"media_file\"; filename=\"episode.mp3\"\r\n"
          "Content-Type: application/octet-stream\r\n\r\n";
    const std::string suffix = std::string("\r\n--") + HostClient::kBoundary + "--\r\n";
    const std::string url = "https://127.0.0.1:" + std::to_string(Sink().GetPort()) + "/v2/shows/1/episodes";
    for (auto _ : state) {
        // The offset and part start at 0 and the file is opened anew, so each iteration sends the
        // body from its beginning.
        CurlBody body { prefix, suffix, fopen(path.c_str(), "rb") };
        CURL* curl = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: multipart/form-data; boundary=--------xXx--------");
        headers = curl_slist_append(headers, "Authorization: Bearer bench-token");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, Sink().GetCAFile().c_str());
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Quillstone");
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadBody);
        curl_easy_setopt(curl, CURLOPT_READDATA, &body);
        // Announced as the Content-Length, so it has to equal the sum of what ReadBody delivers;
        // the sink reads until it has this many bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(prefix.size() + kFileSize + suffix.size()));
        // Drops the reply. It has to return the full size, since libcurl takes a smaller number as
        // a write error. The plus turns the lambda into a plain function pointer, which a variadic
        // call needs.
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // libcurl doesn't copy the header list, so it may be freed only after the transfer.
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        fclose(body.file);
        if (result != CURLE_OK || status != 201 || Sink().LastBodyLength() < kFileSize || !Sink().LastBodyClosed())
            return state.SkipWithError("the reference upload failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

} // namespace

// A fixed count of three keeps the run short, as each iteration sends 512 MiB: 1.5 GiB per
// benchmark.
BENCHMARK(BM_HostUpload_Spreaker)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HostUpload_libcurl)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    wxInitializer wx;
    // Done here while the sink's threads don't exist yet; the sink is made when a benchmark first
    // asks for it.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("upload of 512 MiB over TLS (libcurl's time / ours)", "BM_HostUpload_libcurl", "BM_HostUpload_Spreaker");
    benchmark::Shutdown();
    N::Config::ReleaseAll();
    // Last, because the sink's certificates and the uploaded file are in this folder.
    std::filesystem::remove_all(Folder());
    return 0;
}
