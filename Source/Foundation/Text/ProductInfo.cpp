/*
 * Builds the name and version texts from one name literal and three build macros. The other texts
 * derive from GetProductName and GetProductVersionNumbers, so a change there reaches them all.
 */
#include "Foundation/Text/ProductInfo.h"

// The build passes the project's version; a build without it reads as 0.0.0.
#ifndef QS_VERSION_MAJOR
#define QS_VERSION_MAJOR 0
#endif
#ifndef QS_VERSION_MINOR
#define QS_VERSION_MINOR 0
#endif
#ifndef QS_VERSION_BUILD
#define QS_VERSION_BUILD 0
#endif

ProductVersionNumbers GetProductVersionNumbers()
{
    return { QS_VERSION_MAJOR, QS_VERSION_MINOR, QS_VERSION_BUILD };
}

UString GetProductName()
{
    return UString("Quillstone PRO");
}

UString GetCreatorName()
{
    return GetProductName();
}

UString GetProductDirName()
{
    return GetProductName();
}

UString GetVersionString()
{
    const ProductVersionNumbers v = GetProductVersionNumbers();
    // %02d pads the minor number to two digits: 3, 4 and 17 end the text with "3.04.17".
    return UString::Format("%s %d.%02d.%d", GetProductName().c_str(), v.major, v.minor, v.build);
}

UString GetProductVersion()
{
    return GetVersionString();
}
