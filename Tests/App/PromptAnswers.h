// The answers of the question and file-chooser prompts in the application's window tests, and
// what the prompts were asked: installed in the prompt hooks while a test runs.
#pragma once

#include "Foundation/Prompts/InfoDialog.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <string>
#include <vector>

namespace AppTest {

struct PromptAnswers {
    int question = wxCANCEL;
    // "caption: text" of every question, in order.
    std::vector<std::string> questions;
    int chooser = wxID_CANCEL;
    std::string chosenPath;
    std::vector<FileRequest> requests;

    void Install()
    {
        Current() = this;
        GetPromptHooks().AskQuestion = &Question;
        GetPromptHooks().RunFileDialog = &Chooser;
    }
    void Uninstall()
    {
        GetPromptHooks().AskQuestion = nullptr;
        GetPromptHooks().RunFileDialog = nullptr;
        Current() = nullptr;
    }

private:
    static PromptAnswers*& Current()
    {
        static PromptAnswers* current = nullptr;
        return current;
    }
    static int Question(const wxString& text, const wxString& caption, long style)
    {
        Current()->questions.push_back(caption.utf8_string() + ": " + text.utf8_string());
        EXPECT_TRUE(style & wxICON_QUESTION);
        return Current()->question;
    }
    static int Chooser(const FileRequest& request, wxString& path)
    {
        Current()->requests.push_back(request);
        path = wxString::FromUTF8(Current()->chosenPath);
        return Current()->chooser;
    }
};

} // namespace AppTest
