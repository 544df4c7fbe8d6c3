// The update module without a network: the due rule over stored dates, the one background check
// per run, the poll that waits for modal work, and the readers of replies, addresses and
// signatures.
#include "UpdateTestSupport.h"

#include "App/Update/PackageSignature.h"
#include "App/Update/UpdateReply.h"
#include "Foundation/Network/Net/ClosedLoopbackPort.h"
#include "Foundation/Prompts/InfoDialog.h"

#include <wx/base64.h>

#include <cstring>
#include <unistd.h>

using namespace UpdateTest;

namespace {

// The clock handed to the module. TestNow returns whatever stands here, so a test moves the time
// by assigning it.
wxDateTime s_now;
wxDateTime TestNow() { return s_now; }

// The text is read as local time, so "00:00" is the start of a local day. The cases around
// midnight depend on that.
wxDateTime At(const char* text)
{
    wxDateTime date;
    date.ParseFormat(text, "%Y-%m-%d %H:%M");
    return date;
}

} // namespace

using UpdateDue = UpdateFixture;

// Whole calendar days are counted from the later of the two stored dates. From 2026-03-01, the
// check is not due at 23:59 on the 4th (three days) and becomes due one minute later, at the start
// of the fourth day.
TEST_F(UpdateDue, FollowsTheStoredDatesInWholeDays)
{
    // A manual date alone does not hold the check back: "2026-03-04" without a last check is due
    // one day later. The row with "2026-03-01x" is only one day old, so it is due because the
    // trailing letter makes the date unreadable, not because of its age.
    const struct {
        const char* lastCheck; // null: not stored
        const char* lastManual;
        const char* now;
        bool due;
    } cases[] = {
        { "2026-03-01", nullptr, "2026-03-04 23:59", false },
        { "2026-03-01", nullptr, "2026-03-05 00:00", true },
        { "2026-03-01", nullptr, "2026-03-01 12:00", false },
        { nullptr, nullptr, "2026-03-05 00:00", true },
        { nullptr, "2026-03-04", "2026-03-05 00:00", true },
        { "yesterday", nullptr, "2026-03-05 00:00", true },
        { "2026-03-01x", nullptr, "2026-03-02 00:00", true },
        // A date later than today: the clock was wrong at the last check.
        { "2026-03-06", nullptr, "2026-03-05 12:00", true },
        // A later manual check takes the place of the last check.
        { "2026-02-01", "2026-03-03", "2026-03-05 00:00", false },
        { "2026-02-01", "2026-03-01", "2026-03-05 00:00", true },
        { "2026-03-03", "2026-02-01", "2026-03-05 00:00", false },
    };
    // Set once for all rows, which then change only s_now. TearDown sets the hook back to null.
    GetUpdateHooks().Now = &TestNow;
    for (const auto& c : cases) {
        // Settings are loaded once per module state, so without the reset each row would see the
        // result of the first one.
        UpdateState::Get().Reset();
        // Both dates go first, because a null in the table means "not stored" and the previous row
        // may have left a value.
        RemoveSetting("LastCheck");
        RemoveSetting("LastManual");
        if (c.lastCheck)
            SetSetting("LastCheck", c.lastCheck);
        if (c.lastManual)
            SetSetting("LastManual", c.lastManual);
        // The time must be in place before the load, which is where checkDue gets its value.
        s_now = At(c.now);
        AutoUpdateDialog::LoadSettings();
        EXPECT_EQ(UpdateState::Get().checkDue.load(), c.due)
            << (c.lastCheck ? c.lastCheck : "-") << " " << (c.lastManual ? c.lastManual : "-") << " " << c.now;
    }
}

// The state reports the later of the two dates as the last check: the stored 2026-02-01 is hidden
// by the manual check of 2026-03-03.
TEST_F(UpdateDue, ALaterManualCheckIsTheLastCheckAndSettingsLoadOnce)
{
    SetSetting("Mode", "Manual");
    SetSetting("LastCheck", "2026-02-01");
    SetSetting("LastManual", "2026-03-03");
    AutoUpdateDialog::LoadSettings();
    UpdateState& state = UpdateState::Get();
    EXPECT_FALSE(state.automatic.load());
    EXPECT_EQ(state.GetLastCheck().Format("%Y-%m-%d"), "2026-03-03");
    EXPECT_EQ(state.GetLastManualCheck().Format("%Y-%m-%d"), "2026-03-03");
    // Later changes count only in the next run.
    SetSetting("Mode", "Auto");
    // No reset before this load, so it must leave the state as it was, although "Mode" now says
    // "Auto".
    AutoUpdateDialog::LoadSettings();
    EXPECT_FALSE(state.automatic.load());

    const struct {
        const char* mode;
        bool automatic;
    } modes[] = { { "Auto", true }, { "Manual", false }, { "manual", true }, { "", true } };
    // Only the exact text "Manual" turns automatic mode off. Another spelling, such as "manual",
    // and an empty value leave it on.
    for (const auto& m : modes) {
        state.Reset();
        SetSetting("Mode", m.mode);
        AutoUpdateDialog::LoadSettings();
        EXPECT_EQ(state.automatic.load(), m.automatic) << m.mode;
    }
}

// IsCheckDue(-1) is the poll and also starts the check. SetUp has removed the stored dates, so a
// check is due at the first call.
TEST_F(UpdateDue, OneBackgroundCheckPerRunAtMost)
{
    // Nothing listens there: the check fails quietly, as a background check does.
    SetSetting("Server", "http://127.0.0.1:" + std::to_string(GetClosedLoopbackPort()));
    EXPECT_TRUE(AutoUpdateDialog::IsCheckDue(-1));
    // Called while the worker may still be running, and again after the join: neither a running
    // nor a finished check lets a second one start.
    EXPECT_FALSE(AutoUpdateDialog::IsCheckDue(-1));
    // Waits for the worker, so that the status text and the stored date are read after its last
    // change.
    UpdateThread::Join(false);
    EXPECT_FALSE(AutoUpdateDialog::IsCheckDue(-1));
    EXPECT_TRUE(UpdateState::Get().GetStatusText().empty());
    // The failed check stored no date.
    EXPECT_EQ(GetSetting("LastCheck"), "");
}

// The poll returns true both when it holds a finding back and when it hands it over. Only
// updateFound tells the two apart, so it is looked at after each poll.
TEST_F(UpdateDue, AFoundUpdateWaitsForModalWork)
{
    // With today's date stored no check is due by date, so a true from the poll can come only from
    // updateFound. The real clock serves here, as no Now hook is set.
    SetSetting("LastCheck", wxDateTime::Now().Format("%Y-%m-%d").utf8_string());
    UpdateState& state = UpdateState::Get();
    AutoUpdateDialog::LoadSettings();
    state.updateFound = true;
    {
        int dialog = 0;
        // The marker lasts until the end of the block. Meanwhile the finding must stay set, or it
        // would be lost to the later polls.
        ModalDialogMarker::Scope marker(&dialog);
        EXPECT_TRUE(AutoUpdateDialog::IsCheckDue(-1));
        EXPECT_TRUE(state.updateFound.load());
    }
    {
        ConsoleProgress* run = new ConsoleProgress(wxString());
        EXPECT_TRUE(AutoUpdateDialog::IsCheckDue(-1));
        EXPECT_TRUE(state.updateFound.load());
        // Deleted before the next poll, which must find no modal work left.
        delete run;
    }
    // With nothing modal the poll takes the finding and clears it, so the call after it has
    // nothing to report.
    EXPECT_TRUE(AutoUpdateDialog::IsCheckDue(-1));
    EXPECT_FALSE(state.updateFound.load());
    EXPECT_FALSE(AutoUpdateDialog::IsCheckDue(-1));
    // In manual mode a finding opens nothing.
    state.updateFound = true;
    state.automatic = false;
    EXPECT_FALSE(AutoUpdateDialog::IsCheckDue(-1));
}

// "parsed" means well-formed XML with a declaration, "isUpdate" that the root element is Update.
// With another root the address and notes stay empty, even when the reply holds both. A missing
// URI is no error, and a line feed in the notes becomes CR LF.
TEST(UpdateReply, ReadsTheUriAndTheNotes)
{
    const struct {
        const char* body;
        bool parsed, isUpdate;
        const char* uri;
        const char* notes;
    } cases[] = {
        { "<?xml version=\"1.0\"?><Update URI=\"/get/q.deb\">line one\nline two</Update>", true, true, "/get/q.deb",
            "line one\r\nline two" },
        { "<?xml version=\"1.0\"?><Update>Only notes</Update>", true, true, "", "Only notes" },
        { "<?xml version=\"1.0\"?><Update URI=\"/a\" Other=\"x\"/>", true, true, "/a", "" },
        // The first-child chain: the first text reached.
        { "<?xml version=\"1.0\"?><Update URI=\"/a\"><p><b>bold</b> plain</p></Update>", true, true, "/a", "bold" },
        { "<?xml version=\"1.0\"?><Other URI=\"/a\">notes</Other>", true, false, "", "" },
        { "<Update URI=\"/a\">no declaration</Update>", false, false, "", "" },
        { "<?xml version=\"1.0\"?><Update URI=\"/a\">cut", false, false, "", "" },
        { "x", false, false, "", "" },
        { "", false, false, "", "" },
    };
    for (const auto& c : cases) {
        const UpdateReply reply = ReadUpdateReply(c.body, strlen(c.body));
        EXPECT_EQ(reply.parsed, c.parsed) << c.body;
        EXPECT_EQ(reply.isUpdate, c.isUpdate) << c.body;
        EXPECT_EQ(reply.uri, c.uri) << c.body;
        EXPECT_EQ(reply.notes, wxString::FromUTF8(c.notes)) << c.body;
    }
}

// Only a plain path is accepted, with or without a leading slash. A colon after a slash is part of
// the path, but before one it would end a scheme. Two leading slashes would name another host, and
// a line break could add a header to the request.
TEST(UpdateReply, PackageUrisStayOnTheUpdateServer)
{
    const struct {
        const char* uri;
        bool safe;
    } cases[] = {
        { "/downloads/Quillstone-2.1.deb", true },
        { "downloads/q.deb", true },
        { "/a:b/q.deb", true },
        { "", false },
        { "https://elsewhere.example/q.deb", false },
        { "file:///etc/passwd", false },
        { "//elsewhere.example/q.deb", false },
        { "/downloads/../q.deb", false },
        { "/q.deb\r\nX-Header: 1", false },
        { "/q.deb\n", false },
        { "/q.deb?token=1", false },
        { "/q.deb#part", false },
        { "\\\\host\\q.deb", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafePackageUri(c.uri), c.safe) << c.uri;
}

// The scheme is compared without regard to case. Plain http needs a literal loopback address:
// "localhost" is refused, and so is a host name that merely begins with 127.0.0.1. Text before an
// "@" is user information and not the host, so such addresses are refused under either scheme.
// Ports 0 and 99999 lie outside 1 to 65535.
TEST(UpdateServerAddress, HttpsAnywhereAndPlainHttpOnlyToLoopback)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        { "https://www.quillstone.example", true },
        { "https://updates.example:8443/base", true },
        { "HTTPS://www.quillstone.example", true },
        { "http://127.0.0.1:8080", true },
        { "http://[::1]:8080", true },
        { "http://127.0.0.1", true },
        { "http://www.quillstone.example", false },
        { "http://localhost:8080", false },
        { "http://127.0.0.1.example:80", false },
        { "http://127.0.0.1@evil.example", false },
        { "https://user@www.quillstone.example", false },
        { "https://", false },
        { "https://host:0", false },
        { "https://host:99999", false },
        { "ftp://www.quillstone.example", false },
        { "www.quillstone.example", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoUpdateDialog::IsAllowedServer(c.url), c.allowed) << c.url;
    // The built-in default has to pass the same rule as a configured server.
    EXPECT_TRUE(AutoUpdateDialog::IsAllowedServer(AutoUpdateDialog::GetDefaultServer()));
}

TEST(UpdatePackageSignature, VerifiesOnlyTheSignedBytesUnderTheKey)
{
    SigningKey key, otherKey;
    // Both keys come from the openssl program, so a failure there ends the test here with its own
    // message.
    ASSERT_TRUE(key.IsOk() && otherKey.IsOk()) << "openssl could not make an Ed25519 key";
    const std::string package = "package bytes\x01\x02";
    const std::string signature = key.Sign(package);
    ASSERT_EQ(signature.size(), 64u);
    const wxString publicKey = key.GetPublicKey();
    EXPECT_TRUE(VerifyEd25519Signature(package.data(), package.size(), signature, publicKey));
    EXPECT_FALSE(VerifyEd25519Signature(package.data(), package.size() - 1, signature, publicKey));
    EXPECT_FALSE(VerifyEd25519Signature(package.data(), package.size(), signature, otherKey.GetPublicKey()));
    std::string damaged = signature;
    // One flipped bit among the 64 bytes. The next case drops a byte instead, so the length is
    // wrong as well.
    damaged[10] ^= 1;
    EXPECT_FALSE(VerifyEd25519Signature(package.data(), package.size(), damaged, publicKey));
    EXPECT_FALSE(VerifyEd25519Signature(package.data(), package.size(), signature.substr(1), publicKey));
    // The raw 32-byte form of the key is the last 32 bytes of its DER form.
    size_t failed = 0;
    const wxMemoryBuffer der = wxBase64Decode(publicKey, wxBase64DecodeMode_Strict, &failed);
    ASSERT_EQ(der.GetDataLen(), 44u);
    // 44 bytes of DER are 12 bytes of header and the 32 of the key, so the raw key starts at
    // offset 12.
    const wxString raw = wxBase64Encode(static_cast<const char*>(der.GetData()) + 12, 32);
    EXPECT_TRUE(VerifyEd25519Signature(package.data(), package.size(), signature, raw));
    // The last two are valid base64 but decode to 3 and 12 bytes, neither the raw length of 32 nor
    // the DER length of 44.
    for (const char* bad : { "", "not base64!", "AAAA", "MCowBQYDK2VwAyEA" })
        EXPECT_FALSE(VerifyEd25519Signature(package.data(), package.size(), signature, bad)) << bad;

    TempDir folder;
    const std::string file = folder.File("package.deb");
    WriteFile(file, package);
    EXPECT_TRUE(VerifyPackageFile(file, signature, publicKey));
    // Through a link it is not read at all.
    const std::string link = folder.File("link.deb");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    // The same file has just passed under its own path, so the link alone causes the refusal.
    EXPECT_FALSE(VerifyPackageFile(link, signature, publicKey));
    EXPECT_FALSE(VerifyPackageFile(folder.File("missing.deb"), signature, publicKey));
    // One byte more at the end must fail too: the signature covers the whole file.
    WriteFile(file, package + "x");
    EXPECT_FALSE(VerifyPackageFile(file, signature, publicKey));
}
