// The undo history of a pane: a wxCommandProcessor whose every stored step gets a serial number
// of its own, unique for the life of the process. The main window remembers the step current at
// the last save or backup by its serial: a step's address may be taken again by a later step
// once the first was deleted (a new step after an undo cuts the redo branch), a serial never is.
#pragma once

#include <wx/cmdproc.h>

#include <cstdint>
#include <unordered_map>

class UndoHistory : public wxCommandProcessor {
public:
    explicit UndoHistory(int maxCommands = -1) : wxCommandProcessor(maxCommands) { }

    void Store(wxCommand* command) override;
    void ClearCommands() override;

    // The serial of the step Undo would take back; 0 when there is none.
    uint64_t GetCurrentSerial() const;

private:
    // Forgets the serials of steps the base class has deleted.
    void DropDeletedSteps();

    std::unordered_map<const wxCommand*, uint64_t> m_serials;
};
