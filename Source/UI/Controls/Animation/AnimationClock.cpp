/*
 * Turns timer ticks into animation progress. Begin copies the timing from the timeline and puts a
 * root clock with a duration on the running list; the first one there starts the timer, which
 * stops itself once TickAll finds nothing left to run. Tick converts real time to local time, then
 * to a progress that the timeline applies to the root element. Child clocks are not listed: their
 * parent begins them and ticks them with its own local time, so delays and speeds nest.
 */
#include "UI/Controls/Animation/AnimationClock.h"

#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Animation/AnimationStorage.h"
#include "UI/Controls/Animation/Timeline.h"

#include <wx/timer.h>

namespace {

class AnimationClockTypeImpl : public N::ElementTypeImpl {
public:
    AnimationClockTypeImpl() : ElementTypeImpl(UString("AnimationClock"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

class Timer : public wxTimer {
public:
    void Notify() override
    {
        if (!AnimationClock::TickAll())
            Stop();
    }
};

Timer* g_timer = nullptr;

double Ratio(const N::Element* timeline, const char* name)
{
    return N::Property::ToDouble(timeline->GetValue(UString(name)));
}

} // namespace

AnimationClock::AnimationClock(Timeline* timeline, N::Element* root, AnimationClock* parent)
    : Element(GetAnimationClockType()), m_timeline(timeline), m_root(root), m_parent(parent)
{
    if (m_timeline)
        m_timeline->AddRef();
    if (m_root)
        m_root->AddRef();
    // The hold keeps the records shared by animations alive as long as a clock exists; the
    // destructor gives it back last.
    AnimationStorage::AddHold();
}

AnimationClock::~AnimationClock()
{
    if (m_timeline)
        m_timeline->Release();
    if (m_root)
        m_root->Release();
    AnimationStorage::ReleaseHold();
}

N::Collection* AnimationClock::GetRunning()
{
    static N::Collection* running = new N::Collection(N::GetCollectionType());
    return running;
}

void AnimationClock::Begin()
{
    if (!m_timeline)
        return;
    m_duration = uint32_t(m_timeline->GetDuration());
    m_begin = uint32_t(m_timeline->GetBeginTime());
    m_speed = Ratio(m_timeline, "SpeedRatio");
    m_acceleration = Ratio(m_timeline, "AccelerationRatio");
    m_deceleration = Ratio(m_timeline, "DecelerationRatio");
    m_timeline->Prepare(m_root);
    N::Collection* children = GetChildren();
    if (m_duration != 0) {
        m_state = kWaiting;
        if (m_parent) {
            // A child counts from its parent's local time: with a speed of 2 on both, 10 ms of
            // real time are 40 ms for the child.
            m_start = m_parent->m_localTime;
            return;
        }
        m_start = GetTimeMs();
        GetRunning()->Add(this);
        if (GetRunning()->GetCount() == 1)
            AnimationTimerImpl::Start(15);
        return;
    }
    // A clock without a duration is not listed: it begins its children and applies progress 0 at
    // once.
    for (size_t i = 0; children && i < children->GetCount(); ++i)
        if (auto* child = dynamic_cast<AnimationClock*>(children->Item(i)))
            child->Begin();
    m_timeline->Apply(m_root, 0.0);
}

void AnimationClock::ApplyProgress(double p)
{
    const double a = m_acceleration, d = m_deceleration;
    if (a + d != 0) {
        // k is the speed of the even middle part, chosen so that the curve still ends at 1. With a
        // = d = 0.25, k is 4/3: 0.25 becomes 1/6, 0.5 stays 0.5 and 0.75 becomes 5/6.
        const double k = 2 / (2 - (a + d));
        if (p < a)
            p = k * p * p / (2 * a);
        else if (p < 1 - d || d == 0)
            p = k * (p - a / 2);
        else
            p = 1 - k * (1 - p) * (1 - p) / (2 * d);
    }
    m_timeline->Apply(m_root, p);
}

bool AnimationClock::Tick(uint32_t now)
{
    // Unsigned subtraction survives the wrap of the 32-bit time: start 0xFFFFFFF0 and now 0x10
    // give 32 ms.
    const uint32_t elapsed = now - m_start;
    m_localTime = uint32_t(int64_t(double(elapsed) * m_speed));
    N::Collection* children = GetChildren();
    if ((m_state == kPassEnded || m_state == kStopped) && m_begin + m_duration > m_localTime)
        m_state = kRunning;

    bool advance = false;
    switch (m_state) {
    case kCreated:
        return true;
    case kWaiting:
        if (m_begin > m_localTime)
            return true;
        // A late first tick is pulled back to the begin time before the children take it as their
        // start: with a begin of 100, a tick at 115 still shows progress 0.
        m_localTime = m_begin;
        for (size_t i = 0; children && i < children->GetCount(); ++i)
            if (auto* child = dynamic_cast<AnimationClock*>(children->Item(i)))
                child->Begin();
        ApplyProgress(0.0);
        m_state = kRunning;
        advance = true;
        break;
    case kRunning:
        advance = true;
        break;
    case kPassEnded:
        // Runs one tick after the end value was applied, so that value is set before the timeline
        // is stopped.
        m_timeline->Stop(m_root);
        m_state = kStopped;
        break;
    default:
        break;
    }
    if (advance) {
        // Keeps the unsigned difference below from wrapping to a huge time that would end the
        // pass.
        if (m_localTime < m_begin)
            return true;
        const uint32_t t = m_localTime - m_begin;
        double p;
        if (t >= m_duration) {
            m_state = kPassEnded;
            p = 1.0;
        } else {
            p = double(t) / m_duration;
        }
        ApplyProgress(p);
    }
    bool childRuns = false;
    // Tick stands left of the ||, so a running child does not keep later ones from being ticked.
    for (size_t i = 0; children && i < children->GetCount(); ++i)
        if (auto* child = dynamic_cast<AnimationClock*>(children->Item(i)))
            childRuns = child->Tick(m_localTime) || childRuns;
    return m_state != kStopped || childRuns;
}

bool AnimationClock::TickAll()
{
    const uint32_t now = GetTimeMs();
    N::Collection* running = GetRunning();
    bool any = false;
    for (size_t i = 0; i < running->GetCount();) {
        N::Ref<AnimationClock> clock = N::Ref<AnimationClock>::Share(dynamic_cast<AnimationClock*>(running->Item(i)));
        if (clock && clock->Tick(now)) {
            any = true;
            ++i;
        } else {
            // The index stays, as the next clock has moved into this place.
            running->Remove(nullptr, long(i));
        }
    }
    return any;
}

void AnimationTimerImpl::Start(int interval)
{
    if (!g_timer)
        g_timer = new Timer;
    g_timer->Start(interval, wxTIMER_CONTINUOUS);
}

void AnimationTimerImpl::Shutdown()
{
    if (g_timer)
        g_timer->Stop();
    AnimationClock::GetRunning()->Clear();
}

bool AnimationTimerImpl::IsRunning() { return g_timer && g_timer->IsRunning(); }

N::PropertyType* GetAnimationClockType()
{
    static N::PropertyType* type = new AnimationClockTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetAnimationClockType(), true);
}
