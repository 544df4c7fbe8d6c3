// The change count of the desktop clipboard: a number that grows whenever the clipboard's
// contents change. Another program taking the clipboard (or the clipboard losing its owner) is
// seen through GTK's "owner-change" signal of CLIPBOARD, which arrives through the event loop;
// this process's own writes are counted at once by NoteOwnChange, and the signal that follows
// them is not counted again. Without a display the count moves only by NoteOwnChange.
#pragma once

#include <cstdint>

namespace ClipboardChangeCount {

// The current count; the first call starts listening.
uint64_t Get();
// Counts a change this process made to the clipboard.
void NoteOwnChange();

} // namespace ClipboardChangeCount
