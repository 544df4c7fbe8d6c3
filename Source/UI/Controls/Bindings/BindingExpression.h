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
    friend class CommitManager;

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
    uint64_t m_waitingIn = 0; // the number of the commit manager whose list holds this, or 0
    size_t m_waitingSlot = 0; // its slot in that list
};

// Holds the expressions that found no source, until an element's data context completes them.
class CommitManager {
public:
    CommitManager();
    ~CommitManager();
    void Add(BindingExpression* expression);
    void Remove(BindingExpression* expression);
    void CommitAll(N::Element* element);
    size_t GetCount() const;

private:
    // Drops the emptied slots, keeping the order; never while a commit walks the list.
    void Compact();

    // The waiting expressions, counted, in the order they began to wait. Each carries this
    // manager's number and its slot, so that a document binding thousands of properties before
    // any data context arrives tests membership and leaves the list in constant time: a removal
    // empties the slot, and the list closes up once the empty slots outnumber the full ones.
    std::vector<BindingExpression*> m_waiting;
    size_t m_count = 0; // the full slots
    int m_committing = 0; // the commits walking the list (a commit may start another)
    uint64_t m_number;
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
    N::Collection* m_pending = nullptr;
    CommitManager* m_commitManager = nullptr;
};

N::PropertyType* GetBindingExpressionType(); // "BindingExpression", base "MarkupExtension"
N::PropertyType* GetBindingGroupType(); // "BindingGroup", base "Element"
