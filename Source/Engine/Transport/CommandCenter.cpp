#include "Engine/Transport/CommandCenter.h"

#include "Session/EngineHooks.h"

#include <algorithm>

namespace {

CommandCenter* s_hub = nullptr;

int32_t HubPosition()
{
    return s_hub ? s_hub->GetPosition() : 0;
}

void HubReset(bool keep)
{
    if (s_hub)
        s_hub->Reset(keep);
}

} // namespace

CommandCenter::CommandCenter()
{
    s_hub = this;
    EngineHooks& hooks = GetEngineHooks();
    hooks.GetPosition = HubPosition;
    hooks.ResetTransport = HubReset;
}

CommandCenter::~CommandCenter()
{
    if (s_hub != this)
        return;
    s_hub = nullptr;
    EngineHooks& hooks = GetEngineHooks();
    hooks.GetPosition = nullptr;
    hooks.ResetTransport = nullptr;
}

CommandCenter* CommandCenter::Get()
{
    return s_hub;
}

void CommandCenter::SetPosition(int32_t ms, bool /*snap*/)
{
    m_position = std::max(ms, 0);
}

void CommandCenter::SetState(int32_t state)
{
    if (state == m_state)
        return;
    if (state == kStopCommand || state == kStopped)
        m_playStart = m_position;
    m_state = state;
}

void CommandCenter::SetVariSpeed(bool on, double factor)
{
    m_variSpeed = on;
    if (factor > 0)
        m_variSpeedFactor = factor;
}

void CommandCenter::Reset(bool keep)
{
    const bool playOn = keep && m_state == kPlaying;
    SetState(kStopCommand);
    SetState(kStopped);
    if (!keep)
        SetPosition(0, false);
    if (playOn)
        SetState(kPlaying);
    SetVariSpeed(false, m_variSpeedFactor);
}
