/*
 * Runs a list of statements one by one, gathering failures instead of stopping, and turns those
 * failures into the text of a message box. Callers pass the returned vector to textoComFalhas only
 * when it is not empty.
 */
#include "tools/ComandosFixos.h"

#include "db/Session.h"
#include "db/TextoErro.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Text.h"

namespace mk {

std::vector<FalhaComando> executarComandos(Session& session, const std::vector<std::string>& comandos,
                                           ToolUi* ui, const std::string& prefixo) {
    std::vector<FalhaComando> falhas;
    const long total = long(comandos.size());
    long feitos = 0;
    for (const std::string& sql : comandos) {
        // Lists may end their statements with a space, hence the trim for display.
        if (auto erro = executarScript(session, sql)) falhas.push_back(FalhaComando{trim(sql), std::move(*erro)});
        ++feitos;
        if (ui) {
            ui->progress(textoProgresso(prefixo, feitos, total), feitos, total);
            ui->repaint();
            // A cancel leaves by exception, so the failures gathered so far do not reach the
            // caller.
            verificarCancelamento(*ui, feitos, total);
        }
    }
    return falhas;
}

std::string textoComFalhas(const std::string& oQue, const std::vector<FalhaComando>& falhas,
                           const std::string& textoFinal) {
    std::string texto = oQue + W(" não foi concluída corretamente: ") +
                        std::to_string(falhas.size()) +
                        (falhas.size() == 1 ? W(" comando falhou.") : W(" comandos falharam."));
    for (const auto& f : falhas) texto += "\r" + fraseErroBanco(f.erro) + "\r" + linhaErro(f.comando, f.erro);
    if (!textoFinal.empty()) texto += "\r" + textoFinal;
    return texto;
}

}  // namespace mk
