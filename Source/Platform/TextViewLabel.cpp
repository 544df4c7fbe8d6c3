#include "Platform/TextViewLabel.h"

#include <wx/fontutil.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

namespace {

std::string CssColour(const wxColour& colour)
{
    return colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_str().data();
}

GtkWidget* TextWidget(wxTextCtrl* text)
{
    GtkWidget* outer = static_cast<GtkWidget*>(text->GetHandle());
    if (!outer || GTK_IS_ENTRY(outer) || GTK_IS_TEXT_VIEW(outer))
        return outer;
    // A multi-line control is a scrolled window around the text view.
    return GTK_IS_BIN(outer) ? gtk_bin_get_child(GTK_BIN(outer)) : nullptr;
}

} // namespace

void RefuseTextFocus(wxTextCtrl* text)
{
    if (!text)
        return;
    text->SetCanFocus(false);
    if (GtkWidget* widget = TextWidget(text))
        gtk_widget_set_can_focus(widget, FALSE);
}

TextViewLabel::TextViewLabel(wxTextCtrl* text, const wxPoint& at, const wxFont& font, const wxColour& colour)
{
    if (!text || !text->IsMultiLine())
        return;
    GtkWidget* view = TextWidget(text);
    if (!view || !GTK_IS_TEXT_VIEW(view))
        return;
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_widget_set_can_focus(label, FALSE);
    if (font.IsOk()) {
        PangoFontDescription* description = pango_font_description_copy(font.GetNativeFontInfo()->description);
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_font_desc_new(description));
        gtk_label_set_attributes(GTK_LABEL(label), attributes);
        pango_attr_list_unref(attributes);
        pango_font_description_free(description);
    }
    GtkCssProvider* css = gtk_css_provider_new();
    const std::string rule = "label { color: " + CssColour(colour) + "; background-color: transparent; }";
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(label), GTK_STYLE_PROVIDER(css),
        GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    gtk_text_view_add_child_in_window(GTK_TEXT_VIEW(view), label, GTK_TEXT_WINDOW_TEXT, at.x, at.y);
    m_label = label;
    m_x = at.x;
    SetWidth(text->GetClientSize().x);
}

void TextViewLabel::SetWidth(int width)
{
    if (m_label)
        gtk_widget_set_size_request(GTK_WIDGET(m_label), std::max(1, width - 2 * m_x), -1);
}

void TextViewLabel::SetText(const wxString& text)
{
    if (m_label)
        gtk_label_set_text(GTK_LABEL(m_label), text.utf8_str().data());
}

void TextViewLabel::Show(bool show)
{
    if (!m_label)
        return;
    if (show)
        gtk_widget_show(GTK_WIDGET(m_label));
    else
        gtk_widget_hide(GTK_WIDGET(m_label));
}

bool TextViewLabel::IsShown() const { return m_label && gtk_widget_get_visible(GTK_WIDGET(m_label)); }
