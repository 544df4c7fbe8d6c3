// UIDesigner: the markup designer window of qs-quillypad. The editor (left) holds the markup
// text of one document, the embedded preview (right) shows the document's tree; documents are
// XAML or SVG text (".xaml", ".svg") or binary markup (".baml", ".bsvg"), whose text twin the
// editor edits. The window keeps its place in the "QuillyPad" settings store ("FramePos") and the
// recently opened files in the "UI Designer" store. Every file it writes goes through a
// temporary name in the same folder and a rename, so a failed write leaves the earlier file.
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <wx/frame.h>
#include <wx/textctrl.h>

#include <cstdint>

class CoreView;
class wxFileHistory;
class wxPanel;
class wxSplitterWindow;

class UIDesigner : public wxFrame {
public:
    // The command ids that are not wx's own.
    enum {
        ID_OpenFromResource = 10001,
        ID_Apply = 5151,
        ID_Reload = 5152,
        ID_ApplyInWindow = 5153,
        ID_FullScreen = 5154,
        ID_LightTheme = 5155,
        ID_DarkTheme = 5156,
        ID_ReapplyTemplates = 5159,
    };

    // The editor: a multi-line text control whose Return keeps the indent (and closes a start
    // tag just typed), whose Tab indents by two columns and whose Ctrl+wheel sizes the font.
    class MarkupEdit : public wxTextCtrl {
    public:
        MarkupEdit(wxWindow* parent, wxWindowID id);

        void OnKeyDown(wxKeyEvent& event);
        void OnChar(wxKeyEvent& event);
        void OnMouseWheel(wxMouseEvent& event);

    private:
        void OnReturn();
        void OnTab(bool shift);
        // The key of the last key press that was neither Return nor Tab.
        int m_previousKey = 0;
    };

    // A separate preview window: one CoreView filling a frame named "frame".
    class DummyFrame : public wxFrame {
    public:
        DummyFrame(wxWindow* parent, const wxString& title, int width, int height);
        CoreView* GetView() const { return m_view; }
        void OnSize(wxSizeEvent& event);

        // The size of the last preview size event, 600 x 400 before the first.
        static int32_t s_lastWidth;
        static int32_t s_lastHeight;

    private:
        CoreView* m_view = nullptr;
    };

    UIDesigner();
    ~UIDesigner() override;

    // Opens a file by its extension: "xaml" and "svg" are edited as they are, "baml" and
    // "bsvg" through their text twin; any other extension (capitals included) does nothing.
    void OpenFile(const wxString& path);
    // Reads the document at the path (a resource name or a file) and shows it, in the embedded
    // preview or in a new preview window. True when the read gave a new root.
    bool OpenDocument(const wxString& path, bool inWindow);

    const wxString& GetDocumentPath() const { return m_documentPath; }

private:
    void OnOpen(wxCommandEvent& event);
    void OnOpenFromResource(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnReload(wxCommandEvent& event);
    void OnFullScreen(wxCommandEvent& event);
    void OnTheme(wxCommandEvent& event);
    void OnReapplyTemplates(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);

    // Writes the editor's text to the path (through a temporary file); false when it could not.
    bool SaveEditorText(const wxString& path);
    // Writes the editor's text to the document path, reads it back and writes the new root as
    // binary markup to the target. Nothing is written to the target when the read-back gave no
    // new root.
    bool SaveBinary(const wxString& target);
    wxString DumpRoot() const;
    void ReadPlace();
    void SaveHistory();

    MarkupEdit* m_editor = nullptr;
    wxSplitterWindow* m_splitter = nullptr;
    wxPanel* m_container = nullptr;
    CoreView* m_preview = nullptr;
    wxFileHistory* m_history = nullptr;
    wxString m_documentPath;
    N::Ref<N::Element> m_root;
    bool m_idleSeen = false;
};

// The text twin of a binary document path ("baml" to "xaml", "bsvg" to "svg"); other paths as
// they are.
wxString TextTwinOf(const wxString& path);
// The text after the last '.' of a path, the whole path when it has none.
wxString ExtensionOf(const wxString& path);
