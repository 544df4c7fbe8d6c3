/*
 * Links a view root to its code-behind object. CreateForRoot turns the root's class name into a
 * registered type, makes the instance and passes it to EventManager; the hook installed at
 * start-up leads back to Attach, after which FindName can search the view.
 */
#include "ObjectModel/Elements/CoreController.h"

#include "ObjectModel/Events/EventManager.h"

namespace {

class CoreControllerTypeImpl : public N::ElementTypeImpl {
public:
    CoreControllerTypeImpl() : ElementTypeImpl(UString("CoreController"), N::GetElementType())
    {
        // Element::CopyProperties skips values of a transient type.
        SetFlags(kTransient);
    }
    N::Property* CreateInstance() const override { return nullptr; }
};

QS_NAME(ClassName, "x:Class")

void AttachController(N::Element* controller, N::Element* root)
{
    if (auto* core = dynamic_cast<CoreController*>(controller))
        core->Attach(root);
}

} // namespace

CoreController::CoreController(const N::PropertyType* type) : Element(type ? type : GetCoreControllerType()) { }

void CoreController::Attach(N::Element* root, N::Property* argument)
{
    // Set before OnAttached, so an override can already call FindName.
    m_viewRoot = root;
    OnAttached(root, argument);
}

void CoreController::OnAttached(N::Element*, N::Property*) { }

void CoreController::CreateForRoot(N::Element* root)
{
    if (!root)
        return;
    UString name = N::Property::ToString(root->GetValue(ClassName()));
    if (name.IsEmpty())
        return;
    // "App.Views.Main" is looked up as "Main".
    if (name.Contains('.'))
        name = name.AfterLast('.');
    const N::PropertyType* type = N::PropertyType::FindType(name);
    if (!type || !N::PropertyType::IsKindOf(type, GetCoreControllerType()))
        return;
    // This reference ends with the function; the root keeps the controller alive.
    N::Ref<CoreController> controller(N::TakeAs<CoreController>(type->CreateInstance()));
    if (controller)
        EventManager::SetController(root, controller.get());
}

N::Element* CoreController::FindName(const UString& name) const
{
    if (!m_viewRoot)
        return nullptr;
    const N::Property value(name);
    return m_viewRoot->FindElement(N::Names::xName(), &value, true);
}

N::PropertyType* GetCoreControllerType()
{
    static N::PropertyType* type = new CoreControllerTypeImpl;
    return type;
}

namespace {
const bool s_registered = [] {
    GetCoreControllerType();
    ClassName();
    // EventManager reaches controllers through this pointer.
    GetEventManagerHooks().AttachController = AttachController;
    return true;
}();
}
