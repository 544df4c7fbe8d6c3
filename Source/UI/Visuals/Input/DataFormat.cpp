/*
 * Builds each enumeration once, on first request, and looks its members up by name, so every
 * caller gets the same shared values and can compare them by identity. The initializer at the end
 * requests both types during static initialization.
 */
#include "UI/Visuals/Input/DataFormat.h"

N::EnumTypeImpl* DataFormat::GetType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create("DataFormat",
        { { "Element", 0 }, { "Bitmap", 1 }, { "CommaSeparatedValue", 2 }, { "Dib", 3 }, { "Dif", 4 },
            { "EnhancedMetafile", 5 }, { "FileDrop", 6 }, { "Html", 7 }, { "Locale", 8 }, { "MetafilePicture", 9 },
            { "OemText", 10 }, { "Palette", 11 }, { "PenData", 12 }, { "Riff", 13 }, { "Rtf", 14 },
            { "Serializable", 15 }, { "StringFormat", 16 }, { "SymbolicLink", 17 }, { "Text", 18 }, { "Tiff", 19 },
            { "UnicodeText", 20 }, { "WaveAudio", 21 }, { "Xaml", 22 }, { "XamlPackage", 23 }, { "Url", 24 },
            { "IDList", 25 }, { "iTunes", 26 } });
    return type;
}

const N::Property* DataFormat::Get(const char* name) { return GetType()->Find(name); }

N::EnumTypeImpl* TextDataFormat::GetType()
{
    // The numbers skip 2, so a value is not a position in this list.
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create("TextDataFormat",
        { { "Text", 0 }, { "UnicodeText", 1 }, { "Rtf", 3 }, { "Html", 4 }, { "CommaSeparatedValue", 5 }, { "Xaml", 6 } });
    return type;
}

const N::Property* TextDataFormat::Get(const char* name) { return GetType()->Find(name); }

// Matches by name because the numbers differ: "Rtf" is 3 in the argument's enumeration and 14 in
// the result's. Null matches nothing and takes the final return.
const N::Property* TextDataFormat::ToDataFormat(const N::Property* format)
{
    for (const char* name : { "Text", "UnicodeText", "Rtf", "Html", "CommaSeparatedValue" })
        if (format && N::IsSameObject(format, Get(name)))
            return DataFormat::Get(name);
    return DataFormat::Get("UnicodeText");
}

namespace {
const bool s_registered = (DataFormat::GetType(), TextDataFormat::GetType(), true);
}
