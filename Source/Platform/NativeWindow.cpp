#include "Platform/NativeWindow.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>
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

wxSize ShownSize(wxTopLevelWindow* window)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    GdkWindow* gdk = widget && gtk_widget_get_realized(widget) ? gtk_widget_get_window(widget) : nullptr;
    if (!gdk)
        return window ? window->GetSize() : wxSize();
    // wx counts a window manager's frame in the size; the frame stays, the inside changed.
    const wxSize size = window->GetSize();
    return wxSize(size.x + gdk_window_get_width(gdk) - gtk_widget_get_allocated_width(widget),
        size.y + gdk_window_get_height(gdk) - gtk_widget_get_allocated_height(widget));
}
