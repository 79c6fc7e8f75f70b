#pragma once
// The one question of a program run before its first tool step that writes to the database:
// "Deseja fazer um backup do banco de dados antes de continuar?". "Sim" runs the backup and then
// the step; "Não" goes on and is remembered until the program ends. A failed or cancelled backup
// throws, so the step does not run (and the question comes again at the next step).
#include <functional>

class QWidget;

namespace mk::app {

class PerguntaBackup {
public:
    // Runs the backup (throws when it failed or was cancelled).
    using Backup = std::function<void(QWidget* owner)>;

    // Installed by the program; without it no question is asked. Forgets an earlier answer.
    static void instalar(Backup backup);
    static void remover();
    // Before a step that writes: asks when installed and not yet answered.
    static void antesDeGravar(QWidget* owner);
};

}  // namespace mk::app
