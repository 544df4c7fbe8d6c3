// The desktop clipboard's text of zero bytes. wx serves no data for an empty text object (a
// reader is offered text that it then cannot get), so an empty text is handed to GTK's own
// clipboard, which serves it as text of length zero.
#pragma once

// Makes this process the clipboard's owner with an empty text; false without a display.
bool SetEmptyClipboardText();
