// ManuscriptUndoUnit: the undo step of a manuscript edit. A text undo unit that also remembers
// where the transport stood when the edit was made: undoing it rebuilds the manuscript and
// brings the play position back there before the recorded values are swapped back. Redoing is
// the plain swap and leaves the play position alone.
#pragma once

#include "UI/Text/Document/TextUndoUnit.h"

#include <cstdint>

class ManuscriptUndoUnit : public N::TextUndoUnit {
public:
    // The name is translated here ("Edit text", "Delete text", "Break text", "Change speaker").
    ManuscriptUndoUnit(const char* name, TextSelection* selection, int32_t transportTime);
    ~ManuscriptUndoUnit() override;

    bool Undo() override;

    int32_t GetTransportTime() const { return m_transportTime; }

private:
    int32_t m_transportTime;
};

N::PropertyType* GetManuscriptUndoUnitType(); // "ManuscriptUndoUnit", base "TextUndoUnit", not by name
