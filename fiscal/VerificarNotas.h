#pragma once
// "Verificar Notas": walks the subscribers in code order and checks each fiscal note against its
// items; known faults are repaired, others stop the walk on the note at fault. A repair restarts the
// walk at the subscriber being checked, as a new pass of one loop.
#include <functional>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "tools/ToolUi.h"

namespace mk {

class Dataset;
class TdtmController;
class TdtmCable;

class VerificarNotas {
public:
    VerificarNotas(ToolUi& ui, TdtmController& controller, TdtmCable& cable);

    static const char* const kSqlClientes;     // the walk's subscriber statement
    static const char* const kSqlNotas;        // the notes of the current subscriber
    static const char* const kSqlLocalizar;    // "Localizar": active subscribers registered in 2012 (bound)
    static const char* const kSqlConferencia;  // every note with its items and its calculated totals

    // Where a walk stopped: the check's name, the subscriber's code, the note.
    struct Parada {
        std::string checagem;   // "VL_BC", "VL_ICMS", "VL_TOTAL"
        std::string cdCliente;
        int64_t idNota = 0;
    };

    // btnIniciarClick: walks from the subscriber whose CD_CLIENTE is codigo (else from the first).
    // true when the walk reached the end; false when it stopped on a note at fault (parada()).
    bool iniciar(const std::string& codigo);
    bool running() const { return running_; }
    const Parada& parada() const { return parada_; }
    // Last line of a walk: it reached the end, or where it stopped and why.
    std::string linhaFinal(bool chegouAoFim) const;
    // The code of the subscriber being checked (what the walk writes into edtCodigo).
    const std::string& codigo() const { return codigo_; }

    // Each time the walk moves to a subscriber, with its code.
    std::function<void(const std::string&)> aoMudarCodigo;
    // Each repair the walk makes, as a line of text.
    std::function<void(const std::string&)> aoReparar;

    // Manual buttons.
    struct ItemTexto {
        std::string servico, vlServico, vlBc, prIcms, vlIcms;
    };
    void apagar();                           // "Apagar": the current item
    ItemTexto copiar();                      // "Copiar": the current item as texts
    void colar(const ItemTexto& item);       // "Colar": a new item from the texts (decimal comma)
    void proximo();                          // "Próximo": the next note
    void localizar(const std::string& codigo);   // "Localizar"
    void acharData();                        // "Achar Data": first note of 1 October 2012

private:
    enum class Acao { Proxima, Reiniciar, Parar };
    Acao checarNota();
    Acao parar(const char* checagem);
    Acao reparou(bool ok, const std::string& texto, const char* checagem);
    void abrirDetalhes();
    std::unordered_set<int64_t> clientesAConferir();

    ToolUi& ui_;
    Dataset& clientes_;
    Dataset& contratos_;
    Dataset& notas_;
    Dataset& itens_;
    bool running_ = false;
    std::string codigo_;
    Parada parada_;
};

}  // namespace mk
