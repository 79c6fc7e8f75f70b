#pragma once
// The tools' front end for the corrections that the main window runs directly, without a tool
// window: questions and boxes through the program's front end, the hourglass cursor, progress in
// the first status panel and a progress bar beside it; there is no log to write to.
#include "tools/ToolUi.h"

namespace mk::app {

class TfrmMarrowkite;

class MainWindowToolUi : public mk::ToolUi {
public:
    explicit MainWindowToolUi(TfrmMarrowkite& main) : main_(main) {}
    ~MainWindowToolUi() override;

    // The end line of a correction goes to the first panel of the main window's status bar.
    void status(const std::string& text) override;
    void progress(const std::string& text, long position, long total) override;
    void log(const std::string&) override {}
    bool confirm(const std::string& question) override;
    void message(mk::BoxKind kind, const std::string& text) override;
    // Repaints; the menu takes no clicks or keys meanwhile.
    void repaint() override;
    void busy(bool on) override;

private:
    mk::FrontEnd& frontEnd();

    TfrmMarrowkite& main_;
    int busyDepth_ = 0;
};

}  // namespace mk::app
