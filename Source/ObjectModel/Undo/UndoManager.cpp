/*
 * Records changes that are already made and steps back and forth through them. Without a command
 * processor, Add puts the unit on the stack, and Undo and Redo move m_position, the index of the
 * last unit in effect, or -1 for none. With a processor, Add stores a wrapper there instead, whose
 * Do and Undo keep m_undoUnit in step.
 */
#include "ObjectModel/Undo/UndoManager.h"

namespace {

class UndoUnitTypeImpl : public N::ElementTypeImpl {
public:
    UndoUnitTypeImpl() : ElementTypeImpl(UString("UndoUnit"), nullptr) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

class UndoManagerTypeImpl : public N::PropertyType {
public:
    UndoManagerTypeImpl() : PropertyType(UString("UndoManager"), nullptr) { }
};

} // namespace

UndoUnit::UndoUnit(const UString& description, const N::PropertyType* type)
    : Element(type ? type : GetUndoUnitType())
{
    N::Property name(description);
    SetValue(N::Names::Name(), &name);
}

UString UndoUnit::GetDescription() const
{
    return N::Property::ToString(GetValue(N::Names::Name()));
}

void UndoUnit::AppendDescription(const UString& text)
{
    N::Property name(GetDescription() + text.Ellipsize(32));
    SetValue(N::Names::Name(), &name);
}

// The manager's current unit is saved before the body overwrites it with the new one, so that
// undoing this command can make the earlier unit current again.
CommandWrapper::CommandWrapper(UndoUnit* unit, UndoManager* manager)
    : wxCommand(true, unit->GetDescription().ToWxString()), m_unit(unit),
      m_previousUndoUnit(manager->m_undoUnit), m_manager(manager)
{
    m_unit->AddRef();
    manager->m_undoUnit = unit;
}

CommandWrapper::~CommandWrapper()
{
    m_unit->Release();
}

bool CommandWrapper::Do()
{
    m_manager->m_undoUnit = m_unit;
    return m_unit->Redo();
}

bool CommandWrapper::Undo()
{
    m_manager->m_undoUnit = m_previousUndoUnit;
    return m_unit->Undo();
}

wxString CommandWrapper::GetName() const
{
    // Read from the unit on each call, so text appended after the wrapper was made shows too.
    return m_unit->GetDescription().ToWxString();
}

UndoManager::UndoManager() : Property(GetUndoManagerType(), 0) { }

UndoManager::~UndoManager()
{
    if (m_stack)
        m_stack->Release();
}

void UndoManager::Add(UndoUnit* unit)
{
    if (!unit)
        return;
    if (m_processor) {
        // The change is made already: the processor keeps the wrapper without running it.
        m_processor->Store(new CommandWrapper(unit, this));
        return;
    }
    if (!m_stack)
        m_stack = new N::TCollection<UndoUnit>;
    // A new change discards the units that were undone. With 5 units and m_position 2, two are
    // removed and the new one lands at index 3. The count is made signed so that an m_position of
    // -1 empties the stack.
    while (long(m_stack->GetCount()) - 1 > m_position)
        m_stack->RemoveLast();
    m_stack->Add(unit);
    m_position = long(m_stack->GetCount()) - 1;
    m_undoUnit = unit;
    m_redoUnit = nullptr;
}

bool UndoManager::Undo()
{
    if (!m_undoUnit)
        return false;
    // With units A, B, C and m_position 2, this undoes C, moves m_position to 1, and leaves B as
    // the next to undo and C as the next to redo.
    UndoUnit* unit = m_undoUnit;
    unit->Undo();
    m_redoUnit = unit;
    --m_position;
    m_undoUnit = m_stack && m_position >= 0 ? m_stack->GetItem(size_t(m_position)) : nullptr;
    return true;
}

bool UndoManager::Redo()
{
    if (!m_redoUnit)
        return false;
    UndoUnit* unit = m_redoUnit;
    unit->Redo();
    m_undoUnit = unit;
    ++m_position;
    m_redoUnit = m_stack && m_position < long(m_stack->GetCount()) - 1 ? m_stack->GetItem(size_t(m_position) + 1)
                                                                         : nullptr;
    return true;
}

N::PropertyType* GetUndoUnitType()
{
    static N::PropertyType* type = new UndoUnitTypeImpl;
    return type;
}

N::PropertyType* GetUndoManagerType()
{
    static N::PropertyType* type = new UndoManagerTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetUndoUnitType(), GetUndoManagerType(), true);
}
