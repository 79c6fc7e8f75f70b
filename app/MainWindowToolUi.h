#pragma once
// The tools' front end for the corrections that the main window runs directly, without a tool
// window: questions and boxes through the program's front end, the hourglass cursor, the
// window's "Cancelar"; there is no log box, so the log lines are kept for the final box.
#include <functional>
#include <string>
#include <vector>

#include "tools/ToolUi.h"

namespace mk::app {

class TfrmMarrowkite;

class MainWindowToolUi : public mk::ToolUi {
public:
    explicit MainWindowToolUi(TfrmMarrowkite& main) : main_(main) {}
    ~MainWindowToolUi() override;

    // The end line of a correction goes to the first panel of the main window's status bar.
    void status(const std::string& text) override;
    void progress(const std::string&, long, long) override {}
    void log(const std::string& line) override { linhas_.push_back(line); }
    bool confirm(const std::string& question) override;
    void message(mk::BoxKind kind, const std::string& text) override;
    // Pending events are processed, so that "Cancelar" can be pressed.
    void repaint() override;
    void busy(bool on) override;
    bool cancelado() override;
    void parou() override;

    const std::vector<std::string>& linhas() const { return linhas_; }

private:
    mk::FrontEnd& frontEnd();

    TfrmMarrowkite& main_;
    int busyDepth_ = 0;
    std::vector<std::string> linhas_;
};

// Runs a correction of the main window: the backup question before the first one that writes,
// or, with "Simular (não grava nada)" checked, everything in one transaction rolled back at the
// end and its summary in a box; "Cancelar" stops it after the current row, and a box says that
// it did not complete. Returns whether it ran to its end.
bool executarCorrecao(TfrmMarrowkite& main, const std::function<void(mk::ToolUi&)>& correcao);

}  // namespace mk::app
