/*
 * Builds a table of a session's music regions, shows it in a grid and copies it as text. The
 * constructor collects the rows into one sorted collection and hands that same collection to the
 * grid as its items. Copying and deleting work on this collection too, so a deleted row is missing
 * from the next copy. The hours flag is gathered while the rows are made and later decides how the
 * start times are written.
 */
#include "Dialogs/MusicReport.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Dialogs/RegionProperties.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "Panes/CoreView.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Track.h"
#include "UI/Controls/Items/Selector.h"
#include "UI/Visuals/Input/DataFormat.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/translation.h>

#include <cstdint>

namespace {

// The names from Start to ISRC are the row properties that FormatRows reads back. OriginalPath is
// read from the file's metadata, and Items and SelectedIndex are properties of the grid.
QS_NAME(StartName, "Start")
QS_NAME(DurationName, "Duration")
QS_NAME(TitleName, "Title")
QS_NAME(ArtistName, "Artist")
QS_NAME(AlbumName, "Album")
QS_NAME(AuthorName, "Author")
QS_NAME(IsrcName, "ISRC")
QS_NAME(OriginalPathName, "OriginalPath")
QS_NAME(ItemsName, "Items")
QS_NAME(SelectedIndexName, "SelectedIndex")

class MusicReportsTypeImpl : public N::CollectionTypeImpl {
public:
    // The type derives from the plain collection type. CreateInstance passes this type object to
    // the new collection, so the instance carries the derived type.
    MusicReportsTypeImpl()
        : CollectionTypeImpl(UString("MusicReports"), N::GetCollectionType())
    {
    }
    N::Property* CreateInstance() const override { return new N::Collection(this); }
};

// Makes the type object during static initialisation, before CollectRows asks for the type by
// name.
const bool s_registered = (GetMusicReportsType(), true);

// Milliseconds rounded to the nearest whole second.
int RoundToSecond(int64_t ms) { return int((ms + 500) / 1000 * 1000); }

// Tests the text form, so a property that is present but empty counts as missing and the fallbacks
// in MakeRow apply.
bool HasText(const N::Element* element, const UString& name)
{
    return !N::Property::ToString(N::Element::GetValue(element, name)).IsEmpty();
}

void SetText(N::Element* element, const UString& name, const wxString& text)
{
    const N::Property value{UString(text)};
    element->SetValue(name, &value);
}

// Folder names that tell nothing about the music in them.
bool IsGenericFolder(const wxString& name)
{
    return name == "Desktop" || name == "Music" || name == "Documents" || name == "Downloads"
        || name.Contains("iTunes");
}

// Drops the last component of a slash-separated path ("a/b/c" gives "a/b"; "c" gives "").
wxString DropLast(const wxString& path)
{
    const int slash = path.Find('/', true);
    return slash == wxNOT_FOUND ? wxString() : path.Left(size_t(slash));
}

// A path without a slash is returned whole, and one that ends in a slash gives an empty name,
// which MakeRow skips.
wxString LastComponent(const wxString& path) { return path.AfterLast('/'); }

// The row of one music region.
N::Ref<N::Element> MakeRow(const Region& region, bool& hasHours)
{
    N::Ref<N::Element> row(new N::Element(UString("Item")));
    const int start = RoundToSecond(region.GetStart());
    // Starts are whole seconds here, so the first one to set the flag is 3601000: 3600499 ms
    // rounds to 3600000 and leaves it alone, 3600500 ms sets it. The flag is never cleared here,
    // so one late region is enough for the whole list.
    if (start >= 3600001)
        hasHours = true;
    const N::Ref<Time> startValue(new Time(start));
    row->SetValue(StartName(), startValue.get());
    const N::Ref<Time> duration(new Time(RoundToSecond(region.GetLength())));
    row->SetValue(DurationName(), duration.get());

    AudioFile* file = region.GetFile();
    N::Element* metadata = file ? file->GetMetaData() : nullptr;
    // ISRC has no fallback below, so it reaches the row only through this copy of the metadata.
    if (metadata)
        N::Element::CopyProperties(row.get(), metadata, true);
    if (!HasText(row.get(), ArtistName()) && HasText(metadata, AuthorName()))
        row->SetValue(ArtistName(), metadata->GetValue(AuthorName()));
    // Only a file without a title of its own gets the region's name and the guesses from its
    // folders.
    if (!HasText(metadata, TitleName())) {
        SetText(row.get(), TitleName(), region.GetName().ToWxString());
        wxString path = N::Property::ToString(N::Element::GetValue(metadata, OriginalPathName())).ToWxString();
        path.Replace("\\", "/");
        // For "C:\Music\Nova\Dawn\01.wav" the path becomes "C:/Music/Nova/Dawn", which gives the
        // album "Dawn" and the artist "Nova". For "C:\Music\01.wav" the folder is the generic
        // "Music", so neither is guessed. The artist is guessed only together with the album, and
        // text already in the row is kept.
        path = DropLast(path);
        const wxString folder = LastComponent(path);
        if (!HasText(row.get(), AlbumName()) && !folder.empty() && !IsGenericFolder(folder)) {
            SetText(row.get(), AlbumName(), folder);
            const wxString above = LastComponent(DropLast(path));
            if (!HasText(row.get(), ArtistName()) && !above.empty() && !IsGenericFolder(above))
                SetText(row.get(), ArtistName(), above);
        }
    }
    return row;
}

// "h:mm:ss" of whole seconds.
UString FormatHours(int ms)
{
    // The fraction of a second is cut off. For example, 3725000 ms is 3725 s and gives "1:02:05".
    const int s = ms / 1000;
    return UString::Format("%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
}

} // namespace

N::PropertyType* GetMusicReportsType()
{
    static N::PropertyType* type = new MusicReportsTypeImpl;
    return type;
}

MusicReport::MusicReport(wxWindow* parent)
    : CoreDialog(parent, _("Music Report"), UString("XAML/MusicReport.baml"), wxSize(740, 300))
{
    // The label is the part before the tab; what follows is the dialog's accelerator for Copy.
    const wxString copy = _("&Copy\tCtrl+C");
    // The standard OK button becomes Copy. The accelerator sends the same command id, so Ctrl+C
    // and the button both end in OnCopy.
    if (auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK))) {
        ok->SetLabel(copy.BeforeFirst('\t'));
        wxAcceleratorEntry entry;
        if (entry.FromString(copy)) {
            entry.Set(entry.GetFlags(), entry.GetKeyCode(), wxID_OK);
            SetAcceleratorTable(wxAcceleratorTable(1, &entry));
        }
    }
    if (auto* cancel = dynamic_cast<wxButton*>(FindWindow(wxID_CANCEL)))
        cancel->SetLabel(_("Close"));
    // OnCopy does not skip the event, so the default OK handling that would end the dialog does
    // not run. OnClose skips it, which lets the default Cancel handling close the dialog.
    Bind(wxEVT_BUTTON, &MusicReport::OnCopy, this, wxID_OK);
    Bind(wxEVT_BUTTON, &MusicReport::OnClose, this, wxID_CANCEL);
    m_view->Bind(wxEVT_KEY_DOWN, &MusicReport::OnKeyDown, this);

    CollectRows();
    if (m_content) {
        const N::Property name("DG1");
        m_grid = m_content->FindElement(UString("x:Name"), &name, true);
        if (m_grid)
            m_grid->SetValue(ItemsName(), m_rows.get());
    }
}

MusicReport::~MusicReport()
{
    // The view belongs to the base class, so the handler is removed before this part of the object
    // is gone.
    m_view->Unbind(wxEVT_KEY_DOWN, &MusicReport::OnKeyDown, this);
}

N::Collection* MusicReport::CollectRows()
{
    if (!m_rows) {
        N::Ref<N::Property> made(N::PropertyType::CreateByName(UString("MusicReports")));
        m_rows = N::Ref<N::Collection>::Share(dynamic_cast<N::Collection*>(made.get()));
        if (!m_rows)
            m_rows.Reset(new N::Collection(GetMusicReportsType()));
        // The sort key is set before any row is added, so that the rows go in by start time.
        m_rows->AddSortKey(StartName());
    }
    CollectRows(Session::GetCurrent(), m_rows.get(), m_hasHours);
    return m_rows.get();
}

void MusicReport::CollectRows(const Session* session, N::Collection* rows, bool& hasHours)
{
    if (!session || !rows)
        return;
    for (const Track* track : session->GetTracks()) {
        if (!track)
            continue;
        for (const Region* region : *track)
            if (region && IsMusicRegion(*region))
                rows->Add(MakeRow(*region, hasHours).get());
    }
}

UString MusicReport::FormatRows(const N::Collection* rows, bool hasHours)
{
    wxString text;
    if (!rows)
        return UString();
    for (size_t i = 0; i < rows->GetCount(); ++i) {
        const auto* row = dynamic_cast<const N::Element*>(rows->Item(i));
        if (!row)
            continue;
        // With the flag set, the starts of all rows use the hours form, so 65000 ms becomes
        // "0:01:05". The duration keeps its own text form.
        const N::Property* start = row->GetValue(StartName());
        text << (hasHours && start ? FormatHours(N::Property::ToInt(start)) : N::Property::ToString(start)).ToWxString();
        // The tab is written before the value whether or not there is one, so the columns stay
        // aligned when a field is empty.
        for (const UString& name : { DurationName(), TitleName(), ArtistName(), AlbumName(), IsrcName() })
            text << '\t' << N::Property::ToString(row->GetValue(name)).ToWxString();
        text << '\n';
    }
    return UString(text);
}

int MusicReport::Run(wxWindow* parent)
{
    MusicReport dialog(parent);
    // Declared after the dialog, the marker is destroyed first and so never outlasts the window it
    // refers to.
    ModalDialogMarker::Scope marker(static_cast<wxWindow*>(&dialog));
    return dialog.ShowModal();
}

void MusicReport::OnCopy(wxCommandEvent&)
{
    const UString text = FormatRows(m_rows.get(), m_hasHours);
    DataObject::ClearClipboard();
    N::Ref<DataObject> data(new DataObject);
    DataObject::SetClipboardTextWithFormat(text, TextDataFormat::Get("UnicodeText"));
    DataObject::SetClipboardTextWithFormat(text, TextDataFormat::Get("Text"));
    DataObject::SetClipboard(data.get());
}

void MusicReport::OnClose(wxCommandEvent& event) { event.Skip(); }

void MusicReport::OnKeyDown(wxKeyEvent& event)
{
    // Skipping first, ahead of the early return, lets the view go on handling keys such as the
    // arrows.
    event.Skip();
    const int key = event.GetKeyCode();
    const bool remove = key == WXK_DELETE || (key == WXK_BACK && event.GetModifiers() == wxMOD_CONTROL);
    if (!remove)
        return;
    if (m_rows && m_grid) {
        // The grid shows m_rows itself, so its selected index can be used directly on the
        // collection. A negative index means that nothing is selected.
        const int index = N::Property::ToInt(m_grid->GetValue(SelectedIndexName()));
        if (index >= 0 && size_t(index) < m_rows->GetCount()) {
            m_rows->Remove(nullptr, index);
            // The grid keeps a removed item as its selection: nothing is selected after the
            // row went, so a second Delete removes nothing.
            if (auto* selector = dynamic_cast<Selector*>(m_grid))
                selector->SelectIndex(-1);
        }
    }
    // Whatever element held the pointer lets go of it.
    auto* lost = new wxMouseCaptureLostEvent(m_view->GetId());
    // QueueEvent takes ownership of the event, so it is not deleted here. It is handled after this
    // key handler has returned.
    lost->SetEventObject(m_view);
    m_view->GetEventHandler()->QueueEvent(lost);
}
