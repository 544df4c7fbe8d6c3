/*
 * Checks how binding expressions tie a property of a target element to a source: when a source
 * change is stored on the target, when a target change is written back, and how DataBindEngine
 * completes expressions that have no source yet. Tests attach bindings through SetBinding, then
 * compare GetValue, which evaluates, with GetLocalValue, which shows what is stored. The engine is
 * one shared object, so its pending and waiting counts can be predicted only if it is destroyed
 * between tests.
 */
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/Enum.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/ValueCast.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Bindings/PropertyPath.h"
#include "UI/Controls/Bindings/RelativeSource.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/StackPanel.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using N::Property;
using N::Ref;

namespace {

class BindTarget;

class BindTargetTypeImpl : public FrameworkElementTypeImpl {
public:
    BindTargetTypeImpl() : FrameworkElementTypeImpl(UString("BindingExpressionTestTarget"), GetFrameworkElementType()) { }
    Property* CreateInstance() const override;
};

N::PropertyType* GetBindTargetType()
{
    static N::PropertyType* type = new BindTargetTypeImpl;
    return type;
}

// A framework element with one property that binds two-way by default ("Level") and one that
// does not ("Plain").
class BindTarget : public FrameworkElement {
public:
    BindTarget() : FrameworkElement(GetBindTargetType())
    {
        // The lambda runs once, for the first BindTarget, so later elements don't declare the
        // properties again. The type itself already exists, since the base constructor has just
        // asked for it.
        static const bool declared = [] {
            const Property zero(0.0);
            new N::PropertyDescriptor(GetBindTargetType(), "Level", &zero,
                new N::FrameworkPropertyMetadata(N::FrameworkPropertyMetadata::kBindsTwoWayByDefault));
            new N::PropertyDescriptor(GetBindTargetType(), "Plain", &zero);
            // Gives a value type where the two above give a default, so "Count" has a known type
            // on an element that never set it. The write-back test relies on this.
            new N::PropertyDescriptor(GetBindTargetType(), "Count", static_cast<const N::PropertyType*>(N::GetInt32Type()));
            return true;
        }();
        (void)declared;
    }
};

Property* BindTargetTypeImpl::CreateInstance() const { return new BindTarget; }

std::string TextOf(const Property* value) { return Property::ToString(value).c_str(); }

// An empty path becomes a null path argument, and a null mode leaves "Mode" unset. The path
// pointer itself must not be null, as its first character is read. The mode is stored as text.
Ref<Binding> BindingTo(const char* path, const char* mode = nullptr)
{
    const Property text(path);
    Ref<Binding> binding(new Binding(*path ? &text : nullptr));
    if (mode) {
        const Property value(mode);
        binding->SetValue(UString("Mode"), &value);
    }
    return binding;
}

void Set(N::Element* element, const char* name, double value)
{
    const Property number(value);
    element->SetValue(UString(name), &number);
}

void SetInt(N::Element* element, const char* name, int value)
{
    const Property number(value);
    element->SetValue(UString(name), &number);
}

// Pending counts tracked expressions, with or without a source; Waiting counts the ones still
// looking for a context. The dead-target test counts both kinds in its 600.
size_t Pending() { return DataBindEngine::Get()->GetPendingCount(); }
size_t Waiting() { return DataBindEngine::Get()->GetWaitingCount(); }

class BindingExpressionTest : public ::testing::Test {
protected:
    // The engine outlives a single test, so leftovers would raise the exact counts of the next
    // one. Destroy also has to cope with two calls in a row: the mode test destroys the engine
    // after its last case, just before this runs.
    void TearDown() override { DataBindEngine::Destroy(); }
};

} // namespace

TEST_F(BindingExpressionTest, TypesAndANewExpressionsFlags)
{
    EXPECT_EQ(N::PropertyType::FindType(UString("BindingExpression")), GetBindingExpressionType());
    EXPECT_TRUE(N::PropertyType::HasFlags(GetBindingExpressionType(), N::PropertyType::kCloneThroughType));
    EXPECT_TRUE(N::PropertyType::HasFlags(GetBindingExpressionType(), N::PropertyType::kWrittenAsText));
    Ref<Property> group(N::PropertyType::CreateByName(UString("BindingGroup")));
    ASSERT_TRUE(group);
    EXPECT_EQ(TextOf(group.get()), "");

    Ref<Binding> binding = BindingTo("Level");
    BindingExpression* expression = binding->CreateExpression(nullptr, UString());
    // No target: the mode is one-way and the expression waits for a data context.
    EXPECT_EQ(expression->GetFlags(), uint32_t(BindingExpression::kWaitingForContext | BindingExpression::kSourceToTarget));
    EXPECT_EQ(Pending(), 1u);
    EXPECT_EQ(Waiting(), 1u);
    EXPECT_EQ(TextOf(expression), "{Binding Level}");
}

// Each case runs the same trace: source 1, source 2, target 7, source 3. With OneWay the target
// reads 1, then 2, keeps 7 to itself while the source stays at 2, and is then overwritten with 3.
// With OneTime it stays at 7, as no later source change reaches it.
TEST_F(BindingExpressionTest, ModesPushAndWriteBackAsTheyShould)
{
    // "pushes" says that a source change is stored on the target, "writesBack" that a target
    // change reaches the source. The two "Default" rows differ only in the property: "Level" is
    // declared two-way by default and "Plain" is not.
    const struct {
        const char* mode;
        const char* property;
        bool pushes;
        bool writesBack;
    } cases[] = {
        { "TwoWay", "Plain", true, true },
        { "OneWay", "Level", true, false },
        { "OneTime", "Level", false, false },
        { "OneWayToSource", "Plain", false, true },
        { "Default", "Level", true, true },
        { "Default", "Plain", true, false },
    };
    for (const auto& c : cases) {
        Ref<BindTarget> source(new BindTarget), target(new BindTarget);
        Set(source.get(), "Level", 1.0);
        Ref<Binding> binding = BindingTo("Level", c.mode);
        binding->SetValue(UString("Source"), source.get());
        target->SetBinding(UString(c.property), binding.get());
        // Every mode evaluates at a read.
        EXPECT_EQ(Property::ToDouble(target->GetValue(UString(c.property))), 1.0) << c.mode << " reads";

        Set(source.get(), "Level", 2.0);
        // A push stores the value; the others still read the source at each read.
        EXPECT_EQ(Property::ToDouble(target->GetValue(UString(c.property))), 2.0) << c.mode << " " << c.property;
        // After a push the local value is the plain number and the cast fails; without one the
        // expression is still stored there. A null cast must therefore agree with "pushes".
        EXPECT_EQ(dynamic_cast<BindingExpression*>(target->GetLocalValue(nullptr, UString(c.property))) == nullptr, c.pushes)
            << c.mode << " " << c.property;
        Set(target.get(), c.property, 7.0);
        EXPECT_EQ(Property::ToDouble(source->GetValue(UString("Level"))), c.writesBack ? 7.0 : 2.0)
            << c.mode << " " << c.property << " write-back";
        Set(source.get(), "Level", 3.0);
        EXPECT_EQ(Property::ToDouble(target->GetValue(UString(c.property))), c.pushes ? 3.0 : 7.0)
            << c.mode << " " << c.property << " push";
        DataBindEngine::Destroy();
    }
}

TEST_F(BindingExpressionTest, OneTimeNeverWaits)
{
    Ref<BindTarget> target(new BindTarget);
    target->SetBinding(UString("Level"), BindingTo("Level", "OneTime").get());
    EXPECT_EQ(Waiting(), 0u);
    target->SetBinding(UString("Plain"), BindingTo("Level", "OneWay").get());
    EXPECT_EQ(Waiting(), 1u);
}

TEST_F(BindingExpressionTest, WriteBackConvertsToTheSourcesType)
{
    Ref<BindTarget> target(new BindTarget);
    // A source property that holds an Int32, and one that is unset but declared Int32.
    Ref<N::Element> held(new N::Element(UString("Item")));
    SetInt(held.get(), "Count", 4);
    Ref<BindTarget> declared(new BindTarget);
    // The cast gives both list entries the type N::Element*; without it the list has no single
    // type to deduce. The second round binds "Plain" again and so replaces the binding to the
    // first source.
    for (N::Element* source : { held.get(), static_cast<N::Element*>(declared.get()) }) {
        const char* path = "Count";
        Ref<Binding> binding = BindingTo(path, "TwoWay");
        binding->SetValue(UString("Source"), source);
        target->SetBinding(UString("Plain"), binding.get());
        // The target is given a double, so the type must come from the source: from the Int32
        // value 4 in one round, from the descriptor in the other.
        Set(target.get(), "Plain", 9.6);
        Property* stored = source->GetValue(UString(path));
        ASSERT_TRUE(stored) << path;
        EXPECT_EQ(stored->GetType(), N::GetInt32Type()) << (source == held.get() ? "held" : "declared");
        // The expected number is made with the same conversion rather than written out, so this
        // checks that 9.6 was converted without fixing how it is rounded.
        EXPECT_EQ(Property::ToInt(stored), Property::ToInt(Ref<Property>(N::GetInt32Type()->Convert(new Property(9.6))).get()));
    }
}

TEST_F(BindingExpressionTest, OneStepPathsPushAtOnceTwoStepPathsAtTheNextRead)
{
    Ref<BindTarget> source(new BindTarget), inner(new BindTarget), target(new BindTarget);
    source->SetValue(UString("Inner"), inner.get());
    Set(source.get(), "Caption", 1.0);
    Set(inner.get(), "Level", 1.0);

    // "Caption" is declared nowhere, so a cleared one shows nothing.
    Ref<Binding> one = BindingTo("Caption", "OneWay");
    one->SetValue(UString("Source"), source.get());
    target->SetBinding(UString("Level"), one.get());
    Ref<Binding> two = BindingTo("Inner.Level", "OneWay");
    two->SetValue(UString("Source"), source.get());
    target->SetBinding(UString("Plain"), two.get());

    Set(source.get(), "Caption", 5.0);
    Set(inner.get(), "Level", 6.0);
    // The push replaced the expression by the value; the two-step one still evaluates.
    EXPECT_EQ(dynamic_cast<BindingExpression*>(target->GetLocalValue(nullptr, UString("Level"))), nullptr);
    EXPECT_EQ(Property::ToDouble(target->GetLocalValue(nullptr, UString("Level"))), 5.0);
    // GetLocalValue comes first because it looks at the stored expression without evaluating it;
    // GetValue then reads through both steps.
    EXPECT_NE(dynamic_cast<BindingExpression*>(target->GetLocalValue(nullptr, UString("Plain"))), nullptr);
    EXPECT_EQ(Property::ToDouble(target->GetValue(UString("Plain"))), 6.0);

    // Clearing the source property removes the target's local value.
    source->SetValue(UString("Caption"), N::GetNull());
    // Null even though "Level" declares a default of zero: a default is not a local value.
    EXPECT_EQ(target->GetLocalValue(nullptr, UString("Level")), nullptr);
}

TEST_F(BindingExpressionTest, FallbackValueWhenNothingIsFound)
{
    Ref<BindTarget> target(new BindTarget);
    Ref<Binding> binding = BindingTo("Missing");
    const Property fallback("none");
    binding->SetValue(UString("FallbackValue"), &fallback);
    target->SetBinding(UString("Tag"), binding.get());
    EXPECT_EQ(TextOf(target->GetValue(UString("Tag"))), "none");
}

TEST_F(BindingExpressionTest, CommitAllCompletesWaitingExpressions)
{
    // host and target are never linked in a tree. The waiting expression takes its context from
    // the element handed to CommitAll, not by climbing from its own target.
    Ref<BindTarget> target(new BindTarget), context(new BindTarget), host(new BindTarget);
    Set(context.get(), "Level", 4.0);
    target->SetBinding(UString("Plain"), BindingTo("Level", "OneWay").get());
    ASSERT_EQ(Waiting(), 1u);
    // An element whose data context is not an element completes nothing.
    const Property text("text");
    host->SetValue(UString("DataContext"), &text);
    DataBindEngine::CommitAll(host.get());
    EXPECT_EQ(Waiting(), 1u);

    host->SetDataContext(context.get());
    DataBindEngine::CommitAll(host.get());
    EXPECT_EQ(Waiting(), 0u);
    Set(context.get(), "Level", 8.0);
    EXPECT_EQ(Property::ToDouble(target->GetLocalValue(nullptr, UString("Plain"))), 8.0);

    // A waiting expression whose target went leaves the list at the next commit, even one by an
    // element that completes nothing.
    {
        Ref<BindTarget> gone(new BindTarget);
        gone->SetBinding(UString("Plain"), BindingTo("Level", "OneWay").get());
    }
    // Destroying the target doesn't shorten the list by itself; the count stays at 1 until a
    // commit walks over it.
    EXPECT_EQ(Waiting(), 1u);
    Ref<BindTarget> plain(new BindTarget);
    plain->SetValue(UString("DataContext"), &text);
    DataBindEngine::CommitAll(plain.get());
    EXPECT_EQ(Waiting(), 0u);
}

// A relative source that finds nothing until armed; then it notes which target asks (each
// waiting expression asks once as it commits), runs an action and gives the context.
class CommitOrder : public MarkupExtension {
public:
    // Takes the type of a relative source without deriving from RelativeSource, so it can be set
    // as a binding's "RelativeSource" and have its own ProvideValue asked.
    CommitOrder() : MarkupExtension(GetRelativeSourceType()) { }
    // An index in "order" is the position of the asking target in "targets", which equals the
    // order of the Bind calls. Requests before arming are not recorded, and a null result leaves
    // the expression waiting.
    Property* ProvideValue(N::Element* target, const UString&) override
    {
        if (!context)
            return nullptr;
        for (size_t i = 0; i < targets.size(); ++i)
            if (targets[i].get() == target) {
                // Recorded before the callback runs, so a commit nested inside the callback logs
                // its entries after this one. The callback may grow "targets", which is why the
                // loop uses an index and holds no iterator that the growth would invalidate.
                order.push_back(int(i));
                if (onCommit)
                    onCommit(int(i)); // may add targets
                break;
            }
        // Read after the callback, which may change it for a while but has to set it back, or this
        // request would find nothing.
        return context;
    }
    // Call it while "context" is null if the new expression is to wait. The target is stored
    // first, so "targets" already owns it when SetBinding looks for a source; the returned pointer
    // owns nothing.
    BindingExpression* Bind()
    {
        targets.emplace_back(new BindTarget);
        Ref<Binding> binding = BindingTo("Level", "OneWay");
        binding->SetValue(UString("RelativeSource"), this);
        return N::ValueCast<BindingExpression>(targets.back()->SetBinding(UString("Plain"), binding.get()));
    }

    N::Element* context = nullptr;
    std::vector<int> order;
    // Part of a reference cycle: this object holds the targets, and their bindings hold this
    // object. The tests clear the vector to break it.
    std::vector<Ref<BindTarget>> targets;
    std::function<void(int)> onCommit;
};

TEST_F(BindingExpressionTest, CommitAllKeepsTheOrderAndSeesChangesMadeWhileCommitting)
{
    Ref<BindTarget> context(new BindTarget), host(new BindTarget);
    Set(context.get(), "Level", 4.0);
    host->SetDataContext(context.get());

    // Many waiting, every third detached before the commit (the list closes up meanwhile): the
    // rest commit in the order they began to wait.
    {
        Ref<CommitOrder> log(new CommitOrder);
        std::vector<BindingExpression*> expressions;
        for (int i = 0; i < 3000; ++i)
            expressions.push_back(log->Bind());
        ASSERT_TRUE(expressions[0]);
        std::vector<int> expected;
        for (int i = 0; i < 3000; ++i) {
            // Indexes 0, 3, 6 and so on up to 2997 are detached, 1000 in all, which leaves 2000
            // waiting.
            if (i % 3 == 0)
                expressions[size_t(i)]->Detach();
            else
                expected.push_back(i);
        }
        EXPECT_EQ(Waiting(), 2000u);
        log->context = context.get();
        DataBindEngine::CommitAll(host.get());
        EXPECT_EQ(log->order, expected);
        EXPECT_EQ(Waiting(), 0u);
        log->targets.clear(); // they hold the source through their bindings
    }

    // While the second commits, a new binding begins to wait and the fourth is detached: the new
    // one commits in the same pass, after the others; the fourth never does.
    Ref<CommitOrder> log(new CommitOrder);
    std::vector<BindingExpression*> expressions;
    for (int i = 0; i < 5; ++i)
        expressions.push_back(log->Bind());
    log->onCommit = [&](int index) {
        // Acts for the second target only. The new target gets index 5 and index 3 drops out, so
        // the pass logs 0, 1, 2, 4, 5.
        if (index == 1) {
            log->context = nullptr; // so that the new one waits
            expressions.push_back(log->Bind());
            log->context = context.get();
            expressions[3]->Detach();
        }
    };
    ASSERT_EQ(Waiting(), 5u);
    log->context = context.get();
    DataBindEngine::CommitAll(host.get());
    EXPECT_EQ(log->order, (std::vector<int> { 0, 1, 2, 4, 5 }));
    EXPECT_EQ(Waiting(), 0u);
    ASSERT_EQ(expressions.size(), 6u);
    EXPECT_EQ(expressions[5]->GetStoredSource(), context.get());
    EXPECT_EQ(expressions[3]->GetStoredSource(), nullptr);
    log->targets.clear();

    // A commit started while the first commits (which still waits then, so it is asked again):
    // the inner commit completes the rest, the outer one finds them gone.
    Ref<CommitOrder> nested(new CommitOrder);
    for (int i = 0; i < 4; ++i)
        nested->Bind();
    bool started = false;
    nested->onCommit = [&](int index) {
        // The exchange runs only for index 0 and lets its first request through. The nested commit
        // asks index 0 again, and without the flag that would start one commit inside another
        // without end.
        if (index == 0 && !std::exchange(started, true))
            DataBindEngine::CommitAll(host.get());
    };
    nested->context = context.get();
    DataBindEngine::CommitAll(host.get());
    // The first 0 is the outer request, the second the inner commit asking the same expression
    // again; 1, 2 and 3 come from the inner commit alone.
    EXPECT_EQ(nested->order, (std::vector<int> { 0, 0, 1, 2, 3 }));
    EXPECT_EQ(Waiting(), 0u);
    nested->targets.clear();
}

TEST_F(BindingExpressionTest, RunResolvesNamesAndRelativeSourcesFoundLater)
{
    EXPECT_FALSE(DataBindEngine::Run());
    DataBindEngine::Destroy();

    Ref<StackPanel> panel(new StackPanel(nullptr));
    Ref<BindTarget> target(new BindTarget);
    Visual::SetVisualParent(target.get(), panel.get());

    Ref<Binding> byName = BindingTo("Level", "OneWay");
    const Property name("later");
    byName->SetValue(UString("ElementName"), &name);
    target->SetBinding(UString("Level"), byName.get());

    Ref<Binding> byAncestor = BindingTo("Opacity", "OneWay");
    Ref<RelativeSource> relative(new RelativeSource);
    relative->SetValue(UString("AncestorType"), GetBindTargetType());
    byAncestor->SetValue(UString("RelativeSource"), relative.get());
    Ref<BindTarget> inner(new BindTarget);
    Visual::SetVisualParent(inner.get(), target.get());
    // leaf hangs under border alone, which has no parent yet, so the search for a BindTarget
    // ancestor finds none. Once border is put under inner, there are matches above it.
    Ref<BindTarget> leaf(new BindTarget);
    Ref<Border> border(new Border);
    Visual::SetVisualParent(leaf.get(), border.get());
    leaf->SetBinding(UString("Plain"), byAncestor.get());

    EXPECT_FALSE(DataBindEngine::Run());
    Ref<BindTarget> named(new BindTarget);
    const Property text("later");
    named->SetValue(N::Names::xName(), &text);
    Set(named.get(), "Level", 3.0);
    Visual::SetVisualParent(named.get(), target.get());
    target->GetChildren(true)->Add(named.get());
    Visual::SetVisualParent(border.get(), inner.get());
    EXPECT_TRUE(DataBindEngine::Run());
    EXPECT_EQ(Property::ToDouble(target->GetLocalValue(nullptr, UString("Level"))), 3.0);
    Set(named.get(), "Level", 5.0);
    EXPECT_EQ(Property::ToDouble(target->GetLocalValue(nullptr, UString("Level"))), 5.0);
    EXPECT_FALSE(DataBindEngine::Run());

    Visual::SetVisualParent(border.get(), nullptr);
    Visual::SetVisualParent(named.get(), nullptr);
    Visual::SetVisualParent(inner.get(), nullptr);
    Visual::SetVisualParent(target.get(), nullptr);
}

TEST_F(BindingExpressionTest, DeadTargetsLeaveTheEngine)
{
    Ref<BindTarget> source(new BindTarget);
    Ref<Binding> binding = BindingTo("Level", "TwoWay");
    binding->SetValue(UString("Source"), source.get());
    const size_t before = Pending();
    for (int i = 0; i < 300; ++i) {
        Ref<BindTarget> view(new BindTarget);
        view->SetBinding(UString("Plain"), binding.get());
        Ref<BindTarget> waiting(new BindTarget);
        waiting->SetBinding(UString("Plain"), BindingTo("Level").get());
    }
    // 300 rounds with two expressions each: dead targets are still counted until Run sweeps them.
    EXPECT_EQ(Pending(), before + 600);
    // Removing dead expressions doesn't count as progress, so Run returns false although the count
    // drops by 600.
    EXPECT_FALSE(DataBindEngine::Run());
    EXPECT_EQ(Pending(), before);
    EXPECT_EQ(Waiting(), 0u);
    // The source no longer tells dead expressions about its changes.
    Set(source.get(), "Level", 2.0);
}

TEST_F(BindingExpressionTest, TemplateCopiesGetTheirOwnExpressions)
{
    Ref<BindTarget> source(new BindTarget);
    Set(source.get(), "Level", 6.0);
    Ref<Binding> binding = BindingTo("Level", "OneWay");
    binding->SetValue(UString("Source"), source.get());

    // A plain Binding copied onto an element becomes an expression there.
    Ref<BindTarget> holder(new BindTarget);
    // SetValue stores the Binding itself; SetBinding would have made an expression at once.
    holder->SetValue(UString("Plain"), binding.get());
    Ref<BindTarget> copy(new BindTarget);
    N::Element::CopyProperties(copy.get(), holder.get(), true);
    auto* made = dynamic_cast<BindingExpression*>(copy->GetLocalValue(nullptr, UString("Plain")));
    ASSERT_TRUE(made);
    EXPECT_EQ(Property::ToDouble(copy->GetValue(UString("Plain"))), 6.0);

    // An expression is copied as a new expression that attaches at the first read.
    Ref<N::Element> cloned(N::Element::Clone(copy.get()));
    ASSERT_TRUE(cloned);
    auto* second = dynamic_cast<BindingExpression*>(cloned->GetLocalValue(nullptr, UString("Plain")));
    ASSERT_TRUE(second);
    EXPECT_NE(second, made);
    EXPECT_EQ(Property::ToDouble(cloned->GetValue(UString("Plain"))), 6.0);
    Set(source.get(), "Level", 1.0);
    EXPECT_EQ(Property::ToDouble(cloned->GetValue(UString("Plain"))), 1.0);
}
