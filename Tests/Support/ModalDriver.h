// ModalDriver: steps run inside a modal dialog's loop, each waiting for its condition and then
// acting, so that a test drives a dialog from outside (xdotool) while it runs modally.
#pragma once

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include "Support/TestMain.h"

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <vector>

// Commands run on a thread of their own, so that the loop goes on meanwhile. A step that waits
// for longer than a hung run would fails the test, keeps a screenshot (ModalDriver-hung.png in
// the working folder) and ends the dialog.
class ModalDriver {
public:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    explicit ModalDriver(wxDialog& dialog)
        : m_end([&dialog] {
            if (dialog.IsModal())
                dialog.EndModal(wxID_CANCEL);
        })
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    }
    // For a dialog that is made later: end is called when a step hangs.
    explicit ModalDriver(std::function<void()> end) : m_end(std::move(end))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    }

    void Then(const std::string& what, std::function<bool()> ready, std::function<void()> act = { })
    {
        m_steps.push_back({ what, std::move(ready), std::move(act) });
    }
    // A command after the condition; the next step waits for it to finish.
    void ThenRun(const std::string& what, std::function<bool()> ready, std::function<std::string()> command)
    {
        Then(what, std::move(ready), [this, command] {
            m_command = std::async(std::launch::async, [line = command()] { return std::system(line.c_str()); });
        });
        Then(what + " (finished)", [this] {
            if (m_command.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return false;
            const int status = m_command.get();
            EXPECT_EQ(status, 0) << "command of step failed";
            return true;
        });
    }

    void Start()
    {
        m_started = std::chrono::steady_clock::now();
        m_timer.Start(30);
    }
    bool Finished() const { return m_next >= m_steps.size(); }

private:
    void Tick()
    {
        while (m_next < m_steps.size() && m_steps[m_next].ready()) {
            Step& step = m_steps[m_next++];
            if (step.act)
                step.act();
        }
        if (Finished()) {
            m_timer.Stop();
            return;
        }
        if (std::chrono::steady_clock::now() - m_started > std::chrono::seconds(getenv("QS_QUICK_HANG") ? 20 : 90)) {
            m_timer.Stop();
            ADD_FAILURE() << "step hung: " << m_steps[m_next].what << " (screen in ModalDriver-hung.png)";
            std::system("import -window root ModalDriver-hung.png; xdotool search --onlyvisible --name . getwindowname %@ >&2");
            m_next = m_steps.size();
            if (m_end)
                m_end();
        }
    }

    std::function<void()> m_end;
    wxTimer m_timer;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    std::future<int> m_command;
    std::chrono::steady_clock::time_point m_started;
};


// GTK's dialogs read the system's MIME database (to know their own PNG icons), icon themes and
// settings schemas from the data folders, which a test run points at a folder of its own: links
// to the system's copies go there, before the first such dialog.
inline void UseSystemDataForGtk()
{
    const std::filesystem::path share = TestSupport::GetTestHome() + "/share";
    std::filesystem::create_directories(share);
    for (const char* name : { "mime", "icons", "glib-2.0" }) {
        std::error_code error;
        if (!std::filesystem::exists(share / name))
            std::filesystem::create_directory_symlink(std::filesystem::path("/usr/share") / name, share / name, error);
    }
}
