/*
 * Keeps the backup function and the answer in one shared state for the whole program.
 */
#include "app/PerguntaBackup.h"

#include "app/FrontEndQt.h"
#include "util/Text.h"

namespace mk::app {

namespace {

struct Estado {
    PerguntaBackup::Backup backup;
    bool respondida = false;
};

Estado& estado() {
    static Estado e;
    return e;
}

}  // namespace

void PerguntaBackup::instalar(Backup backup) {
    // Replacing the whole state clears the answer along with the old function.
    estado() = Estado{std::move(backup), false};
}

void PerguntaBackup::remover() {
    estado() = Estado{};
}

void PerguntaBackup::antesDeGravar(QWidget* owner) {
    Estado& e = estado();
    if (!e.backup || e.respondida) return;
    // Making the copy is the safe answer: Enter says Sim.
    if (perguntarSimNao(mk::W("Deseja fazer um backup do banco de dados antes de continuar?"),
                        "Confirma\xE7\xE3o", true))
        e.backup(owner);
    // Set after the backup returns, so one that throws leaves the question open.
    e.respondida = true;
}

}  // namespace mk::app
