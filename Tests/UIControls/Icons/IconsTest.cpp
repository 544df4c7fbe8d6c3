// The symbol table, the icon and icon source types and the conversions of symbol names.
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Icons/FontIcon.h"
#include "UI/Controls/Icons/IconSource.h"
#include "UI/Controls/Icons/SymbolIcon.h"

#include <gtest/gtest.h>

#include <string>

using N::Property;
using N::Ref;

namespace {

std::string Text(const N::Property* value) { return Property::ToString(value).c_str(); }

Ref<N::Property> Made(const char* type) { return Ref<N::Property>(N::PropertyType::CreateByName(UString(type))); }

// An element class with one property declared as an icon and one as an icon source.
class Holder : public N::Element {
public:
    Holder();
};

class HolderTypeImpl : public N::ElementTypeImpl {
public:
    HolderTypeImpl() : ElementTypeImpl(UString("IconsTestHolder"), N::GetElementType()) { }
    Property* CreateInstance() const override { return new Holder; }
};

N::PropertyType* GetHolderType()
{
    static N::PropertyType* type = new HolderTypeImpl;
    return type;
}

Holder::Holder() : N::Element(GetHolderType())
{
    static const bool declared = [] {
        new N::PropertyDescriptor(GetHolderType(), "Icon", GetIconElementType());
        new N::PropertyDescriptor(GetHolderType(), "IconSource", GetIconSourceType());
        return true;
    }();
    (void)declared;
}

} // namespace

TEST(SymbolTable, HoldsItsEntriesInOrderAndTheFirstMatchWins)
{
    size_t count = 0;
    const SymbolEntry* table = SymbolIcon::GetSymbolTable(&count);
    ASSERT_EQ(count, 75u);
    const struct {
        size_t number; // counted from 1
        const char* name;
        uint32_t code;
    } entries[] = {
        { 1, "Refresh", 0xE632 }, { 21, "Pause", 0xE769 }, { 24, "Previous", 0xE892 }, { 39, "GlobalNavigationButton", 0xE700 },
        { 42, "Pause", 0xE769 }, { 49, "End", 0xF858 }, { 62, "VerticalMore", 0xF854 }, { 63, "VerticalMore", 0xE8BB },
        { 70, "CheckboxCompositeReversed", 0xE73D }, { 72, "WorkingPlayCircle", 0xF858 }, { 75, "SaveCopyAsSvg", 0xF85C },
    };
    for (const auto& e : entries) {
        EXPECT_EQ(std::string(table[e.number - 1].name.c_str()), e.name) << e.number;
        EXPECT_EQ(table[e.number - 1].code, e.code) << e.number;
    }
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(table[i].code >= 0xE000 && table[i].code <= 0xF8FF) << table[i].name.c_str();

    const struct {
        const char* text;
        uint32_t code;
    } lookups[] = {
        { "Refresh", 0xE632 }, { "Pause", 0xE769 }, { "Previous", 0xE892 }, { "Next", 0xE893 },
        { "VerticalMore", 0xF854 }, { "End", 0xF858 }, { "WorkingPlayCircle", 0xF858 }, { "Play", 0xE768 },
        { "refresh", 0 }, { "REFRESH", 0 }, { "Refresh ", 0 }, { " Refresh", 0 }, { "", 0 }, { "Refres", 0 },
    };
    for (const auto& l : lookups)
        EXPECT_EQ(SymbolIcon::LookupSymbol(UString(l.text)), l.code) << l.text;
}

TEST(Icons, TypesAndDefaults)
{
    EXPECT_FALSE(Made("IconElement"));
    EXPECT_FALSE(Made("IconSource"));

    Ref<N::Property> symbol = Made("SymbolIcon");
    auto* icon = dynamic_cast<SymbolIcon*>(symbol.get());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->GetCode(), SymbolIcon::kNoCode);
    EXPECT_EQ(Text(icon->GetValue(UString("Symbol"))), "");
    EXPECT_FALSE(icon->IsChildBuilt());
    icon->SetValue(UString("Symbol"), Ref<Property>(new Property("Audio")).get());
    EXPECT_EQ(Text(icon), "Audio");

    Ref<N::Property> font = Made("FontIcon");
    ASSERT_TRUE(dynamic_cast<FontIcon*>(font.get()));
    auto* fontIcon = static_cast<FontIcon*>(font.get());
    EXPECT_EQ(Property::ToDouble(fontIcon->GetValue(UString("FontSize"))), 20.0);
    EXPECT_EQ(Text(fontIcon->GetValue(UString("Glyph"))), "");
    EXPECT_EQ(fontIcon->GetValue(UString("FontFamily")), nullptr);
    EXPECT_TRUE(N::PropertyType::IsKindOf(fontIcon->GetType(), GetIconElementType()));
    EXPECT_TRUE(N::PropertyType::IsKindOf(GetIconElementType(), GetFrameworkElementType()));

    Ref<N::Property> fontSource = Made("FontIconSource");
    auto* fontIconSource = dynamic_cast<FontIconSource*>(fontSource.get());
    ASSERT_TRUE(fontIconSource);
    EXPECT_EQ(fontIconSource->GetType(), GetFontIconSourceType());
    EXPECT_EQ(Property::ToDouble(fontIconSource->GetValue(UString("FontSize"))), 20.0);
    EXPECT_EQ(Text(fontIconSource->GetValue(UString("Glyph"))), "");
    EXPECT_TRUE(N::PropertyType::IsKindOf(GetIconSourceType(), GetFrameworkElementType()));
}

TEST(Icons, IconSourcesMakeTheirElements)
{
    // A font icon source makes nothing, whatever it carries.
    FontIconSource font;
    font.SetValue(UString("Glyph"), Ref<Property>(new Property("x")).get());
    EXPECT_FALSE(font.CreateIconElement());

    // A symbol icon source made by name looks its "Symbol" up once and keeps the code.
    Ref<N::Property> made = Made("SymbolIconSource");
    auto* source = dynamic_cast<SymbolIconSource*>(made.get());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetCode(), 0u);
    EXPECT_FALSE(source->CreateIconElement());
    source->SetValue(UString("Symbol"), Ref<Property>(new Property("play")).get());
    EXPECT_FALSE(source->CreateIconElement());
    source->SetValue(UString("Symbol"), Ref<Property>(new Property("Play")).get());
    Ref<IconElement> element = source->CreateIconElement();
    auto* icon = dynamic_cast<SymbolIcon*>(element.get());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->GetCode(), 0xE768u);
    EXPECT_EQ(Text(icon->GetValue(UString("Symbol"))), "");
    source->SetValue(UString("Symbol"), Ref<Property>(new Property("Stop")).get());
    EXPECT_EQ(dynamic_cast<SymbolIcon*>(source->CreateIconElement().get())->GetCode(), 0xE768u);
}

TEST(Icons, SymbolNamesConvertToIconsAndIconSources)
{
    const struct {
        const char* text;
        uint32_t code; // 0: nothing
    } cases[] = {
        { "Refresh", 0xE632 }, { "VerticalMore", 0xF854 }, { "Next", 0xE893 }, { "refresh", 0 }, { "", 0 }, { "Glyph", 0 },
    };
    for (const auto& c : cases) {
        Holder holder;
        holder.SetValue(UString("Icon"), Ref<Property>(new Property(c.text)).get());
        holder.SetValue(UString("IconSource"), Ref<Property>(new Property(c.text)).get());
        auto* icon = dynamic_cast<SymbolIcon*>(holder.GetLocalValue(nullptr, UString("Icon")));
        auto* source = dynamic_cast<SymbolIconSource*>(holder.GetLocalValue(nullptr, UString("IconSource")));
        if (c.code == 0) {
            EXPECT_FALSE(holder.GetLocalValue(nullptr, UString("Icon"))) << c.text;
            EXPECT_FALSE(holder.GetLocalValue(nullptr, UString("IconSource"))) << c.text;
            continue;
        }
        ASSERT_TRUE(icon) << c.text;
        EXPECT_EQ(icon->GetCode(), c.code) << c.text;
        EXPECT_EQ(Text(icon->GetValue(UString("Symbol"))), c.text);
        ASSERT_TRUE(source) << c.text;
        EXPECT_EQ(source->GetCode(), c.code) << c.text;
        EXPECT_EQ(source->GetLocalValue(nullptr, UString("Symbol")), nullptr) << c.text;
    }

    // Icons and icon sources are stored as they are; the Null value and no value give nothing.
    Ref<FontIcon> font(new FontIcon);
    Ref<SymbolIconSource> own(new SymbolIconSource(0xE710));
    Holder holder;
    holder.SetValue(UString("Icon"), font.get());
    holder.SetValue(UString("IconSource"), own.get());
    EXPECT_EQ(holder.GetLocalValue(nullptr, UString("Icon")), font.get());
    EXPECT_EQ(holder.GetLocalValue(nullptr, UString("IconSource")), own.get());
    EXPECT_EQ(GetIconElementType()->Convert(nullptr), nullptr);
    EXPECT_EQ(GetIconSourceType()->Convert(nullptr), nullptr);
    EXPECT_EQ(GetIconElementType()->Convert(const_cast<Property*>(N::GetNull())), nullptr);
    EXPECT_EQ(GetIconSourceType()->Convert(const_cast<Property*>(N::GetNull())), nullptr);
}
