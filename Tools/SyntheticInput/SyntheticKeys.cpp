#include "SyntheticInput/SyntheticKeys.h"

#include <wx/string.h>
#include <wx/window.h>

#include <gtk/gtk.h>

namespace SyntheticKeys {

void Send(wxWindow* window, guint keyval, bool down, guint state)
{
    GdkWindow* gdkWindow = gtk_widget_get_window(static_cast<GtkWidget*>(window->GetHandle()));
    GdkDisplay* display = gdk_window_get_display(gdkWindow);
    GdkEvent* event = gdk_event_new(down ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(gdkWindow));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
        event->key.hardware_keycode = guint16(keys[0].keycode);
        event->key.group = guint8(keys[0].group);
    }
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void Tap(wxWindow* window, guint keyval, guint state)
{
    Send(window, keyval, true, state);
    Send(window, keyval, false, state);
}

void Type(wxWindow* window, const wxString& text)
{
    for (wxUniChar c : text)
        Tap(window, gdk_unicode_to_keyval(guint32(c.GetValue())));
}

} // namespace SyntheticKeys
