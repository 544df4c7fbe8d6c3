// FitPromptText: a text for a message box that stays inside the screen. The toolkit wraps a box's
// text at spaces only, so one long word (a link, a path) would make the box as wide as the word;
// many lines would make it taller than the screen.
#pragma once

#include <wx/string.h>

// The text with every word of more than 64 characters shortened in the middle ("…" in place of
// its middle, its start and end kept), at most 20 lines (a last "…" line standing for the rest)
// and at most 1200 characters (the middle of a longer text left out). Short texts come back as
// they are.
wxString FitPromptText(const wxString& text);
