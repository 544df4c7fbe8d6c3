/*
 * Keeps the registry of available effects and turns an entry into a running one. Entries are
 * registered under a module, offered in the menu by their registry index, and created from that
 * index or from a stored name and unique id through the hooks. The registry lock guards the entry
 * and vendor lists; the creation lock guards the module list, module loading and the current
 * unique id. Neither lock is recursive, which decides where lookups happen and which helpers
 * expect a lock to be held already.
 */
#include "Effects/Plugins/PluginManager.h"
#include "Effects/Builtin/QuillstoneCL.h"
#include "Effects/Builtin/QuillstoneEQ.h"
#include "Effects/Builtin/QuillstoneFFT.h"
#include "Effects/Builtin/QuillstoneNR.h"
#include "Effects/Builtin/QuillstonePPM.h"
#include "Effects/Loudness/QuillstoneLU.h"

#include "Effects/Plugins/Plugin.h"
#include "ObjectModel/Elements/Collection.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <atomic>
#include <cstring>

namespace {

// Set around the call of a module's entry function, under the creation lock.
std::atomic<int32_t> s_currentUniqueId { 0 };

AEffect* CreateEffectHook(const UString& name, uint32_t& uid)
{
    return PluginManager::Get().CreateEffect(name, uid);
}

// Like the hook above, reaches the manager through Get, so the first hook call builds the manager
// if nothing else has.
AudioComponent FindAudioComponentHook(const UString& name, uint32_t& uid, UString& vendor)
{
    return PluginManager::Get().FindAudioComponent(name, uid, vendor);
}

// Splits "Vendor: Name" at the first colon when it stands at `minimum` or later; a name that
// repeats the vendor loses it. Gives false (nothing changed) otherwise.
bool SplitVendor(const UString& text, long minimum, UString& vendor, UString& name)
{
    const long colon = text.Find(':');
    if (colon < minimum)
        return false;
    // The text is read again after the vendor is assigned, so the two must not be the same object.
    // "Acme: Acme Reverb" gives vendor "Acme" and first "Acme Reverb", which the next step
    // shortens to "Reverb".
    vendor = text.Left(size_t(colon)).Trimmed(3);
    name = text.Mid(size_t(colon) + 1).Trimmed(3);
    if (!vendor.IsEmpty() && name.StartsWith(vendor.c_str()))
        name = name.Mid(vendor.Length()).Trimmed(3);
    return true;
}

// The property that holds an entry's registry index while the effect menu is built.
const UString& IndexName()
{
    static const UString name("id");
    return name;
}

// Texts compare by their bytes; an empty text equals any other empty one.
bool SameText(const UString& a, const UString& b)
{
    return a.IsEmpty() ? b.IsEmpty() : a == b;
}

// Expects a lower-case name, because the marks are lower case. "comp (mono)" matches through "(m";
// "eq mono", at seven characters, is the shortest length the ending test accepts, so a plain
// "mono" is no variant.
bool IsVariantName(const UString& lower)
{
    for (const char* mark : { "(m", "(5-", "(6-" }) {
        if (lower.Find(mark, size_t(1)) >= 0)
            return true;
    }
    return lower.Length() >= 7 && lower.Right(4) == "mono";
}

} // namespace

// The unique id is the key by which Create finds a row again, so it must differ between rows. The
// row order becomes the registry order and with it the order of the built-in effects in the menu.
const std::vector<BuiltinEffectRow>& GetBuiltinEffects()
{
    // Each row's factory is its effect class's CreateEffect; a row without one creates nothing.
    static const std::vector<BuiltinEffectRow> table = {
        { uint32_t(VstFourCC('q', 's', 'e', 'q')), "Equalizer", false, false, &QuillstoneEQ::CreateEffect },
        { uint32_t(VstFourCC('q', 's', 'c', 'l')), "Compressor", false, false, &QuillstoneCL::CreateEffect },
        { uint32_t(VstFourCC('q', 's', 'l', 'u')), "Loudness Meter", false, false, &QuillstoneLU::CreateEffect },
        { uint32_t(VstFourCC('q', 's', 'f', 't')), wxTRANSLATE("Voice Profiler"), true, true, &QuillstoneFFT::CreateEffect },
        { uint32_t(VstFourCC('q', 's', 'n', 'r')), wxTRANSLATE("Noise Reduction"), true, false, &QuillstoneNR::CreateEffect },
        { uint32_t(VstFourCC('q', 's', 'p', 'm')), "BBC Meter", false, false, &QuillstonePPM::CreateEffect },
    };
    return table;
}

PluginManager& PluginManager::Get()
{
    // Built once, whichever thread asks first; kept until the process ends.
    static PluginManager* manager = new PluginManager;
    return *manager;
}

void PluginManager::InstallHooks()
{
    PluginHooks& hooks = GetPluginHooks();
    hooks.CreateEffect = &CreateEffectHook;
    hooks.FindAudioComponent = &FindAudioComponentHook;
}

PluginManager::PluginManager()
{
    // The path equals the module text of the built-in entries, so GetModule finds this record for
    // them instead of adding another.
    auto* builtins = new PluginModule(UString("-"));
    m_modules.push_back(builtins);
    for (const BuiltinEffectRow& row : GetBuiltinEffects()) {
        // The translation is looked up once, in the language active when the manager is first
        // asked for; the name does not follow a later change of language.
        const UString name = row.translated ? UString(wxGetTranslation(row.name)) : UString(row.name);
        auto* info = new PluginInfo(name, UString(kBuiltinVendor), UString(), UString("-"), row.uid);
        // A hidden entry is still registered and can be created by index or name; just the menu
        // leaves it out.
        info->hidden = row.hidden ? 1 : 0;
        builtins->infos.push_back(info);
        Register(info);
    }
}

PluginManager::~PluginManager()
{
    Clear();
}

size_t PluginManager::GetCount() const
{
    std::shared_lock<std::shared_mutex> lock(m_registryLock);
    return m_infos.size();
}

PluginInfo* PluginManager::GetInfo(size_t index) const
{
    std::shared_lock<std::shared_mutex> lock(m_registryLock);
    // The lock covers the lookup alone. Callers go on using the pointer after it is released, so
    // they must not keep it across Clear.
    return index < m_infos.size() ? m_infos[index] : nullptr;
}

bool PluginManager::Register(PluginInfo* info)
{
    // Asked for before the lock and before the entry is shared: this call fills the cached display
    // name, so later readers find it ready.
    const UString name = info->GetDisplayName();
    const UString vendor = info->vendor;
    std::unique_lock<std::shared_mutex> lock(m_registryLock);
    // An empty vendor or a zero id matches anything here, so an entry without them counts as a
    // duplicate of an existing one that agrees in the rest. On false the entry is not in the
    // registry and remains the caller's to release.
    if (name.IsEmpty() || FindInfoLocked(name, vendor, info->uid))
        return false;
    // Entries are appended and never reordered, so an index handed out as a menu id stays valid
    // until Clear.
    m_infos.push_back(info);
    bool known = false;
    // The vendor list holds each text once, all empty vendors sharing one item, because the menu
    // makes one group per item.
    for (size_t i = 0; i < m_vendors.GetCount() && !known; ++i)
        known = SameText(m_vendors[i], vendor);
    if (!known)
        m_vendors.AddSorted(vendor);
    return true;
}

bool PluginManager::RegisterAudioUnits()
{
    // Just the type is set in the search, so the other fields act as wildcards and each pass walks
    // all components of that type.
    for (const uint32_t type : { kAudioUnitType_Effect, kAudioUnitType_MusicEffect }) {
        AudioComponentDescription search;
        search.componentType = type;
        for (AudioComponent component = AudioComponentFindNext(nullptr, search); component;
             component = AudioComponentFindNext(component, search)) {
            AudioComponentDescription description;
            if (!AudioComponentGetDescription(component, description))
                continue;
            // The platform hands names over in a 255-byte buffer.
            UString name = AudioComponentGetName(component).Left(254);
            UString vendor;
            UString split;
            if (SplitVendor(name, 1, vendor, split))
                name = split;
            const UString lower = name.Lower();
            // The variant is dropped before an entry is made; names beginning with "debre" are
            // kept whatever marks they carry.
            if (IsVariantName(lower) && !lower.StartsWith("debre"))
                continue;
            // The empty module text marks the entry as an Audio Unit for CreatePlugin and
            // FindAudioComponent. Passing false leaves the display name to be derived from the
            // name.
            auto* info = new PluginInfo(name, vendor, UString(), UString(), description.componentSubType, false);
            // Set before Register, since from then on other threads can find the entry.
            info->component = description;
            // All Audio Units share the one module with an empty path, which is made when the
            // first of them is accepted.
            if (Register(info))
                GetModule(UString())->infos.push_back(info);
            else
                info->Release();
        }
    }
    return true;
}

PluginInfo* PluginManager::FindInfo(const UString& name, const UString& vendor, uint32_t uid) const
{
    std::shared_lock<std::shared_mutex> lock(m_registryLock);
    return FindInfoLocked(name, vendor, uid);
}

// The caller holds the registry lock, shared or exclusive; Register calls this under its exclusive
// lock, where FindInfo would block on itself. An empty name, an empty vendor and a zero id each
// match anything, and the first entry in registry order wins.
PluginInfo* PluginManager::FindInfoLocked(const UString& name, const UString& vendor, uint32_t uid) const
{
    for (PluginInfo* info : m_infos) {
        if ((name.IsEmpty() || name == info->GetName()) && (vendor.IsEmpty() || vendor == info->vendor)
            && (uid == 0 || uid == info->uid))
            return info;
    }
    return nullptr;
}

// Tests each entry in turn and returns the first that passes any test, so an earlier loose match
// beats a later exact one. With text "Hall Stereo" the blank is at 4 and the stem is "Hall"; an
// entry "Hall Mono" also has a blank at 4 and matches if the vendor agrees. A blank before
// position 3, as in "EQ Two", turns stem matching off.
PluginInfo* PluginManager::FindSimilar(const UString& text, const UString& vendor, uint32_t uid) const
{
    const long blank = text.Find(' ', true);
    const UString stem = blank >= 3 ? text.Left(size_t(blank)) : text;
    std::shared_lock<std::shared_mutex> lock(m_registryLock);
    for (PluginInfo* info : m_infos) {
        UString name = info->GetName();
        const long colon = name.Find(':', true);
        if (colon >= 3)
            name = name.Mid(size_t(colon) + 1).Trimmed(3);
        // An equal name is enough by itself; neither vendor nor id is compared.
        if (name == text)
            return info;
        const bool vendorMatches = vendor.IsEmpty() || vendor == info->vendor;
        // The all-ones id is no real id but asks for a containment search, which replaces the stem
        // test below.
        if (uid == 0xFFFFFFFFu && name.Contains(text.c_str())) {
            if (vendorMatches)
                return info;
            continue;
        }
        // The length test comes first so that the character at the blank's position exists.
        if (blank >= 3 && name.Length() > size_t(blank) && name.GetChar(size_t(blank)) == ' ') {
            name = name.Left(size_t(blank));
            if (name == stem && vendorMatches)
                return info;
        }
    }
    return nullptr;
}

// Takes the creation lock, so it must not be called with that lock held; Create is therefore given
// its module by the caller. An unknown path adds a record here, which is loaded later by Create.
PluginModule* PluginManager::GetModule(const UString& path)
{
    std::lock_guard<std::mutex> lock(m_createLock);
    for (PluginModule* module : m_modules) {
        if (module->path == path)
            return module;
    }
    auto* module = new PluginModule(path);
    m_modules.push_back(module);
    return module;
}

bool PluginManager::AppendEffectMenu(wxMenu* menu, int firstId)
{
    // The "id" properties are written on the UI thread, where the list also changes.
    std::shared_lock<std::shared_mutex> lock(m_registryLock);
    bool placed = false;
    bool separated = false;
    size_t builtinPosition = 0;
    for (size_t v = 0; v < m_vendors.GetCount(); ++v) {
        const UString& vendor = m_vendors[v];
        // Entries of this vendor go to the top of the menu one by one; the other vendors get a
        // submenu each.
        const bool builtin = vendor == kBuiltinVendor;
        N::Ref<N::Collection> entries(new N::Collection);
        entries->AddSortKey(N::Names::Name());
        for (size_t i = 0; i < m_infos.size(); ++i) {
            PluginInfo* info = m_infos[i];
            if ((info->hidden & 1) || !SameText(info->vendor, vendor))
                continue;
            if (builtin) {
                menu->Insert(builtinPosition++, firstId + int(i), info->GetDisplayName().ToWxString(), wxString());
                placed = true;
            } else {
                // Sorting by name loses the registry position, so it travels with the entry. With
                // firstId 5000, the entry at index 12 gets id 5012 wherever it lands in the
                // submenu.
                const N::Property index { int(i) };
                info->SetValue(IndexName(), &index);
                entries->Add(info);
            }
        }
        // True for the built-in vendor, whose items are already placed, and for a vendor whose
        // entries are all hidden; neither may cause a separator or an empty submenu.
        if (entries->IsEmpty())
            continue;
        if (!separated) {
            menu->AppendSeparator();
            separated = true;
        }
        auto* submenu = new wxMenu;
        for (size_t k = 0; k < entries->GetCount(); ++k) {
            auto* info = static_cast<PluginInfo*>(entries->Item(k));
            const int index = N::Property::ToInt(info->GetValue(IndexName()));
            submenu->Append(firstId + index, info->GetDisplayName().ToWxString(), wxString());
        }
        UString label = vendor;
        // Just the label is cut: "Acme::Pro" reads "Acme", but its entries stay a group of their
        // own, apart from those of vendor "Acme".
        const long cut = vendor.Find("::");
        if (cut > 0)
            label = vendor.Left(size_t(cut));
        if (vendor.IsEmpty())
            label = "-";
        menu->AppendSubMenu(submenu, label.ToWxString());
        placed = true;
    }
    return placed;
}

Plugin* PluginManager::CreatePlugin(long index)
{
    // An index past the end needs no test here: GetInfo gives null for it and the other overload
    // passes that on.
    return index < 0 ? nullptr : CreatePlugin(GetInfo(size_t(index)));
}

Plugin* PluginManager::CreatePlugin(PluginInfo* info)
{
    if (!info)
        return nullptr;
    // Built-ins have "-" as their module, so they take this branch together with the VST 2
    // effects.
    if (!info->module.IsEmpty()) {
        AEffect* effect = Create(GetModule(info->module), info);
        return effect ? new Plugin(effect, info->uid, info->GetDisplayName()) : nullptr;
    }
    AudioComponent component = AudioComponentFindNext(nullptr, info->component);
    if (!component)
        return nullptr;
    return new Plugin(component, info->GetDisplayName(), info->vendor, info->component.componentSubType);
}

AEffect* PluginManager::Create(PluginModule* module, PluginInfo* info)
{
    if (!module || !info)
        return nullptr;
    // One creation at a time: the current unique id is one value for the whole process, and a
    // module's record is loaded only once.
    std::lock_guard<std::mutex> lock(m_createLock);
    // Handled before Load, because "-" is not a file that could be loaded.
    if (info->module == "-") {
        for (const BuiltinEffectRow& row : GetBuiltinEffects()) {
            if (row.uid == info->uid)
                return row.factory ? row.factory(&PluginManager::HostCallback) : nullptr;
        }
        return nullptr;
    }
    if (!module->Load() || !module->entry)
        return nullptr;
    // Must be set before the entry call, during which the module may ask for it through
    // audioMasterCurrentId, and cleared afterwards so that later queries get 0.
    s_currentUniqueId.store(int32_t(info->uid), std::memory_order_relaxed);
    AEffect* effect = module->entry(&PluginManager::HostCallback);
    s_currentUniqueId.store(0, std::memory_order_relaxed);
    if (!effect) {
        wxLogWarning("Failed to create '%s' (No license?)", info->GetDisplayName().ToWxString());
        return nullptr;
    }
    // A record without the magic number may not be an effect at all, so none of its functions is
    // called.
    if (effect->magic != kEffectMagic) {
        wxLogWarning("Bad entry point in '%s'", module->path.ToWxString());
        return nullptr;
    }
    return effect;
}

// The id is both input and output: 0 accepts any entry of that name, and on success it receives
// the id of the entry used. On failure it keeps its value.
AEffect* PluginManager::CreateEffect(const UString& name, uint32_t& uid)
{
    PluginInfo* info = FindInfo(name, UString(), uid);
    if (!info || info->module.IsEmpty())
        return nullptr;
    AEffect* effect = Create(GetModule(info->module), info);
    if (effect)
        uid = info->uid;
    return effect;
}

AudioComponent PluginManager::FindAudioComponent(const UString& text, uint32_t& uid, UString& vendor)
{
    UString name = text;
    UString splitVendor;
    UString splitName;
    // From here on the caller's vendor is replaced by the one in the text, even if no component is
    // found in the end.
    if (SplitVendor(text, 3, splitVendor, splitName)) {
        vendor = splitVendor;
        name = splitName;
    }
    PluginInfo* info = FindInfo(name, vendor, uid);
    // The searches widen step by step: name, vendor and id together, then the id alone, which
    // still finds an entry whose name has changed, then a similar name, and last a name containing
    // the text from any vendor.
    if (!info && uid != 0)
        info = FindInfo(UString(), UString(), uid);
    if (!info)
        info = FindSimilar(text, vendor, uid);
    if (!info)
        info = FindSimilar(text, UString(), 0xFFFFFFFFu);
    // Only an Audio Unit entry names a component: an effect entry's empty description would
    // match whatever component comes first.
    if (!info || !info->module.IsEmpty())
        return nullptr;
    vendor = info->vendor;
    uid = info->uid;
    return AudioComponentFindNext(nullptr, info->component);
}

bool PluginManager::OnPluginEvent(N::Property* object)
{
    // An object that is not a Plugin, null included, gives false.
    auto* plugin = dynamic_cast<Plugin*>(object);
    return plugin ? plugin->Init(false) : false;
}

// Empties the lists under both locks and deletes the modules after releasing them, so no module is
// torn down while a lock is held. The registry lock is taken first; code that needs both must keep
// this order to avoid a deadlock. The built-in effects go too, and since the constructor alone
// registers them, they do not come back.
void PluginManager::Clear()
{
    std::vector<PluginModule*> modules;
    {
        std::unique_lock<std::shared_mutex> registry(m_registryLock);
        std::lock_guard<std::mutex> lock(m_createLock);
        modules.swap(m_modules);
        m_infos.clear();
        m_vendors.Clear();
    }
    for (PluginModule* module : modules)
        delete module;
}

int32_t PluginManager::GetCurrentUniqueId()
{
    // Read without the creation lock, because the host callback asks for it while Create holds
    // that lock on the same thread.
    return s_currentUniqueId.load(std::memory_order_relaxed);
}
