// Loading the pool: the missing-files loop and its dialog, relinking files, and bringing an
// audio folder found at its old location beside the session.
#include "Session/Pool/AudioPool.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "ObjectModel/Elements/Element.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "Session/Pool/PoolPaths.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

using namespace PoolPaths;

namespace {

// Icons of the resource package's type 51 by id.
int Icon(int id) { return (id << 16) | 51; }

// A folder shown in a question: a long one by its last 48 characters.
wxString Shorten(const wxString& folder) { return folder.length() > 50 ? "..." + folder.Right(48) : folder; }

// Reads back the source path recorded by an import; empty when the file has no metadata.
wxString OriginalPath(AudioFile* file)
{
    const N::Element* metaData = file->GetMetaData();
    return metaData ? N::Property::ToString(metaData->GetValue(MetaDataNames::OriginalPath())).ToWxString()
                    : wxString();
}

} // namespace

// All four conditions must hold. A file without a positive id or a known length is not reported as
// missing, even when it is not OK.
bool AudioPool::IsMissing(AudioFile* file)
{
    return !file->IsOK() && file->GetId() > 0 && file->GetLength(true) > 0 && file->GetStatus() != 160;
}

// Compares by file name only and stops at the first hit, so true means that at least one missing
// file could come from this folder, not all of them.
bool AudioPool::HoldsMissingFile(const wxString& folder)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (AudioFile* file : m_files)
        if (IsMissing(file) && FileExists(folder + "/" + wxFileName(file->GetName().ToWxString()).GetFullName()))
            return true;
    return false;
}

// Puts the file at newPath in the place of old. Returns old on success so that the caller can
// collect it for RemoveFiles, and null when nothing was replaced. old itself stays in m_files
// until then.
AudioFile* AudioPool::RelinkFile(AudioFile* old, const UString& newPath, bool commit)
{
    if (!old || std::find(m_inUse.begin(), m_inUse.end(), old) != m_inUse.end())
        return nullptr;
    AudioFile* file = AddFile(newPath.ToWxString());
    // AddFile may find the very same pool file; replacing a file by itself would lead the caller
    // to remove it.
    if (!file || file == old)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Marks the replacement as in use, so a later call does not replace it in turn.
    m_inUse.push_back(file);
    if (commit)
        file->CommitReplacement(false);
    // The new file takes over the id, cue points and transcript, so whatever refers to the old id
    // now reaches the new file.
    file->SetId(old->GetId());
    if (old->GetCuePoints())
        file->SetCuePoints(old->GetCuePoints());
    if (const N::Property* transcript = old->GetLocalValue(GetTranscriptionPropertyName()))
        file->SetValue(GetTranscriptionPropertyName(), transcript);
    const int id = old->GetId();
    if (id >= 0 && size_t(id) < m_idTable.size())
        m_idTable[size_t(id)] = file;
    // Other slots may point to the old file too. They are redirected as well, so the table keeps
    // no pointer to a file about to be removed.
    std::replace(m_idTable.begin(), m_idTable.end(), old, file);
    return old;
}

void AudioPool::RemoveFiles(const std::vector<AudioFile*>& files)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (AudioFile* file : files) {
        // Null entries are allowed, because callers may pass on RelinkFile results without
        // checking them.
        if (!file)
            continue;
        // The index is looked up anew for each file, since an earlier drop may have shifted the
        // others.
        const auto found = std::find(m_files.begin(), m_files.end(), file);
        if (found != m_files.end())
            DropFile(size_t(found - m_files.begin()));
    }
}

// Tells whether a session file in the given folder names folderName as its audio folder. Callers
// use the answer to choose between copying and moving, so that another session does not lose its
// files.
bool AudioPool::IsReferenced(const wxString& folderName, const wxString& folder)
{
    wxDir dir;
    if (!FolderExists(folder))
        return false;
    {
        wxLogNull noOpenErrors;
        if (!dir.Open(folder))
            return false;
    }
    wxString name;
    for (bool more = dir.GetFirst(&name, "*.qstx", wxDIR_FILES); more; more = dir.GetNext(&name)) {
        const wxString path = folder + "/" + name;
        struct stat st;
        wxXmlDocument document;
        bool read = false;
        if (::stat(Utf8(path).c_str(), &st) == 0 && st.st_size >= 101) {
            // Silences the XML loader only inside this block; the warning below is still logged
            // and names the file that was skipped.
            wxLogNull quiet;
            read = document.Load(path, "UTF-8") && document.GetRoot();
        }
        if (!read) {
            wxLogWarning("Failed to open: \"%s\"", name);
            continue;
        }
        // Only direct children of the root are examined, and the path must match exactly.
        for (const wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext())
            if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "AudioPool"
                && child->GetAttribute("Path", wxString()) == folderName)
                return true;
    }
    return false;
}

// Brings a found audio folder to the session and points the pool's files at it. False means the
// user declined or, when asking, that the folder holds no missing file. With ask false the
// question is left out, as the folder was already picked by hand.
bool AudioPool::CheckSessionFolder(const wxString& foundFolder, const wxString& sessionFolder, bool copy, bool ask)
{
    wxString found = foundFolder;
    if (ask) {
        // Nothing to bring over: the question is not worth asking.
        if (!HoldsMissingFile(found))
            return false;
        InfoDialog dialog("Missing Audio Files",
            wxString("The session was moved without moving the folder belonging to the\nsession.") + "\n"
                + wxString::Format("Folder found at: %s", Shorten(found)),
            0x10);
        dialog.m_header = "Session folder located at wrong location.";
        const wxString shown = Shorten(sessionFolder);
        if (copy)
            dialog.AddItem(wxString::Format("Copy folder\nCopy the session folder to:\n %s", shown),
                InfoDialog::kActionRow, Icon(1));
        else
            dialog.AddItem(wxString::Format("Move folder\nMove the session folder to:\n %s", shown),
                InfoDialog::kActionRow, Icon(0));
        ModalDialogMarker::Scope marker(&dialog);
        if (dialog.Run() != wxID_OK)
            return false;
    }
    // Without a folder of its own the pool reads the files where they were found.
    const wxString target = m_folder.empty() ? wxString() : NormalisePath(m_folder);
    bool linkFiles = false;
    if (!target.empty()) {
        // A rename moves the whole folder in one step, but only when copying is not required and
        // the target does not exist yet. It fails across file systems, for instance; the files are
        // then linked or copied one by one.
        if (!copy && !PathExists(target) && ::rename(Utf8(found).c_str(), Utf8(target).c_str()) == 0) {
            // From here on the files are looked up in the new place, and no linking is needed.
            found = target;
        } else {
            if (!FolderExists(target) && !MakeFolders(Utf8(target), 0777))
                wxLogError("Failed to create directory: \"%s\"", target);
            // If the target folder could not be made, the files are still used from where they
            // were found.
            linkFiles = FolderExists(target);
        }
    }
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (AudioFile* file : m_files) {
        if (file->IsOK() || file->GetId() <= 0)
            continue;
        const wxString fileName = wxFileName(file->GetName().ToWxString()).GetFullName();
        const wxString there = NormalisePath(found + "/" + fileName);
        if (!FileExists(there))
            continue;
        // Points at the found file first, so the entry is usable even if the link fails or the
        // copy is still waiting in the queue.
        SetFilePath(file, there);
        file->SetStatus(0);
        if (!linkFiles)
            continue;
        const wxString expected = NormalisePath(target + "/" + fileName);
        // A hard link shares the data without copying it. If it cannot be made and nothing stands
        // under the expected name, a copy is queued; an entry already there is left alone and the
        // file keeps its found path.
        if (TryHardLink(UString(there), UString(expected)))
            SetFilePath(file, expected);
        else if (!PathExists(expected))
            QueueCopy(there, expected, nullptr, nullptr);
    }
    return true;
}

// Asks once how to locate the missing files and carries out the answer. False ends the load; true
// tells Load to check again, also when a chooser was cancelled or nothing suitable was picked, so
// the question returns while files are missing.
bool AudioPool::AskForMissingFiles(
    const wxXmlNode* element, const wxString& sessionFolder, const wxString& sessionName, bool& found)
{
    const wxString pathName = element->GetAttribute("Path", wxString());
    int missing = 0;
    int withOriginal = 0;
    AudioFile* first = nullptr;
    // The missing files by name, as the message lists them.
    constexpr int kListed = 10;
    wxString names;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (AudioFile* file : m_files) {
            if (!IsMissing(file))
                continue;
            if (!first)
                first = file;
            // Names are limited but the count goes on: 13 missing files give ten names and "...
            // and 3 more."
            if (missing < kListed)
                names += "\n" + file->GetName().ToWxString();
            ++missing;
            // Counts the files whose recorded source still exists; only if there are any is the
            // original location offered.
            const wxString original = OriginalPath(file);
            if (!original.empty() && FileExists(original))
                ++withOriginal;
        }
    }
    if (!first)
        return true;
    const wxFileName firstName(first->GetName().ToWxString());

    wxString message = missing == 1
        ? wxString("1 file belonging to the session could not be located.")
        : wxString::Format("%d files belonging to the session could not be located.", missing);
    message += names;
    if (missing > kListed)
        message += wxString::Format("\n... and %d more.", missing - kListed);
    InfoDialog dialog("Missing Audio Files", message, 0x10);
    dialog.m_header = "Locate missing audio files.";
    // A row that is not offered gets -1, which chosen() rejects. Locating a folder is not offered
    // again once one has been found.
    const int locateFolder = found
        ? -1
        : dialog.AddItem("Locate Folder\nLocate the folder containing the missing files.", InfoDialog::kActionRow, Icon(2));
    const int locateFiles
        = dialog.AddItem("Locate Files\nLocate individual files manually.", InfoDialog::kActionRow, Icon(3));
    const int original = withOriginal == 0
        ? -1
        : dialog.AddItem(wxString::Format("Original location\nImport %d files from the original location.", withOriginal),
            InfoDialog::kActionRow, Icon(0));
    int answer;
    {
        ModalDialogMarker::Scope marker(&dialog);
        answer = dialog.Run();
    }
    if (answer != wxID_OK)
        return false;
    auto chosen = [&](int row) { return row >= 0 && (dialog.IsChecked(row) & 2); };

    if (chosen(locateFolder)) {
        wxString folder;
        if (ChooseFolder(wxString::Format("Locate \"%s\"", pathName), sessionFolder, "wxDirCtrl", folder) != wxID_OK)
            return true;
        // The first missing file serves as the test for the picked folder.
        if (!FileExists(folder + "/" + firstName.GetFullName()))
            return true;
        // A trailing slash would make GetPath return the folder itself and not its parent. "/a/b/"
        // becomes "/a/b", giving the parent "/a" and the own name "b".
        while (folder.length() > 1 && folder.EndsWith("/"))
            folder.RemoveLast();
        const wxFileName picked = wxFileName::DirName(folder);
        const wxString ownName = picked.GetDirCount() ? picked.GetDirs().Last() : wxString();
        const wxString parent = wxFileName(folder).GetPath();
        // The folder is copied if a session beside it still refers to it, and moved otherwise.
        if (!CheckSessionFolder(folder, sessionFolder, IsReferenced(ownName, parent), false))
            return false;
        found = true;
        return true;
    }

    if (chosen(locateFiles)) {
        FileRequest request;
        request.title = wxString::Format("Locate File: %s", firstName.GetFullName());
        request.folder = firstName.GetPath();
        request.fileName = firstName.GetFullName();
        request.wildcard = "All Files (*.*)|*.*|Wav Files (*.wav)|*.wav";
        request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
        request.name = "filedlg";
        wxString path;
        if (ChooseFile(request, path) != wxID_OK || path.empty())
            return true;
        std::vector<AudioFile*> replaced;
        wxString located;
        std::vector<AudioFile*> files;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            // The loop runs over a copy, because RelinkFile imports files and so can add to
            // m_files on the way.
            files = m_files;
        }
        for (AudioFile* file : files) {
            if (!IsMissing(file))
                continue;
            // The picked file replaces the first missing one, whatever its name. Its folder is
            // then searched for the others, which must match by name. If the first replacement
            // fails, nothing else is tried.
            if (located.empty()) {
                if (AudioFile* old = RelinkFile(file, UString(path), true)) {
                    replaced.push_back(old);
                    located = wxFileName(path).GetPath();
                    found = true;
                } else {
                    break;
                }
                continue;
            }
            const wxString there = located + "/" + wxFileName(file->GetName().ToWxString()).GetFullName();
            if (FileExists(there))
                replaced.push_back(RelinkFile(file, UString(there), true));
        }
        // Removed only after the loop, as the copied list still points to the old files.
        RemoveFiles(replaced);
        return true;
    }

    if (chosen(original)) {
        // Without an audio folder the pool gets one named after the session. Setting found also
        // keeps later rounds from offering the folder search.
        if (!found) {
            if (m_folder.empty() && !sessionFolder.empty() && !sessionName.empty())
                m_folder = sessionFolder + "/" + sessionName;
            found = true;
            if (!m_folder.empty() && !FolderExists(m_folder) && !MakeFolders(Utf8(m_folder), 0777))
                wxLogError("Failed to create directory: \"%s\"", m_folder);
        }
        std::vector<AudioFile*> files;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            files = m_files;
        }
        std::vector<AudioFile*> replaced;
        int failed = 0;
        for (AudioFile* file : files) {
            if (!IsMissing(file))
                continue;
            const wxString from = OriginalPath(file);
            if (from.empty() || !FileExists(from))
                continue;
            // A failed import leaves the old entry in place, so it still counts as missing when
            // Load looks again.
            if (AudioFile* old = RelinkFile(file, UString(from), true))
                replaced.push_back(old);
            else
                ++failed;
        }
        RemoveFiles(replaced);
        if (failed)
            wxLogWarning("Could not import %d files. The files are probably not of supported types.", failed);
    }
    return true;
}

// Reads the pool and repeats until no file is missing. False means that files are still missing
// and the user gave up, or that there is no session folder to work with.
bool AudioPool::Load(const wxXmlNode* element, const wxString& sessionFolder, const wxString& sessionName)
{
    bool found = ReadElement(element, sessionFolder, sessionName);
    if (!element)
        return true;
    const wxString pathName = element->GetAttribute("Path", wxString());
    const wxString location = element->GetAttribute("Location", wxString());
    static const char* const kRetakenKinds[] = { "wav", "mp3", "m4a", "flac", "opus" };
    // Not-ready files taken in again by this load: once each.
    std::vector<AudioFile*> retaken;

    for (;;) {
        bool anyMissing = false;
        std::vector<AudioFile*> files;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            files = m_files;
        }
        for (AudioFile* file : files) {
            if (IsMissing(file)) {
                anyMissing = true;
                continue;
            }
            if (file->IsReadable() || std::find(retaken.begin(), retaken.end(), file) != retaken.end())
                continue;
            const wxString path = file->GetName().ToWxString();
            const wxString ext = path.AfterLast('.').Lower();
            // AfterLast returns the whole string when there is no dot, so the separate Find test
            // keeps a file named just "wav" from passing as one with that extension.
            if (path.Find('.') == wxNOT_FOUND || !FileExists(path)
                || std::none_of(std::begin(kRetakenKinds), std::end(kRetakenKinds),
                    [&](const char* kind) { return ext == kind; }))
                continue;
            // Noted before the attempt and whatever its outcome. The old entry stays in m_files,
            // so without this it would be imported again on each round.
            retaken.push_back(file);
            RelinkFile(file, UString(path), true);
        }
        if (!anyMissing)
            return true;
        if (sessionFolder.empty())
            return false;
        // The location saved with the session is tried before the general question. Success sets
        // found, so this happens once, and the next round counts again what is still missing.
        if (!found && !location.empty() && !pathName.empty()) {
            const wxString old = location + "/" + pathName;
            if (FolderExists(old) && HoldsMissingFile(old)) {
                if (!CheckSessionFolder(old, sessionFolder, IsReferenced(pathName, location), true))
                    return false;
                found = true;
                continue;
            }
        }
        if (!AskForMissingFiles(element, sessionFolder, sessionName, found))
            return false;
    }
}
