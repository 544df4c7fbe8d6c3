// A plug-in with an open editor window: the chain stores its state before saving, and closing
// the plug-in's editor asks the window to close.
#include "TestEffects.h"
#include "Effects/Plugins/PluginCollection.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

using namespace TestEffects;

namespace {

// Stands for the editor window: it clears the plug-in's pointer when it goes, as editor
// windows do.
class EditorWindow : public wxFrame {
public:
    EditorWindow(Plugin* plugin, bool* closed)
        : wxFrame(nullptr, wxID_ANY, "Editor")
        , m_plugin(plugin)
        , m_closed(closed)
    {
        plugin->SetEditor(this);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
            *m_closed = true;
            Destroy();
        });
    }
    ~EditorWindow() override
    {
        if (m_plugin->GetEditor() == this)
            m_plugin->SetEditor(nullptr);
    }

private:
    Plugin* m_plugin;
    bool* m_closed;
};

} // namespace

TEST(PluginEditor, OpenEditorsStoreTheirStateAndClose)
{
    auto log = std::make_shared<EffectLog>();
    EffectSpec spec;
    spec.chunk = { 9, 8, 7 };
    N::Ref<PluginCollection> chain(new PluginCollection);
    N::Ref<Plugin> shown(new Plugin(TestEffect::Create(spec, log), uint32_t(spec.uniqueID), UString()));
    N::Ref<Plugin> hidden(new Plugin(TestEffect::Create(spec, log), uint32_t(spec.uniqueID), UString()));
    chain->Add(shown.get());
    chain->Add(hidden.get());

    bool closed = false;
    new EditorWindow(shown.get(), &closed);
    EXPECT_TRUE(chain->StoreStates());
    EXPECT_EQ(shown->GetStateData(), spec.chunk);
    EXPECT_TRUE(N::Property::ToString(shown->GetValue(UString("cdata"))).StartsWith("BZ:"));
    EXPECT_TRUE(N::Property::ToString(hidden->GetValue(UString("cdata"))).IsEmpty());

    EXPECT_TRUE(shown->CloseEditor());
    EXPECT_TRUE(closed);
    EXPECT_EQ(shown->GetEditor(), nullptr);
    EXPECT_FALSE(chain->StoreStates());
    wxTheApp->ProcessIdle();
}
