/*
 * Builds the fixed SQL list of a numbered phase, asks for consent and runs the list on the
 * session's database. executar gets the list from comandos before asking, so a bad phase number
 * throws before any question appears. The list then goes to executarComandos, and the failures it
 * returns decide which final box is shown. Within a phase the order of statements carries the
 * meaning: a subscriber number is emptied by one move before the next move fills it.
 */
#include "tools/AcertarBancoOrvik.h"

#include "db/Session.h"
#include "tools/ComandosFixos.h"
#include "tools/ToolSupport.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

namespace {

// Calls first, then orders, of subscriber `de` to subscriber `para`.
void mover(std::vector<std::string>& c, int de, int para) {
    // Shared tail of both updates: mover(c, 1453, 1311) gives "update cab_atendimentos set
    // id_cliente=1311 where id_cliente=1453 " and the same for cab_ordens.
    const std::string resto = std::to_string(para) + " where id_cliente=" + std::to_string(de) + " ";
    c.push_back("update cab_atendimentos set id_cliente=" + resto);
    c.push_back("update cab_ordens set id_cliente=" + resto);
}

void validar(int fase) {
    if (fase < 1 || fase > 5) throw Error(W("Fase inválida: ") + std::to_string(fase) + W(" (de 1 a 5)."));
}

}  // namespace

std::vector<std::string> AcertarBancoOrvik::comandos(int fase) {
    validar(fase);
    std::vector<std::string> c;
    switch (fase) {
    case 1:
        c.push_back("update ctr_clientes set nr_numero = null ");
        c.push_back("update ctr_clientes set tx_complemento = null ");
        for (int id : {1453, 1457, 1456, 1455, 1454})
            c.push_back("update ctr_clientes set tx_nome = '' where id_cliente = " + std::to_string(id) + " ");
        break;
    case 2:
        // The rows of 1311 go first; after the move it holds only what came from 1453.
        c.push_back("delete from cab_ordens where id_cliente=1311 ");
        c.push_back("delete from cab_atendimentos where id_cliente=1311 ");
        mover(c, 1453, 1311);
        break;
    case 3:
        // Subscriber 9 is the parking place of a rotation: 1462 ends in 1463, 1463 in 1465 and
        // 1465 in 1462. The last move takes everything found under 9, so 9 must have no rows of
        // its own beforehand.
        mover(c, 1462, 9);
        mover(c, 1465, 1462);
        mover(c, 1463, 1465);
        mover(c, 9, 1463);
        break;
    case 4:
        // Empties 1476 to receive the older part of 1473. That split has to run before 1470 moves
        // into 1473, or the early rows of 1470 would go to 1476 as well.
        mover(c, 1476, 1479);
        c.push_back("update cab_atendimentos set id_cliente=1476 where id_cliente=1473 and dt_atendimento < '2010-01-22' ");
        c.push_back("update cab_ordens set id_cliente=1476 where id_cliente=1473 and dt_emissao < '2010-01-22' ");
        mover(c, 1470, 1473);
        mover(c, 1468, 1470);
        mover(c, 1467, 1468);
        mover(c, 1457, 1467);
        break;
    case 5:
        // Each chain starts at its far end: 1474 moves to 1477 before 1471 moves to 1474. In the
        // opposite order the rows of 1471 would be carried on to 1477. A second run would shift
        // the rows one more place.
        for (const auto& [de, para] : {std::pair{1474, 1477}, {1471, 1474}, {1464, 1471}, {1461, 1464},
                                       {1460, 1461}, {1466, 1460}, {1458, 1466}, {1456, 1458},
                                       {1475, 1478}, {1472, 1475}, {1469, 1472}, {1455, 1469},
                                       {1459, 282}, {1454, 1459}})
            mover(c, de, para);
        break;
    }
    return c;
}

std::string AcertarBancoOrvik::textoFinal(int fase) {
    return W("FIM DA EXECUÇÃO - FASE ") + std::to_string(fase);
}

std::string AcertarBancoOrvik::pergunta(int fase, const std::string& bancoDados) {
    return "Executar a Fase " + std::to_string(fase) + " do acerto do banco ORVIK no banco de dados " +
           bancoDados + W(" ?\rAs alterações desta fase não podem ser desfeitas.");
}

AcertarBancoOrvik::Resultado AcertarBancoOrvik::executar(int fase) {
    const std::vector<std::string> lista = comandos(fase);
    if (!ctx_.ui.confirm(pergunta(fase, ctx_.session.values().BancoDados))) return Resultado::Recusada;
    std::vector<FalhaComando> falhas;
    {
        // The block ends the busy cursor before the final box opens.
        BusyCursor cursor(ctx_.ui);
        falhas = executarComandos(ctx_.session, lista, &ctx_.ui, "Fase " + std::to_string(fase) + ": ");
    }
    if (falhas.empty()) {
        ctx_.ui.message(BoxKind::Information, textoFinal(fase));
        return Resultado::Concluida;
    }
    ctx_.ui.message(BoxKind::Warning,
                    textoComFalhas("A Fase " + std::to_string(fase) + " do acerto do banco ORVIK", falhas, textoFinal(fase)));
    return Resultado::ComFalhas;
}

}  // namespace mk
