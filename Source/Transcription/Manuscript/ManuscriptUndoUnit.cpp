/*
 * Builds the unit's type object on first use, keeps it for the whole run, and orders the undo so
 * that the transcripts are flagged and the transport moved before the text unit's own undo runs.
 */
#include "Transcription/Manuscript/ManuscriptUndoUnit.h"

#include "Engine/Transport/CommandCenter.h"
#include "Session/Tracks/Region.h"

#include <wx/intl.h>

namespace {

class ManuscriptUndoUnitTypeImpl : public N::ElementTypeImpl {
public:
    ManuscriptUndoUnitTypeImpl()
        : ElementTypeImpl(UString("ManuscriptUndoUnit"), GetTextUndoUnitType())
    {
    }
    N::Property* CreateInstance() const override { return nullptr; }
};

// Calling the getter during static initialisation creates the type without waiting for a first
// unit; the comma only gives the constant a value.
const bool s_registered = (GetManuscriptUndoUnitType(), true);

} // namespace

N::PropertyType* GetManuscriptUndoUnitType()
{
    static N::PropertyType* type = new ManuscriptUndoUnitTypeImpl;
    return type;
}

ManuscriptUndoUnit::ManuscriptUndoUnit(const char* name, TextSelection* selection, int32_t transportTime)
    : TextUndoUnit(
        UString(wxGetTranslation(wxString::FromUTF8(name))), selection, false, GetManuscriptUndoUnitType())
    , m_transportTime(transportTime)
{
}

ManuscriptUndoUnit::~ManuscriptUndoUnit() = default;

bool ManuscriptUndoUnit::Undo()
{
    TranscriptsChanged() = true;
    // With no command center the locate is skipped and the text is still undone.
    if (CommandCenter* transport = CommandCenter::Get())
        transport->Locate(m_transportTime);
    return TextUndoUnit::Undo();
}
