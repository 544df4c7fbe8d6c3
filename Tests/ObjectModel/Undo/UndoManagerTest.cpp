#include "ObjectModel/Undo/UndoManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A unit that appends to a shared log what it undoes and redoes.
class LogUnit : public UndoUnit {
public:
    LogUnit(const char* name, std::string& log) : UndoUnit(UString(name)), m_log(log) { }
    bool Redo() override
    {
        m_log += "+" + std::string(GetDescription().c_str());
        SetDone(true);
        return true;
    }
    bool Undo() override
    {
        m_log += "-" + std::string(GetDescription().c_str());
        SetDone(false);
        return true;
    }

private:
    std::string& m_log;
};

void Add(UndoManager& manager, const char* name, std::string& log)
{
    N::Ref<LogUnit> unit(new LogUnit(name, log));
    manager.Add(unit.get());
}

} // namespace

TEST(UndoManager, AddingAfterUndoDropsTheUndoneUnits)
{
    std::string log;
    UndoManager manager;
    Add(manager, "A", log);
    Add(manager, "B", log);
    Add(manager, "C", log);
    EXPECT_TRUE(manager.Undo());
    EXPECT_TRUE(manager.Undo());
    Add(manager, "D", log);
    ASSERT_EQ(manager.GetStackCount(), 2u);
    EXPECT_STREQ(manager.GetStackItem(1)->GetDescription().c_str(), "D");
    EXPECT_EQ(manager.GetUndoUnit(), manager.GetStackItem(1));
    EXPECT_FALSE(manager.CanRedo());
    EXPECT_EQ(log, "-C-B");
}

TEST(UndoManager, UndoAndRedoWalkTheStack)
{
    std::string log;
    UndoManager manager;
    EXPECT_FALSE(manager.Undo());
    EXPECT_FALSE(manager.Redo());
    Add(manager, "A", log);
    Add(manager, "B", log);
    manager.Undo();
    manager.Undo();
    EXPECT_FALSE(manager.CanUndo());
    EXPECT_TRUE(manager.Redo());
    EXPECT_TRUE(manager.Redo());
    EXPECT_FALSE(manager.Redo());
    EXPECT_EQ(log, "-B-A+A+B");

    log.clear();
    Add(manager, "C", log);
    manager.Undo();
    manager.Redo();
    EXPECT_EQ(log, "-C+C");
    EXPECT_FALSE(manager.CanRedo());
}

TEST(UndoManager, CommandProcessorMode)
{
    std::string log;
    wxCommandProcessor processor;
    UndoManager manager;
    Add(manager, "own", log); // stays on the own stack
    manager.SetCommandProcessor(&processor);
    N::Ref<LogUnit> first(new LogUnit("Move clip ", log));
    first->AppendDescription(UString("A very long clip name that goes on and on"));
    manager.Add(first.get());
    N::Ref<LogUnit> second(new LogUnit("Rename", log));
    manager.Add(second.get());
    EXPECT_EQ(manager.GetStackCount(), 1u);
    EXPECT_EQ(manager.GetUndoUnit(), second.get());
    EXPECT_TRUE(log.empty()); // stored, not executed

    ASSERT_EQ(processor.GetCommands().GetCount(), 2u);
    auto* wrapper = static_cast<CommandWrapper*>(processor.GetCommands().GetFirst()->GetData());
    EXPECT_EQ(wrapper->GetTag(), 11421143);
    EXPECT_EQ(wrapper->GetName(), wxString("Move clip A very long clip name that goes ..."));

    EXPECT_TRUE(processor.Undo());
    EXPECT_EQ(manager.GetUndoUnit(), first.get());
    EXPECT_TRUE(processor.Undo());
    EXPECT_STREQ(manager.GetUndoUnit()->GetDescription().c_str(), "own");
    EXPECT_TRUE(processor.Redo());
    EXPECT_EQ(manager.GetUndoUnit(), first.get());
    EXPECT_EQ(log, "-Rename-Move clip A very long clip name that goes ...+Move clip A very long clip name that goes ...");
}
