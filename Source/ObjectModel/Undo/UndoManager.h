// Undo: an UndoUnit describes one change that has already been made and can be undone and
// redone. An UndoManager keeps units on its own stack with a current position, or, once given
// a wxCommandProcessor, stores each unit there wrapped as a CommandWrapper so that a pane's
// undo and redo commands reach it.
#pragma once

#include "ObjectModel/Elements/Collection.h"

#include <wx/cmdproc.h>

class UndoManager;

class UndoUnit : public N::Element {
public:
    UndoUnit(const UString& description, const N::PropertyType* type = nullptr);

    UString GetDescription() const;
    // Appends the text, shortened to 32 bytes.
    void AppendDescription(const UString& text);

    // Apply the change again / revert it.
    virtual bool Redo() = 0;
    virtual bool Undo() = 0;

    bool IsDone() const { return m_done; }
    void SetDone(bool done) { m_done = done; }
    // A joined unit belongs to the same user action as the unit before it.
    bool IsJoined() const { return m_joined; }
    void SetJoined(bool joined) { m_joined = joined; }

private:
    bool m_done = true;
    bool m_joined = false;
};

// The wrapper of a unit in a wxCommandProcessor's history.
class CommandWrapper : public wxCommand {
public:
    // Panes recognise the program's own commands in a processor's history by this tag.
    static constexpr int kTag = 11421143;

    CommandWrapper(UndoUnit* unit, UndoManager* manager);
    ~CommandWrapper() override;

    bool Do() override;
    bool Undo() override;
    bool CanUndo() const override { return true; }
    wxString GetName() const override;

    int GetTag() const { return m_tag; }
    UndoUnit* GetUnit() const { return m_unit; }

private:
    int m_tag = kTag;
    UndoUnit* m_unit;
    UndoUnit* m_previousUndoUnit;
    UndoManager* m_manager;
};

class UndoManager : public N::Property {
public:
    UndoManager();
    ~UndoManager() override;

    // Later units go to the processor (not owned); units already on the own stack stay.
    void SetCommandProcessor(wxCommandProcessor* processor) { m_processor = processor; }
    wxCommandProcessor* GetCommandProcessor() const { return m_processor; }

    // Records a unit whose change has just been made; takes a reference of its own.
    void Add(UndoUnit* unit);
    bool CanUndo() const { return m_undoUnit != nullptr; }
    bool CanRedo() const { return m_redoUnit != nullptr; }
    bool Undo();
    bool Redo();

    UndoUnit* GetUndoUnit() const { return m_undoUnit; }
    UndoUnit* GetRedoUnit() const { return m_redoUnit; }
    size_t GetStackCount() const { return m_stack ? m_stack->GetCount() : 0; }
    UndoUnit* GetStackItem(size_t index) const { return m_stack->GetItem(index); }

private:
    friend class CommandWrapper;

    wxCommandProcessor* m_processor = nullptr;
    N::TCollection<UndoUnit>* m_stack = nullptr;
    long m_position = -1;
    UndoUnit* m_undoUnit = nullptr;
    UndoUnit* m_redoUnit = nullptr;
};

N::PropertyType* GetUndoUnitType(); // "UndoUnit"
N::PropertyType* GetUndoManagerType(); // "UndoManager"
