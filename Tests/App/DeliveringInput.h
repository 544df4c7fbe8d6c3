// An input that delivers for a take on a test device without one: a thread stamps the engine's
// last-input time as a device thread does with each block, until the object goes. A take whose
// input stays silent past the transport's timeout is aborted, and on a busy machine a single
// pass of the event loop (a paint, a tool's run) can last that long; stamped from the UI thread,
// the take would still time out inside such a pass.
#pragma once

#include "Engine/Core/EngineGlobals.h"
#include "Foundation/Text/TimeText.h"

#include <atomic>
#include <chrono>
#include <thread>

class DeliveringInput {
public:
    DeliveringInput()
        : m_thread([this] {
            while (!m_stop) {
                LastInputTime() = GetTimeMs();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        })
    {
    }
    ~DeliveringInput()
    {
        m_stop = true;
        m_thread.join();
    }
    DeliveringInput(const DeliveringInput&) = delete;
    DeliveringInput& operator=(const DeliveringInput&) = delete;

private:
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};
