// ManusExportOptionsDialog: the options of one transcript format ("SRT Export Options"), read
// from and stored in the settings group "ManuscriptWriter"/<format name>, where the writers find
// them: the text format's speakers and time stamps, the subtitle formats' line length and
// speakers, the speakers of JSON and HTML. An option equal to the writer's default is removed
// rather than stored.
#pragma once

#include <wx/dialog.h>

class wxCheckBox;
class wxSpinCtrl;

class ManusExportOptionsDialog : public wxDialog {
public:
    // The line length shown and stored for a stored value below the spin control's range.
    static constexpr int kDefaultMaxChars = 32;
    static constexpr int kMinMaxChars = 10;
    static constexpr int kMaxMaxChars = 120;

    // format: the row of the format table.
    ManusExportOptionsDialog(wxWindow* parent, int format);

    // The dialog's result; on OK the options are stored and the settings marked modified.
    int ShowModal() override;

    int GetFormat() const { return m_format; }
    // The format's controls, null where the format has none.
    wxSpinCtrl* GetMaxChars() const { return m_maxChars; }
    wxCheckBox* GetSpeakers() const { return m_speakers; }
    wxCheckBox* GetTimeStamps() const { return m_timeStamps; }
    wxCheckBox* GetMoreTimeStamps() const { return m_moreTimeStamps; }

private:
    int m_format;
    wxSpinCtrl* m_maxChars = nullptr;
    wxCheckBox* m_speakers = nullptr;
    wxCheckBox* m_timeStamps = nullptr;
    wxCheckBox* m_moreTimeStamps = nullptr;
};
