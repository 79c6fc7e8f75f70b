#pragma once
// What the windows reach of the rest of the program: the system values, the front end, the
// start-up modules and the readings of the main window. main.cpp fills it from the start-up;
// tests fill it by hand.
#include <functional>
#include <string>

namespace mk {
struct SystemValues;
class FrontEnd;
class Startup;
class Session;
class Settings;
}  // namespace mk

namespace mk::app {

struct AppContext {
    mk::SystemValues* values = nullptr;
    mk::FrontEnd* frontEnd = nullptr;
    // The modules created at start-up (system data module with the main session, data modules).
    mk::Startup* startup = nullptr;
    // The program's settings when there is no start-up (tests); otherwise the system module's.
    const mk::Settings* settings = nullptr;
    // Text of the main window's second status panel: "Dados: " + BancoDados + " (" + CD_VERSAO + ")".
    std::function<std::string()> statusDados;
    // TX_NOME of the first row of SIS_EMPRESA (empty without rows).
    std::function<std::string()> companyName;
    // Whether a text is exactly one of the accepted access codes.
    std::function<bool(const std::string&)> codeAccepted;
    // The warning that the suite-wide file holding the access code is readable by other users
    // (empty when it is not); shown by the main window when it is shown.
    std::function<std::string()> avisoIniSuite;

    // The main session; throws mk::Error when the program runs without a database (tests).
    mk::Session& session() const;
};

}  // namespace mk::app
