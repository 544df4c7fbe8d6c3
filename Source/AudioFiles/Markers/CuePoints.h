// CuePoints: named times that travel with an audio file. A root list holds a file's own cue
// points (times from the file's start); a derived list shows a root list's cue points on the
// session timeline as a region places them (its start, offset, length and ratio). The export
// makes a root list from the session's markers for the file it writes. UI thread only.
#pragma once

#include "AudioFiles/Markers/Marker.h"
#include "ObjectModel/Elements/Object.h"

class CuePoints : public Object {
public:
    // An empty root list.
    CuePoints();
    // An empty list derived from the given list's root (the list itself when it is one); it
    // holds a reference to the root.
    explicit CuePoints(CuePoints* source);
    ~CuePoints() override;
    CuePoints(const CuePoints&) = delete;
    CuePoints& operator=(const CuePoints&) = delete;

    // True when the cue points belong in the session file rather than in the audio file.
    bool IsSessionMarked() const { return m_sessionMark; }
    void SetSessionMark(bool mark) { m_sessionMark = mark; }

    // The cue points, one reference each.
    const Marker::List& GetList() const { return m_points; }
    Marker::List& GetList() { return m_points; }
    size_t GetCount() const { return m_points.size(); }
    // The root list of a derived list; null for a root list.
    CuePoints* GetSource() const { return m_source; }

    void Clear();
    // Appends a new cue point.
    Marker* Add(const UString& name, int time);
    // Takes one cue point out of this list and releases it; false when it is not here.
    bool Remove(Marker* cue);
    // A new root list with a copy of each cue point (name and time); null for null.
    static CuePoints* Copy(const CuePoints* cues);
    // The first cue point within 1 ms of the time, searched in the root list: a derived list
    // answers a file time with the file's own cue point.
    Marker* FindNear(int time) const;
    // Fills a derived list with the root's cue points that fall inside a region, at their
    // timeline times; false (nothing changed) for a root list.
    bool Place(int start, int offset, int length, double ratio);

private:
    bool m_sessionMark = false;
    Marker::List m_points;
    CuePoints* m_source = nullptr;
};
