#pragma once
// What the windows reach of the rest of the program: the system values, the front end and the
// readings of the main window. main.cpp fills it from the start-up modules; tests fill it by hand.
#include <functional>
#include <string>

namespace mk {
struct SystemValues;
class FrontEnd;
}  // namespace mk

namespace mk::app {

struct AppContext {
    mk::SystemValues* values = nullptr;
    mk::FrontEnd* frontEnd = nullptr;
    // CD_VERSAO of the first row of SIS_VERSAO (empty without rows).
    std::function<std::string()> databaseVersion;
    // TX_NOME of the first row of SIS_EMPRESA (empty without rows).
    std::function<std::string()> companyName;
    // Whether a text is exactly one of the accepted access codes.
    std::function<bool(const std::string&)> codeAccepted;
};

}  // namespace mk::app
