#include "Docking/UndoHistory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <set>

namespace {

// A step whose storage is one of two fixed slots, the first free one, so that a step made after
// an earlier one was deleted lies at its address, as the allocator may arrange for any step.
class SlotStep : public wxCommand {
public:
    SlotStep() : wxCommand(true, "Step") { }
    bool Do() override { return true; }
    bool Undo() override { return true; }

    static void* operator new(size_t size)
    {
        EXPECT_LE(size, sizeof(Slot));
        for (Slot& slot : s_slots)
            if (!slot.used) {
                slot.used = true;
                return slot.bytes;
            }
        throw std::bad_alloc();
    }
    static void operator delete(void* at)
    {
        for (Slot& slot : s_slots)
            if (at == slot.bytes)
                slot.used = false;
    }

private:
    struct Slot {
        alignas(std::max_align_t) unsigned char bytes[256];
        bool used = false;
    };
    static Slot s_slots[2];
};
SlotStep::Slot SlotStep::s_slots[2];

class PlainStep : public wxCommand {
public:
    PlainStep() : wxCommand(true, "Step") { }
    bool Do() override { return true; }
    bool Undo() override { return true; }
};

} // namespace

TEST(UndoHistory, AStepAtTheAddressOfADeletedOneHasANewSerial)
{
    UndoHistory history;
    EXPECT_EQ(history.GetCurrentSerial(), 0u);
    auto* first = new SlotStep;
    history.Store(first);
    const uint64_t saved = history.GetCurrentSerial();
    EXPECT_NE(saved, 0u);
    // Undone, and cut off by a new step; that one undone and cut off by a third step, which
    // comes to lie where the first was.
    history.Undo();
    EXPECT_EQ(history.GetCurrentSerial(), 0u);
    history.Store(new SlotStep);
    history.Undo();
    auto* third = new SlotStep;
    ASSERT_EQ(static_cast<void*>(third), static_cast<void*>(first));
    history.Store(third);
    EXPECT_EQ(history.GetCommands().GetCount(), 1u);
    EXPECT_NE(history.GetCurrentSerial(), 0u);
    EXPECT_NE(history.GetCurrentSerial(), saved);
    history.ClearCommands();
    EXPECT_EQ(history.GetCurrentSerial(), 0u);
}

TEST(UndoHistory, UndoAndRedoComeBackToTheSerialsOfTheirSteps)
{
    UndoHistory history;
    std::set<uint64_t> seen;
    uint64_t serials[3] = {};
    for (uint64_t& serial : serials) {
        history.Submit(new PlainStep);
        serial = history.GetCurrentSerial();
        EXPECT_TRUE(seen.insert(serial).second);
    }
    history.Undo();
    EXPECT_EQ(history.GetCurrentSerial(), serials[1]);
    history.Undo();
    EXPECT_EQ(history.GetCurrentSerial(), serials[0]);
    history.Redo();
    history.Redo();
    EXPECT_EQ(history.GetCurrentSerial(), serials[2]);
    // A history of limited length drops its oldest step; the others keep their serials.
    UndoHistory shortHistory(2);
    shortHistory.Submit(new PlainStep);
    shortHistory.Submit(new PlainStep);
    const uint64_t kept = shortHistory.GetCurrentSerial();
    shortHistory.Submit(new PlainStep);
    shortHistory.Undo();
    EXPECT_EQ(shortHistory.GetCurrentSerial(), kept);
}
