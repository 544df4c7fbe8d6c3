#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using N::Element;
using N::FrameworkHooks;
using N::FrameworkPropertyMetadata;
using N::Property;
using N::PropertyType;
using N::Ref;

namespace {

std::vector<std::string> g_log;

// An element class whose declared properties carry framework metadata.
class Widget : public Element {
public:
    explicit Widget(const PropertyType* type)
        : Element(type)
    {
    }
    void OnWidthChanged(const N::PropertyChangeRecord* record)
    {
        g_log.push_back("callback " + std::string(Property::ToString(record->newValue).c_str()));
    }
    static PropertyType* Type()
    {
        struct TypeImpl : N::ElementTypeImpl {
            TypeImpl()
                : ElementTypeImpl("FpmTestWidget", N::GetElementType())
            {
            }
            Property* CreateInstance() const override { return new Widget(this); }
        };
        static PropertyType* type = [] {
            PropertyType* made = new TypeImpl();
            const struct {
                const char* name;
                int flags;
                bool callback;
            } declared[] = {
                { "Width", FrameworkPropertyMetadata::kAffectsMeasure | FrameworkPropertyMetadata::kAffectsRender, true },
                { "Left", FrameworkPropertyMetadata::kAffectsArrange, false },
                { "Span", FrameworkPropertyMetadata::kAffectsParentMeasure, false },
                { "Text", 0, false },
            };
            for (const auto& d : declared)
                new N::PropertyDescriptor(made, d.name, N::GetInt32Type(),
                    new FrameworkPropertyMetadata(d.flags,
                        d.callback ? static_cast<N::PropertyChangedCallback>(&Widget::OnWidthChanged) : nullptr));
            return made;
        }();
        return type;
    }
};

// Fake UI elements and styles: per-element flag words, an explicit and a default style each.
class FrameworkPropertyMetadataTest : public ::testing::Test {
protected:
    static std::map<const Element*, uint32_t> s_flags;
    static Property* s_style;
    static Property* s_defaultStyle;
    static bool s_styleHandles;

    void SetUp() override
    {
        m_saved = N::GetFrameworkHooks();
        g_log.clear();
        s_flags.clear();
        s_style = s_defaultStyle = nullptr;
        s_styleHandles = false;
        FrameworkHooks& hooks = N::GetFrameworkHooks();
        hooks.GetFlags = [](const Element* element) { return s_flags[element]; };
        hooks.SetFlags = [](Element* element, uint32_t flags) {
            s_flags[element] = flags;
            g_log.push_back("flags " + std::to_string(flags));
        };
        hooks.InvalidateVisual = [](Element*) { g_log.push_back("redraw"); };
        hooks.GetStyle = [](const Element*) { return s_style; };
        hooks.GetDefaultStyle = [](const Element*) { return s_defaultStyle; };
        hooks.InvokeTriggers = [](Property* style, Element*, const UString& name, Property* value) {
            g_log.push_back(std::string(style == s_style ? "style " : "default ") + name.c_str() + "="
                + Property::ToString(value).c_str());
            return style == s_style && s_styleHandles;
        };
    }
    void TearDown() override { N::GetFrameworkHooks() = m_saved; }

    static void Set(Element* element, const char* name, int value)
    {
        Property number(value);
        element->SetValue(name, &number);
    }

    FrameworkHooks m_saved;
};

std::map<const Element*, uint32_t> FrameworkPropertyMetadataTest::s_flags;
Property* FrameworkPropertyMetadataTest::s_style = nullptr;
Property* FrameworkPropertyMetadataTest::s_defaultStyle = nullptr;
bool FrameworkPropertyMetadataTest::s_styleHandles = false;

} // namespace

TEST_F(FrameworkPropertyMetadataTest, InvalidatesAfterTheCallbackUnlessConstructing)
{
    Ref<Element> widget(dynamic_cast<Element*>(Widget::Type()->CreateInstance()));
    s_flags[widget.get()] = FrameworkHooks::kFlagConstructing;
    Set(widget.get(), "Width", 10);
    EXPECT_EQ(g_log, (std::vector<std::string> { "callback 10" }));

    s_flags[widget.get()] = 0x1000;
    g_log.clear();
    Set(widget.get(), "Width", 20);
    EXPECT_EQ(g_log, (std::vector<std::string> { "callback 20", "redraw", "flags 4102" })); // 0x1000 | 2 | 4

    const struct {
        const char* name;
        std::vector<std::string> log;
    } cases[] = {
        { "Left", { "flags 8" } },
        { "Span", { "flags 128" } },
        { "Text", {} },
    };
    for (const auto& c : cases) {
        s_flags[widget.get()] = 0;
        g_log.clear();
        Set(widget.get(), c.name, 5);
        EXPECT_EQ(g_log, c.log) << c.name;
    }
}

TEST_F(FrameworkPropertyMetadataTest, TriggersOfTheStyleThenTheDefaultStyle)
{
    Ref<Element> widget(dynamic_cast<Element*>(Widget::Type()->CreateInstance()));
    Ref<Element> style(new Element("Style"));
    Ref<Element> defaultStyle(new Element("Style"));

    // Triggers run whatever the flags, even while the element is constructing.
    s_flags[widget.get()] = FrameworkHooks::kFlagConstructing;
    s_defaultStyle = defaultStyle.get();
    Set(widget.get(), "Text", 1);
    EXPECT_EQ(g_log, (std::vector<std::string> { "default Text=1" }));

    s_style = style.get();
    g_log.clear();
    Set(widget.get(), "Text", 2);
    EXPECT_EQ(g_log, (std::vector<std::string> { "style Text=2", "default Text=2" }));

    s_styleHandles = true;
    g_log.clear();
    Set(widget.get(), "Text", 3);
    EXPECT_EQ(g_log, (std::vector<std::string> { "style Text=3" }));

    // Without hooks only the callback runs.
    N::GetFrameworkHooks() = FrameworkHooks();
    g_log.clear();
    Set(widget.get(), "Width", 4);
    EXPECT_EQ(g_log, (std::vector<std::string> { "callback 4" }));
}
