/*
 * Turns a caught exception into the message shown to the user, testing its dynamic type from the
 * most specific to the plain what() fallback; for a database error, fraseErroBanco() tests the
 * error's own predicates in turn and the first that holds picks the sentence.
 */
#include "db/TextoErro.h"

#include <filesystem>
#include <system_error>

#include "db/Connection.h"
#include "util/ErroSistema.h"
#include "util/Text.h"

namespace mk {

std::string fraseErroBanco(const DbError& e) {
    if (e.has(fbcode::ForeignKey))
        return W("O banco de dados recusou a alteração: ela quebraria a ligação entre registros (chave estrangeira).");
    if (e.isDuplicateKey()) return W("O banco de dados recusou a alteração: o valor já existe.");
    if (e.isLockConflict())
        return W("O banco de dados recusou a alteração: o registro está em uso por outra conexão.");
    if (e.isConnectionLost()) return W("A conexão com o banco de dados foi perdida.");
    return W("O comando no banco de dados falhou.");
}

std::string textoDoErro(const std::exception& e) {
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return fraseErroBanco(*db) + "\r" + db->what();
    // filesystem_error derives from system_error, so it is tested first; in the other order the
    // path would be lost from the message.
    if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        std::string t = W("Não foi possível usar o arquivo");
        if (!fs->path1().empty()) t += " " + utf8ToWin1252(fs->path1().string());
        return t + ": " + erroSistema(fs->code());
    }
    if (const auto* se = dynamic_cast<const std::system_error*>(&e))
        return W("Erro do sistema: ") + erroSistema(se->code());
    return e.what();
}

}  // namespace mk
