#include "Hosts/TargetSecrets.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"
#include "Platform/SecretStore.h"
#include "Support/DBusTestBus.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <fstream>
#include <string>

using namespace DBusTest;

namespace {

std::string Get(const N::Element& element, const char* key)
{
    return N::Property::ToString(N::Element::GetValue(&element, UString(key))).c_str();
}

bool SecretsServiceRuns()
{
    const ToolResult result = RunTool({ "gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
        "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets" });
    return result.status == 0 && result.output.find("true") != std::string::npos;
}

} // namespace

// A private session bus with an unlocked keyring daemon of the test's own: the tokens are items
// of the Secret Service, and the target's saved XML holds none of them.
TEST(TargetSecretsKeyring, TokensAreKeyringItemsAndTheTargetKeepsMarkers)
{
    PrivateBus bus;
    if (!bus.IsRunning())
        GTEST_SKIP() << "no dbus-daemon";
    TempDir runtime;
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.GetAddress().c_str());
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Path().c_str());
    const std::string password = runtime.File("password");
    std::ofstream(password) << "test-password";
    Service keyring({ "sh", "-c", "exec gnome-keyring-daemon --foreground --unlock --components=secrets <\"$0\"", password });
    if (!keyring.IsRunning() || !PumpUntil(SecretsServiceRuns, 15000))
        GTEST_SKIP() << "gnome-keyring-daemon did not start";

    N::Element target(UString("Target"));
    N::Property legacy(UString("[not scrambled right]"));
    target.SetValue(UString("AT"), &legacy);
    ASSERT_TRUE(TargetSecrets::Write(&target, "AT", UString("keyring-access-1")));
    ASSERT_TRUE(TargetSecrets::Write(&target, "RT", UString("keyring-refresh-1")));
    EXPECT_TRUE(SecretStore::IsServiceAvailable());
    EXPECT_EQ(Get(target, "AT"), TargetSecrets::kSecretMarker);

    const std::string id = Get(target, "SecretId");
    const ToolResult found = RunTool({ "secret-tool", "lookup", "target", id, "key", "AT" });
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.output, "keyring-access-1");
    EXPECT_EQ(TargetSecrets::Read(&target, "RT"), "keyring-refresh-1");
    // Nothing went to the fallback file.
    EXPECT_FALSE(std::ifstream(SecretStore::GetFilePath().c_str()).good());

    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Targets");
    ASSERT_TRUE(N::Element::ToXmlNode(root, &target));
    wxXmlDocument document;
    document.SetRoot(root);
    wxStringOutputStream out;
    document.Save(out);
    EXPECT_EQ(out.GetString().Find("keyring-"), wxNOT_FOUND);

    ASSERT_TRUE(TargetSecrets::Write(&target, "AT", UString()));
    EXPECT_NE(RunTool({ "secret-tool", "lookup", "target", id, "key", "AT" }).status, 0);
    TargetSecrets::Write(&target, "RT", UString());
}
