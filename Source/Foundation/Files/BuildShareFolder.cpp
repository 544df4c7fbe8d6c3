// The build tree's copy of the machine-wide support folder, for a program run from its build
// tree (the build system names it).
#include "Foundation/Files/FileHelpers.h"

const char* GetBuildShareFolder()
{
#ifdef QS_BUILD_SHARE_FOLDER
    return QS_BUILD_SHARE_FOLDER;
#else
    return "";
#endif
}
