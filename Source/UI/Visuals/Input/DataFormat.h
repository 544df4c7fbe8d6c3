// The data formats of the markup UI's transfers: DataFormat names what a data object may hold
// (compared by identity with the shared values); TextDataFormat names the text forms a copy may
// write, each written here as the one plain-text form of the clipboard.
#pragma once

#include "ObjectModel/Values/Enum.h"

namespace DataFormat {
// "DataFormat": "Element" 0, "Bitmap", "CommaSeparatedValue", "Dib", "Dif", "EnhancedMetafile",
// "FileDrop", "Html", "Locale", "MetafilePicture", "OemText", "Palette", "PenData", "Riff", "Rtf",
// "Serializable", "StringFormat", "SymbolicLink", "Text", "Tiff", "UnicodeText", "WaveAudio",
// "Xaml", "XamlPackage", "Url", "IDList", "iTunes" 26
N::EnumTypeImpl* GetType();
const N::Property* Get(const char* name);
} // namespace DataFormat

namespace TextDataFormat {
// "TextDataFormat": "Text" 0, "UnicodeText" 1, "Rtf" 3, "Html" 4, "CommaSeparatedValue" 5,
// "Xaml" 6
N::EnumTypeImpl* GetType();
const N::Property* Get(const char* name);
// The DataFormat of the same name for Text, UnicodeText, Rtf, Html and CommaSeparatedValue;
// "UnicodeText" for anything else.
const N::Property* ToDataFormat(const N::Property* format);
} // namespace TextDataFormat
