// A MIDI backend for tests: it lists the endpoints a test gives it, captures every message sent
// to an output and injects received bytes into an opened input, as the receive thread would.
#pragma once

#include "Engine/Midi/ControlSurface.h"
#include "Engine/Midi/MidiBackend.h"
#include "Engine/Midi/MidiDevices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class FakeMidiBackend : public MIDI::Backend {
public:
    struct State {
        std::vector<std::string> sources;
        std::vector<std::string> destinations;
        std::mutex lock; // sent and outputs
        std::mutex inputLock; // inputs
        std::vector<Bytes> sent; // every message, in order
        std::map<int, std::pair<int, InputCallback>> inputs; // handle: source index, callback
        std::map<int, int> outputs; // handle: destination index
        std::function<void()> setupChanged;
        std::atomic<int> nextHandle { 0 };
        bool available = true;

        // Hands bytes to every input opened on the source, as one received event.
        void Inject(int source, const Bytes& bytes, uint32_t time = 0)
        {
            std::lock_guard<std::mutex> guard(inputLock);
            for (auto& input : inputs)
                if (input.second.first == source)
                    input.second.second(bytes.data(), bytes.size(), time);
        }
        std::vector<Bytes> TakeSent()
        {
            std::lock_guard<std::mutex> guard(lock);
            std::vector<Bytes> taken;
            taken.swap(sent);
            return taken;
        }
    };

    explicit FakeMidiBackend(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }
    bool Open(const char*, std::function<void()> setupChanged) override
    {
        m_state->setupChanged = std::move(setupChanged);
        return m_state->available;
    }
    std::vector<std::string> ListEndpoints(bool destinations) override
    {
        return destinations ? m_state->destinations : m_state->sources;
    }
    int OpenInput(int index, InputCallback callback) override
    {
        if (index < 0 || size_t(index) >= m_state->sources.size())
            return -1;
        std::lock_guard<std::mutex> guard(m_state->inputLock);
        m_state->inputs[m_state->nextHandle] = { index, std::move(callback) };
        return m_state->nextHandle++;
    }
    int OpenOutput(int index) override
    {
        if (index < 0 || size_t(index) >= m_state->destinations.size())
            return -1;
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->outputs[m_state->nextHandle] = index;
        return m_state->nextHandle++;
    }
    void Close(int handle) override
    {
        std::lock_guard<std::mutex> inputs(m_state->inputLock);
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->inputs.erase(handle);
        m_state->outputs.erase(handle);
    }
    bool Send(int handle, const uint8_t* bytes, size_t length) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        if (!m_state->outputs.count(handle))
            return false;
        m_state->sent.emplace_back(bytes, bytes + length);
        return true;
    }

private:
    std::shared_ptr<State> m_state;
};

// A catalogue over the fake with the endpoints "Surface In" and "Surface Out", for one test.
class MidiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        midi->sources = { "Keyboard", "Surface In" };
        midi->destinations = { "Surface Out" };
        MIDI::Devices::Install(std::make_unique<FakeMidiBackend>(midi));
    }
    void TearDown() override { MIDI::Devices::Destroy(); }

    // A surface of the type, connected to "Surface In" and "Surface Out", with what it sent on
    // connection dropped.
    MIDI::ControlSurface* MakeSurface(const char* typeName, bool connect = true)
    {
        auto* surface = static_cast<MIDI::ControlSurface*>(N::PropertyType::CreateByName(typeName));
        const N::Property in("Surface In"), out("Surface Out");
        surface->SetValue("Input", &in);
        surface->SetValue("Output", &out);
        if (connect)
            surface->Connect();
        midi->TakeSent();
        return surface;
    }

    static std::string Hex(const std::vector<Bytes>& messages)
    {
        std::string text;
        for (const Bytes& message : messages) {
            if (!text.empty())
                text += " | ";
            for (size_t i = 0; i < message.size(); ++i) {
                char byte[4];
                snprintf(byte, sizeof byte, i ? " %02X" : "%02X", message[i]);
                text += byte;
            }
        }
        return text;
    }

    std::shared_ptr<FakeMidiBackend::State> midi = std::make_shared<FakeMidiBackend::State>();
};
