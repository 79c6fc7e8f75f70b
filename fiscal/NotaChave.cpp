/*
 * Reads one stored note by making first its subscriber and then the note itself current in the
 * shared datasets. A direct query supplies the subscriber, because tblNotas is searched only once
 * tblClientes stands on that row.
 */
#include "fiscal/NotaChave.h"

#include "data/dtmCable.h"
#include "data/dtmController.h"

namespace mk {

std::optional<NotaCalculada> notaCalculada(TdtmController& controller, TdtmCable& cable, int64_t idNota) {
    const Value cliente = cable.conexao().selectValue("SELECT ID_CLIENTE FROM CAB_NOTAS WHERE ID_NOTA = ?", {idNota});
    if (cliente.isNull()) return std::nullopt;
    Dataset& clientes = controller.tbl("tblClientes");
    if (!clientes.active()) clientes.open();
    if (!clientes.locate("ID_CLIENTE", cliente)) {
        // the subscriber outside the dataset's current selection: all subscribers
        clientes.setSql(controller.definicao("tblClientes").sql());
        clientes.open();
        if (!clientes.locate("ID_CLIENTE", cliente)) return std::nullopt;
    }
    Dataset& notas = cable.tbl("tblNotas");
    if (!notas.active()) notas.open();
    if (!notas.locate("ID_NOTA", idNota)) return std::nullopt;
    // Nothing is put back afterwards: tblClientes and tblNotas stay on the rows found, and if the
    // wider search was needed, tblClientes also keeps the full statement.
    NotaCalculada n;
    n.idNota = idNota;
    n.cdCliente = clientes.value("CD_CLIENTE").asString();
    n.cdNota = notas.value("CD_NOTA").asString();
    n.vlTotal = notas.value("VL_TOTAL").asCurrency();
    n.vlBaseCalculo = notas.value("VL_BASECALCULO").asCurrency();
    n.vlIcms = notas.value("VL_ICMS").asCurrency();
    n.prIcms = notas.value("PR_ICMS").asFloat();
    n.cdChave = notas.value("CD_CHAVE").asString();
    return n;
}

}  // namespace mk
