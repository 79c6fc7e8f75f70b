#pragma once
// Shared by the benchmark programs: elapsed seconds, and a front end and a tool screen that stay
// silent (messages go to stderr, every question is answered "no").
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "db/FrontEnd.h"
#include "tools/ToolUi.h"
#include "util/Text.h"

namespace mkbench {

using Relogio = std::chrono::steady_clock;

inline double segundos(Relogio::time_point inicio) {
    return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

class FrenteSilenciosa : public mk::FrontEnd {
public:
    int mensagens = 0;
    void showMessage(mk::BoxKind, const std::string& text, const std::string&) override {
        ++mensagens;
        std::cerr << mk::win1252ToUtf8(text) << "\n";
    }
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    [[noreturn]] void endProgram(int exitCode) override { std::exit(exitCode); }
};

class TelaSilenciosa : public mk::ToolUi {
public:
    void status(const std::string&) override {}
    void progress(const std::string&, long, long) override {}
    void log(const std::string&) override {}
    bool confirm(const std::string&) override { return false; }
    void message(mk::BoxKind, const std::string& t) override { std::cerr << mk::win1252ToUtf8(t) << "\n"; }
    void repaint() override {}
};

}  // namespace mkbench
