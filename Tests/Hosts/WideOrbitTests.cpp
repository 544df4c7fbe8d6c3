/*
 * Checks the parts of WideOrbit that work without a server: splitting the "Server" text, building
 * the two XML requests and naming the client. The requests are compared character by character,
 * then given to xmllint as a second opinion on their form.
 */
#include "Hosts/WideOrbit.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

TEST(WideOrbit, ServerTextsGiveSchemeHostPortAndBasePath)
{
    // The scheme alone decides "secure" and the default port, 80 or 443; port 8443 without a
    // scheme stays plain http. A missing path becomes "/", while "/a/b" gets no slash at its end.
    // An unknown scheme such as ftp is dropped and the host is treated as plain http.
    const struct {
        const char* text;
        bool secure;
        const char* host;
        int port;
        const char* basePath;
    } cases[] = {
        { "radio.example", false, "radio.example", 80, "/" },
        { "https://radio.example", true, "radio.example", 443, "/" },
        { "radio.example:8443/inv/", false, "radio.example", 8443, "/inv/" },
        { "https://127.0.0.1:9443/", true, "127.0.0.1", 9443, "/" },
        { "http://h:8080/a/b", false, "h", 8080, "/a/b" },
        { "ftp://h", false, "h", 80, "/" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const WideOrbit::Server server = WideOrbit::ParseServer(UString(c.text));
        EXPECT_EQ(server.secure, c.secure);
        EXPECT_EQ(std::string(server.host.c_str()), c.host);
        EXPECT_EQ(server.port, c.port);
        EXPECT_EQ(std::string(server.basePath.c_str()), c.basePath);
    }
}

TEST(WideOrbit, RequestTextsEscapeTheirValuesAndAreWellFormed)
{
    const std::string stations = WideOrbit::MakeStationsRequest(UString("A<B")).c_str();
    EXPECT_EQ(stations, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>  <getAllRadioStationsRequest version=\"1\"> "
                        "<clientId>A&lt;B</clientId> </getAllRadioStationsRequest>");
    const std::string asset = WideOrbit::MakeMediaAssetRequest(UString("pc"), UString("A<B"), UString("7&8")).c_str();
    EXPECT_EQ(asset, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<getMediaAssetRequest version=\"1\"> <clientId>pc</clientId> "
                     "<category>A&lt;B</category><cartName>7&amp;8</cartName> </getMediaAssetRequest>");
    TempDir folder;
    for (const std::string& text : { stations, asset }) {
        const std::string path = folder.File("request.xml");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // xmllint reads it.
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()), 0) << text;
    }
    // The client id is the host name before its first dot.
    EXPECT_EQ(std::string(WideOrbit::GetClientId().c_str()).find('.'), std::string::npos);
    // An empty id would pass the search for a dot, so it is ruled out separately.
    EXPECT_FALSE(WideOrbit::GetClientId().IsEmpty());
}
