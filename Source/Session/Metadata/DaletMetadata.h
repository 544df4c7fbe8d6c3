// The metadata document that publishing hands to broadcast systems of the Dalet kind: root
// "titleContent" holding "DTD_Dalet_XML" ("1.1") and "title" with the programme's fields, the
// rendered duration and size, the file extension and the target's user.
#pragma once

#include "Foundation/Text/UString.h"

class MetaData;

// Writes the document (UTF-8 XML, indented by 2) into out. Every field element is written, in
// a fixed order, empty where the metadata has no value (or for null metadata).
void WriteDaletMetadata(UString& out, const MetaData* metaData, int duration, int size,
    const UString& extension, const UString& userId);
