// Answers the prompts headless while it lives, through the prompts' hook table, and records
// what each one showed and whether the modal-dialog marker was set meanwhile.
#pragma once

#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/InfoDialog.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Puts queued answers in place of the info, file and folder prompts. The constructor points the
// hook table at three static functions; each finds the living instance through Current(), appends
// a Shown record, then takes the front answer of its own queue. Tests fill the queues before the
// code under test prompts and read shown afterwards. Keep one instance alive at a time, because a
// second takes over the shared pointer and its destructor clears both pointer and hooks.
class ScriptedPrompts {
public:
    // One record per dialog. Fields a kind does not have stay at their defaults: a folder chooser
    // leaves style at 0, and both choosers leave message, heading and rows empty.
    struct Shown {
        std::string kind; // "info", "file" or "folder"
        std::string title, message, heading;
        std::vector<std::string> rows; // "label|value|state|icon"
        std::string folder, fileName, wildcard, name; // the choosers
        long style = 0;
        void* marker = nullptr;
    };
    // One answer per dialog shown, in order; a dialog without an answer is cancelled.
    std::deque<std::function<int(InfoDialog&)>> infoAnswers;
    // The paths the choosers return, in order; an empty one cancels.
    std::deque<std::string> fileAnswers;
    std::deque<std::string> folderAnswers;
    std::vector<Shown> shown;

    // Chooses the row whose title is the text.
    static std::function<int(InfoDialog&)> Choose(const std::string& title)
    {
        // The title is captured by value because the answer waits in the queue after this call has
        // returned. If no label matches, no row is chosen, yet the result is still wxID_OK.
        return [title](InfoDialog& dialog) {
            for (size_t i = 0; i < dialog.GetItems().size(); ++i)
                if (dialog.GetItems()[i].label.utf8_string() == title)
                    dialog.Choose(int(i));
            return int(wxID_OK);
        };
    }
    static int Cancel(InfoDialog&) { return wxID_CANCEL; }

    ScriptedPrompts()
    {
        Current() = this;
        GetPromptHooks().RunInfoDialog = &RunInfo;
        GetPromptHooks().RunFileDialog = &RunFile;
        GetPromptHooks().RunDirDialog = &RunFolder;
    }
    ~ScriptedPrompts()
    {
        // The hooks go first, so none of them can run with a null instance.
        GetPromptHooks() = PromptHooks();
        Current() = nullptr;
    }

private:
    static ScriptedPrompts*& Current()
    {
        static ScriptedPrompts* current = nullptr;
        return current;
    }
    static int RunInfo(InfoDialog& dialog)
    {
        ScriptedPrompts* self = Current();
        Shown record;
        record.kind = "info";
        record.title = dialog.GetTitle().utf8_string();
        record.message = dialog.GetMessage().utf8_string();
        record.heading = dialog.m_header.utf8_string();
        record.style = dialog.GetStyle();
        record.marker = ModalDialogMarker::Get();
        for (const InfoDialog::Item& item : dialog.GetItems())
            record.rows.push_back(item.label.utf8_string() + "|" + item.value.utf8_string() + "|"
                + std::to_string(item.state) + "|" + std::to_string(item.icon));
        // Recorded before the answer runs, so the rows show the dialog's state before a choice
        // changes it, and cancelled dialogs are recorded too.
        self->shown.push_back(record);
        if (self->infoAnswers.empty())
            return wxID_CANCEL;
        // The answer is taken off the queue before it is called, so a dialog opened from within it
        // gets the next answer.
        auto answer = self->infoAnswers.front();
        self->infoAnswers.pop_front();
        return answer(dialog);
    }
    static int RunFile(const FileRequest& request, wxString& path)
    {
        ScriptedPrompts* self = Current();
        Shown record;
        record.kind = "file";
        record.title = request.title.utf8_string();
        record.folder = request.folder.utf8_string();
        record.fileName = request.fileName.utf8_string();
        record.wildcard = request.wildcard.utf8_string();
        record.name = request.name.utf8_string();
        record.style = request.style;
        record.marker = ModalDialogMarker::Get();
        self->shown.push_back(record);
        // An empty queue and an empty front entry both cancel and leave path untouched, but the
        // entry is used up: with "" then "/a.wav", the first chooser cancels and the second
        // returns "/a.wav".
        if (self->fileAnswers.empty() || self->fileAnswers.front().empty()) {
            if (!self->fileAnswers.empty())
                self->fileAnswers.pop_front();
            return wxID_CANCEL;
        }
        path = wxString::FromUTF8(self->fileAnswers.front());
        self->fileAnswers.pop_front();
        return wxID_OK;
    }
    static int RunFolder(const wxString& title, const wxString& start, const wxString& name, wxString& path)
    {
        ScriptedPrompts* self = Current();
        Shown record;
        record.kind = "folder";
        record.title = title.utf8_string();
        record.folder = start.utf8_string();
        record.name = name.utf8_string();
        record.marker = ModalDialogMarker::Get();
        self->shown.push_back(record);
        if (self->folderAnswers.empty() || self->folderAnswers.front().empty()) {
            if (!self->folderAnswers.empty())
                self->folderAnswers.pop_front();
            return wxID_CANCEL;
        }
        path = wxString::FromUTF8(self->folderAnswers.front());
        self->folderAnswers.pop_front();
        return wxID_OK;
    }
};
