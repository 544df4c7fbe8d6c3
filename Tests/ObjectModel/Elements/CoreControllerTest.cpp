/*
 * Checks how CreateForRoot turns the "x:Class" text of a root element into an attached controller,
 * and when it makes none. The helper types are entered in the type registry by a static
 * initialiser, so the names used in the tests resolve before the first test runs. A test builds a
 * small tree, sets the class name, calls CreateForRoot and then asks EventManager what the root
 * now holds. Static counters shared by the tests record instances made and destroyed.
 */
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/CoreController.h"
#include "ObjectModel/Elements/FrameworkElementFactory.h"
#include "ObjectModel/Events/EventManager.h"

#include <gtest/gtest.h>

#include <vector>

using N::Element;
using N::Property;
using N::Ref;

namespace {

// Keeps the root of each attach call in a list, so a second attach would show as an extra entry
// and not pass unnoticed.
class TestViewController : public CoreController {
public:
    TestViewController();
    ~TestViewController() override { ++s_destroyed; }
    void OnAttached(Element* root, Property* argument) override { attachedTo.push_back(root), (void)argument; }

    std::vector<Element*> attachedTo;
    // The counters run on across tests and are not reset, so a test reads them first and checks
    // the difference.
    static int s_created;
    static int s_destroyed;
};

int TestViewController::s_created = 0;
int TestViewController::s_destroyed = 0;

class TestViewControllerType : public N::ElementTypeImpl {
public:
    // The text given here is what the last part of "x:Class" has to match. The base type is what
    // marks instances as controllers.
    TestViewControllerType() : ElementTypeImpl(UString("TestViewController"), GetCoreControllerType()) { }
    Property* CreateInstance() const override { return new TestViewController; }
};

N::PropertyType* GetTestViewControllerType()
{
    // Made on the first call, whether that comes from the registration below or from a
    // controller's constructor, and never freed, so the pointer holds for the whole run.
    static N::PropertyType* type = new TestViewControllerType;
    return type;
}

TestViewController::TestViewController() : CoreController(GetTestViewControllerType()) { ++s_created; }

// A registered type that makes instances but is no controller.
int g_factoriesMade = 0;
class CountedFactoryType : public N::ElementTypeImpl {
public:
    CountedFactoryType() : ElementTypeImpl(UString("TestNotAController"), N::GetElementType()) { }
    // Counts before making, so a call shows up even if the caller drops the result.
    Property* CreateInstance() const override { return ++g_factoriesMade, new FrameworkElementFactory; }
};
// The comma expression is there for its side effects: both types exist before main starts the
// tests, and the value is just true.
const bool s_registered = (GetTestViewControllerType(), new CountedFactoryType, true);

// Without a name no "x:Name" is set, so FindName has nothing to match on that node.
Ref<Element> Node(const char* name = nullptr)
{
    Ref<Element> element(new Element(UString("Node")));
    if (name) {
        const Property text(name);
        element->SetValue(N::Names::xName(), &text);
    }
    return element;
}

// Passing true makes the child collection when the parent has none yet.
void Add(Element* parent, Element* child) { parent->GetChildren(true)->Add(child); }

void SetClass(Element* root, const char* name)
{
    const Property text(name);
    root->SetValue(UString("x:Class"), &text);
}

} // namespace

TEST(CoreController, TheTypeIsTransientAndMakesNothing)
{
    N::PropertyType* type = N::PropertyType::FindType(UString("CoreController"));
    ASSERT_EQ(type, GetCoreControllerType());
    // Values of a transient type are left out when properties are iterated or an element is
    // cloned.
    EXPECT_TRUE(N::PropertyType::HasFlags(type, N::PropertyType::kTransient));
    // The base type is found by name but yields no instance, which is why "CoreController" as a
    // class name gives no controller in OtherRootsGetNoController.
    EXPECT_EQ(N::PropertyType::CreateByName(UString("CoreController")), nullptr);
}

// A dotted "x:Class" names the class by its last part; the controller is attached to the root
// through the event manager and finds the root's named elements however deep they lie.
TEST(CoreController, CreateForRootAttachesTheNamedClass)
{
    Ref<Element> root = Node("root");
    Ref<Element> middle = Node();
    Ref<Element> lower = Node();
    Ref<Element> deep = Node("deep");
    Add(root.get(), middle.get());
    Add(middle.get(), lower.get());
    Add(lower.get(), deep.get());
    // Named but never added under root, so a search that starts at root must miss it.
    Ref<Element> sibling = Node("sibling");
    SetClass(root.get(), "Quillstone.Views.TestViewController");

    const int created = TestViewController::s_created;
    CoreController::CreateForRoot(root.get());
    ASSERT_EQ(TestViewController::s_created, created + 1);
    auto* controller = dynamic_cast<TestViewController*>(EventManager::GetController(root.get()));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(root->GetLocalValue(nullptr, UString("Controller")), controller);
    EXPECT_EQ(controller->GetViewRoot(), root.get());
    // One entry means OnAttached ran exactly once, with the root itself.
    EXPECT_EQ(controller->attachedTo, std::vector<Element*> { root.get() });

    EXPECT_EQ(controller->FindName(UString("deep")), deep.get());
    EXPECT_EQ(controller->FindName(UString("root")), root.get());
    EXPECT_EQ(controller->FindName(UString("sibling")), nullptr);
    EXPECT_EQ(controller->FindName(UString("nobody")), nullptr);

    // The root holds the only reference: clearing it frees the controller.
    const int destroyed = TestViewController::s_destroyed;
    // From here on controller points to a freed object, so only the counter may be looked at.
    EventManager::ClearController(root.get());
    EXPECT_EQ(TestViewController::s_destroyed, destroyed + 1);

    // An undotted name is the class itself.
    SetClass(root.get(), "TestViewController");
    // The same root takes a new controller once the old one has been cleared.
    CoreController::CreateForRoot(root.get());
    EXPECT_NE(dynamic_cast<TestViewController*>(EventManager::GetController(root.get())), nullptr);
    EventManager::ClearController(root.get());
}

// No "x:Class", a name no class has, a trailing dot, or a registered type of another kind: no
// controller, no "Controller" value, and no instance of the other kind is ever made.
TEST(CoreController, OtherRootsGetNoController)
{
    const int created = TestViewController::s_created;
    const int factories = g_factoriesMade;
    // The cast is needed because a braced list must deduce one element type, and a bare nullptr
    // beside string literals has another. "Views.TestViewController." ends in a dot, so its last
    // part is empty and does not match the registered class.
    for (const char* name : { static_cast<const char*>(nullptr), "", "Views.Nowhere", "Views.TestViewController.",
             "Views.TestNotAController", "Collection", "CoreController" }) {
        Ref<Element> root = Node("root");
        // A null name leaves "x:Class" unset, which is a case of its own.
        if (name)
            SetClass(root.get(), name);
        CoreController::CreateForRoot(root.get());
        EXPECT_EQ(EventManager::GetController(root.get()), nullptr) << (name ? name : "(none)");
        EXPECT_EQ(root->GetLocalValue(nullptr, UString("Controller")), nullptr) << (name ? name : "(none)");
    }
    // Checked after the loop, so one instance made for any of the names would fail here.
    EXPECT_EQ(TestViewController::s_created, created);
    EXPECT_EQ(g_factoriesMade, factories);
    // A null root must simply return; there is nothing to assert beyond getting past the call.
    CoreController::CreateForRoot(nullptr);
}

// Attaching through the event manager reaches the controller whoever sets it.
TEST(CoreController, SetControllerAttaches)
{
    Ref<Element> root = Node();
    Ref<TestViewController> controller(new TestViewController);
    EventManager::SetController(root.get(), controller.get());
    EXPECT_EQ(controller->GetViewRoot(), root.get());
    EXPECT_EQ(controller->attachedTo.size(), 1u);
    // The test's own Ref still holds the controller, so here clearing drops the root's hold
    // without destroying it.
    EventManager::ClearController(root.get());
}
