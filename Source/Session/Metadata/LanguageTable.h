// The programme languages offered by the publishing and properties dialogs: 168 rows of an
// English name (a language or a regional variant) and its language code, in a fixed order that
// the dialogs' choice indices follow.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstddef>

class wxChoice;

constexpr size_t kLanguageCount = 168;

// Appends the translated names in table order, each item carrying its row index + 1 as untyped
// client data; for an empty control the choice index is the row index.
void FillLanguageChoice(wxChoice* choice);
// The row whose code is the code (letter case ignored), else the first row whose code begins
// with the code's first two characters (lowered); -1 for a code shorter than two characters,
// -2 when nothing matches.
int FindLanguage(const UString& code);
// The row's code; empty for an index outside the table.
UString GetLanguageCode(int index);
