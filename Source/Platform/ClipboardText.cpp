/*
 * Takes over the CLIPBOARD selection through GTK with a zero-length text, provided a display is
 * open.
 */
#include "Platform/ClipboardText.h"

#include <gtk/gtk.h>

bool SetEmptyClipboardText()
{
    if (!gdk_display_get_default())
        return false;
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard)
        return false;
    gtk_clipboard_set_text(clipboard, "", 0);
    return true;
}
