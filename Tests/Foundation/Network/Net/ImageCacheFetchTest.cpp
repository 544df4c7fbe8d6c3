// The picture cache fetching through the HTTP client from the loopback test server.
#include "Foundation/Files/FileHelpers.h"
#include "HttpTestServer.h"

#include <gtest/gtest.h>
#include <wx/buffer.h>
#include <wx/filename.h>
#include <wx/image.h>

TEST(ImageCacheNet, FetchesOnceThenReadsTheCache)
{
    // wxImage decodes PNG only once a handler for it is added, and it takes ownership of the
    // handler.
    wxImage::AddHandler(new wxPNGHandler);
    HttpTestServer server;
    // Port 0 means the script never announced its ports, so the test ends before fetching
    // anything.
    ASSERT_GT(server.GetPort(), 0);
    UString url((server.GetUrl() + "/picture/red.png").c_str());

    wxMemoryBuffer body;
    ASSERT_TRUE(FetchUrlOverHttp(url, body));
    EXPECT_GT(body.GetDataLen(), 8u);
    EXPECT_FALSE(FetchUrlOverHttp(UString((server.GetUrl() + "/missing").c_str()), body));
    EXPECT_FALSE(FetchUrlOverHttp(UString("ftp://127.0.0.1/x.png"), body));

    wxImage image;
    ASSERT_TRUE(DownloadImageToCache(url, image));
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetRed(0, 0), 255);
    // The cache names the file after the last part of the URL's path.
    EXPECT_TRUE(wxFileName::FileExists((GetImageCacheFolder() + "/red.png").ToWxString()));
}
