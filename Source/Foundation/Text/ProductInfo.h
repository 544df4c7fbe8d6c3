// The product's name and version texts. Every place that writes the program's name or version
// into a file, a header or a setting takes it from here: session files, written audio files,
// the settings' "Version", the User-Agent of web requests, the folders of templates and presets.
// The numbers are the project's version as the build sets it (major, minor, build).
#pragma once

#include "Foundation/Text/UString.h"

// "Quillstone PRO".
UString GetProductName();
// The creator of written files (broadcast-wave originator, decision lists): the product name.
UString GetCreatorName();
// The folder name of per-user folders (templates, presets): the product name.
UString GetProductDirName();
// "<product name> %d.%02d.%d" with major, minor and build.
UString GetVersionString();
// The version text stored in session files and settings: the same as GetVersionString.
UString GetProductVersion();

struct ProductVersionNumbers {
    int major;
    int minor;
    int build;
};
ProductVersionNumbers GetProductVersionNumbers();
