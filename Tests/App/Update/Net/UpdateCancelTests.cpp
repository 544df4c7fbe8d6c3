// Stopping the update worker against a loopback service that answers one byte a second or not at
// all: the user's Cancel and the end of the program end the transfer itself (the server sees its
// client go), the worker ends, and no partial package stays. The bounds only fail a hung run:
// uncancelled, each of these transfers would take ten minutes.
#include "UpdateTestSupport.h"

#include <chrono>
#include <thread>

using namespace UpdateTest;

namespace {

constexpr int kHungMs = 10000;

const char* const kNotes = "<?xml version=\"1.0\"?><Update URI=\"/get/q.deb\">Version 2.1</Update>";

class UpdateCancel : public UpdateFixture {
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        ASSERT_TRUE(m_server.IsRunning());
        ASSERT_TRUE(m_key.IsOk());
        SetSetting("Server", m_server.GetUrl());
        SetSetting("PublicKey", m_key.GetPublicKey());
    }

    // The file served one byte a second (600 of them), or after ten minutes.
    void Slow(const std::string& name, const std::string& bytes, bool answerLate)
    {
        m_server.Serve(name, bytes);
        m_server.Serve(name + ".piece", "1");
        m_server.Serve(name + ".pace", answerLate ? "0" : "1000");
        m_server.Serve(name + ".delay", answerLate ? "600000" : "0");
    }

    bool Logged(const std::string& line) const
    {
        return WaitUntil([&] { return m_server.GetRequests().find(line) != std::string::npos; });
    }

    template <class Done> static bool WaitUntil(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHungMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    UpdateServer m_server;
    SigningKey m_key;
};

} // namespace

TEST_F(UpdateCancel, CancelAndQuitEndTheTransferAtOnce)
{
    const struct {
        const char* what;
        int mode;
        bool answerLate;
        bool quit; // the end of the program, else the user's Cancel
    } cases[] = {
        { "check, body dripping, Cancel", 0, false, false },
        { "check, no answer, Cancel", 0, true, false },
        { "download, body dripping, Cancel", 1, false, false },
        { "download, no answer, quit", 1, true, true },
        { "background check, body dripping, quit", -1, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateState& state = UpdateState::Get();
        state.Reset();
        const std::string body = std::string(kNotes) + std::string(600, ' ');
        const std::string path = c.mode == 1 ? "get/q.deb" : "updatecheck";
        Slow("updatecheck", body, c.mode == 1 ? false : c.answerLate);
        if (c.mode == 1) {
            state.SetUpdateUri("/get/q.deb");
            const std::string package(600, 'p');
            Slow("get/q.deb", package, c.answerLate);
            m_server.Serve("get/q.deb.sig", m_key.Sign(package));
        }
        if (c.mode >= 0)
            state.busy = true;
        ASSERT_TRUE(AutoUpdateDialog::IsCheckDue(c.mode));
        ASSERT_TRUE(Logged("GET /" + path + " ")) << m_server.GetRequests();
        if (!c.answerLate && c.mode == 1)
            ASSERT_TRUE(WaitUntil([] { return !DownloadedFiles().empty(); }));

        if (c.quit) {
            AutoUpdateDialog::InstallOnQuit();
        } else {
            // As the dialog's Cancel does.
            state.busy = false;
            state.StopRequests(false);
        }
        EXPECT_TRUE(WaitUntil([] { return !UpdateThread::IsRunning(); }));
        // A body being sent finds its client gone.
        if (!c.answerLate)
            EXPECT_TRUE(Logged("gone /" + path)) << m_server.GetRequests();
        UpdateThread::Join(false);
        EXPECT_TRUE(DownloadedFiles().empty());
        EXPECT_TRUE(AutoUpdateDialog::GetPackagePath().empty());
        EXPECT_TRUE(Launches().empty());
        // A stopped job says nothing of a failure; the dialog shows it was cancelled.
        EXPECT_EQ(state.GetStatusText(), "");
        // Nothing was answered.
        EXPECT_EQ(GetSetting("LastCheck"), "");
        EXPECT_FALSE(state.busy.load());
        EXPECT_FALSE(state.closing.load());
    }
}

TEST_F(UpdateCancel, TheUsersCancelLeavesTheBackgroundCheckRunning)
{
    // Each answer comes after half a second: the check is still running when Cancel comes.
    m_server.Serve("updatecheck", kNotes);
    m_server.Serve("updatecheck.delay", "500");
    UpdateState& state = UpdateState::Get();
    // No "LastCheck": the background check is due.
    ASSERT_TRUE(AutoUpdateDialog::IsCheckDue(-1));
    ASSERT_TRUE(Logged("GET /updatecheck ")) << m_server.GetRequests();
    state.StopRequests(false);
    UpdateThread::Join(false);
    EXPECT_TRUE(state.updateFound.load());
    EXPECT_EQ(state.GetStatusText(), "Version 2.1");
}

TEST_F(UpdateCancel, AJobCancelledBeforeItBeganDoesNothing)
{
    m_server.Serve("updatecheck", kNotes);
    // The worker of the check waits for the one before it, which the server holds.
    m_server.Serve("get/q.deb", "p");
    m_server.Serve("get/q.deb.delay", "1000");
    UpdateState& state = UpdateState::Get();
    state.SetUpdateUri("/get/q.deb");
    state.busy = true;
    ASSERT_TRUE(AutoUpdateDialog::IsCheckDue(1));
    ASSERT_TRUE(AutoUpdateDialog::IsCheckDue(0));
    state.busy = false;
    state.StopRequests(false);
    UpdateThread::Join(false);
    EXPECT_EQ(m_server.GetRequests().find("GET /updatecheck"), std::string::npos) << m_server.GetRequests();
    EXPECT_EQ(state.GetStatusText(), "");
}
