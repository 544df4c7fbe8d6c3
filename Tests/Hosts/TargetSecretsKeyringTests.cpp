/*
 * Checks that TargetSecrets and Blubrry put tokens and passwords into a Secret Service keyring and
 * leave only markers on the target. Values are written through the classes under test and looked
 * up with secret-tool, a separate process, so a value kept merely in memory would not pass. Each
 * test then saves the target as XML and searches it for the secrets. The tests share one keyring
 * and skip themselves when it is not running.
 */
#include "Foundation/Text/TextUtils.h"
#include "Hosts/Blubrry.h"
#include "Hosts/TargetSecrets.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"
#include "Platform/SecretStore.h"
#include "KeyringSupport.h"
#include "Support/DBusTestBus.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <fstream>
#include <memory>
#include <string>

using namespace DBusTest;
using namespace HostTest;

namespace {

std::string Get(const N::Element& element, const char* key)
{
    return N::Property::ToString(N::Element::GetValue(&element, UString(key))).c_str();
}

class TargetSecretsKeyring : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so items written by one test stay in the
    // keyring for the next unless they are removed.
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
    // The key already holds a bracketed text, and Write() must put the marker in its place.
    N::Property legacy(UString("[not scrambled right]"));
    target.SetValue(UString("AT"), &legacy);
    ASSERT_TRUE(TargetSecrets::Write(&target, "AT", UString("keyring-access-1")));
    ASSERT_TRUE(TargetSecrets::Write(&target, "RT", UString("keyring-refresh-1")));
    EXPECT_TRUE(SecretStore::IsServiceAvailable());
    EXPECT_EQ(Get(target, "AT"), TargetSecrets::kSecretMarker);

    // Write() leaves this id on the target. Together with the key's name it addresses an item, so
    // "AT" and "RT" share one id.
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
    // The document owns the root node from here on and deletes it.
    document.SetRoot(root);
    wxStringOutputStream out;
    document.Save(out);
    // Both tokens begin with "keyring-", so one search covers them.
    EXPECT_EQ(out.GetString().Find("keyring-"), wxNOT_FOUND);

    // Writing an empty value removes the item, after which secret-tool finds nothing and exits
    // with a status other than 0.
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
    // Scrambled but without the brackets that newer stored values have.
    N::Property legacy(ScrambleString(UString("legacy-bare-access")));
    target.SetValue(UString("LSAT"), &legacy);
    {
        // The client is gone before the checks begin, so SetTokens() must have stored both tokens
        // by the end of this block.
        Blubrry client(&target);
        EXPECT_EQ(TargetSecrets::Read(&target, "LSAT"), "legacy-bare-access");
        client.SetTokens(UString("keyring-lsat"), UString("keyring-lsrt"));
    }
    ASSERT_TRUE(TargetSecrets::Write(&target, "Password", UString("keyring-password")));
    const std::string id = Get(target, "SecretId");
    // The two tokens come from the client and the password from a direct Write(), yet all three
    // are found under the same id.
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
    // The three new values share the prefix "keyring-"; the old token does not and is not searched
    // for.
    EXPECT_EQ(out.GetString().Find("keyring-"), wxNOT_FOUND);
    // Empties the shared keyring of this test's items.
    for (const char* key : { "LSAT", "LSRT", "Password" })
        TargetSecrets::Write(&target, key, UString());
}
