/*
 * Keeps a target property and its source in step. A new expression attaches to its target, passes
 * into the ownership of the DataBindEngine and listens on either side as its mode asks. If it
 * finds no source it may wait: Run retries names and relative sources through Activate, and
 * CommitAll offers elements that may carry a data context. Targets and source elements are held
 * weakly; finding one dead leads to Detach, which leaves both lists and may free the expression,
 * so the entry points first hold a reference to themselves. kInTransfer stops a write from echoing
 * back.
 */
#include "UI/Controls/Bindings/BindingExpression.h"

#include "ObjectModel/Elements/WeakReference.h"
#include "ObjectModel/Values/Enum.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/PropertyMetadata.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/ValueCast.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Templates/FrameworkTemplate.h"
#include "UI/Visuals/Tree/FrameworkElement.h"


using N::Property;
using N::Ref;

namespace {

QS_NAME(ModeName, "Mode")
QS_NAME(FallbackValueName, "FallbackValue")
QS_NAME(RelativeSourceName, "RelativeSource")
QS_NAME(ElementNameName, "ElementName")
QS_NAME(DataContextName, "DataContext")

class BindingExpressionTypeImpl : public N::ElementTypeImpl {
public:
    BindingExpressionTypeImpl() : ElementTypeImpl(UString("BindingExpression"), GetMarkupExtensionType())
    {
        SetFlags((GetMarkupExtensionType()->GetFlags() & ~kInherited) | kCloneThroughType | kWrittenAsText);
    }
    // An expression is made by a Binding, so the type offers no blank instance.
    Property* CreateInstance() const override { return nullptr; }
    // Written as its Binding, so that it reads back as the same binding.
    UString ToString(const Property* value) const override
    {
        auto* expression = N::ValueCast<BindingExpression>(value);
        return expression && expression->GetBinding() ? Property::ToString(expression->GetBinding()) : UString();
    }
    // A copy for no target yet: it attaches when its element first reads it.
    Property* Clone(const Property* value, const N::PropertyType*) const override
    {
        auto* expression = N::ValueCast<BindingExpression>(value);
        if (!expression || !expression->GetBinding())
            return nullptr;
        // The copy shares the original's Binding. The engine holds one reference and the caller
        // gets the other.
        BindingExpression* copy = expression->GetBinding()->CreateExpression(nullptr, UString());
        copy->AddRef();
        return copy;
    }
};

class BindingGroupTypeImpl : public N::ElementTypeImpl {
public:
    BindingGroupTypeImpl() : ElementTypeImpl(UString("BindingGroup"), N::GetElementType())
    {
        SetFlags(kWrittenAsText);
    }
    UString ToString(const Property*) const override { return UString(); }
    Property* CreateInstance() const override { return new N::Element(GetBindingGroupType()); }
};

DataBindEngine*& Instance()
{
    static DataBindEngine* engine = nullptr;
    return engine;
}

} // namespace

// The binding is counted before Attach uses it. AddPending comes last and trades the creator's
// reference for the engine's, so code that keeps the pointer from new needs an AddRef of its own.
BindingExpression::BindingExpression(N::Element* target, const UString& name, Property* dataItem, Binding* binding)
    : MarkupExtension(GetBindingExpressionType()), m_name(name), m_dataItem(dataItem), m_binding(binding)
{
    if (m_binding)
        m_binding->AddRef();
    Attach(target, name);
    DataBindEngine::Get()->AddPending(this);
}

BindingExpression::~BindingExpression()
{
    // Goes before the binding is released, because the source listener is removed under the path
    // text the binding holds.
    DetachSource();
    if (m_target) {
        if ((m_flags & kTargetToSource) && !m_name.IsEmpty())
            N::Element::RemoveListener(m_target->Get(), m_name, this);
        m_target->Release();
    }
    if (m_binding)
        m_binding->Release();
}

uint32_t BindingExpression::ModeBits(N::Element* target, const UString& name) const
{
    // Without a binding the mode counts as 4, "Default".
    const int mode = m_binding ? Property::ToInt(m_binding->GetValue(ModeName())) : 4;
    switch (mode) {
    case 0: // TwoWay
        return kSourceToTarget | kTargetToSource;
    case 1: // OneWay
        return kSourceToTarget;
    case 2: // OneTime
        // No listener on either side and no waiting; the value is fetched by ProvideValue alone.
        return 0;
    case 3: // OneWayToSource
        return kTargetToSource;
    default: {
        if (!target)
            return kSourceToTarget;
        // "Default" asks the target property's metadata: one flagged kBindsTwoWayByDefault binds
        // both ways, any other only from source to target.
        const N::PropertyDescriptor* descriptor = N::PropertyType::FindPropertyDescriptor(target->GetType(), name);
        if (descriptor
            && (N::PropertyMetadata::GetFlags(descriptor->GetMetadata())
                & N::FrameworkPropertyMetadata::kBindsTwoWayByDefault))
            return kSourceToTarget | kTargetToSource;
        return kSourceToTarget;
    }
    }
}

void BindingExpression::Attach(N::Element* target, const UString& name)
{
    m_flags &= ~kWaitingForContext;
    m_name = name;
    // The flags come before SetTarget and SetSource, which read them to decide whether to listen.
    // Bits are only added: a "Default" clone starts without a target as kSourceToTarget and may
    // gain kTargetToSource once it has one.
    m_flags |= ModeBits(target, name);
    if (target)
        SetTarget(target);
    if (!m_binding || GetStoredSource())
        return;
    // A path set on the binding after construction must be cached by now, since SetSource listens
    // under its text.
    if (!m_binding->GetCachedPath())
        m_binding->UpdatePath();
    if (Property* source = m_binding->GetSource(target)) {
        SetSource(source);
        return;
    }
    // No source yet. An expression with a direction waits for CommitAll to offer an element; a
    // "OneTime" one does not.
    if (m_flags & (kSourceToTarget | kTargetToSource)) {
        m_flags |= kWaitingForContext;
        DataBindEngine::Get()->GetCommitManager()->Add(this);
    }
}

void BindingExpression::SetTarget(N::Element* target)
{
    if (m_target) {
        if ((m_flags & kTargetToSource) && !m_name.IsEmpty())
            N::Element::RemoveListener(m_target->Get(), m_name, this);
        m_target->Release();
    }
    // Held weakly, so a binding does not keep its element alive; GetTarget notices when it has
    // gone. The target must not be null here.
    m_target = N::WeakReference::GetWeakReference(target);
    if ((m_flags & kTargetToSource) && !m_name.IsEmpty())
        target->AddListener(m_name, this);
}

void BindingExpression::SetSource(Property* source)
{
    DetachSource();
    auto* element = N::ValueCast<N::Element>(source);
    if (!element) {
        // A source that is not an element is counted and not listened to, so later changes inside
        // it go unnoticed.
        m_sourceValue = Ref<Property>::Share(source);
        return;
    }
    m_source = N::WeakReference::GetWeakReference(element);
    const UString path = m_binding->GetPathText();
    // Without a path there is no property whose changes could be listened for.
    if ((m_flags & kSourceToTarget) && !path.IsEmpty())
        element->AddListener(path, this);
}

void BindingExpression::DetachSource()
{
    m_sourceValue.Reset();
    if (!m_source)
        return;
    // This must be the text SetSource listened under, so the binding's cached path has to stay the
    // same while a source is attached.
    if ((m_flags & kSourceToTarget) && m_binding)
        N::Element::RemoveListener(m_source->Get(), m_binding->GetPathText(), this);
    m_source->Release();
    m_source = nullptr;
}

Property* BindingExpression::GetStoredSource() const
{
    if (m_sourceValue)
        return m_sourceValue.get();
    // Null both when no source is attached and when the attached element has died.
    return m_source ? m_source->Get() : nullptr;
}

N::Element* BindingExpression::GetTarget()
{
    if (!m_target)
        return nullptr;
    // A dead target detaches the expression, which can drop its last reference; a caller that goes
    // on using members must hold one.
    N::Element* target = m_target->Get();
    if (!target)
        Detach();
    return target;
}

Property* BindingExpression::GetSourceFor(N::Element* element)
{
    // The attached source comes first, then what the binding yields for the element, then the
    // template's data item. A dead source element detaches and gives null rather than falling
    // through to the others.
    if (m_sourceValue)
        return m_sourceValue.get();
    if (m_source) {
        N::Element* source = m_source->Get();
        if (!source)
            Detach();
        return source;
    }
    if (Property* source = m_binding->GetSource(element))
        return source;
    return m_dataItem;
}

Property* BindingExpression::ProvideValue(N::Element* element, const UString& name)
{
    // While this expression is writing, a read through it yields null instead of starting another
    // evaluation.
    if (m_flags & (kDetached | kInTransfer) || !m_binding)
        return nullptr;
    Ref<Property> hold = Ref<Property>::Share(this);
    if (!m_target && element)
        Attach(element, name);
    Property* source = GetSourceFor(element);
    // GetSourceFor may have found the source dead. A null source alone is no failure, as Evaluate
    // then searches the data context.
    if (m_flags & kDetached)
        return nullptr;
    Property* value = m_binding->Evaluate(source, element);
    if (!value)
        value = m_binding->GetLocalValue(nullptr, FallbackValueName());
    return value;
}

void BindingExpression::OnPropertyChanged(N::Element* sender, const UString&, Property* value)
{
    Ref<Property> hold = Ref<Property>::Share(this);
    N::Element* target = GetTarget();
    if (!target)
        return;
    // The sender tells the direction: a change on the target goes back to the source if the mode
    // allows it, and anything else is taken as news from the source.
    if (sender == target && (m_flags & kTargetToSource))
        UpdateSource(value);
    else
        UpdateTarget(value);
}

void BindingExpression::UpdateTarget(Property* value)
{
    if ((m_flags & kInTransfer) || !GetStoredSource())
        return;
    N::Element* target = GetTarget();
    if (!target)
        return;
    // The write can raise the target's own change notice. With the flag set that notice ends in
    // UpdateSource, which returns at once; left set, it would silence the binding for good.
    m_flags |= kInTransfer;
    // A null from the source is written as the null value, so the target does not keep its old
    // one.
    target->SetValue(m_name, value ? value : N::GetNull());
    m_flags &= ~kInTransfer;
}

void BindingExpression::UpdateSource(Property* value)
{
    if (m_flags & kInTransfer)
        return;
    auto* source = N::ValueCast<N::Element>(GetSourceFor(nullptr));
    // GetSourceFor may answer with a source that was never attached; nothing is written until one
    // is stored.
    if (!source || !GetStoredSource())
        return;
    m_flags |= kInTransfer;
    const UString path = m_binding->GetPathText();
    if (!path.IsEmpty()) {
        // Worked out at the first write and kept for later ones. GetTypeType() marks a property of
        // unknown type, for which values pass unconverted.
        if (!m_sourceType) {
            // An unset property declared with a type reads as the type object itself.
            Property* current = source->GetValue(path);
            if (auto* declared = N::ValueCast<N::PropertyType>(current))
                m_sourceType = declared;
            else if (current && current->GetType())
                m_sourceType = current->GetType();
            else
                m_sourceType = N::GetTypeType();
        }
        Ref<Property> converted;
        if (m_sourceType != N::GetTypeType() && value && !N::PropertyType::IsKindOf(value->GetType(), m_sourceType)) {
            // Convert takes over this reference when it succeeds and may return the same object.
            // When it gives null the reference is still held here and must be released, and the
            // value is then written unconverted.
            Property* taken = Property::Acquire(value);
            Property* made = m_sourceType->Convert(taken);
            if (!made)
                taken->Release();
            converted.Reset(made);
        }
        source->SetValue(path, converted ? converted.get() : value);
    }
    m_flags &= ~kInTransfer;
}

void BindingExpression::TransferToTarget()
{
    Property* source = GetStoredSource();
    N::Element* target = GetTarget();
    if (!source || !target)
        return;
    const UString path = m_binding->GetPathText();
    Property* value = nullptr;
    if (!path.IsEmpty())
        value = N::Element::GetValue(N::ValueCast<N::Element>(source), path);
    else
        value = m_binding->Evaluate(source, nullptr);
    // Unlike UpdateTarget, a null here leaves the target's current value alone.
    if (!value)
        return;
    // Held across SetValue, since code run by the write could replace the property that owns the
    // value.
    Ref<Property> keep = Ref<Property>::Share(value);
    m_flags |= kInTransfer;
    target->SetValue(m_name, value);
    m_flags &= ~kInTransfer;
}

// Returns true only when this call finds the source. The engine repeats it on each Run, so it is
// also the check that drops expressions whose target or source has died.
bool BindingExpression::Activate()
{
    if (m_flags & kDetached)
        return false;
    Ref<Property> hold = Ref<Property>::Share(this);
    // An expression whose target died leaves the engine here, rather than waiting for a read
    // that will never come.
    N::Element* target = GetTarget();
    if (m_flags & kDetached)
        return false;
    if (m_source && !m_source->Get()) {
        Detach();
        return false;
    }
    if (!(m_flags & kSourceToTarget) || GetStoredSource() || !target || !m_binding)
        return false;
    Property* found = nullptr;
    // Names and relative sources can start to resolve as the tree grows, so they are retried;
    // other kinds are left to OnDataContextChanged.
    switch (m_binding->GetSourceKind()) {
    case Binding::kRelativeSource:
        if (auto* relative = N::ValueCast<MarkupExtension>(m_binding->GetLocalValue(nullptr, RelativeSourceName())))
            found = relative->ProvideValue(target, UString());
        break;
    case Binding::kElementName: {
        Property* name = m_binding->GetLocalValue(nullptr, ElementNameName());
        auto* framework = N::ValueCast<FrameworkElement>(target);
        if (name && framework)
            found = framework->FindName(Property::ToString(name));
        break;
    }
    default:
        return false;
    }
    if (!found)
        return false;
    SetSource(found);
    // Found now, it no longer waits for a data context.
    if (m_flags & kWaitingForContext) {
        m_flags &= ~kWaitingForContext;
        if (DataBindEngine* engine = DataBindEngine::Find())
            engine->GetCommitManager()->Remove(this);
    }
    // Listening reports later changes only, so the value the source already holds is pushed once.
    TransferToTarget();
    return true;
}

bool BindingExpression::OnDataContextChanged(N::Element* element)
{
    if (!(m_flags & kWaitingForContext) || !element || !m_binding)
        return false;
    Ref<Property> hold = Ref<Property>::Share(this);
    // Only an element with an element as data context completes an expression; any other stays
    // waiting, since every waiting expression is offered every element.
    Property* context = element->GetValue(DataContextName());
    auto* contextElement = N::ValueCast<N::Element>(context);
    if (!contextElement)
        return false;
    Property* source = nullptr;
    switch (m_binding->GetSourceKind()) {
    case Binding::kRelativeSource:
        if (auto* relative = N::ValueCast<MarkupExtension>(m_binding->GetLocalValue(nullptr, RelativeSourceName())))
            source = relative->ProvideValue(GetTarget(), UString());
        // Nothing found yet: the flag and the list entry stay, so a later element can still
        // complete the expression.
        if (!source)
            return true;
        break;
    case Binding::kElementName: {
        Property* name = m_binding->GetLocalValue(nullptr, ElementNameName());
        auto* framework = N::ValueCast<FrameworkElement>(element);
        if (name && framework)
            source = framework->FindName(Property::ToString(name));
        if (!source)
            return true;
        break;
    }
    default:
        // The context element itself becomes the source, and the binding's path starts there.
        source = contextElement;
    }
    m_flags &= ~kWaitingForContext;
    SetSource(source);
    Activate();
    // This runs inside the waiting list's walk, where Remove only empties the slot; the list is
    // closed up after the walk.
    if (DataBindEngine* engine = DataBindEngine::Find())
        engine->GetCommitManager()->Remove(this);
    return true;
}

void BindingExpression::Detach()
{
    if (m_flags & kDetached)
        return;
    // Set first, so that a call back into Detach during the steps below returns at once.
    m_flags |= kDetached;
    DetachSource();
    // Find rather than Get, because detaching must not create an engine.
    if (DataBindEngine* engine = DataBindEngine::Find()) {
        // A waiting entry would otherwise keep a dead expression alive for the process.
        engine->GetCommitManager()->Remove(this);
        engine->RemovePending(this); // may release the last reference
    }
}

BindingExpression* Binding::CreateExpression(N::Element* target, const UString& name)
{
    return new BindingExpression(target, name, FrameworkTemplate::GetCurrentTemplateItem(), this);
}

ExpressionSlots::~ExpressionSlots()
{
    // Every slot is zeroed before the first Release. A release can destroy an expression and lead
    // to Remove for another; with slot 0 that call finds nothing to do.
    std::vector<BindingExpression*> items = std::move(m_items);
    m_items.clear();
    m_count = 0;
    for (BindingExpression* expression : items)
        if (expression)
            expression->*m_slot = 0;
    for (BindingExpression* expression : items)
        if (expression)
            expression->Release();
}

bool ExpressionSlots::Contains(const BindingExpression* expression) const
{
    // An expression stores its place plus one in the member that m_slot points to, and 0 means
    // absent. The third item added has slot 3 and sits at m_items[2], so no search is needed.
    const size_t slot = expression ? expression->*m_slot : 0;
    return slot != 0 && slot <= m_items.size() && m_items[slot - 1] == expression;
}

bool ExpressionSlots::Add(BindingExpression* expression)
{
    if (!expression || Contains(expression))
        return false;
    // The list holds one counted reference for each entry, given back by Remove or the destructor.
    expression->AddRef();
    m_items.push_back(expression);
    expression->*m_slot = m_items.size();
    ++m_count;
    return true;
}

bool ExpressionSlots::Remove(BindingExpression* expression)
{
    if (!Contains(expression))
        return false;
    m_items[expression->*m_slot - 1] = nullptr;
    expression->*m_slot = 0;
    --m_count;
    // Holes are closed once they outnumber the live entries: 5 slots with 2 live leave 3 holes and
    // compact, 4 slots with 2 live do not. During a walk the shift would make the index skip
    // entries, so it is put off.
    if (!m_walking && m_items.size() - m_count > m_count)
        Compact();
    expression->Release(); // may be the last reference
    return true;
}

void ExpressionSlots::Compact()
{
    size_t to = 0;
    for (BindingExpression* expression : m_items)
        if (expression) {
            // The write position never passes the read position, so this works in place. Entries
            // A, empty, C become A, C with slots 1 and 2, in the same order.
            m_items[to++] = expression;
            expression->*m_slot = to;
        }
    m_items.resize(to);
}

template <class Call> bool ExpressionSlots::ForEach(Call call)
{
    // Slots keep their places until the last walk ends, so the index stays right whatever the
    // calls add or remove.
    bool any = false;
    // A count rather than a flag, as a call may start another walk of the same list.
    ++m_walking;
    // The size is read again on each turn, so expressions added by a call are visited too, and an
    // index survives the vector's reallocation.
    for (size_t index = 0; index < m_items.size(); ++index) {
        BindingExpression* expression = m_items[index];
        if (!expression)
            continue;
        // The call may remove the expression and with it the list's reference.
        Ref<Property> hold = Ref<Property>::Share(expression);
        if (call(expression))
            any = true;
    }
    if (--m_walking == 0 && m_items.size() != m_count)
        Compact();
    return any;
}

void CommitManager::CommitAll(N::Element* element)
{
    // An expression whose target went leaves the list here (GetTarget detaches it), so that
    // every item container made later does not walk the dead ones of trees long gone.
    m_waiting.ForEach([element](BindingExpression* expression) {
        return expression->GetTarget() && expression->OnDataContextChanged(element);
    });
}

DataBindEngine* DataBindEngine::Get()
{
    DataBindEngine*& engine = Instance();
    if (!engine)
        engine = new DataBindEngine;
    return engine;
}

// Null before the first Get and again after Destroy, so callers must check.
DataBindEngine* DataBindEngine::Find() { return Instance(); }

DataBindEngine::~DataBindEngine()
{
    // The waiting list goes first: expressions released with the pending list call back into
    // nothing of the engine.
    CommitManager* manager = std::exchange(m_commitManager, nullptr);
    delete manager;
    delete std::exchange(m_pending, nullptr);
}

void DataBindEngine::AddPending(BindingExpression* expression)
{
    if (!m_pending)
        m_pending = new ExpressionSlots(&BindingExpression::m_pendingSlot);
    // The list takes its reference before the creator's is dropped; the other order could free the
    // expression in between.
    m_pending->Add(expression);
    expression->Release();
}

void DataBindEngine::RemovePending(BindingExpression* expression)
{
    if (!m_shuttingDown && m_pending)
        m_pending->Remove(expression);
}

bool DataBindEngine::Run()
{
    DataBindEngine* engine = Find();
    if (!engine)
        return false;
    // Activated expressions stay in this list, since it is what owns them, until Detach or the
    // engine's end. The result is true when at least one found its source.
    return engine->m_pending && engine->m_pending->ForEach([](BindingExpression* expression) { return expression->Activate(); });
}

void DataBindEngine::CommitAll(N::Element* element)
{
    DataBindEngine* engine = Find();
    if (engine && engine->m_commitManager)
        engine->m_commitManager->CommitAll(element);
}

void DataBindEngine::Destroy()
{
    DataBindEngine* engine = Find();
    if (!engine)
        return;
    // Keeps RemovePending away from the pending list while that list is being deleted.
    engine->m_shuttingDown = true;
    delete engine;
    // Cleared after the delete, so Find still answers while expressions are released; a later Get
    // starts a new engine.
    Instance() = nullptr;
}

CommitManager* DataBindEngine::GetCommitManager()
{
    // Made on first demand, so CommitAll has nothing to walk until an expression has asked for the
    // manager.
    if (!m_commitManager)
        m_commitManager = new CommitManager;
    return m_commitManager;
}

size_t DataBindEngine::GetPendingCount() const { return m_pending ? m_pending->GetCount() : 0; }

size_t DataBindEngine::GetWaitingCount() const { return m_commitManager ? m_commitManager->GetCount() : 0; }

N::PropertyType* GetBindingExpressionType()
{
    static N::PropertyType* type = new BindingExpressionTypeImpl;
    return type;
}

N::PropertyType* GetBindingGroupType()
{
    static N::PropertyType* type = new BindingGroupTypeImpl;
    return type;
}

namespace {
// Creates both types during static initialisation, without waiting for the first expression.
const bool s_registered = (GetBindingExpressionType(), GetBindingGroupType(), true);
}
