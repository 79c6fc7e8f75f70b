#pragma once
// Connection error handler of the main connection: daily log entry, Portuguese message,
// then the failed call returns or the program ends.
#include <functional>
#include <string>
#include "db/Connection.h"
#include "db/FrontEnd.h"
#include "db/SystemValues.h"
#include "util/DateTime.h"

namespace mk {

// DirSistema + "log/log_" + yyyymmdd + ".txt"
std::string errorLogPath(const std::string& dirSistema, const DateTime& day);
// One entry exactly as written to the log (Windows-1252, CR LF line ends).
std::string errorLogEntry(const DateTime& now, const SystemValues& values, const std::string& computer,
                          const DbError& error);
// Appends to the day's file, creating the folder "log" when missing; throws FileError.
void appendErrorLog(const std::string& dirSistema, const DateTime& now, const std::string& entry);

// What the handler does for an error.
struct ErrorReaction {
    enum Then { Return, EndProgram, AskReconnect };
    long code = 0;          // status code looked up
    BoxKind box = BoxKind::Plain;
    std::string message;    // lines separated by '\r'
    Then then = EndProgram;
};
// database: the connection's database string (shown for a failed network request).
ErrorReaction errorReaction(const DbError& error, const std::string& database);

// Computer's network name, at most 15 characters; empty when it cannot be read.
std::string hostComputerName();

class ConnectionErrorHandler {
public:
    ConnectionErrorHandler(SystemValues& values, FrontEnd& frontEnd);

    std::function<std::string()> computerName = hostComputerName;
    std::function<DateTime()> clock = DateTime::now;
    std::function<std::string()> database;   // connection string shown in messages
    std::function<bool()> reconnect;         // connects the main connection again

    // Log, message, then return or end the program (FrontEnd::endProgram).
    void operator()(const DbError& error);

    // Errors reported so far (every call above is one failed operation).
    int falhas() const { return falhas_; }

private:
    SystemValues& values_;
    FrontEnd& frontEnd_;
    int falhas_ = 0;
};

}  // namespace mk
