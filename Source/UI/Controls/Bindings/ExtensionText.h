// The text form of a markup extension: "{", the keyword, then each locally set property as
// Name=Value (the first after a blank, the others after ", "), then "}".
#pragma once

#include "ObjectModel/Elements/Element.h"

UString ExtensionTextForm(const N::Element* extension, const char* keyword);
