// The update module against a loopback update service of the test's own: the request it sends,
// how it reads the replies, the package download with its signature, the hand-over at quit, and
// the transport rules (https with the certificate checked; plain http only to the loopback).
#include "UpdateTestSupport.h"

#include "Foundation/Text/ProductInfo.h"
#include "Platform/SystemInfo.h"

#include <wx/utils.h>

#include <sys/stat.h>

using namespace UpdateTest;

namespace {

// Runs the update jobs without a dialog and checks what they leave in UpdateState, the settings,
// the download folder, the server's request log and the recorded launches. RunJob takes 0 for the
// user's check, 1 for the download, 2 for an install while the program runs and -1 for the
// background check. A check leaves the URI that the download needs, and a verified download leaves
// the package path that InstallOnQuit hands on. State, settings and served replies outlast a job,
// so tests with several cases reset or overwrite them before each one.
const char* const kNotes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Update URI=\"/get/Quillstone-2.1.deb\">Version 2.1\nFaster export</Update>\n";

// The form in which the check stores "LastCheck" and "LastManual", so the strings can be compared
// directly.
std::string Today() { return wxDateTime::Now().Format("%Y-%m-%d").utf8_string(); }

class UpdateNet : public UpdateFixture {
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        ASSERT_TRUE(m_server.IsRunning());
        ASSERT_TRUE(m_key.IsOk()) << "openssl could not make an Ed25519 key";
        // A plain http address, which the transport rules accept only because it is the loopback.
        SetSetting("Server", m_server.GetUrl());
        SetSetting("PublicKey", m_key.GetPublicKey());
    }

    // A package the server offers at /get/<name>, signed unless told otherwise.
    void OfferPackage(const std::string& bytes, const std::string& signature)
    {
        // The three names belong together: the notes point to /get/Quillstone-2.1.deb, and the
        // worker looks for the signature at that path with ".sig" added. A later call replaces all
        // three replies.
        m_server.Serve("updatecheck", kNotes);
        m_server.Serve("get/Quillstone-2.1.deb", bytes);
        m_server.Serve("get/Quillstone-2.1.deb.sig", signature);
    }

    // Checks and downloads as the user would: the check sets the URI the download takes.
    void CheckAndDownload()
    {
        RunJob(0);
        // A failed ASSERT leaves only this helper: the download is skipped, but the calling test
        // goes on.
        ASSERT_EQ(UpdateState::Get().GetUpdateUri(), "/get/Quillstone-2.1.deb");
        RunJob(1);
    }

    UpdateServer m_server;
    SigningKey m_key;
};

} // namespace

TEST_F(UpdateNet, TheCheckNamesNeitherTheComputerNorTheUser)
{
    m_server.Serve("updatecheck", kNotes);
    RunJob(0);
    const std::string requests = m_server.GetRequests();
    // rfind with position 0 looks at the start alone, so the check must be the first request in
    // the log.
    EXPECT_EQ(requests.rfind("GET /updatecheck HTTP/1.1\n", 0), 0u) << requests;
    const size_t at = requests.find("User-Agent: ");
    ASSERT_NE(at, std::string::npos) << requests;
    // "User-Agent: " is 12 characters long. With the header at 30 and its line end at 60, the
    // value starts at 42 and is 60 - 30 - 12 = 18 long.
    const std::string agent = requests.substr(at + 12, requests.find('\n', at) - at - 12);
    // Four fields, each ended by "|": the version, nothing, the system, the language (unset).
    EXPECT_EQ(agent, (GetProductVersion().ToWxString() + "||" + GetOSVersionString().ToWxString() + "||").utf8_string());
    for (const wxString& name : { wxGetHostName(), wxGetFullHostName(), GetComputerName().ToWxString(), wxGetUserId(),
             wxGetUserName() }) {
        // Very short names could turn up by chance: a user called "up" would be found in
        // "/updatecheck".
        if (name.length() <= 2)
            continue;
        EXPECT_EQ(requests.find(name.utf8_string()), std::string::npos) << name << "\n" << requests;
    }
}

TEST_F(UpdateNet, RepliesSetTheStatusAndAnyAnswerStoresTheDates)
{
    // The last field says whether both dates are stored. Even an unreadable reply counts as an
    // answer, so only the 503 leaves them empty.
    const struct {
        const char* body;
        const char* status; // null: 200
        const char* text;
        const char* uri;
        bool stored;
    } cases[] = {
        { kNotes, nullptr, "Version 2.1\r\nFaster export", "/get/Quillstone-2.1.deb", true },
        { "<?xml version=\"1.0\"?><Update/>", nullptr, "No update available at this time.", "", true },
        { "<?xml version=\"1.0\"?><Other URI=\"/x.deb\">notes</Other>", nullptr, "No update available at this time.",
            "", true },
        // Not XML: the second byte is no "?".
        { "Version 2.1 is out", nullptr, "Failed to check for update: the server's reply could not be read.", "", true },
        { "<?xml version=\"1.0\"?><Update URI=\"/x.deb\">unclosed", nullptr,
            "Failed to check for update: the server's reply could not be read.", "", true },
        // A package elsewhere is not offered.
        { "<?xml version=\"1.0\"?><Update URI=\"https://elsewhere.example/x.deb\">New</Update>", nullptr, "New", "",
            true },
        { "busy", "503", "Failed to check for update (Code: 503)", "", false },
    };
    for (const auto& c : cases) {
        UpdateState::Get().Reset();
        // A date left by the case before would hide a check that stored none, and would fail the
        // 503 case, which expects none.
        RemoveSetting("LastCheck");
        RemoveSetting("LastManual");
        m_server.Serve("updatecheck", c.body);
        // Written for each case, because a status once served stays until it is replaced.
        m_server.Serve("updatecheck.status", c.status ? c.status : "200");
        RunJob(0);
        const UpdateState& state = UpdateState::Get();
        // The line break of the notes arrives as "\n" and is kept as "\r\n".
        EXPECT_EQ(state.GetStatusText(), c.text) << c.body;
        // For the package on another host the text "New" is still shown, but the URI stays empty,
        // so there is nothing to download.
        EXPECT_EQ(state.GetUpdateUri(), c.uri) << c.body;
        EXPECT_FALSE(state.busy.load());
        EXPECT_EQ(GetSetting("LastCheck"), c.stored ? Today() : "") << c.body;
        EXPECT_EQ(GetSetting("LastManual"), c.stored ? Today() : "") << c.body;
    }
    // No server at that path at all.
    UpdateState::Get().Reset();
    SetSetting("Server", m_server.GetUrl() + "/");
    m_server.Serve("updatecheck.status", "404");
    RunJob(0);
    EXPECT_EQ(UpdateState::Get().GetStatusText(), "Failed to check for update (Code: 404)");
}

TEST_F(UpdateNet, BackgroundChecksFindUpdatesOnlyInAutomaticMode)
{
    m_server.Serve("updatecheck", kNotes);
    // Takes the mode from the settings into the state. No "Mode" is stored here, which counts as
    // automatic.
    AutoUpdateDialog::LoadSettings();
    RunJob(-1);
    UpdateState& state = UpdateState::Get();
    EXPECT_TRUE(state.updateFound.load());
    EXPECT_EQ(state.GetStatusText(), "Version 2.1\r\nFaster export");
    EXPECT_EQ(GetSetting("LastCheck"), Today());
    // "LastManual" belongs to checks the user asked for; a background check leaves it alone.
    EXPECT_EQ(GetSetting("LastManual"), "");

    // Manual mode: only the date is recorded.
    state.Reset();
    // Without this the date from the automatic half would satisfy the last check of the manual
    // half.
    RemoveSetting("LastCheck");
    SetSetting("Mode", "Manual");
    // The setting alone changes nothing in the running state; it has to be loaded again.
    AutoUpdateDialog::LoadSettings();
    RunJob(-1);
    EXPECT_FALSE(state.updateFound.load());
    EXPECT_EQ(state.GetStatusText(), "");
    EXPECT_EQ(state.GetUpdateUri(), "");
    EXPECT_EQ(GetSetting("LastCheck"), Today());
    // Only one per run.
    EXPECT_FALSE(AutoUpdateDialog::IsCheckDue(-1));
    // A background check leaves the user's work running.
    state.busy = true;
    // Called directly, since IsCheckDue has just declined another background check. The busy flag
    // stands for the user's own job, which the end of this one must not clear.
    UpdateThread::Run(-1);
    EXPECT_TRUE(state.busy.load());
}

TEST_F(UpdateNet, AVerifiedPackageIsKeptPrivateAndHandedToTheInstallerAtQuit)
{
    const std::string package(100000, 'p');
    OfferPackage(package, m_key.Sign(package));
    CheckAndDownload();
    UpdateState& state = UpdateState::Get();
    EXPECT_EQ(state.GetStatusText(), "Downloaded. Select 'Close' to continue working and update on quit.");
    EXPECT_EQ(state.progress.load(), 1000);
    // The URI is used up once the package is held, so it is not offered for download again.
    EXPECT_EQ(state.GetUpdateUri(), "");
    const std::string path = AutoUpdateDialog::GetPackagePath().utf8_string();
    const std::string cache = GetUserCacheFolder(false).c_str();
    // The package lies in a folder of its own whose name starts with "update-", and keeps the file
    // name from the URI.
    ASSERT_EQ(path.rfind(cache + "/update-", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.rfind('/')), "/Quillstone-2.1.deb");
    EXPECT_EQ(ReadFile(path), package);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission and special bits: 0600 lets only the
    // owner read and write.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // Cutting the path at its last slash gives the folder, where 0700 keeps other users from
    // listing or replacing the file.
    ASSERT_EQ(stat(path.substr(0, path.rfind('/')).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_NE(m_server.GetRequests().find("GET /get/Quillstone-2.1.deb.sig "), std::string::npos);

    EXPECT_TRUE(Launches().empty());
    AutoUpdateDialog::InstallOnQuit();
    // Must hold before the next line indexes the first launch.
    ASSERT_EQ(Launches().size(), 1u);
    EXPECT_EQ(Launches()[0], "xdg-open " + path);
}

TEST_F(UpdateNet, APackageChangedAfterTheDownloadIsNotHandedOn)
{
    const std::string package(5000, 'p');
    OfferPackage(package, m_key.Sign(package));
    CheckAndDownload();
    const std::string path = AutoUpdateDialog::GetPackagePath().utf8_string();
    ASSERT_FALSE(path.empty());
    // The download has already been verified, so only a second check at the hand-over can notice
    // the 8 added bytes.
    WriteFile(path, package + "appended");
    AutoUpdateDialog::InstallOnQuit();
    EXPECT_TRUE(Launches().empty());
    // A refused package is both forgotten and deleted, so a later quit cannot pick it up.
    EXPECT_TRUE(AutoUpdateDialog::GetPackagePath().empty());
    EXPECT_TRUE(DownloadedFiles().empty());

    // Installing while the program runs says why.
    OfferPackage(package, m_key.Sign(package));
    CheckAndDownload();
    ASSERT_FALSE(AutoUpdateDialog::GetPackagePath().empty());
    WriteFile(AutoUpdateDialog::GetPackagePath().utf8_string(), "other");
    // Makes the same check as the quit, but leaves the reason in the status text.
    RunJob(2);
    EXPECT_TRUE(Launches().empty());
    EXPECT_EQ(UpdateState::Get().GetStatusText(), "The update package failed its signature check.");
}

TEST_F(UpdateNet, FailedDownloadsLeaveNoFile)
{
    const std::string package(70000, 'p');
    SigningKey otherKey;
    ASSERT_TRUE(otherKey.IsOk());
    // The URI afterwards tells the failures apart. A signature that does not match drops it; a
    // missing signature or a short body keeps it, so the same download can be tried again.
    const struct {
        const char* what;
        // The damaged one is 64 bytes, the size of an Ed25519 signature, so a test of its length
        // alone would let it through.
        std::string signature;
        const char* length; // announced instead of the real one; null: the real one
        const char* signatureStatus;
        const char* text;
        const char* uriAfter;
    } cases[] = {
        { "another key", otherKey.Sign(package), nullptr, "200", "The update package failed its signature check.", "" },
        { "damaged signature", std::string(64, 's'), nullptr, "200", "The update package failed its signature check.",
            "" },
        { "no signature", m_key.Sign(package), nullptr, "404", "Failed to download update: the package has no signature.",
            "/get/Quillstone-2.1.deb" },
        { "signature not served", m_key.Sign(package), nullptr, "500",
            "Failed to download update: its signature could not be fetched (Code: 500)", "/get/Quillstone-2.1.deb" },
        { "length mismatch", m_key.Sign(package), "80000", "200",
            "Failed to download update: the package arrived incomplete.", "/get/Quillstone-2.1.deb" },
    };
    for (const auto& c : cases) {
        UpdateState::Get().Reset();
        OfferPackage(package, c.signature);
        m_server.Serve("get/Quillstone-2.1.deb.sig.status", c.signatureStatus);
        // In the length case 80000 bytes are announced and 70000 sent, so the body ends 10000
        // short. The other cases write the real size, which also replaces an earlier false one.
        m_server.Serve("get/Quillstone-2.1.deb.length", c.length ? c.length : std::to_string(package.size()));
        // The short body ends only after the reply's status has been taken.
        m_server.Serve("get/Quillstone-2.1.deb.pace", c.length ? "30" : "0");
        CheckAndDownload();
        const UpdateState& state = UpdateState::Get();
        EXPECT_EQ(state.GetStatusText(), c.text) << c.what;
        EXPECT_EQ(state.GetUpdateUri(), c.uriAfter) << c.what;
        EXPECT_TRUE(AutoUpdateDialog::GetPackagePath().empty()) << c.what;
        EXPECT_TRUE(DownloadedFiles().empty()) << c.what;
    }
    AutoUpdateDialog::InstallOnQuit();
    EXPECT_TRUE(Launches().empty());
}

TEST_F(UpdateNet, ACancelledDownloadLeavesNoFile)
{
    const std::string package(2000000, 'p');
    OfferPackage(package, m_key.Sign(package));
    m_server.Serve("get/Quillstone-2.1.deb.pace", "20");
    RunJob(0);
    UpdateState& state = UpdateState::Get();
    // Set before the job starts: a worker that finds the flag cleared takes it for a cancelled job
    // and does nothing.
    state.busy = true;
    // Besides answering whether the job is due, this call starts the worker.
    ASSERT_TRUE(AutoUpdateDialog::IsCheckDue(1));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // No event loop is needed here, since the worker updates the progress from its own thread.
    while (state.progress.load() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(state.progress.load(), 0);
    // Shows that a partial file does exist now, which gives the empty folder at the end its
    // meaning.
    EXPECT_FALSE(DownloadedFiles().empty());
    // The busy flag alone (as when the dialog goes): the worker stops after its current piece.
    state.busy = false;
    UpdateThread::Join(false);
    // Below 1000 the worker was stopped on the way and did not simply finish first.
    EXPECT_LT(state.progress.load(), 1000);
    EXPECT_TRUE(AutoUpdateDialog::GetPackagePath().empty());
    EXPECT_TRUE(DownloadedFiles().empty());
    // No message: the field keeps what it showed.
    EXPECT_EQ(state.GetStatusText(), "");
    // A cancelled download can be started again without a new check.
    EXPECT_EQ(state.GetUpdateUri(), "/get/Quillstone-2.1.deb");
}

TEST_F(UpdateNet, HttpsNeedsATrustedCertificateAndHttpTheLoopback)
{
    TempDir pki;
    // Puts the path in single quotes, because it goes into a shell command line.
    const auto file = [&](const char* name) { return "'" + pki.File(name) + "'"; };
    // A certificate authority of the test's own, a server certificate it signed for 127.0.0.1,
    // and a self-signed one nobody trusts.
    WriteFile(pki.File("san.cnf"), "subjectAltName=IP:127.0.0.1\n");
    const bool made
        = RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=Test-CA -keyout " + file("ca.key")
              + " -out " + file("ca.pem"))
            == 0
        && RunCommand("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + file("server.key") + " -out "
               + file("server.csr"))
            == 0
        && RunCommand("openssl x509 -req -days 1 -in " + file("server.csr") + " -CA " + file("ca.pem") + " -CAkey "
               + file("ca.key") + " -CAcreateserial -extfile " + file("san.cnf") + " -out " + file("server.pem"))
            == 0
        && RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
               "subjectAltName=IP:127.0.0.1 -keyout "
               + file("self.key") + " -out " + file("self.pem"))
            == 0;
    // Without certificates there is nothing to test, so a failing openssl command skips the test.
    if (!made)
        GTEST_SKIP() << "openssl could not make the test certificates";

    UpdateServer trusted(pki.File("server.pem"), pki.File("server.key"));
    UpdateServer untrusted(pki.File("self.pem"), pki.File("self.key"));
    ASSERT_TRUE(trusted.IsRunning() && untrusted.IsRunning());
    trusted.Serve("updatecheck", kNotes);
    untrusted.Serve("updatecheck", kNotes);
    // Only the test's own authority is named: it vouches for server.pem, while nothing vouches for
    // self.pem.
    CurlExchange::SetCAFile(pki.File("ca.pem"));

    // Where no HTTP reply came at all, the message carries a negative code in place of the HTTP
    // status.
    const struct {
        std::string server;
        const char* text;
    } cases[] = {
        { trusted.GetTlsUrl(), "Version 2.1\r\nFaster export" },
        { untrusted.GetTlsUrl(), "Failed to check for update (Code: -1202)" },
        // Plain http to anything but the loopback is refused before any connection.
        { "http://www.quillstone.example", "Failed to check for update (Code: -1002)" },
    };
    for (const auto& c : cases) {
        UpdateState::Get().Reset();
        SetSetting("Server", c.server);
        RunJob(0);
        EXPECT_EQ(UpdateState::Get().GetStatusText(), c.text) << c.server;
    }
    // The connection is given up during the TLS handshake, so not even the request line or the
    // User-Agent reaches the server.
    EXPECT_EQ(untrusted.GetRequests(), "");

    // The package comes over the same trusted connection.
    UpdateState::Get().Reset();
    // The last case left the refused http address in the settings.
    SetSetting("Server", trusted.GetTlsUrl());
    const std::string package(40000, 'p');
    trusted.Serve("get/Quillstone-2.1.deb", package);
    // This server shares no replies with m_server and needs its own package and signature; the key
    // is still the one SetUp stored.
    trusted.Serve("get/Quillstone-2.1.deb.sig", m_key.Sign(package));
    RunJob(0);
    RunJob(1);
    EXPECT_EQ(UpdateState::Get().GetStatusText(),
        "Downloaded. Select 'Close' to continue working and update on quit.");
}
