/*
 * Connects a GTK signal to a plain function pointer and hooks itself into the file dialogs during
 * static initialization. The callback and its context travel in a heap-allocated Watch that
 * belongs to the signal connection.
 */
#include "Platform/FileChooserFilter.h"

#include "Foundation/Prompts/FileDialog.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace {

struct Watch {
    void (*changed)(void*);
    void* context;
};

void OnFilterNotify(GObject*, GParamSpec*, gpointer data)
{
    const Watch* watch = static_cast<const Watch*>(data);
    watch->changed(watch->context);
}

void FreeWatch(gpointer data, GClosure*) { delete static_cast<Watch*>(data); }

const bool s_installed = (GetFileDialogHooks().WatchFilter = &WatchFileChooserFilter,
    GetFileDialogHooks().ScreenRect = &FileChooserScreenRect, true);

} // namespace

void WatchFileChooserFilter(wxWindow* chooser, void (*changed)(void* context), void* context)
{
    GtkWidget* widget = chooser ? chooser->GetHandle() : nullptr;
    if (!widget || !GTK_IS_FILE_CHOOSER(widget) || !changed)
        return;
    // FreeWatch runs when GLib drops the closure, at the latest with the widget, so nothing else
    // may delete the Watch. The caller's context must stay valid that long.
    g_signal_connect_data(widget, "notify::filter", G_CALLBACK(OnFilterNotify), new Watch { changed, context },
        &FreeWatch, GConnectFlags(0));
}

wxRect FileChooserScreenRect(wxWindow* chooser)
{
    GtkWidget* widget = chooser ? chooser->GetHandle() : nullptr;
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window)
        return wxRect();
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    return wxRect(frame.x, frame.y, frame.width, frame.height);
}
