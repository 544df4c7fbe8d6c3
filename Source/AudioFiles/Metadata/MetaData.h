// MetaData: the descriptive fields of a programme or of an audio file (title, album, date,
// genre, author, description, codes, cover image and whatever the readers and dialogs attach),
// held as element properties under free-form keys: texts as String values, structured fields
// as element values. The audio files fill it from their INFO, broadcast-wave and tag chunks,
// the session keeps one for the programme.
//
// The same file registers the element types of the settings' "CustomMeta" tree, from which the
// properties dialog builds extra fields: "CustomMeta" holds "MetaGroup" collections, which hold
// "Meta" elements describing one field each.
#pragma once

#include "ObjectModel/Elements/Element.h"

class MetaData : public N::Element {
public:
    // An empty element of the type "MetaData"; the first one declares "RefTime" (a Time,
    // default 0: the reference time of the material).
    MetaData();
    ~MetaData() override;
};

// The property names the session model and the audio files use.
namespace MetaDataNames {
const UString& RefTime(); // "RefTime"
const UString& Title(); // "Title"
const UString& Album(); // "Album"
const UString& Date(); // "Date"
const UString& Genre(); // "Genre"
const UString& Author(); // "Author"
const UString& Reference(); // "Reference"
const UString& Identifier(); // "Identifier"
const UString& Description(); // "Description"
const UString& Image(); // "Image"
const UString& OriginalPath(); // "OriginalPath": the outside file a pool file was made from
const UString& VolumeSerial(); // "VolumeSerial": the volume that file came from
} // namespace MetaDataNames

N::PropertyType* GetMetaDataType(); // "MetaData", base "Element"
N::PropertyType* GetCustomMetaType(); // "CustomMeta", base "Collection"
N::PropertyType* GetMetaGroupType(); // "MetaGroup", base "Collection"
N::PropertyType* GetMetaType(); // "Meta", base "Element": a plain element of its type
