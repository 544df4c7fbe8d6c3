// Answers InfoDialog::Run headless while it lives and records what each dialog showed.
#pragma once
#include "Foundation/Prompts/InfoDialog.h"
#include <functional>
#include <string>
#include <vector>

class ScriptedDialogs {
public:
    struct Shown {
        std::string title, message, heading;
        std::vector<std::string> items; // "label|value|state"
        bool dontAskAgain = false;
    };
    // What to do with a dialog: tick or untick its boxes; the result is what Run returns.
    std::function<int(InfoDialog&)> answer = [](InfoDialog&) { return int(wxID_OK); };
    std::vector<Shown> shown;

    ScriptedDialogs()
    {
        Current() = this;
        GetPromptHooks().RunInfoDialog = &Run;
    }
    ~ScriptedDialogs()
    {
        GetPromptHooks().RunInfoDialog = nullptr;
        Current() = nullptr;
    }

private:
    static ScriptedDialogs*& Current()
    {
        static ScriptedDialogs* current = nullptr;
        return current;
    }
    static int Run(InfoDialog& dialog)
    {
        ScriptedDialogs* self = Current();
        Shown record{ dialog.GetTitle().utf8_string(), dialog.GetMessage().utf8_string(),
            dialog.GetHeading().utf8_string(), {}, dialog.HasDontAskAgain() };
        for (const InfoDialog::Item& item : dialog.GetItems())
            record.items.push_back(item.label.utf8_string() + "|" + item.value.utf8_string() + "|"
                + std::to_string(item.state));
        self->shown.push_back(record);
        return self->answer(dialog);
    }
};
