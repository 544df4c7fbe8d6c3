#include "Docking/UndoHistory.h"

#include <unordered_set>

namespace {

// UI thread only, like the histories themselves.
uint64_t NextSerial()
{
    static uint64_t last = 0;
    return ++last;
}

} // namespace

void UndoHistory::Store(wxCommand* command)
{
    wxCommandProcessor::Store(command);
    DropDeletedSteps();
    // Given after the base class had deleted the steps it drops, so that a new step at the
    // address of a deleted one gets a serial of its own.
    if (command && GetCommands().Find(command))
        m_serials[command] = NextSerial();
}

void UndoHistory::ClearCommands()
{
    wxCommandProcessor::ClearCommands();
    m_serials.clear();
}

uint64_t UndoHistory::GetCurrentSerial() const
{
    const wxCommand* current = GetCurrentCommand();
    if (!current)
        return 0;
    const auto found = m_serials.find(current);
    return found == m_serials.end() ? 0 : found->second;
}

void UndoHistory::DropDeletedSteps()
{
    // Every listed step but the one just stored has its serial: more serials than that are of
    // deleted steps.
    if (m_serials.size() < GetCommands().GetCount())
        return;
    std::unordered_set<const wxCommand*> kept;
    for (const wxObject* step : GetCommands())
        kept.insert(static_cast<const wxCommand*>(step));
    for (auto it = m_serials.begin(); it != m_serials.end();)
        it = kept.count(it->first) ? std::next(it) : m_serials.erase(it);
}
