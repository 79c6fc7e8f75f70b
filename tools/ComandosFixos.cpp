#include "tools/ComandosFixos.h"

#include "db/Session.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Text.h"

namespace mk {

std::vector<std::string> executarComandos(Session& session, const std::vector<std::string>& comandos,
                                          ToolUi* ui) {
    std::vector<std::string> falhas;
    long feitos = 0;
    for (const std::string& sql : comandos) {
        if (const auto erro = executarScript(session, sql)) falhas.push_back(linhaErro(trim(sql), *erro));
        if (ui) {
            ui->repaint();
            verificarCancelamento(*ui, ++feitos, long(comandos.size()));
        }
    }
    return falhas;
}

std::string textoComFalhas(const std::string& primeiraLinha, const std::vector<std::string>& falhas) {
    std::string texto = primeiraLinha + "\r" +
                        W("A execução não foi concluída corretamente: ") + std::to_string(falhas.size()) +
                        (falhas.size() == 1 ? W(" comando falhou.") : W(" comandos falharam."));
    for (const auto& f : falhas) texto += "\r" + f;
    return texto;
}

}  // namespace mk
