/*
 * Builds the session properties sheet and carries its edits back to the current session. The Info
 * page is generated from a field table plus an optional custom definition from the settings;
 * AddField turns each entry into a label and a control and records them as a Row in m_rows. Those
 * rows are the shared state: the group choice shows, hides and relabels them by number, and OK
 * reads them back by kind. ReadField is the inverse of AddField, so a change to one kind has to be
 * made in both. Metadata and image edits stay in the dialog until ApplyMetadata writes them.
 */
#include "Dialogs/PropertiesDialog.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Question.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"
#include "Platform/SystemInfo.h"
#include "Session/Document/Session.h"
#include "Session/Metadata/LanguageTable.h"
#include "UI/Controls/Widgets/ImageControl.h"
#include "UI/Controls/Widgets/TextEdit.h"

#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/file.h>
#include <wx/hyperlink.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

using namespace SessionProperties;

namespace {

// The settings' category lists, made by name when the settings are read.
class CategoriesTypeImpl : public N::CollectionTypeImpl {
public:
    explicit CategoriesTypeImpl(const char* name)
        : CollectionTypeImpl(UString(name), N::GetCollectionType())
    {
    }
};

// The type object is created on the first call and not deleted here, so the pointer stays valid
// until the process ends.
N::PropertyType* GetCategoriesType()
{
    static N::PropertyType* type = new CategoriesTypeImpl("Categories");
    return type;
}

N::PropertyType* GetCustomCategoriesType()
{
    static N::PropertyType* type = new CategoriesTypeImpl("CustomCategories");
    return type;
}

// The comma expression calls both functions while the static objects are initialised, so the two
// types exist before a dialog is opened. Nothing else here calls them; the value true merely gives
// the constant something to hold.
const bool s_categoryTypesRegistered = (GetCategoriesType(), GetCustomCategoriesType(), true);

// The address behind the "Remote Audio Data" box's link: the public page of the Remote Audio Data format.
const char* const kRadSpecification = "https://github.com/npr/RAD";

// The largest picture file read as the session image: more is no cover picture.
constexpr wxFileOffset kLargestImageFile = 64 * 1024 * 1024;

// Gathers the element's own items if it is a collection, then the items of its child collection,
// in stored order. Entries that are not elements are skipped, and null gives an empty list.
// FillTrackTypes and ReadField both rely on this order, because a position in the track type box
// is used as an index into the list.
std::vector<N::Element*> ChildElements(const N::Element* element)
{
    std::vector<N::Element*> children;
    if (!element)
        return children;
    if (auto* items = dynamic_cast<const N::Collection*>(element))
        for (size_t i = 0; i < items->GetCount(); ++i)
            if (auto* child = dynamic_cast<N::Element*>(items->Item(i)))
                children.push_back(child);
    if (N::Collection* items = element->GetChildren(); items && items != N::GetEmptyCollection())
        for (size_t i = 0; i < items->GetCount(); ++i)
            if (auto* child = dynamic_cast<N::Element*>(items->Item(i)))
                children.push_back(child);
    return children;
}

wxString Text(const N::Element* element, const char* name)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(name))).ToWxString();
}

// Compares the exact type name, so a type derived from the named one does not match. Null and an
// element without a type give false.
bool IsType(const N::Element* element, const char* name)
{
    return element && element->GetType() && element->GetType()->GetName() == UString(name);
}

// Only the exact text "Multiline" gives the tall edit; an absent or different format gives a
// single line.
FieldKind CustomKind(const N::Element* meta)
{
    return Text(meta, "Format") == "Multiline" ? FieldKind::CustomMultiline : FieldKind::Text;
}

// An installed hook takes precedence; the parent window matters only for the fallback message box.
void ShowMessage(wxWindow* parent, const wxString& text)
{
    if (GetPromptHooks().ShowMessage)
        GetPromptHooks().ShowMessage(text, "Message");
    else
        wxMessageBox(text, "Message", wxOK | wxCENTRE, parent);
}

// Null and empty text are caught before the lookup, because a gettext catalogue keeps its header
// under the empty message id and could return that instead of nothing.
wxString Translated(const char* text)
{
    return text && *text ? wxGetTranslation(text) : wxString();
}

} // namespace

// The group index last shown in this run, -1 before the first dialog. It is returned by reference
// so that CreateInfoPage and OnFilter can write it, and it survives Cancel.
int& PropertiesDialog::RememberedGroup()
{
    static int remembered = -1;
    return remembered;
}

PropertiesDialog::PropertiesDialog(wxWindow* parent, bool infoOnly)
    : m_infoOnly(infoOnly)
{
    // The style has to be set before Create, which makes the book control according to it.
    SetSheetStyle(wxPROPSHEET_NOTEBOOK);
    Create(parent, wxID_ANY, _("Session Properties"), wxDefaultPosition, wxDefaultSize,
        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    if (N::Config* config = N::Config::Get(true)) {
        // "CustomCategories" wins over "Categories" whenever it exists, even if it is empty. If
        // the chosen element is no collection or has no entries, the built-in lists are used.
        N::Element* categories = config->FindElement(UString("CustomCategories"));
        if (!categories)
            categories = config->FindElement(UString("Categories"));
        m_categories = dynamic_cast<N::Collection*>(categories);
    }
    // Must follow the lookup of the categories: building the page fills the track type box from
    // m_categories.
    wxWindow* info = CreateInfoPage(GetBookCtrl());
    GetBookCtrl()->AddPage(info, _("Info"), true);
    if (!m_infoOnly) {
        GetBookCtrl()->AddPage(CreateTracksPage(GetBookCtrl()), _("Tracks"));
        GetBookCtrl()->AddPage(CreateDefaultsPage(GetBookCtrl()), _("Defaults"));
    }
    CreateButtons(wxOK | wxCANCEL);
    Bind(wxEVT_BUTTON, &PropertiesDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &PropertiesDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CHAR_HOOK, &PropertiesDialog::OnCharHook, this);
    // Runs after the pages and buttons are in place, so that their sizes count in the first
    // layout.
    LayoutPages(wxBOTH);
    LoadBackgroundTile(this);
}

PropertiesDialog::~PropertiesDialog() = default;

// The flag is assigned in every case, so after Cancel it is false whatever the caller passed in.
// ApplyMetadata does not touch m_changed; it reports field and image changes through
// Session::SetModified.
int PropertiesDialog::Run(wxWindow* parent, bool& changed)
{
    PropertiesDialog dialog(parent, false);
    ModalDialogMarker::Scope marker(static_cast<wxWindow*>(&dialog));
    const int result = dialog.ShowModal();
    changed = result == wxID_OK && dialog.m_changed;
    return result;
}

// The sheet has only the Info page here. OK still writes the metadata through OnOK; the caller
// just gets no result.
void PropertiesDialog::RunInfoOnly(wxWindow* parent)
{
    PropertiesDialog dialog(parent, true);
    ModalDialogMarker::Scope marker(static_cast<wxWindow*>(&dialog));
    dialog.ShowModal();
}

// Needs a current session, which is used without a check. Rows are created even when the chosen
// group hides them, so that OnFilter can show them later and OK reads them as well.
wxWindow* PropertiesDialog::CreateInfoPage(wxWindow* parent)
{
    const std::vector<N::Element*> definitions
        = ChildElements(N::Config::Get(true) ? N::Config::Get(true)->FindElement(UString("CustomMeta")) : nullptr);
    // Only the first definition under "CustomMeta" is used.
    m_customMeta = definitions.empty() ? nullptr : definitions.front();
    MetaData* metadata = Session::GetCurrent()->GetMetaData();

    m_infoPage = new wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
        wxVSCROLL | wxBORDER_NONE | wxTAB_TRAVERSAL);
    m_infoPage->SetScrollRate(0, 10);
    auto* page = new wxBoxSizer(wxVERTICAL);
    m_fieldsSizer = new wxBoxSizer(wxVERTICAL);
    page->Add(m_fieldsSizer, 1, wxEXPAND | wxALL, 5);

    // The group choice, on the session's "MetaFilter", else this run's last choice, else the last
    // entry.
    m_groupChoice = new wxChoice(m_infoPage, wxID_ANY);
    // GroupMask gets the bare position in this choice, so the names must keep the table's order
    // and the custom entry has to come last.
    for (const char* name : kGroupNames)
        m_groupChoice->Append(wxGetTranslation(name));
    if (m_customMeta) {
        const wxString filter = Text(m_customMeta, "Filter");
        m_groupChoice->Append(filter.empty() ? _("Custom") : filter);
    }
    const int count = int(m_groupChoice->GetCount());
    int chosen = m_groupChoice->FindString(Text(metadata, "MetaFilter"), true);
    // The remembered index may come from a longer list: with 5 remembered and only 5 entries now,
    // 5 is out of range and entry 4, the last, is taken.
    if (chosen == wxNOT_FOUND)
        chosen = RememberedGroup() >= 0 && RememberedGroup() < count ? RememberedGroup() : count - 1;
    RememberedGroup() = chosen;
    m_groupChoice->SetSelection(chosen);
    // Has to be set before the first AddField or AddCustomField, since labels, the track type list
    // and the handling of repeated table fields depend on it.
    m_groupMask = GroupMask(chosen);
    m_groupChoice->Bind(wxEVT_CHOICE, &PropertiesDialog::OnFilter, this);
    auto* choiceRow = new wxBoxSizer(wxHORIZONTAL);
    choiceRow->Add(m_groupChoice, 1, wxEXPAND);
    m_fieldsSizer->Add(choiceRow, 0, wxEXPAND);

    m_fieldGrid = new wxFlexGridSizer(2, 0, 0);
    m_fieldGrid->AddGrowableCol(1);
    m_fieldsSizer->Add(m_fieldGrid, 0, wxEXPAND | wxALL, 3);

    // A custom definition with at least one entry replaces the "Remote Audio Data" fields. They
    // then get no rows, so OK leaves their stored values alone.
    const bool withRad = !m_customMeta || ChildElements(m_customMeta).empty();
    wxFlexGridSizer* radGrid = nullptr;
    wxWindow* radParent = nullptr;
    for (size_t r = 0; r < kFieldCount; ++r) {
        const FieldRow& field = kFields[r];
        const wxString value = Text(metadata, field.key);
        const wxString extra = field.kind == FieldKind::Link ? wxString(kRadSpecification) : Translated(field.extra);
        if (!IsRemoteAudioDataRow(r)) {
            AddField(m_infoPage, m_fieldGrid, value, field.key, FieldLabel(r, m_groupMask), int(r), field.kind, extra,
                false);
            if (!IsFieldShown(r, m_groupMask))
                ShowRow(int(r), false);
            continue;
        }
        if (!withRad)
            continue;
        // The box is made at the first such row and so becomes m_boxes[0]. The visibility loop at
        // the end identifies it by that position together with m_hasRadBox, so no other box may be
        // added before it.
        if (!radGrid) {
            auto* box = new wxStaticBoxSizer(wxVERTICAL, m_infoPage, _("Remote Audio Data"));
            radGrid = new wxFlexGridSizer(2, 0, 0);
            radGrid->AddGrowableCol(1);
            box->Add(radGrid, 0, wxEXPAND);
            radParent = box->GetStaticBox();
            m_fieldsSizer->Add(box, 0, wxEXPAND | wxALL, 3);
            m_boxes.push_back(box);
            m_hasRadBox = true;
            ++m_groupBoxes;
        }
        AddField(radParent, radGrid, value, field.key, field.label, int(r), field.kind, extra, false);
    }

    // The custom definition's fields and framed groups, numbered on from the table's rows.
    int number = int(kFieldCount);
    if (m_customMeta) {
        for (N::Element* item : ChildElements(m_customMeta)) {
            if (IsType(item, "Meta")) {
                if (AddCustomField(m_infoPage, m_fieldGrid, item, number))
                    ++m_customRows;
                // The number advances even when AddCustomField made no row. If the first entry
                // repeats a table field, kFieldCount stays unused and the next entry gets
                // kFieldCount + 1. Numbers, and the window ids derived from them, therefore stay
                // unique.
                ++number;
            } else if (IsType(item, "MetaGroup")) {
                auto* box = new wxStaticBoxSizer(wxVERTICAL, m_infoPage, wxGetTranslation(Text(item, "Caption")));
                auto* grid = new wxFlexGridSizer(2, 0, 0);
                grid->AddGrowableCol(1);
                box->Add(grid, 0, wxEXPAND);
                m_fieldsSizer->Add(box, 0, wxEXPAND | wxALL, 3);
                m_boxes.push_back(box);
                ++m_groupBoxes;
                // Groups are read one level deep: a group inside a group is skipped. Fields in a
                // box are not counted in m_customRows.
                for (N::Element* meta : ChildElements(item))
                    if (IsType(meta, "Meta")) {
                        AddCustomField(box->GetStaticBox(), grid, meta, number);
                        ++number;
                    }
            }
        }
    }

    // At opening: the custom view shows everything of the definition; any other view hides the
    // custom rows and shows only the "Remote Audio Data" box, and that in the Podcast view.
    const bool customView = m_groupMask == kCustomGroup;
    for (const Row& row : m_rows)
        if (row.custom && !customView)
            ShowRow(row.number, false);
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        const bool rad = m_hasRadBox && i == 0;
        // Showing or hiding a nested sizer acts on all its contents, so the fields in a box need
        // no separate call.
        m_fieldsSizer->Show(m_boxes[i], customView || (rad && m_groupMask == kPodcast));
    }

    m_infoPage->SetSizer(page);
    page->FitInside(m_infoPage);
    return m_infoPage;
}

// Adds exactly two cells to the two-column grid and appends the finished Row. The window id is
// kFieldIdBase plus the row number. For the track type, m_groupMask also decides which list is
// offered.
void PropertiesDialog::AddField(wxWindow* parent, wxFlexGridSizer* grid, const wxString& value, const wxString& key,
    const wxString& label, int row, FieldKind kind, const wxString& extra, bool custom)
{
    Row entry { row, key, kind };
    entry.custom = custom;
    const int id = kFieldIdBase + row;
    const bool top = kind == FieldKind::Image || kind == FieldKind::LongText || kind == FieldKind::CustomMultiline;
    if (kind == FieldKind::Link) {
        // The link has no label, and the spacer keeps its control in the second column. Its Row
        // keeps a null label, which is why the users of label check for null.
        grid->AddSpacer(0);
    } else {
        auto* text = new wxStaticText(parent, wxID_ANY, wxGetTranslation(label) + ":");
        grid->Add(text, 0, (top ? wxALIGN_TOP : wxALIGN_CENTER_VERTICAL) | wxALL, 2);
        entry.label = text;
    }
    wxWindow* control = nullptr;
    switch (kind) {
    case FieldKind::Text:
    case FieldKind::LongText:
    case FieldKind::CustomMultiline: {
        const wxSize size = kind == FieldKind::Text ? wxSize(240, -1)
            : kind == FieldKind::LongText           ? wxSize(260, 110)
                                                    : wxSize(260, 54);
        auto* edit = new TextEdit(parent, id, value, wxDefaultPosition, size, kind == FieldKind::Text ? 0 : wxTE_MULTILINE);
        if (!extra.empty())
            edit->SetHint(extra);
        control = edit;
        break;
    }
    case FieldKind::Author: {
        wxString shown = value;
        // A session without an author is shown the user's full name. The suggestion is kept in
        // m_defaultAuthor so that ApplyMetadata can tell it from a name typed by the user.
        if (shown.empty()) {
            shown = GetUserFullName();
            m_defaultAuthor = UString(shown);
        }
        control = new TextEdit(parent, id, shown);
        break;
    }
    case FieldKind::Image: {
        m_imageControl = new ImageControl(parent, id, wxDefaultPosition, wxSize(73, 73));
        // wxImage shares its data by reference count, and replacing m_image later does not alter
        // the session's picture.
        if (const wxImage* image = Session::GetCurrent()->GetImage(); image && image->IsOk())
            m_image = *image;
        ShowImage();
        m_imageControl->Bind(wxEVT_LEFT_DOWN, &PropertiesDialog::OnImage, this);
        control = m_imageControl;
        break;
    }
    case FieldKind::Genre: {
        wxArrayString genres;
        for (const char* genre : kGenres)
            genres.Add(wxGetTranslation(genre));
        // The box is editable, so a stored genre that is not in the list still appears as text and
        // is read back unchanged.
        control = new wxComboBox(parent, id, value, wxDefaultPosition, wxDefaultSize, genres, wxCB_DROPDOWN);
        break;
    }
    case FieldKind::Explicit: {
        auto* choice = new wxChoice(parent, id);
        for (const char* entryLabel : kExplicitLabels)
            choice->Append(wxGetTranslation(entryLabel));
        choice->SetSelection(ExplicitEntry(value));
        control = choice;
        break;
    }
    case FieldKind::TrackType: {
        // The member must be set before FillTrackTypes, which returns -1 without a box. A stored
        // value that the list does not know is shown as plain text.
        m_trackTypeBox = new wxComboBox(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_DROPDOWN);
        const int index = FillTrackTypes(m_groupMask, value);
        if (index >= 0)
            m_trackTypeBox->SetSelection(index);
        else
            m_trackTypeBox->SetValue(value);
        control = m_trackTypeBox;
        break;
    }
    case FieldKind::Language: {
        auto* choice = new wxChoice(parent, id);
        FillLanguageChoice(choice);
        // An unknown or empty language falls back to the preferred one, which OK then stores like
        // a picked one. If that is not in the table either, nothing is selected and ReadField
        // refuses OK until the user chooses.
        int index = FindLanguage(UString(value));
        if (index < 0)
            index = FindLanguage(GetPreferredLanguage());
        if (index >= 0)
            choice->SetSelection(index);
        control = choice;
        break;
    }
    case FieldKind::Link:
        control = new wxHyperlinkCtrl(parent, id, extra, extra);
        break;
    }
    grid->Add(control, 0, wxEXPAND | wxALL, 2);
    entry.control = control;
    // The Row is copied here, so label and control must already be set. Appending can also move
    // the rows, which ends the validity of pointers from FindRow.
    m_rows.push_back(entry);
}

// Makes a row for one "Meta" entry and returns true, or returns false when the attribute already
// belongs to the field table. That keeps a single row per table key, so OK does not write one
// value from two controls.
bool PropertiesDialog::AddCustomField(wxWindow* parent, wxFlexGridSizer* grid, N::Element* meta, int row)
{
    const wxString key = AttributeKey(Text(meta, "Attribute"));
    if (const int table = FindField(key); table >= 0) {
        // A table field named again: the custom view shows the table's row instead.
        if (m_groupMask == kCustomGroup)
            ShowRow(table, true);
        return false;
    }
    const wxString caption = Text(meta, "Caption");
    // The key itself serves as the label when the definition has no caption.
    AddField(parent, grid, Text(Session::GetCurrent()->GetMetaData(), key.utf8_str()), key,
        caption.empty() ? key : caption, row, CustomKind(meta), Text(meta, "Hint"), true);
    return true;
}

const PropertiesDialog::Row* PropertiesDialog::FindRow(int number) const
{
    for (const Row& row : m_rows)
        if (row.number == number)
            return &row;
    return nullptr;
}

wxWindow* PropertiesDialog::GetRowLabel(int number) const
{
    const Row* row = FindRow(number);
    return row ? row->label : nullptr;
}

// A number without a row is ignored, which covers table fields that were not created.
void PropertiesDialog::ShowRow(int number, bool show)
{
    if (const Row* row = FindRow(number)) {
        if (row->label)
            row->label->Show(show);
        row->control->Show(show);
    }
}

// Appends to the box without clearing it and returns the entry matching the value, or -1. The
// source is the settings' categories if there are any, otherwise the track types for masks below
// kCart and the fixed categories for the rest. ReadField tells the last two apart by the entry
// count, so the track type list must stay shorter than kCategoryCount.
int PropertiesDialog::FillTrackTypes(uint32_t mask, const wxString& value)
{
    if (!m_trackTypeBox)
        return -1;
    int found = -1;
    if (m_categories && m_categories->GetCount() > 0) {
        for (N::Element* item : ChildElements(m_categories)) {
            // The count is taken before the entry is appended, so it is that entry's own index: a
            // match on the third category finds two entries and gives 2. With duplicate ids the
            // first one wins.
            if (found < 0 && Text(item, "Id") == value)
                found = int(m_trackTypeBox->GetCount());
            m_trackTypeBox->Append(Text(item, "Description"));
        }
        return found;
    }
    if (mask < kCart) {
        for (const TrackType& type : kTrackTypes)
            m_trackTypeBox->Append(wxGetTranslation(type.label));
        return FindTrackType(value);
    }
    for (const Category& category : kCategories)
        m_trackTypeBox->Append(category.name);
    return FindCategoryByCode(value);
}

void PropertiesDialog::ShowImage()
{
    if (!m_imageControl)
        return;
    // No picture, or one the control does not accept, leads to the stock bitmap of the control's
    // own 73 by 73 size.
    if (!m_image.IsOk() || !m_imageControl->SetImage(m_image))
        m_imageControl->SetBitmap(Resources::GetBitmap(43, 0, 73, 73));
    m_imageControl->Refresh();
}

// Applies the new group to the existing rows without rebuilding them, so text already typed
// survives. The table's rows come first, then the custom definition, which may override their
// visibility and labels.
void PropertiesDialog::OnFilter(wxCommandEvent&)
{
    const int chosen = m_groupChoice->GetSelection();
    if (chosen < 0)
        return;
    RememberedGroup() = chosen;
    // The group goes with the session ("MetaFilter"), written at OK with the fields: Cancel
    // leaves the metadata as it was.
    m_chosenFilter = m_groupChoice->GetString(chosen);
    m_filterChosen = true;
    m_groupMask = GroupMask(chosen);

    // Stops at the first "Remote Audio Data" row, so the table must keep those rows at its end; an
    // ordinary field placed after them would no longer follow the group.
    for (size_t r = 0; r < kFieldCount && !IsRemoteAudioDataRow(r); ++r) {
        const bool shown = IsFieldShown(r, m_groupMask);
        ShowRow(int(r), shown);
        // Show All gives such rows their own labels back.
        if (shown && kFields[r].alternativeGroups)
            if (wxWindow* label = GetRowLabel(int(r)))
                label->SetLabel(wxGetTranslation(FieldLabel(r, m_groupMask)) + ":");
    }
    // Unlike at opening, the Podcast group shows the custom rows and all boxes here, not just the
    // "Remote Audio Data" box.
    const bool customVisible = (m_groupMask & (kCustomGroup | kPodcast)) != 0;
    if (m_customMeta)
        for (N::Element* item : ChildElements(m_customMeta)) {
            if (!IsType(item, "Meta"))
                continue;
            const int table = FindField(AttributeKey(Text(item, "Attribute")));
            if (table < 0)
                continue;
            // Table fields named at the top level of the definition are shown in every group. This
            // has to come after the loop over the table, which may just have hidden or relabelled
            // them.
            ShowRow(table, true);
            const wxString caption = Text(item, "Caption");
            if (!caption.empty())
                if (wxWindow* label = GetRowLabel(table))
                    label->SetLabel(wxGetTranslation(caption) + ":");
        }
    for (const Row& row : m_rows)
        if (row.custom)
            ShowRow(row.number, customVisible);
    for (wxStaticBoxSizer* box : m_boxes)
        m_fieldsSizer->Show(box, customVisible);

    // Replaces the short track type list by the categories once the group calls for them. There is
    // no way back: with the categories loaded the count is no longer below kCategoryCount, and
    // they stay for lower groups too.
    if (m_groupMask >= kCart && !(m_categories && m_categories->GetCount() > 0) && m_trackTypeBox
        && m_trackTypeBox->GetCount() < kCategoryCount) {
        // Clear also empties the edit part, so the text is saved first and put back after the list
        // is refilled.
        const wxString kept = m_trackTypeBox->GetValue();
        m_trackTypeBox->Clear();
        FillTrackTypes(m_groupMask, kept);
        m_trackTypeBox->SetValue(kept);
    }
    LayoutPages(0);
    Refresh();
}

// Cancelling the file choice doubles as the way to remove a picture: with one present the user is
// asked, and only Yes goes on with an empty path. Without a picture, Cancel does nothing.
void PropertiesDialog::OnImage(wxMouseEvent&)
{
    wxString path;
    {
        // The inner block ends the busy cursor before the question is asked.
        wxBusyCursor busy;
        FileRequest request;
        request.parent = this;
        request.title = _("Choose Image");
        request.wildcard = _("Image Files (*.jpg;*.png;*.bmp)|*.jpg;*.png;*.bmp;*.gif|All Files (*.*)|*.*");
        request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
        if (ChooseFile(request, path) != wxID_OK)
            path.clear();
    }
    if (path.empty() && m_image.IsOk()
        && AskQuestion(_("Do you want to remove the session image?"), "Message", wxYES_NO, this) != wxYES)
        return;
    if (path.empty() && !m_image.IsOk())
        return;
    m_imageChanged = true;
    m_image = wxImage();
    if (!path.empty()) {
        // Read whole, then decoded by the one reader that sizes a picture before decoding it.
        wxFile file;
        // Both bounds are checked before the buffer is allocated: the upper one limits it to 64
        // MiB, and the lower one also rejects the -1 that wxFile returns when the length cannot be
        // found.
        if (file.Open(path) && file.Length() > 0 && file.Length() <= kLargestImageFile) {
            std::vector<char> bytes(size_t(file.Length()));
            // A short read is not decoded, since the rest of the buffer would be zeros rather than
            // file data.
            if (file.Read(bytes.data(), bytes.size()) == ssize_t(bytes.size())) {
                wxImage image;
                if (LoadImageFromBytes(bytes.data(), bytes.size(), image))
                    m_image = image;
            }
        }
    }
    ShowImage();
}

// Returns false only after telling the user and moving the focus to the control. For the image and
// the link the value stays untouched, as they have no text to store.
bool PropertiesDialog::ReadField(const Row& row, wxString& value)
{
    switch (row.kind) {
    case FieldKind::Image:
    case FieldKind::Link:
        return true;
    case FieldKind::Genre:
        value = static_cast<wxComboBox*>(row.control)->GetValue();
        return true;
    case FieldKind::Explicit:
        value = ExplicitValue(static_cast<wxChoice*>(row.control)->GetSelection());
        return true;
    // The three branches mirror the three sources in FillTrackTypes and turn the shown text back
    // into its stored id, code or value.
    case FieldKind::TrackType: {
        auto* box = static_cast<wxComboBox*>(row.control);
        value = box->GetValue();
        const int selected = box->GetSelection();
        if (m_categories && m_categories->GetCount() > 0) {
            const std::vector<N::Element*> items = ChildElements(m_categories);
            // The user can edit the text after picking an entry, so the selection counts only
            // while its text still matches. Otherwise the typed text is stored as it stands.
            if (selected >= 0 && size_t(selected) < items.size() && box->GetString(selected) == value)
                value = Text(items[selected], "Id");
        } else if (box->GetCount() == kCategoryCount) {
            value = GetCategoryCode(value);
        } else if (selected >= 0 && size_t(selected) < kTrackTypeCount && box->GetString(selected) == value) {
            value = kTrackTypes[selected].value;
        }
        return true;
    }
    case FieldKind::Language: {
        const int selected = static_cast<wxChoice*>(row.control)->GetSelection();
        if (selected < 0) {
            ShowMessage(this, _("Invalid language selected."));
            row.control->SetFocus();
            return false;
        }
        value = GetLanguageCode(selected).ToWxString();
        return true;
    }
    default:
        // Handles the single-line, multi-line, custom and author fields. The cast is unchecked, so
        // a new kind whose control is no wxTextCtrl needs its own case above.
        value = static_cast<wxTextCtrl*>(row.control)->GetValue();
        if (row.key == "BaseFile") {
            wxString message;
            if (!CheckBaseFileName(value, message)) {
                ShowMessage(this, message);
                row.control->SetFocus();
                return false;
            }
        }
        return true;
    }
}

bool PropertiesDialog::ApplyMetadata()
{
    // Every field is read and checked first: a field that fails leaves everything unwritten.
    std::vector<std::pair<const Row*, wxString>> values;
    for (const Row& row : m_rows) {
        if (row.kind == FieldKind::Image || row.kind == FieldKind::Link)
            continue;
        wxString value;
        if (!ReadField(row, value))
            return false;
        // The pointers into m_rows stay valid because no row is added between reading and writing.
        values.emplace_back(&row, value);
    }
    Session* session = Session::GetCurrent();
    bool changed = false;
    if (m_imageChanged) {
        session->SetImage(m_image);
        changed = true;
    }
    MetaData* metadata = session->GetMetaData();
    for (const auto& [row, value] : values) {
        const wxString old = Text(metadata, row->key.utf8_str());
        if (old == value)
            continue;
        N::Property text { UString(value) };
        metadata->SetValue(UString(row->key), &text);
        // Accepting the suggested author for a session that had none stores the name but does not
        // by itself mark the session as modified.
        if (!(row->kind == FieldKind::Author && old.empty() && UString(value) == m_defaultAuthor))
            changed = true;
        // Reached only when the link differs from the stored one, and clearing it counts too: the
        // genre is then set to "Podcast".
        if (row->key == "Link") {
            N::Property podcast { UString("Podcast") };
            metadata->SetValue(UString("Genre"), &podcast);
        }
    }
    // The chosen group is kept, but is no change of the session's own.
    if (m_filterChosen && Text(metadata, "MetaFilter") != m_chosenFilter) {
        N::Property filter { UString(m_chosenFilter) };
        metadata->SetValue(UString("MetaFilter"), &filter);
    }
    if (changed)
        session->SetModified(true);
    return true;
}

// A failed field returns without Skip, so the event goes no further and the sheet stays open.
// CommitRename comes before the test of m_changed and m_tracksChanged, so that a rename still in
// progress is finished first. Skip at the end lets the standard handling close the dialog.
void PropertiesDialog::OnOK(wxCommandEvent& event)
{
    if (!ApplyMetadata())
        return;
    if (m_trackList)
        CommitRename();
    if (m_changed && m_tracksChanged && !m_infoOnly && m_trackList)
        ApplyTracks();
    event.Skip();
}

// Sizes the sheet anew for the rows now visible. The cached best sizes and the old limits are
// dropped first, since they would otherwise hold the sheet at its former size. The constructor
// passes wxBOTH to centre it, OnFilter 0 to leave it where it stands.
void PropertiesDialog::LayoutPages(int centre)
{
    GetBookCtrl()->InvalidateBestSize();
    InvalidateBestSize();
    SetMinSize(wxDefaultSize);
    SetMaxSize(wxDefaultSize);
    int display = wxDisplay::GetFromWindow(this);
    // The window may be on no display at all, so the first one stands in.
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect work = wxDisplay(unsigned(display)).GetClientArea();
    if (m_infoPage && m_infoPage->GetSizer()) {
        const wxSize least = m_infoPage->GetSizer()->GetMinSize();
        // The height is capped so that a long page scrolls instead of outgrowing the screen: with
        // a work area 1040 high, a page needing 900 gets min(905, 890) = 890.
        m_infoPage->SetMinSize(wxSize(least.x + 20, std::min(least.y + 5, work.GetHeight() - 150)));
        m_infoPage->FitInside();
    }
    LayoutDialog(centre);
    // A sheet that grew where it stands moves up so that its buttons stay on the screen.
    const wxRect frame = GetScreenRect();
    // GetBottom is the last row inside the rectangle, hence the + 1. With a work area from 0 to
    // 1039, a frame 900 high at 200 ends at 1099 and moves to 1039 - 900 + 1 = 140. A frame taller
    // than the work area is held at its top, so the title bar stays reachable.
    if (frame.GetBottom() > work.GetBottom())
        Move(frame.x, std::max(work.y, work.GetBottom() - frame.height + 1));
}
