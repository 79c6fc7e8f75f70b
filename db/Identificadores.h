#pragma once
// Identifier and numbering counters (SIS_CODIGOS, SIS_NUMERACAO) and the audit stamps.
// The counters are shared by every program on the database: each increment is one atomic
// write committed at once, retried when another program holds or has just created the row.
#include <chrono>
#include <functional>
#include <string>
#include "db/Connection.h"

namespace mk {

class Dataset;

// How a counter row held by another program is waited for: at most `tentativas` attempts with
// `pausa` between them; `aoEsperar`, when set, is called with the attempt number before each pause.
struct EsperaContador {
    int tentativas = 100;
    std::chrono::milliseconds pausa{30};
    std::function<void(int tentativa)> aoEsperar;
};

// Next identifier for the key (1 for a new key). Database errors go to the connection's
// error handler; when it lets the call return, the result is 0 (nothing handed out).
int ProximoCodigo(Connection& connection, const std::string& chave, const EsperaContador& espera = {});

// Next document number for the key ("00001" for a new key; at least five digits), or the empty
// text when the key's TP_AUTOMATICO is not exactly "S". A CD_NUMERACAO that is not an integer
// throws ConversionError. When the error handler lets a failed write return, the result is empty.
std::string ProximaNumeracao(Connection& connection, const std::string& chave, int idUsuario,
                             const EsperaContador& espera = {});

// ID_USUARIO := idUsuario and DT_ATUALIZACAO := now, for the fields the dataset has.
void applyAuditStamps(Dataset& ds, int idUsuario);
// DT_ATUALIZACAO := now only (tables whose ID_USUARIO is something else).
void applyUpdateTimeStamp(Dataset& ds);
// Before-post rule of SIS_NUMERACAO: CD_NUMERACAO rewritten with "00000" (0 when not an integer),
// then the audit stamps.
void applyNumeracaoRule(Dataset& ds, int idUsuario);

}  // namespace mk
