#pragma once
// Operating-system helpers of the system data module.
#include <string>
#include "util/Ambiente.h"
#include "util/DateTime.h"

namespace mk {

// The computer's network name (without a domain), at most 15 characters; empty when it cannot be read.
std::string NomeComputador();

// Sets the computer's local date and time to the moment, to the second (milliseconds 0).
// A refusal by the operating system (no privilege) is ignored. Does nothing at all while the
// environment variable MARROWKITE_NAO_AJUSTAR_RELOGIO is set and not empty (tests, CI).
void AjustarRelogio(const DateTime& momento);

// Folder of the running executable, ending in '/'; empty when it cannot be found.
std::string pastaExecutavel();

// Folder of sistema.ini and marrowkite.conf: the folder of the executable, except for the installed
// program (its executable in pastaInstalada), which reads pastaConfiguracao. Folders end in '/'.
std::string pastaSistema(const std::string& pastaExe, const std::string& pastaInstalada,
                         const std::string& pastaConfiguracao);
// The running program's: the installation's folders are those it was built for.
std::string pastaSistema();
// Whether the running program reads the installation's configuration folder.
bool programaInstalado();

// Folder of the program's own files: MARROWKITE_DATA_DIR, else XDG_DATA_HOME + "/marrowkite",
// else HOME (or the effective user's home folder in the user database) +
// "/.local/share/marrowkite". Relative values are ignored; empty when no absolute folder is found.
std::string pastaDadosPrograma(const Ambiente& ambiente = {});

// Keeps the process's memory (the database password, the access codes) out of core dumps: no
// core file, and the process is not dumpable (builds with the address sanitizer keep it
// dumpable, which their leak check needs). Called first thing by both programs.
void protegerProcesso();

// Makes the C library convert numbers the same way whatever the computer's locale is
// (the program's own formats are fixed: decimal comma, thousands dot, dd/mm/yyyy).
void forcarFormatacaoRegional();

}  // namespace mk
