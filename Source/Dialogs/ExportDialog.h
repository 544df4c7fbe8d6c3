// ExportDialog: the save chooser of every audio export. It lists the export formats in the
// chooser's filter combo and, in its extra panel, the chosen format's encoder presets with a
// description and a size estimate, and opens Export Options from its "Options..." button. It
// only chooses: the caller reads the path, GetEncoder and GetLoudnessTarget and starts the
// export. The formats of each mode (export, selection export) are remembered for the run, the
// chosen folder is written back into the caller's export folder.
#pragma once

#include "Foundation/Prompts/FileDialog.h"

class ExportFormats;
class MetaData;
struct TrackViewExportChoice;
struct WaveFormat;

class ExportDialog : public FileDialog {
public:
    // Constructor flags.
    static constexpr int kSelection = 1;
    static constexpr int kHiddenFormats = 2;
    static constexpr int kTracks = 4;

    // The path's name without extension is the default name; the export folder is where the
    // chooser starts and where Execute writes the chosen folder.
    ExportDialog(wxWindow* parent, const wxString& path, int length, wxString* exportFolder, int flags);
    ~ExportDialog() override;

    // Runs the chooser once: the chosen path with the extension rule applied, empty when
    // cancelled (nothing remembered then).
    wxString Execute();
    // The encoder of the current format and encoding, null when that pair is not valid. Valid
    // while the export-format list lives.
    WaveFormat* GetEncoder() const;
    // LUFS, 0 when the encoding does not normalise.
    double GetLoudnessTarget() const;
    // Called by the main window after a confirmed dialog with the session's metadata and the
    // length, before the export starts: nothing to prepare here, returns 0.
    int PrepareExport(MetaData* metadata, int length);

    void SetFilterIndex(int index) override;
    void SelectPopupItem(int index) override;
    void OnOptions() override;

    int GetEncoding() const { return m_encoding; }
    // The chooser being shown, null otherwise (the extra panel's handlers act only then).
    static ExportDialog* GetCurrent();

    // The track view's export hook: the dialog over the folder in the mode.
    static int Run(wxWindow* parent, const wxString& name, int length, wxString* folder, int mode,
        TrackViewExportChoice& choice);

    class ExtPanel;

private:
    // The remembered format of this dialog's mode, given way to the mode's default and kept in
    // the list when it lies beyond it.
    int RememberedFormat() const;
    int FormatCount() const;

    ExportFormats* m_formats;
    wxString* m_exportFolder;
    int m_length;
    int m_encoding = 0;
    bool m_selection;
    bool m_withHiddenFormats;
    bool m_tracks;
    ExtPanel* m_panel = nullptr;
};
