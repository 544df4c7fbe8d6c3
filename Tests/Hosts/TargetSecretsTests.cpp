/*
 * Tests TargetSecrets and SecretStore with no session bus to reach, so that secrets end up in a
 * file. The fixture changes the environment first and deletes the file after each test. The tests
 * follow a secret from Write() through the marker on the target and the file back to Read(), try
 * older ways of storing a value, and then use SecretStore directly with ids and values that could
 * upset the file's format.
 */
#include "Foundation/Text/TextUtils.h"
#include "Hosts/TargetSecrets.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"
#include "Platform/SecretStore.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace {

std::string Text(const UString& text)
{
    return text.c_str();
}

void Set(N::Element& element, const char* key, const UString& value)
{
    N::Property property(value);
    element.SetValue(UString(key), &property);
}

std::string Get(const N::Element& element, const char* key)
{
    return Text(N::Property::ToString(N::Element::GetValue(&element, UString(key))));
}

std::string ReadWhole(const std::string& path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// No session bus: the secrets go to the private file.
class TargetSecretsWithoutBus : public ::testing::Test {
protected:
    // The folder must be declared before m_runtimeDir, which uses its path. Members are destroyed
    // in reverse order, so the folder goes last.
    TempDir m_runtime;
    ScopedEnv m_bus { "DBUS_SESSION_BUS_ADDRESS", nullptr };
    // D-Bus clients may look for a socket named "bus" in this folder when the address is unset, so
    // an empty folder takes its place.
    ScopedEnv m_runtimeDir { "XDG_RUNTIME_DIR", m_runtime.Path().c_str() };
    // Runs while the members still exist, so the path is worked out in the same environment as
    // during the test.
    void TearDown() override { remove(SecretStore::GetFilePath().c_str()); }
};

} // namespace

TEST_F(TargetSecretsWithoutBus, ATokenLeavesOnlyAMarkerInTheTargetAndAPrivateFileHoldsIt)
{
    N::Element target(UString("Target"));
    ASSERT_TRUE(TargetSecrets::Write(&target, "AT", UString("access-secret-1")));
    EXPECT_EQ(Get(target, "AT"), TargetSecrets::kSecretMarker);
    // The first Write() gives the target an id of 32 characters.
    EXPECT_EQ(Get(target, "SecretId").size(), 32u);
    EXPECT_EQ(Text(TargetSecrets::Read(&target, "AT")), "access-secret-1");

    struct stat info;
    ASSERT_EQ(stat(SecretStore::GetFilePath().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The saved target holds no trace of the token.
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Targets");
    ASSERT_TRUE(N::Element::ToXmlNode(root, &target));
    wxXmlDocument document;
    // The document now owns the root node and deletes it.
    document.SetRoot(root);
    wxStringOutputStream out;
    document.Save(out);
    EXPECT_EQ(out.GetString().Find("access-secret-1"), wxNOT_FOUND);

    // Another target keeps its own value under the same key; removing one leaves the other.
    N::Element other(UString("Target"));
    ASSERT_TRUE(TargetSecrets::Write(&other, "AT", UString("access-secret-2")));
    ASSERT_TRUE(TargetSecrets::Write(&target, "AT", UString()));
    // An empty value takes away the marker as well as the secret.
    EXPECT_EQ(Get(target, "AT"), "");
    EXPECT_EQ(Text(TargetSecrets::Read(&target, "AT")), "");
    EXPECT_EQ(Text(TargetSecrets::Read(&other, "AT")), "access-secret-2");
}

TEST_F(TargetSecretsWithoutBus, OlderStoredFormsAreReadAndMovedOnTheNextWrite)
{
    // Each row is one way a value may already stand on a target: encoded, plain, scrambled without
    // brackets, empty brackets, or a marker with nothing behind it. "RT", for example, first reads
    // as "bracketed token", holds the marker after the write, and then reads the same again from
    // the file.
    const struct {
        const char* key;
        UString stored;
        const char* read;
    } cases[] = {
        { "RT", EncodeStoredValue(UString("bracketed token")), "bracketed token" },
        { "Password", UString("typed in plain"), "typed in plain" },
        { "LSAT", ScrambleString(UString("bare token")), "bare token" },
        { "LSRT", ScrambleString(UString("bare refresh")), "bare refresh" },
        { "ApiKey", UString("[]"), "" },
        // A marker whose item is gone reads as no value.
        { "Token", UString(TargetSecrets::kSecretMarker), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        N::Element target(UString("Target"));
        Set(target, c.key, c.stored);
        const UString value = TargetSecrets::Read(&target, c.key);
        EXPECT_EQ(Text(value), c.read);
        // Writing an empty value would remove the key instead of storing it, so these rows end
        // here.
        if (value.IsEmpty())
            continue;
        ASSERT_TRUE(TargetSecrets::Write(&target, c.key, value));
        EXPECT_EQ(Get(target, c.key), TargetSecrets::kSecretMarker);
        EXPECT_EQ(Text(TargetSecrets::Read(&target, c.key)), c.read);
        // The stored form must not be copied into the file. In the "Password" row that form is the
        // secret itself, so the file may not show it word for word either.
        EXPECT_EQ(ReadWhole(SecretStore::GetFilePath().c_str()).find(Text(c.stored)), std::string::npos);
    }
}

TEST_F(TargetSecretsWithoutBus, SecretsWithAnyBytesSurviveTheFile)
{
    // The line feed, "&" and "=" could pass for separators in a text file, and "%41" would come
    // back as "A" if it were written unescaped and then percent-decoded. The last two bytes are
    // one UTF-8 character.
    const UString awkward("line one\nline two %41 + & = \xC3\xA9");
    ASSERT_EQ(SecretStore::Store(UString("id one"), UString("AT"), awkward), SecretStore::File);
    // With this id and "id one" stored, a lookup of plain "id" must fail. It would succeed if ids
    // were cut at the space or line feed, or compared by their beginning.
    ASSERT_EQ(SecretStore::Store(UString("id\ntwo"), UString("AT"), UString("x")), SecretStore::File);
    EXPECT_EQ(Text(SecretStore::Lookup(UString("id one"), UString("AT"))), Text(awkward));
    // Starts as true, so a Lookup() that never touches it fails the check.
    bool found = true;
    EXPECT_EQ(Text(SecretStore::Lookup(UString("id"), UString("AT"), &found)), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(Text(SecretStore::Lookup(UString("id\ntwo"), UString("AT"))), "x");
}
