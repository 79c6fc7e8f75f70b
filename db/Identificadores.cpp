/*
 * Counters live in table rows, and each number is taken by changing its row, so programs sharing
 * the database do not receive the same one. ProximoCodigo lets a single UPDATE add and return the
 * value, while ProximaNumeracao reads the text, computes the next one and writes it only if the
 * row is unchanged. Both repeat on lock conflicts and duplicate keys, and pass other errors to the
 * connection's handler. The stamp functions only set fields of a dataset, which the caller still
 * has to post.
 */
#include "db/Identificadores.h"

#include <chrono>
#include <thread>
#include "db/Dataset.h"
#include "util/DateTime.h"
#include "util/Funcoes.h"

namespace mk {

namespace {

// Another program's pending change of the same counter row, or its first row created at the
// same moment: wait a little and try again before giving the error to the handler.
bool retryable(const DbError& e) { return e.isLockConflict() || e.isDuplicateKey(); }

void esperar(const EsperaContador& espera, int attempt) {
    if (espera.aoEsperar) espera.aoEsperar(attempt);
    std::this_thread::sleep_for(espera.pausa);
}

}  // namespace

int ProximoCodigo(Connection& connection, const std::string& chave, const EsperaContador& espera) {
    for (int attempt = 1;; ++attempt) {
        try {
            // Adding and reading back in one statement leaves no gap in which another program
            // could take the same number. A null counter counts as 0 and gives 1.
            Rows r = connection.run(
                "UPDATE SIS_CODIGOS SET ID_CODIGO = COALESCE(ID_CODIGO, 0) + 1, DT_ATUALIZACAO = ? "
                "WHERE TX_TABELA = ? RETURNING ID_CODIGO",
                {DateTime::now(), chave});
            if (!r.rows.empty()) return r.rows[0][0].asInteger();
            // No row matched, so the key is new. If another program inserts it first, the
            // duplicate key error leads to another pass, where the UPDATE finds that row and
            // returns 2.
            connection.run("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO, DT_ATUALIZACAO) VALUES (?, 1, ?)",
                           {chave, DateTime::now()});
            return 1;
        } catch (const DbError& e) {
            // With tentativas at 100 there are at most 99 pauses; the hundredth failure is
            // reported. A lost connection is reported at once, since waiting would not bring it
            // back.
            if (retryable(e) && attempt < espera.tentativas && connection.connected()) {
                esperar(espera, attempt);
                continue;
            }
            connection.report(e);
            return 0;
        }
    }
}

std::string ProximaNumeracao(Connection& connection, const std::string& chave, int idUsuario,
                             const EsperaContador& espera) {
    for (int attempt = 1;; ++attempt) {
        try {
            Rows r = connection.run("SELECT TP_AUTOMATICO, CD_NUMERACAO FROM SIS_NUMERACAO WHERE TX_TABELA = ?", {chave});
            if (r.rows.empty()) {
                const std::string first = FormatarZeros(1, 5);
                connection.run(
                    "INSERT INTO SIS_NUMERACAO (TX_TABELA, TP_AUTOMATICO, CD_NUMERACAO, ID_USUARIO, DT_ATUALIZACAO) "
                    "VALUES (?, 'S', ?, ?, ?)",
                    {chave, first, idUsuario, DateTime::now()});
                return first;
            }
            if (r.rows[0][0].isNull() || r.rows[0][0].asString() != "S") return {};
            const Value old = r.rows[0][1];
            // "00041" becomes "00042", and "99999" grows to "100000" because five digits is a
            // minimum width.
            const std::string next = FormatarZeros(StrToInt64(old.asString()) + 1, 5);
            // written only if nobody changed it since it was read
            Rows u = connection.run(
                "UPDATE SIS_NUMERACAO SET CD_NUMERACAO = ?, ID_USUARIO = ?, DT_ATUALIZACAO = ? "
                "WHERE TX_TABELA = ? AND TP_AUTOMATICO = 'S' AND CD_NUMERACAO IS NOT DISTINCT FROM ?",
                {next, idUsuario, DateTime::now(), chave, old});
            // No row affected means the number or TP_AUTOMATICO changed after the SELECT, so the
            // loop reads again without a pause.
            if (u.affected > 0) return next;
        } catch (const DbError& e) {
            if (retryable(e) && attempt < espera.tentativas && connection.connected()) {
                esperar(espera, attempt);
                continue;
            }
            connection.report(e);
            return {};
        }
        // Reached only after a lost race; giving up here returns empty text without calling the
        // error handler.
        if (attempt >= espera.tentativas) return {};
    }
}

void applyAuditStamps(Dataset& ds, int idUsuario) {
    if (ds.hasField("ID_USUARIO")) ds.setValue("ID_USUARIO", idUsuario);
    applyUpdateTimeStamp(ds);
}

void applyUpdateTimeStamp(Dataset& ds) {
    if (ds.hasField("DT_ATUALIZACAO")) ds.setValue("DT_ATUALIZACAO", DateTime::now());
}

void applyNumeracaoRule(Dataset& ds, int idUsuario) {
    // "7" is stored as "00007".
    if (ds.hasField("CD_NUMERACAO"))
        ds.setValue("CD_NUMERACAO", FormatarZeros(StrToInt64Def(ds.value("CD_NUMERACAO").asString(), 0), 5));
    applyAuditStamps(ds, idUsuario);
}

}  // namespace mk
