#include "Platform/NativeWindow.h"

#include <gtk/gtk.h>
#include <wx/window.h>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

unsigned long NativeWindowId(wxWindow* window)
{
#ifdef GDK_WINDOWING_X11
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget)
        return 0;
    gtk_widget_realize(widget);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (!gdk || !GDK_IS_X11_WINDOW(gdk) || !gdk_window_ensure_native(gdk))
        return 0;
    // The window must exist in the server before a client of another connection can use it.
    gdk_display_sync(gdk_window_get_display(gdk));
    return gdk_x11_window_get_xid(gdk);
#else
    (void)window;
    return 0;
#endif
}
