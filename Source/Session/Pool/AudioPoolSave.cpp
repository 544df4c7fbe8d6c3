// Gathering pool files into the audio folder on save: link names, hard links, background
// copies and their completions, and taking in files of other pools.
#include "Session/Pool/AudioPool.h"

#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Tasks/TaskManager.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/EngineHooks.h"
#include "Session/Pool/DecodeAudioFile.h"
#include "Session/Pool/PoolPaths.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace PoolPaths;

namespace {

// The files whose copy into an audio folder is queued or waiting, with their targets. Used
// on the UI thread only; each file is held by its copy's reference.
std::map<AudioFile*, wxString>& CopyTargets()
{
    static std::map<AudioFile*, wxString> targets;
    return targets;
}

// Reading and removing go together, so a target is used only once. An empty result tells a
// completion that there is no path to switch to.
wxString TakeCopyTarget(AudioFile* file)
{
    auto& targets = CopyTargets();
    const auto found = targets.find(file);
    if (found == targets.end())
        return wxString();
    wxString target = found->second;
    targets.erase(found);
    return target;
}

// Moves a finished copy into place without replacing anything that appeared there meanwhile.
bool MoveIntoPlace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two codes mean that the flag or the call is not supported. Another error, such as
    // EEXIST for a taken name, ends the move here.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a link fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    // The data is complete under its new name even if removing the old one fails, so the result of
    // unlink does not count.
    return true;
}

// Created by QueueCopy and passed through the task as its data pointer. CopyDoneOperation deletes
// it when there is a completion, OnCopyTaskEnded when there is none. The file pointer holds no
// reference of its own: the caller of QueueCopy takes one beforehand and the completion releases
// it.
struct CopyJob {
    AudioFile* file;
    void (*completion)(AudioFile*, bool);
    std::string temporary;
    std::string target;
};

// Runs a completion on the UI thread.
class CopyDoneOperation : public DispatcherOperation {
public:
    CopyDoneOperation(CopyJob* job, bool failed) : DispatcherOperation(2), m_job(job), m_failed(failed) { }
    // Deleting here rather than in Invoke frees the job even if the operation is destroyed without
    // having run.
    ~CopyDoneOperation() override { delete m_job; }
    void Invoke() override { m_job->completion(m_job->file, m_failed); }

private:
    CopyJob* m_job;
    bool m_failed;
};

// On the task worker: the copy has ended.
void OnCopyTaskEnded(void* data, bool failed)
{
    auto* job = static_cast<CopyJob*>(data);
    // A failed move counts as a failed copy. This has to come before the clean-up, so that the
    // temporary file is removed and the completion hears of the failure.
    if (!failed && !MoveIntoPlace(job->temporary, job->target))
        failed = true;
    if (failed)
        ::unlink(job->temporary.c_str());
    if (job->completion)
        Dispatcher::Get()->Enqueue(new CopyDoneOperation(job, failed));
    else
        delete job;
}

void MarkSessionModified()
{
    if (auto mark = GetPoolSessionHooks().SetSessionModified)
        mark();
}

} // namespace

void AudioPool::SetFilePath(AudioFile* file, const wxString& path)
{
    wxString trimmed = path;
    trimmed.Trim(true);
    file->SetName(UString(trimmed));
}

// Leaves the entry in place, unlike TakeCopyTarget, and returns an empty string for a file with no
// copy queued or waiting.
wxString AudioPool::GetCopyTarget(AudioFile* file)
{
    const auto found = CopyTargets().find(file);
    return found == CopyTargets().end() ? wxString() : found->second;
}

// The copy is written to a hidden temporary file and gets its real name only when complete. The
// caller must already hold a reference for the completion to release. On false nothing was queued
// and the completion will not run, so the caller has to release that reference itself.
bool AudioPool::QueueCopy(const wxString& from, const wxString& to, AudioFile* file,
    void (*completion)(AudioFile*, bool))
{
    const wxFileName target(to);
    // For "/audio/Take.wav" the pattern is "/audio/.Take.wav.XXXXXX". Staying in the target's
    // folder keeps the final rename within one file system. mkostemp fills in the X characters and
    // creates the file, which reserves the name.
    std::string temporary = Utf8(target.GetPath() + "/." + target.GetFullName()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    auto* job = new CopyJob { file, completion, temporary, Utf8(to) };
    if (!TaskManager::Get()->AddCopyTask(UString(from), UString(temporary.c_str()), &OnCopyTaskEnded, job)) {
        ::unlink(temporary.c_str());
        delete job;
        return false;
    }
    // Recorded after queuing is early enough, because the completion that takes the entry runs
    // later on this same thread.
    if (file && completion)
        CopyTargets()[file] = to;
    return true;
}

// Takes two regular files as the same when their sizes match and their first 4096 bytes are equal;
// later bytes are not read. A file of 1000 bytes is compared whole, and two empty files are the
// same. A file that cannot be opened matches nothing.
bool AudioPool::SameContent(const UString& a, const UString& b)
{
    FILE* first = fopen(a.c_str(), "rbe");
    if (!first)
        return false;
    FILE* second = fopen(b.c_str(), "rbe");
    if (!second) {
        fclose(first);
        return false;
    }
    bool same = false;
    struct stat one, two;
    if (fstat(fileno(first), &one) == 0 && fstat(fileno(second), &two) == 0 && S_ISREG(one.st_mode)
        && S_ISREG(two.st_mode) && one.st_size == two.st_size) {
        char left[4096];
        char right[4096];
        const size_t wanted = size_t(std::min<off_t>(one.st_size, off_t(sizeof left)));
        same = fread(left, 1, wanted, first) == wanted && fread(right, 1, wanted, second) == wanted
            && memcmp(left, right, wanted) == 0;
    }
    fclose(first);
    fclose(second);
    return same;
}

// Finds a path in the folder that is free or already holds the same content, which alreadyThere
// tells apart. The result is empty when the source cannot be examined or the numbers run out.
// Nothing is reserved, so the name can still be taken before it is used.
wxString AudioPool::GetLinkName(
    const wxFileName& file, const wxString& folder, const UString& sourcePath, bool* alreadyThere)
{
    if (alreadyThere)
        *alreadyThere = false;
    const wxString path = file.GetFullPath();
    struct stat st;
    if (::stat(Utf8(path).c_str(), &st) != 0) {
        wxLogWarning("Failed to open file: \"%s\". Code: %08X", path, unsigned(errno));
        return wxString();
    }
    // The source path, if given, supplies only the name; size and content are still compared with
    // the file itself.
    wxFileName candidate(sourcePath.IsEmpty() ? file.GetFullName() : wxFileName(sourcePath.ToWxString()).GetFullName());
    candidate.SetPath(folder);
    wxString base = candidate.GetName();
    bool stripped = false;
    for (int number = 1;; ++number) {
        const wxString at = candidate.GetFullPath();
        struct stat there;
        // lstat does not follow links, so a symbolic link with a missing target still counts as a
        // taken name.
        if (::lstat(Utf8(at).c_str(), &there) != 0)
            return at;
        if (there.st_size == st.st_size && SameContent(UString(path), UString(at))) {
            if (alreadyThere)
                *alreadyThere = true;
            return at;
        }
        if (!stripped) {
            // "Take-3" collides as "Take-1", not "Take-3-1".
            stripped = true;
            // The last dash decides: "A-7-12" becomes "A-7" and is tried as "A-7-1". A dash at the
            // very start is kept, so "-5" goes on as "-5-1" and the base never becomes empty.
            const int dash = base.Find('-', true);
            if (dash > 0) {
                bool digits = true;
                for (size_t i = size_t(dash) + 1; i < base.length(); ++i)
                    digits = digits && base[i] >= '0' && base[i] <= '9';
                if (digits)
                    base = base.Left(size_t(dash));
            }
        }
        // Checked before the loop's increment, which would overflow.
        if (number == INT_MAX)
            return wxString();
        candidate.SetName(wxString::Format("%s-%d", base, number));
    }
}

// Tries a hard link first, then a background copy, and for a file still being written leaves the
// copy to StartPendingCopies. True means linked, queued or waiting, so the data need not be at the
// target yet.
bool AudioPool::LinkOrCopy(const wxString& from, const wxString& to, AudioFile* file, bool switchToNew)
{
    if (TryHardLink(UString(from), UString(to))) {
        // A link is a second name for the same data, so a file that is not readable yet can keep
        // its old name while it is being written.
        if (switchToNew && file->IsReadable()) {
            SetFilePath(file, NormalisePath(to));
            ReopenFile(file);
        }
        return true;
    }
    if (file->IsReadable()) {
        // A copy onto a worse volume (network, automounted, read-only, unknown) is kept there,
        // but the file goes on reading from where it is.
        if (PathExists(from) && GetVolumeKind(to) > GetVolumeKind(from))
            switchToNew = false;
        // The copy's reference. The file goes on reading its source until the copy is complete
        // under its new name.
        file->AddRef();
        // OnLinkCopyDone moves the file to the new path, while OnCopyDone leaves it where it is.
        if (!QueueCopy(from, to, file, switchToNew ? &OnLinkCopyDone : &OnCopyDone)) {
            file->Release();
            return false;
        }
        return true;
    }
    // Still being written: copied once it is ready.
    file->SetPendingCopy(UString(from));
    // This reference belongs to the entry in m_pending. StartPendingCopies hands it to the copy,
    // and DropPendingCopies releases it if the copy is never started.
    file->AddRef();
    m_pending.push_back(file);
    CopyTargets()[file] = to;
    return true;
}

// The name must be set before this call, because the check for existence looks at the file's
// current name. The engine is locked around closing and replacing, and unlocked only if the lock
// call here returned true.
void AudioPool::ReopenFile(AudioFile* file)
{
    const bool locked = LockAudioEngine(true);
    file->Close(false);
    if (file->IsTemporary())
        file->CommitReplacement(true);
    if (file->GetStatus() != 0 && FileExists(file->GetName().ToWxString()))
        file->SetStatus(0);
    if (locked)
        LockAudioEngine(false);
}

void AudioPool::OnLinkCopyDone(AudioFile* file, bool failed)
{
    const wxString target = TakeCopyTarget(file);
    if (failed) {
        // The file never left its source; the session is saved again with that path.
        MarkSessionModified();
    } else if (!target.empty()) {
        // The path is changed only now that the data is complete, and before reopening, which
        // works with the new name.
        SetFilePath(file, NormalisePath(target));
        ReopenFile(file);
    }
    // Comes last, since it gives up the copy's reference and the file may not outlive it.
    file->Release();
}

void AudioPool::OnCopyDone(AudioFile* file, bool failed)
{
    TakeCopyTarget(file);
    // The session names the copy: saved again, it names the file where it still is.
    if (failed)
        MarkSessionModified();
    file->Release();
}

// Ends the copies started by StartPendingCopies and by AdoptFile. In the second case the file
// already bears the target's name, and it is the reopening that matters.
void AudioPool::OnPendingCopyDone(AudioFile* file, bool failed)
{
    const wxString target = TakeCopyTarget(file);
    file->SetReadable(true);
    if (failed) {
        MarkSessionModified();
    } else if (!target.empty()) {
        SetFilePath(file, NormalisePath(target));
        ReopenFile(file);
    }
    file->Release();
}

// Queues the files that have become readable and keeps the others, in their order, for the next
// call. A queued file leaves m_pending, so it is not queued twice.
void AudioPool::StartPendingCopies()
{
    std::vector<AudioFile*> waiting;
    for (AudioFile* file : m_pending) {
        if (!file->IsReadable()) {
            waiting.push_back(file);
            continue;
        }
        // Only looked up here: the completion takes the entry later. If queuing fails, both the
        // entry and the reference are given up below.
        const wxString target = GetCopyTarget(file);
        // The reference passes to the copy.
        if (target.empty() || !QueueCopy(file->GetName().ToWxString(), target, file, &OnPendingCopyDone)) {
            TakeCopyTarget(file);
            file->Release();
        }
    }
    m_pending.swap(waiting);
}

void AudioPool::CopyPendingFiles() { Get()->StartPendingCopies(); }

void AudioPool::DropPendingCopies()
{
    std::vector<AudioFile*> pending;
    // The list is emptied before any file is released, so m_pending never holds a pointer to a
    // released file. Copies already queued are not in it and carry on.
    pending.swap(m_pending);
    for (AudioFile* file : pending) {
        TakeCopyTarget(file);
        file->Release();
    }
}

AudioFile* AudioPool::AddFileLike(const wxString& path, AudioFile* model)
{
    AudioFile* file;
    // The model's type decides the class, not the extension of the path.
    if (dynamic_cast<AudioFileAIFF*>(model))
        file = new AudioFileAIFF(UString(path), model->GetLengthField(), model->GetChannels());
    else
        file = new AudioFile(UString(path), model->GetLengthField(), model->GetChannels());
    file->SetCuePoints(model->GetCuePoints());
    file->SetLoudness(model->GetLoudness());
    file->SetDynamics(model->GetDynamics());
    file->SetMetaData(model->GetMetaData());
    if (const N::Property* transcript = model->GetLocalValue(GetTranscriptionPropertyName()))
        file->SetValue(GetTranscriptionPropertyName(), transcript);
    AppendFile(file);
    return file;
}

// Returns this pool's entry for a file of another pool. An entry with matching content is reused;
// otherwise the file is used in place or, with copy set, linked or copied into the audio folder.
// When no copy can be made, it falls back to using the file in place.
AudioFile* AudioPool::AdoptFile(AudioFile* other, bool copy)
{
    const wxFileName otherName(other->GetName().ToWxString());
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (AudioFile* file : m_files) {
            if (file == other)
                return file;
            // The cheap tests come first, as SameContent opens both files. The name only has to be
            // contained, so "Kick" also finds "Kick-2.wav".
            if (file->GetLengthField() != other->GetLengthField()
                || !file->GetName().ToWxString().Contains(otherName.GetName())
                || !SameContent(file->GetName(), other->GetName()))
                continue;
            if (const N::Property* transcript = other->GetLocalValue(GetTranscriptionPropertyName()))
                file->SetValue(GetTranscriptionPropertyName(), transcript);
            return file;
        }
    }
    if (!copy)
        return AddFileLike(otherName.GetFullPath(), other);

    const wxString folder = GetAudioPath(true, nullptr);
    const wxString ext = otherName.GetExt();
    wxString target = folder + "/" + otherName.GetName() + "." + ext;
    bool same = false;
    // Stops at the first path that is free or has the same content. A number already in the name
    // stays, unlike in GetLinkName: "Take-3" is followed by "Take-3-1".
    for (int number = 1; PathExists(target); ++number) {
        if (SameContent(UString(target), other->GetName())) {
            same = true;
            break;
        }
        if (number == INT_MAX)
            return AddFileLike(otherName.GetFullPath(), other);
        target = folder + "/" + wxString::Format("%s-%d.", otherName.GetName(), number) + ext;
    }
    if (same) {
        if (AudioFile* there = FindFile(UString(NormalisePath(target)), true))
            return there;
        return AddFileLike(NormalisePath(target), other);
    }
    if (TryHardLink(other->GetName(), UString(target)))
        return AddFileLike(NormalisePath(target), other);
    // A copy: the new file is not ready until its data is complete under its name.
    AudioFile* file = AddFileLike(NormalisePath(target), other);
    // Set before queuing, so the entry is not taken as ready while its target is missing.
    // OnPendingCopyDone makes it readable again.
    file->SetReadable(false);
    file->AddRef();
    if (QueueCopy(otherName.GetFullPath(), target, file, &OnPendingCopyDone))
        return file;
    // The completion will not run, so its reference is released here. The entry names a target
    // that will not appear and is removed from the pool before the original is added instead.
    file->Release();
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const auto found = std::find(m_files.begin(), m_files.end(), file);
        if (found != m_files.end())
            DropFile(size_t(found - m_files.begin()));
    }
    return AddFileLike(otherName.GetFullPath(), other);
}
