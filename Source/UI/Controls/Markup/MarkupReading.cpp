#include "UI/Controls/Markup/MarkupReading.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/ValueCast.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/PropertyPath.h"
#include "UI/Controls/Bindings/RelativeSource.h"
#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/TemplateBinding.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <algorithm>

namespace {

QS_NAME(BindName, "x:Bind")
QS_NAME(BindingName, "Binding")
QS_NAME(TemplateBindingName, "TemplateBinding")
QS_NAME(DynamicResourceName, "DynamicResource")
QS_NAME(FindAncestorName, "FindAncestor")
QS_NAME(StaticResourceName, "StaticResource")
QS_NAME(RelativeSourceName, "RelativeSource")
QS_NAME(TemplatedParentName, "TemplatedParent")
QS_NAME(SelfName, "Self")
QS_NAME(ThemeResourceName, "ThemeResource")
QS_NAME(ResourcesName, "Resources")
QS_NAME(TypeName, "x:Type")
QS_NAME(PathName, "Path")
QS_NAME(ModeName, "Mode")
QS_NAME(ElementNameName, "ElementName")
QS_NAME(StyleName, "Style")
QS_NAME(TargetTypeName, "TargetType")
QS_NAME(KeyName, "x:Key")
QS_NAME(BasedOnName, "BasedOn")
QS_NAME(DefaultName, "Default")

bool IsBlank(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A name's bytes, compared with a piece of an extension's text by length first.
std::string_view View(const UString& name)
{
    return std::string_view(name.c_str(), name.Length());
}

UString ToUString(std::string_view text)
{
    return UString(text.data(), text.size());
}

// The name of a named argument, shared with the earlier reads of the same name.
UString ToName(std::string_view text)
{
    return N::Names::Intern(text.data(), text.size());
}

// The argument text split at every ','. The first pieces are held in place, so that the usual
// extension splits without allocating.
class SplitAtCommas {
public:
    explicit SplitAtCommas(std::string_view text)
    {
        if (text.empty())
            return;
        size_t start = 0;
        for (;;) {
            const size_t comma = text.find(',', start);
            if (comma == std::string_view::npos) {
                Add(text.substr(start));
                return;
            }
            Add(text.substr(start, comma - start));
            start = comma + 1;
        }
    }
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    std::string_view operator[](size_t i) const { return i < kInPlace ? m_inPlace[i] : m_more[i - kInPlace]; }

private:
    void Add(std::string_view piece)
    {
        if (m_count < kInPlace)
            m_inPlace[m_count] = piece;
        else
            m_more.push_back(piece);
        ++m_count;
    }

    static constexpr size_t kInPlace = 8;
    std::string_view m_inPlace[kInPlace];
    std::vector<std::string_view> m_more;
    size_t m_count = 0;
};

// The index of the '=' that makes a piece a named argument ('=' at index 1 or later), or npos.
size_t NamedAt(std::string_view piece)
{
    const size_t equals = piece.find('=');
    return equals != std::string_view::npos && equals >= 1 ? equals : std::string_view::npos;
}

// True when the style is the start or one of the styles it is based on: basing the style on the
// start would make its chain a loop (a style met twice in the scopes, through a merged dictionary).
bool BuildsOn(N::Element* start, const Style* style)
{
    int steps = 0;
    for (auto* at = N::ValueCast<Style>(start); at && steps < 256; at = at->GetBasedOn(), ++steps)
        if (at == style)
            return true;
    return false;
}

} // namespace

MarkupReading::~MarkupReading()
{
    for (auto& node : m_paths)
        if (node.second)
            node.second->Release();
}

void MarkupReading::ResetScopes()
{
    for (auto& node : m_paths)
        if (node.second)
            node.second->Release();
    m_paths.clear();
    m_scopes.clear();
    m_scopeStack.clear();
    m_hasScopes = false;
    m_styles.Reset();
    m_extensionDepth = 0;
    m_extensionTooDeep = false;
}

void MarkupReading::PushScope(ResourceDictionary* dictionary, const N::Element* owner)
{
    m_scopes.push_back({ N::Ref<ResourceDictionary>::Share(dictionary), owner, nullptr });
    m_scopeStack.push_back(dictionary);
    m_hasScopes = true;
}

bool MarkupReading::ParseExtension(N::Element* element, const UString& name, std::string_view inner)
{
    if (m_extensionDepth == 0)
        m_extensionTooDeep = false;
    if (m_extensionDepth >= MaxExtensionDepth) {
        m_extensionTooDeep = true;
        return false;
    }
    // Each depth has a text buffer of its own, kept for the next extension at that depth.
    while (m_texts.size() <= size_t(m_extensionDepth))
        m_texts.emplace_back();
    std::string& text = m_texts[size_t(m_extensionDepth)];
    text.assign(inner);
    if (m_grammar == Grammar::Text)
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    ++m_extensionDepth;
    const bool result = ApplyExtension(element, name, text);
    --m_extensionDepth;
    return result;
}

bool MarkupReading::Store(N::Element* element, const UString& name, const N::Property* value)
{
    if (m_extensionTooDeep)
        return false;
    return N::Element::SetValue(element, name, value);
}

bool MarkupReading::ApplyExtension(N::Element* element, const UString& name, std::string& text)
{
    const std::string_view all(text);
    const size_t blank = all.find(' ');
    const std::string_view keyword = all.substr(0, blank);
    // The piece after the keyword up to the next single blank (empty after two blanks).
    std::string_view next;
    if (blank != std::string_view::npos) {
        next = all.substr(blank + 1);
        next = next.substr(0, next.find(' '));
    }
    const std::string_view arguments = all.size() > keyword.size() ? all.substr(keyword.size() + 1) : std::string_view();
    // Resource keys and type names repeat throughout a document: shared records.
    const UString key = ToName(next);
    const bool binary = m_grammar == Grammar::Binary;

    if (keyword == View(TypeName())) {
        N::PropertyType* type = key.IsEmpty() ? nullptr : N::PropertyType::FindType(key);
        if (!type)
            return false;
        Store(element, name, type);
        return !m_extensionTooDeep;
    }
    if (keyword == View(BindingName()) || keyword == View(BindName()))
        return ApplyBinding(element, name, arguments);
    if (keyword == View(TemplateBindingName()))
        return ApplyTemplateBinding(element, name, arguments);
    if (keyword == View(RelativeSourceName()) && !binary)
        return ApplyRelativeSource(element, name, arguments);
    const bool dynamic = keyword == View(DynamicResourceName());
    const bool theme = keyword == View(ThemeResourceName());
    const bool isStatic = keyword == View(StaticResourceName());
    if (binary && isStatic) {
        if (m_extensionTooDeep)
            return false;
        if (ResolveStaticBinary(element, name, key))
            return true;
    } else if (isStatic || ((dynamic || theme) && !key.IsEmpty())) {
        if (m_extensionTooDeep)
            return false;
        if (theme)
            LoadThemeScope();
        // A resource that is still open encloses this element: holding it would make the two own
        // each other, and neither would ever be freed.
        N::Property* found = nullptr;
        if (!theme || !ResourceReferences::ThemeLookup(m_scopeStack, key)) {
            found = StaticLookup(key);
            if (found && IsOpen(found))
                return false;
            if (!found && !dynamic) {
                LoadThemeScope();
                // The theme scope may have joined the scopes.
                if (isStatic)
                    found = StaticLookup(key);
            }
        }
        if (dynamic)
            return ResourceReferences::ResolveDynamic(m_scopeStack, element, name, key, binary);
        if (theme)
            return ResourceReferences::ResolveTheme(m_scopeStack, element, name, key, !binary);
        return ResourceReferences::ResolveStatic(m_scopeStack, element, name, key, found);
    }
    // Anything else, "x:Static" and "x:Null" among them, is the text inside the braces.
    N::Property value(UString(text.c_str(), text.size()));
    return Store(element, name, &value);
}

N::Property* MarkupReading::StaticLookup(const UString& key)
{
    if (m_scopes.empty())
        return ResourceReferences::StaticLookup(m_scopeStack, key);
    return StaticLookup(m_scopes.size(), key);
}

// A key the innermost dictionary lacks is taken from the lookup the scope around it remembers:
// the many small scopes inside one large one (a dictionary of each row of a layout) then search
// only their own entries, and the large one once for each key.
N::Property* MarkupReading::StaticLookup(size_t count, const UString& key)
{
    const auto entries = [this, count] {
        size_t sum = 0;
        for (size_t i = 0; i < count; ++i)
            sum += m_scopeStack[i] ? m_scopeStack[i]->GetCount() : 0;
        return sum;
    };
    Scope& innermost = m_scopes[count - 1];
    if (!innermost.lookups)
        innermost.lookups = std::make_unique<N::StringHashMap<Lookup>>(0);
    bool created;
    Lookup& lookup = innermost.lookups->GetOrCreateNode(key, created)->second;
    if (!created && lookup.entries == entries())
        return lookup.found.get();
    ResourceDictionary* dictionary = m_scopeStack[count - 1];
    N::Property* found = dictionary ? dictionary->FindResource(key) : nullptr;
    if (!found)
        found = count > 1 ? StaticLookup(count - 1, key) : ResourceReferences::StaticLookup({}, key);
    // Counted after the lookup, which may have taken in merged dictionaries.
    lookup.found = N::Ref<N::Property>::Share(found);
    lookup.entries = entries();
    return found;
}

bool MarkupReading::ResolveStaticBinary(N::Element* element, const UString& name, const UString& key)
{
    if (!element)
        return false;
    N::Property* found = nullptr;
    for (ResourceDictionary* scope : m_scopeStack)
        if (scope && (found = scope->FindResource(key)))
            break;
    if (!found || IsOpen(found))
        return false;
    ResourceReferences::StoreStatic(element, name, key, found);
    return true;
}

bool MarkupReading::ApplyBinding(N::Element* element, const UString& name, std::string_view arguments)
{
    N::Ref<Binding> binding(new Binding());
    const SplitAtCommas pieces(arguments);
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string_view piece = pieces[i];
        const size_t equals = NamedAt(piece);
        if (equals == std::string_view::npos) {
            if (i == 0 && !piece.empty())
                if (const PropertyPath* path = SharedPath(ToName(piece)))
                    N::Element::SetValue(binding.get(), PathName(), path);
            continue;
        }
        // A nested extension with one comma of its own ("{RelativeSource FindAncestor,
        // AncestorType=Grid}") was cut in two by the split: the next piece belongs to it.
        // The joined text is only read before the nested extension runs, so one buffer serves
        // every depth.
        if (m_grammar == Grammar::Text && piece.find('{', 1) != std::string_view::npos
            && piece.find('}') == std::string_view::npos && i + 1 < pieces.size()) {
            m_joined.assign(piece);
            m_joined += ", ";
            m_joined += pieces[++i];
            piece = m_joined;
        }
        SetExtensionArgument(binding.get(), ToName(Trimmed(piece.substr(0, equals))), ToName(Trimmed(piece.substr(equals + 1))));
    }
    if (m_extensionTooDeep)
        return false;

    const UString elementName = N::Property::ToString(binding->GetLocalValue(ElementNameName()));
    if (!elementName.IsEmpty())
        binding->SetSourceElement(FindOpenElement(elementName));
    if (auto* framework = N::ValueCast<FrameworkElement>(element))
        framework->SetBinding(name, binding.get());
    else
        N::Element::SetValue(element, name, binding.get());
    return true;
}

const PropertyPath* MarkupReading::SharedPath(const UString& text)
{
    bool created;
    auto* node = m_paths.GetOrCreateNode(text, created);
    if (!created)
        return node->second;
    // The conversion a "Path" text gets when stored.
    auto* value = new N::Property(text);
    N::Property* converted = GetPropertyPathType()->Convert(value);
    if (!converted)
        value->Release();
    node->second = N::ValueCast<PropertyPath>(converted);
    if (converted && !node->second)
        converted->Release();
    return node->second;
}

bool MarkupReading::ApplyTemplateBinding(N::Element* element, const UString& name, std::string_view arguments)
{
    const SplitAtCommas pieces(arguments);
    if (pieces.empty() || NamedAt(pieces[0]) != std::string_view::npos)
        return false;
    const UString property = ToUString(pieces[0]);
    N::Ref<TemplateBindingExtension> extension(new TemplateBindingExtension(property, nullptr));
    N::Property path(property);
    N::Element::SetValue(extension.get(), PathName(), &path);
    for (size_t i = 1; i < pieces.size(); ++i)
        if (const size_t equals = NamedAt(pieces[i]); equals != std::string_view::npos)
            SetExtensionArgument(extension.get(), ToName(Trimmed(pieces[i].substr(0, equals))),
                ToUString(Trimmed(pieces[i].substr(equals + 1))));
    if (!Store(element, name, extension.get()) && m_extensionTooDeep)
        return false;
    return true;
}

bool MarkupReading::ApplyRelativeSource(N::Element* element, const UString& name, std::string_view arguments)
{
    N::Ref<RelativeSource> source(new RelativeSource());
    const SplitAtCommas pieces(arguments);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = Trimmed(pieces[i]);
        const size_t equals = NamedAt(piece);
        if (equals == std::string_view::npos) {
            if (i == 0
                && (piece == View(TemplatedParentName()) || piece == View(SelfName())
                    || piece == View(FindAncestorName()))) {
                N::Property mode(ToName(piece));
                N::Element::SetValue(source.get(), ModeName(), &mode);
            }
            continue;
        }
        SetExtensionArgument(source.get(), ToName(Trimmed(piece.substr(0, equals))), ToName(Trimmed(piece.substr(equals + 1))));
    }
    if (!Store(element, name, source.get()) && m_extensionTooDeep)
        return false;
    return true;
}

void MarkupReading::AddStyle(N::Element* style)
{
    if (!m_styles)
        m_styles.Reset(new ResourceDictionary);
    m_styles->Add(style);
}

void MarkupReading::ApplyImplicitStyles(N::Element* object)
{
    const bool binary = m_grammar == Grammar::Binary;
    if (binary ? N::PropertyType::IsKindOf(object->GetType(), GetStyleType()) : object->GetType() == GetStyleType()) {
        AddStyle(object);
        return;
    }
    if (!m_hasScopes)
        return;
    auto* framework = N::ValueCast<FrameworkElement>(object);
    if (framework) {
        // A style of its own, set before the element ended, wins over implicit ones.
        if (framework->GetValue(StyleName()) != GetStyleType())
            return;
    } else if (!N::ValueCast<FrameworkContentElement>(object)) {
        return;
    }

    // Each keyless style for exactly this type is applied in turn, the outermost scope first, so
    // the innermost scope's last one wins; in text markup "BasedOn" "Default" builds on the style
    // held then.
    if (framework)
        for (const Scope& scope : m_scopes) {
            ResourceDictionary* dictionary = scope.dictionary->UpdateIndex();
            for (size_t i = 0; i < dictionary->GetCount(); ++i) {
                auto* style = N::ValueCast<Style>(dictionary->Item(i));
                if (!style || style->GetValue(TargetTypeName()) != object->GetType() || style->GetValue(KeyName()))
                    continue;
                // A style never styles an element inside itself: each would hold the other.
                if (IsOpen(style))
                    continue;
                if (!binary && N::Property::ToString(style->GetLocalValue(BasedOnName())) == DefaultName()
                    && !BuildsOn(framework->GetStyle(), style))
                    N::Element::SetValue(style, BasedOnName(), framework->GetStyle());
                framework->SetStyle(style);
            }
        }

    // The scope this element's own "Resources" pushed ends with it. The owner is compared first:
    // reading "Resources" of an element without its own asks its style and its declaration.
    if (m_scopes.empty() || m_scopes.back().owner != object)
        return;
    const N::Property* resources = object->GetValue(ResourcesName());
    if (resources && resources != ResourceDictionary::GetEmpty()) {
        m_scopes.pop_back();
        m_scopeStack.pop_back();
    }
}
