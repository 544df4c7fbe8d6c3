#include "Foundation/Text/TextUtils.h"
#include "Hosts/Blubrry.h"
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
#include <memory>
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

// A private session bus with an unlocked keyring daemon of the suite's own, started once: the
// process keeps its first session bus connection, so every test of the suite shares one bus.
struct KeyringSetup {
    KeyringSetup()
    {
        if (!bus.IsRunning()) {
            why = "no dbus-daemon";
            return;
        }
        address = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", bus.GetAddress().c_str());
        runtimeDir = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime.Path().c_str());
        const std::string password = runtime.File("password");
        std::ofstream(password) << "test-password";
        keyring = std::make_unique<Service>(std::vector<std::string> {
            "sh", "-c", "exec gnome-keyring-daemon --foreground --unlock --components=secrets <\"$0\"", password });
        running = keyring->IsRunning() && PumpUntil(SecretsServiceRuns, 15000);
        if (!running)
            why = "gnome-keyring-daemon did not start";
    }
    PrivateBus bus;
    TempDir runtime;
    std::unique_ptr<ScopedEnv> address, runtimeDir;
    std::unique_ptr<Service> keyring;
    bool running = false;
    std::string why;
};

std::unique_ptr<KeyringSetup>& KeyringHolder()
{
    static std::unique_ptr<KeyringSetup> setup;
    return setup;
}

KeyringSetup& Keyring()
{
    return *KeyringHolder();
}

class TargetSecretsKeyring : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeyringHolder() = std::make_unique<KeyringSetup>(); }
    static void TearDownTestSuite() { KeyringHolder().reset(); }
};

} // namespace

// A private session bus with an unlocked keyring daemon of the test's own: the tokens are items
// of the Secret Service, and the target's saved XML holds none of them.
TEST_F(TargetSecretsKeyring, TokensAreKeyringItemsAndTheTargetKeepsMarkers)
{
    if (!Keyring().running)
        GTEST_SKIP() << Keyring().why;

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

// The tokens of a password grant and the target's password are keyring items too; a legacy bare
// scrambled token is still read, and moved into the keyring when it is written again.
TEST_F(TargetSecretsKeyring, PasswordHostsKeepTokensAndPasswordInTheKeyring)
{
    if (!Keyring().running)
        GTEST_SKIP() << Keyring().why;

    N::Element target(UString("Target"));
    N::Property legacy(ScrambleString(UString("legacy-bare-access")));
    target.SetValue(UString("LSAT"), &legacy);
    {
        Blubrry client(&target);
        EXPECT_EQ(TargetSecrets::Read(&target, "LSAT"), "legacy-bare-access");
        client.SetTokens(UString("keyring-lsat"), UString("keyring-lsrt"));
    }
    ASSERT_TRUE(TargetSecrets::Write(&target, "Password", UString("keyring-password")));
    const std::string id = Get(target, "SecretId");
    for (const auto& [key, value] : { std::pair<const char*, const char*> { "LSAT", "keyring-lsat" }, { "LSRT", "keyring-lsrt" },
             { "Password", "keyring-password" } }) {
        const ToolResult found = RunTool({ "secret-tool", "lookup", "target", id, "key", key });
        EXPECT_EQ(found.status, 0) << key;
        EXPECT_EQ(found.output, value) << key;
        EXPECT_EQ(Get(target, key), TargetSecrets::kSecretMarker) << key;
    }
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Targets");
    ASSERT_TRUE(N::Element::ToXmlNode(root, &target));
    wxXmlDocument document;
    document.SetRoot(root);
    wxStringOutputStream out;
    document.Save(out);
    EXPECT_EQ(out.GetString().Find("keyring-"), wxNOT_FOUND);
    for (const char* key : { "LSAT", "LSRT", "Password" })
        TargetSecrets::Write(&target, key, UString());
}
