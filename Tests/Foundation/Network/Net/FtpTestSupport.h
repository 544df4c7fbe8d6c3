// Helpers of the FilePath and FTPLog tests: capturing the wx log and answering questions.
#pragma once

#include "Foundation/Network/FilePath.h"
#include "Support/LogCapture.h"

#include <wx/log.h>

#include <string>
#include <vector>

// Answers FilePath's questions with a fixed answer and records them.
class QuestionAnswerer {
public:
    struct Question {
        std::string message, title;
    };

    explicit QuestionAnswerer(bool answer)
    {
        s_answer = answer;
        s_questions.clear();
        GetFilePathHooks().AskYesNo = &Ask;
    }
    ~QuestionAnswerer() { GetFilePathHooks().AskYesNo = nullptr; }

    const std::vector<Question>& Questions() const { return s_questions; }

private:
    static bool Ask(const wxString& message, const wxString& title)
    {
        s_questions.push_back({std::string(message.utf8_str()), std::string(title.utf8_str())});
        return s_answer;
    }

    static inline bool s_answer = false;
    static inline std::vector<Question> s_questions;
};
