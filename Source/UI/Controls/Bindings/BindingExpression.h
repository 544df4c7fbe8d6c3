// BindingExpression: the live form of a Binding on one target element and property. Stored as
// the property's value, it is evaluated at each read; it listens to the source and pushes changes
// into the target and, when its mode writes back, listens to the target and writes changes to the
// source. Target and source are held weakly: an expression finds out lazily that either is gone
// and then detaches. DataBindEngine owns every live expression until it detaches.
#pragma once

#include "ObjectModel/Elements/MarkupExtension.h"

#include <unordered_set>
#include <vector>

namespace N {
class WeakReference;
}
class Binding;

class BindingExpression : public MarkupExtension, public N::PropertyListener {
public:
    enum : uint32_t {
        kSourceToTarget = 0x1,
        kTargetToSource = 0x2,
        kInTransfer = 0x20, // keeps a transfer from feeding back into itself
        kDetached = 0x10000,
        kWaitingForContext = 0x400000,
    };

    // Attaches to the target (which may be null) and hands the creator's reference to the
    // engine: the caller holds no reference afterwards.
    BindingExpression(N::Element* target, const UString& name, N::Property* dataItem, Binding* binding);
    ~BindingExpression() override;

    void Attach(N::Element* target, const UString& name);
    // The value the element sees (null while detached or in a transfer), else "FallbackValue".
    N::Property* ProvideValue(N::Element* element, const UString& name) override;
    void OnPropertyChanged(N::Element* sender, const UString& name, N::Property* value) override;
    // Resolves a relative-source or element-name source not found at attach and pushes the value.
    bool Activate();
    // Completes a waiting expression with the element's "DataContext".
    bool OnDataContextChanged(N::Element* element);
    void Detach();

    uint32_t GetFlags() const { return m_flags; }
    Binding* GetBinding() const { return m_binding; }
    const UString& GetTargetName() const { return m_name; }
    // The live target, or null (detaching when it was found gone).
    N::Element* GetTarget();
    // The stored source, or null.
    N::Property* GetStoredSource() const;

private:
    friend class ExpressionSlots;
    friend class CommitManager;
    friend class DataBindEngine;

    void SetTarget(N::Element* target);
    void SetSource(N::Property* source);
    void DetachSource();
    N::Property* GetSourceFor(N::Element* element);
    void TransferToTarget();
    void UpdateTarget(N::Property* value);
    void UpdateSource(N::Property* value);
    uint32_t ModeBits(N::Element* target, const UString& name) const;

    uint32_t m_flags = kWaitingForContext;
    UString m_name;
    N::WeakReference* m_target = nullptr; // counted
    N::WeakReference* m_source = nullptr; // counted; a source element
    N::Ref<N::Property> m_sourceValue; // a source that is a plain value, not an element
    N::Property* m_dataItem = nullptr; // not counted
    Binding* m_binding = nullptr; // counted
    const N::PropertyType* m_sourceType = nullptr; // worked out at the first write-back
    // Its slots plus one in the commit manager's waiting list and the engine's pending list, or 0.
    size_t m_waitingSlot = 0;
    size_t m_pendingSlot = 0;
};

// Expressions, each counted, in the order they were added. Each knows its slot (the member
// given), so that a document binding thousands of properties tests membership and leaves the
// list in constant time: a removal empties the slot, and the list closes up once the empty slots
// outnumber the full ones, never while a walk goes through it.
class ExpressionSlots {
public:
    using Slot = size_t BindingExpression::*;
    explicit ExpressionSlots(Slot slot) : m_slot(slot) { }
    // The list is emptied before the references are released.
    ~ExpressionSlots();
    ExpressionSlots(const ExpressionSlots&) = delete;
    ExpressionSlots& operator=(const ExpressionSlots&) = delete;

    bool Contains(const BindingExpression* expression) const;
    // Takes a reference; false when already a member.
    bool Add(BindingExpression* expression);
    // Drops the list's reference (perhaps the last); false when no member.
    bool Remove(BindingExpression* expression);
    // Calls every member once, in order, including those added during the walk (at the end);
    // one removed before its turn is not called. True when any call returned true.
    template <class Call> bool ForEach(Call call);
    size_t GetCount() const { return m_count; }

private:
    void Compact();

    Slot m_slot;
    std::vector<BindingExpression*> m_items;
    size_t m_count = 0; // the full slots
    int m_walking = 0; // walks going through the list (a call may start another)
};

// Holds the expressions that found no source, until an element's data context completes them.
class CommitManager {
public:
    void Add(BindingExpression* expression) { m_waiting.Add(expression); }
    void Remove(BindingExpression* expression) { m_waiting.Remove(expression); }
    void CommitAll(N::Element* element);
    size_t GetCount() const { return m_waiting.GetCount(); }

private:
    ExpressionSlots m_waiting { &BindingExpression::m_waitingSlot };
};

// The process-wide owner of live expressions.
class DataBindEngine {
public:
    static DataBindEngine* Get();
    // The engine when it exists, without making one.
    static DataBindEngine* Find();
    // Takes over the caller's reference.
    void AddPending(BindingExpression* expression);
    void RemovePending(BindingExpression* expression);
    // Activates every pending expression; true when any activation did something.
    static bool Run();
    static void CommitAll(N::Element* element);
    // Releases every expression with the engine; a later Get makes a new one.
    static void Destroy();

    CommitManager* GetCommitManager();
    size_t GetPendingCount() const;
    size_t GetWaitingCount() const;

private:
    DataBindEngine() = default;
    ~DataBindEngine();

    bool m_shuttingDown = false;
    ExpressionSlots* m_pending = nullptr;
    CommitManager* m_commitManager = nullptr;
};

N::PropertyType* GetBindingExpressionType(); // "BindingExpression", base "MarkupExtension"
N::PropertyType* GetBindingGroupType(); // "BindingGroup", base "Element"
