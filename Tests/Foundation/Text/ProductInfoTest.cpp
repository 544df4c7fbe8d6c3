#include "Foundation/Text/ProductInfo.h"

#include "Foundation/Network/DownloadTask.h"

#include <gtest/gtest.h>

#include <string>

TEST(ProductInfo, TextsFollowTheProductNameAndTheBuildsVersion)
{
    EXPECT_EQ(std::string(GetProductName().c_str()), "Quillstone PRO");
    EXPECT_EQ(GetCreatorName(), GetProductName());
    EXPECT_EQ(GetProductDirName(), GetProductName());
    const ProductVersionNumbers v = GetProductVersionNumbers();
    char expected[64];
    snprintf(expected, sizeof expected, "Quillstone PRO %d.%02d.%d", v.major, v.minor, v.build);
    EXPECT_EQ(std::string(GetVersionString().c_str()), expected);
    EXPECT_EQ(GetProductVersion(), GetVersionString());
    // Session files read the number after the last "." as the build; files of builds up to
    // 1732 are read with old conversions, so the program's own build must lie above it.
    EXPECT_GT(v.build, 1732);
    EXPECT_EQ(DownloadHooks().GetProductVersion, &GetProductVersion);
}
