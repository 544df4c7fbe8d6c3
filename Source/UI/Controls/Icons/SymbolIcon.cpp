#include "UI/Controls/Icons/SymbolIcon.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

using N::FrameworkPropertyMetadata;
using N::Property;
using N::Ref;

namespace {

QS_NAME(SymbolName, "Symbol")
QS_NAME(TextName, "Text")
QS_NAME(FontFamilyName, "FontFamily")
QS_NAME(FontSizeName, "FontSize")
QS_NAME(IconFontName, "Quilly-Icons-10")

constexpr double kGlyphSize = 20.0;

class SymbolIconTypeImpl : public FrameworkElementTypeImpl {
public:
    SymbolIconTypeImpl() : FrameworkElementTypeImpl(UString("SymbolIcon"), GetIconElementType()) { }
    Property* CreateInstance() const override { return new SymbolIcon(SymbolIcon::kNoCode); }
    UString ToString(const Property* value) const override
    {
        auto* icon = dynamic_cast<const SymbolIcon*>(value);
        return icon ? Property::ToString(icon->GetValue(SymbolName())) : UString();
    }
};

void DeclareProperties()
{
    const Property empty("");
    new N::PropertyDescriptor(GetSymbolIconType(), "Symbol", &empty,
        new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure,
            static_cast<N::PropertyChangedCallback>(&SymbolIcon::OnSymbolChanged)));
}

// Some names appear twice: the first entry is the one a lookup finds. Built on first use, so a
// lookup from another file's initialiser finds it made.
const SymbolEntry* Symbols(size_t* count)
{
    static const SymbolEntry table[] = {
        { "Refresh", 0xE632 }, { "Add", 0xE710 }, { "Audio", 0xE8D6 }, { "Back", 0xE72B },
        { "ChromeBack", 0xE830 }, { "Clear", 0xE894 }, { "Copy", 0xE8C8 }, { "Cut", 0xE8C6 },
        { "Delete", 0xE74D }, { "Dialpad", 0xE75F }, { "Edit", 0xE70F }, { "Emoji2", 0xE76E },
        { "Error", 0xE783 }, { "Favorite", 0xE734 }, { "Flag", 0xE7C1 }, { "Globe", 0xE774 },
        { "Info", 0xE946 }, { "KeyboardShortcut", 0xEDA7 }, { "Like", 0xE8E1 }, { "Lock", 0xE72E },
        { "Pause", 0xE769 }, { "Personalize", 0xE771 }, { "Paste", 0xE77F }, { "Previous", 0xE892 },
        { "Next", 0xE893 }, { "More", 0xE712 }, { "Redo", 0xE7A6 }, { "Reshare", 0xE8EB },
        { "Settings", 0xE713 }, { "Share", 0xE72D }, { "TVMonitor", 0xE7F4 }, { "Undo", 0xE7A7 },
        { "Warning", 0xE7BA }, { "CircleFill", 0xEA3B }, { "ChevronUp", 0xE70E }, { "ChevronDown", 0xE70D },
        { "ChevronLeft", 0xE76B }, { "ChevronRight", 0xE76C }, { "GlobalNavigationButton", 0xE700 },
        { "Play", 0xE768 }, { "Stop", 0xE71A }, { "Pause", 0xE769 }, { "Record", 0xE7C8 },
        { "Rewind", 0xEB9E }, { "FastForward", 0xEB9D }, { "Previous", 0xE892 }, { "Next", 0xE893 },
        { "Home", 0xF857 }, { "End", 0xF858 }, { "PlaySmall", 0xF848 }, { "StopSmall", 0xF849 },
        { "PauseSmall", 0xF84A }, { "PlayCircle", 0xF84B }, { "StopCircle", 0xF84C }, { "PauseCircle", 0xF84D },
        { "LoopPlayCircle", 0xF84E }, { "LoopStopCircle", 0xF84F }, { "LoopPauseCircle", 0xF850 },
        { "RehearsePlayCircle", 0xF851 }, { "RehearseStopCircle", 0xF852 }, { "RehearsePauseCircle", 0xF853 },
        { "VerticalMore", 0xF854 }, { "VerticalMore", 0xE8BB }, { "CircleFillSmall", 0xF856 },
        { "RadioBtnOff", 0xECCA }, { "RadioBtnOn", 0xECCB }, { "Checkbox", 0xF16B }, { "CheckboxComposite", 0xF16C },
        { "CheckboxIndeterminateCombo", 0xF16D }, { "CheckboxCompositeReversed", 0xE73D }, { "EditedSvg", 0xF85A },
        { "WorkingPlayCircle", 0xF858 }, { "ExportedAsDocument", 0xF859 }, { "RemovedTranslate", 0xF85B },
        { "SaveCopyAsSvg", 0xF85C },
    };
    *count = sizeof(table) / sizeof(table[0]);
    return table;
}

// The one character of a code, or the empty text for a code that is no character.
UString CharacterOf(uint32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return UString();
    return UString(static_cast<wchar_t>(code));
}

} // namespace

SymbolIcon::SymbolIcon(uint32_t code) : IconElement(GetSymbolIconType()), m_code(code)
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

uint32_t SymbolIcon::LookupSymbol(const UString& text)
{
    size_t count = 0;
    const SymbolEntry* table = Symbols(&count);
    for (size_t i = 0; i < count; ++i)
        if (table[i].name == text)
            return table[i].code;
    return 0;
}

uint32_t SymbolIcon::LookupValue(const N::Property* value)
{
    if (!value || value->GetType() == N::GetNullType())
        return 0;
    return LookupSymbol(Property::ToString(value));
}

const SymbolEntry* SymbolIcon::GetSymbolTable(size_t* count)
{
    size_t ignored = 0;
    return Symbols(count ? count : &ignored);
}

Ref<UIElement> SymbolIcon::CreateChild()
{
    Ref<UIElement> block = MakeTextChild();
    if (!block)
        return block;
    Ref<Property> size(new Property(kGlyphSize)), family(new Property(IconFontName()));
    block->SetValue(FontSizeName(), size.get());
    block->SetValue(FontFamilyName(), family.get());
    if (const uint32_t found = LookupSymbol(Property::ToString(GetValue(SymbolName()))))
        m_code = found;
    Ref<Property> text(new Property(CharacterOf(m_code)));
    block->SetValue(TextName(), text.get());
    return block;
}

void SymbolIcon::OnSymbolChanged(const N::PropertyChangeRecord*) { ReleaseChild(); }

N::PropertyType* GetSymbolIconType()
{
    static N::PropertyType* type = new SymbolIconTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetSymbolIconType(), SymbolIcon::LookupSymbol(UString()), true);
}
