/*
 * Keeps named times in one of two kinds of list: a root with points of its own, and a derived one
 * that Place refills from its root. A derived list holds a reference to the root until it is
 * destroyed, and every list releases its points through Clear.
 */
#include "AudioFiles/Markers/CuePoints.h"

#include <algorithm>
#include <climits>
#include <cmath>

CuePoints::CuePoints()
    : Object(UString(), 0, GetObjectType())
{
}

CuePoints::CuePoints(CuePoints* source)
    : CuePoints()
{
    // A list derived from a derived one goes straight to the root, so there is never a chain to
    // follow.
    m_source = source && source->m_source ? source->m_source : source;
    if (m_source)
        m_source->AddRef();
}

CuePoints::~CuePoints()
{
    Clear();
    if (m_source)
        m_source->Release();
}

void CuePoints::Clear()
{
    Marker::List points;
    points.swap(m_points);
    for (Marker* cue : points)
        cue->Release();
}

Marker* CuePoints::Add(const UString& name, int time)
{
    auto* cue = new Marker(time, name, -1, GetCuePointType());
    m_points.push_back(cue);
    return cue;
}

bool CuePoints::Remove(Marker* cue)
{
    auto it = std::find(m_points.begin(), m_points.end(), cue);
    if (!cue || it == m_points.end())
        return false;
    m_points.erase(it);
    cue->Release();
    return true;
}

CuePoints* CuePoints::Copy(const CuePoints* cues)
{
    if (!cues)
        return nullptr;
    auto* copy = new CuePoints();
    for (const Marker* cue : cues->m_points)
        copy->Add(cue->GetName(), cue->GetTime());
    return copy;
}

Marker* CuePoints::FindNear(int time) const
{
    const CuePoints* list = m_source ? m_source : this;
    for (Marker* cue : list->m_points) {
        const int64_t t = cue->GetTime();
        // The 64-bit sums keep a time at either end of the int range from overflowing.
        if (t >= int64_t(time) - 1 && t <= int64_t(time) + 1)
            return cue;
    }
    return nullptr;
}

bool CuePoints::Place(int start, int offset, int length, double ratio)
{
    if (!m_source)
        return false;
    Clear();
    for (const Marker* cue : m_source->m_points) {
        const double scaled = std::trunc(double(cue->GetTime()) * ratio);
        if (!(scaled >= double(INT64_MIN) / 2 && scaled <= double(INT64_MAX) / 2))
            continue; // not a number, or nowhere near the timeline
        const int64_t t = int64_t(scaled);
        // With start 10000, offset 2000, length 5000 and ratio 1, a cue at 6994 lands on 14994,
        // while one at 6995 falls into the 5 ms margin at the end and is left out.
        if (t < offset || t - offset >= int64_t(length) - 5)
            continue;
        const int64_t at = t - offset + start;
        if (at < INT_MIN || at > INT_MAX)
            continue;
        Add(cue->GetName(), int(at));
    }
    return true;
}
