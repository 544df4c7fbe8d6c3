#include "Platform/ClipboardChangeCount.h"

#include <gtk/gtk.h>

namespace {

uint64_t g_count = 0;
bool g_listening = false;

// The event names a window of ours (not a foreign one) as owner when this process took the
// clipboard; those changes were counted when they were made.
void OnOwnerChange(GtkClipboard*, GdkEvent* event, gpointer)
{
    if (event && event->type == GDK_OWNER_CHANGE && event->owner_change.owner
        && gdk_window_get_window_type(event->owner_change.owner) != GDK_WINDOW_FOREIGN)
        return;
    ++g_count;
}

void Listen()
{
    if (g_listening || !gdk_display_get_default())
        return;
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard)
        return;
    g_signal_connect(clipboard, "owner-change", G_CALLBACK(OnOwnerChange), nullptr);
    g_listening = true;
}

} // namespace

uint64_t ClipboardChangeCount::Get()
{
    Listen();
    return g_count;
}

void ClipboardChangeCount::NoteOwnChange()
{
    Listen();
    ++g_count;
}
