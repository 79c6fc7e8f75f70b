#pragma once
// Front end of the start-up tests: records messages and questions, ends the program by throwing.
#include <string>
#include <vector>
#include "db/FrontEnd.h"

namespace mktest {

struct Box {
    mk::BoxKind kind;
    std::string text;
    std::string title;
};

class RecordingFrontEnd : public mk::FrontEnd {
public:
    void showMessage(mk::BoxKind kind, const std::string& text, const std::string& title = {}) override
    {
        boxes.push_back({kind, text, title});
    }
    bool askYesNo(const std::string& text, const std::string& title = "Confirma\xE7\xE3o") override
    {
        questions.push_back({mk::BoxKind::Plain, text, title});
        return answer;
    }
    [[noreturn]] void endProgram(int exitCode) override { throw mk::ProgramEnded{exitCode}; }

    std::vector<Box> boxes;
    std::vector<Box> questions;
    bool answer = false;
};

}  // namespace mktest
