#pragma once
// What a maintenance tool asks of its front end (a Qt window, the command line, a test).
// Texts are Windows-1252; a single '\r' separates lines inside a message.
#include <string>

#include "db/FrontEnd.h"

namespace mk {

class ToolUi {
public:
    virtual ~ToolUi() = default;

    // Text of the window's status bar.
    virtual void status(const std::string& text) = 0;
    // Status text of a running loop ("Renumerando: 12,50%") with the position reached (1..total).
    virtual void progress(const std::string& text, long position, long total) = 0;
    // A new line of the window's log box.
    virtual void log(const std::string& line) = 0;
    // "Confirmação" box with "&Sim" / "&Não"; true for Sim.
    virtual bool confirm(const std::string& question) = 0;
    // Message box with one "OK" button.
    virtual void message(BoxKind kind, const std::string& text) = 0;
    // Lets the window process pending messages so that the texts above repaint.
    virtual void repaint() = 0;
    // Hourglass cursor on / off.
    virtual void busy(bool on) { (void)on; }
    // Progress window of a long run (an import): opened with its title and the number of steps,
    // moved after each step (false once the user pressed "Cancelar"), closed at the end.
    virtual void progressOpen(const std::string& title, long total) { (void)title; (void)total; }
    virtual bool progressStep(long done, long total) { (void)done; (void)total; repaint(); return true; }
    virtual void progressClose() {}
    // Whether the user asked the run to stop ("Cancelar", Ctrl+C); asked after each row.
    virtual bool cancelado() { return false; }
    // The run stopped on that request (after logging "Cancelado pelo usuário após N de M").
    virtual void parou() {}
};

}  // namespace mk

namespace mk {

class Session;

// What every tool works with: the main session (main connection with its error handler,
// qryConsulta, IB_Script, the second connections of the preview lists) and its front end.
struct ToolContext {
    Session& session;
    ToolUi& ui;
};

}  // namespace mk
