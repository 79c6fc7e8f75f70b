#pragma once
// The tools' front end in a tool window: status bar (or a status label), log memo, progress
// bar, boxes, repaint and the hourglass cursor.
#include <QPointer>

#include "tools/ToolUi.h"

class QLabel;
class QProgressDialog;

namespace mk::app {

class TmstMaster;
class LogMemo;
class ProgressBar;

class WindowToolUi : public mk::ToolUi {
public:
    // The status goes to the window's status bar; log lines to log (when given); progress also
    // moves bar (when given).
    explicit WindowToolUi(TmstMaster& window, LogMemo* log = nullptr, ProgressBar* bar = nullptr);
    ~WindowToolUi() override;
    WindowToolUi(const WindowToolUi&) = delete;
    WindowToolUi& operator=(const WindowToolUi&) = delete;

    // Status texts go to this label instead of the status bar.
    void setStatusLabel(QLabel* label);

    void status(const std::string& text) override;
    void progress(const std::string& text, long position, long total) override;
    void log(const std::string& line) override;
    bool confirm(const std::string& question) override;
    void message(mk::BoxKind kind, const std::string& text) override;
    void repaint() override;
    void busy(bool on) override;
    // A modal progress dialog with the title, "N de M" and a "Cancelar" button.
    void progressOpen(const std::string& title, long total) override;
    bool progressStep(long done, long total) override;
    void progressClose() override;
    // "Cancelar" of the window (or of the progress dialog) pressed.
    bool cancelado() override;
    void parou() override;
    QProgressDialog* progressDialog() const;

private:
    QPointer<TmstMaster> window_;
    QPointer<LogMemo> log_;
    QPointer<ProgressBar> bar_;
    QPointer<QLabel> statusLabel_;
    QPointer<QProgressDialog> progressDialog_;
    int busyDepth_ = 0;
};

}  // namespace mk::app
