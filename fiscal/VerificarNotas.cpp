/*
 * Checks notes against their items, repairs some differences and stops on the rest. One query
 * first picks the subscribers with a doubtful note; the walk then takes the subscribers in turn
 * but goes through the notes only of those picked. Each note check answers with an Acao that makes
 * the walk go on, start a new pass or stop, and codigo_ carries the place from pass to pass. The
 * manual operations share the same datasets and cursors.
 */
#include "fiscal/VerificarNotas.h"

#include <unordered_set>

#include "data/Regras.h"
#include "data/dtmCable.h"
#include "data/dtmController.h"
#include "db/Dataset.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Currency.h"
#include "util/DateTime.h"
#include "util/Text.h"

namespace mk {

const char* const VerificarNotas::kSqlClientes = "SELECT * FROM CTR_CLIENTES ORDER BY CD_CLIENTE";
const char* const VerificarNotas::kSqlNotas = "SELECT * FROM CAB_NOTAS WHERE ID_CLIENTE=:ID_CLIENTE";
const char* const VerificarNotas::kSqlLocalizar =
    "SELECT * FROM CTR_CLIENTES WHERE DT_CADASTRO >= :DE AND DT_CADASTRO <= :ATE AND TP_SITUACAO = :SITUACAO";

// Every note with its items and the totals the note dataset calculates from them (the same sums,
// read the same way), in note order: the walk reads all notes with this one statement and opens
// the note datasets only for the subscribers that have a note some check would not pass.
const char* const VerificarNotas::kSqlConferencia =
    "SELECT N.ID_CLIENTE, N.ID_NOTA, N.VL_BASECALCULO, N.PR_ICMS, N.VL_TOTAL,\n"
    "I.ID_ITEM, I.VL_SERVICO, I.VL_BASECALCULO AS VL_BC_ITEM, I.PR_ICMS AS PR_ICMS_ITEM\n"
    "FROM (SELECT C.ID_NOTA, C.ID_CLIENTE,\n"
    "  (SELECT SUM(T.VL_BASECALCULO) FROM CAB_NOTAS_ITENS T WHERE T.ID_NOTA = C.ID_NOTA) AS VL_BASECALCULO,\n"
    "  (SELECT AVG(T.PR_ICMS) FROM CAB_NOTAS_ITENS T WHERE T.ID_NOTA = C.ID_NOTA) AS PR_ICMS,\n"
    "  (SELECT SUM(T.VL_SERVICO) FROM CAB_NOTAS_ITENS T WHERE T.ID_NOTA = C.ID_NOTA) AS VL_TOTAL\n"
    "  FROM CAB_NOTAS C WHERE C.ID_CLIENTE IS NOT NULL) N\n"
    "LEFT JOIN CAB_NOTAS_ITENS I ON I.ID_NOTA = N.ID_NOTA\n"
    "ORDER BY N.ID_NOTA";

namespace {

// Holds the flag at true for one scope; the destructor clears it on an exception as well as on a
// normal return.
class Rodando {
public:
    explicit Rodando(bool& r) : r_(r) { r_ = true; }
    ~Rodando() { r_ = false; }
    Rodando(const Rodando&) = delete;
    Rodando& operator=(const Rodando&) = delete;

private:
    bool& r_;
};

// Truncated to cents.
Currency centavos(Currency v) { return Currency::fromRaw(v.raw() / 100 * 100); }

std::string valor(Currency v) { return formatFixed(v, 4); }

}  // namespace

VerificarNotas::VerificarNotas(ToolUi& ui, TdtmController& controller, TdtmCable& cable)
    : ui_(ui),
      clientes_(controller.tbl("tblClientes")),
      contratos_(cable.tbl("tblContratos")),
      notas_(cable.tbl("tblNotas")),
      itens_(cable.tbl("tblNotasItens")) {}

void VerificarNotas::abrirDetalhes() {
    if (!contratos_.active()) contratos_.open();
    if (notas_.sql() != kSqlNotas) notas_.setSql(kSqlNotas);
    if (!notas_.active()) notas_.open();
    if (!itens_.active()) itens_.open();
}

// The subscribers (ID_CLIENTE) with a note that the note check would not pass as it stands: no
// items, or item sums other than the note's totals. The others need no note dataset opened.
std::unordered_set<int64_t> VerificarNotas::clientesAConferir() {
    std::unordered_set<int64_t> out;
    // Running sums of one note. The query returns its rows sorted by ID_NOTA, so a change of note
    // number means the sums are complete and fechar can judge them; the last note has no row after
    // it and is closed after the loop.
    struct Soma {
        int64_t cliente = 0, nota = 0;
        int itens = 0;
        Currency s, b, i, notaBase, notaIcms, notaTotal;
    } atual;
    bool ha = false;
    auto fechar = [&] {
        if (!ha) return;
        if (atual.itens == 0 || atual.b != atual.notaBase || atual.i != atual.notaIcms || atual.s != atual.notaTotal)
            out.insert(atual.cliente);
    };
    clientes_.connection().forEach(kSqlConferencia, {}, [&](const std::vector<Value>& r) {
        const int64_t nota = r[1].asInt64();
        if (!ha || nota != atual.nota) {
            fechar();
            atual = Soma();
            ha = true;
            atual.cliente = r[0].asInt64();
            atual.nota = nota;
            atual.notaBase = r[2].asCurrency();
            // The note's ICMS comes from the summed base and the average rate, while the items'
            // ICMS is worked out item by item, so a note with mixed rates can differ here even
            // when its bases agree.
            atual.notaIcms = regras::icms(atual.notaBase, r[3].asFloat());
            atual.notaTotal = r[4].asCurrency();
        }
        // The LEFT JOIN gives a note without items one row with a null ID_ITEM; returning here
        // leaves itens at 0, which puts its subscriber in the result.
        if (r[5].isNull()) return;
        const Currency base = r[7].asCurrency();
        atual.s += r[6].asCurrency();
        atual.b += base;
        atual.i += regras::icms(base, r[8].asFloat());
        ++atual.itens;
    });
    fechar();
    return out;
}

bool VerificarNotas::iniciar(const std::string& codigo) {
    exigirGravado();
    Rodando rodando(running_);
    parada_ = {};
    codigo_ = codigo;
    // The subscriber's detail datasets do not follow it during the walk; the contracts and the notes
    // follow it again at each subscriber whose notes are checked one by one, and at the end.
    DetailsUnlinked soltos(clientes_);
    // Built once, before the first pass, and not rebuilt after repairs. A repaired subscriber
    // therefore stays in the set, and the next pass checks its notes again from the first.
    const std::unordered_set<int64_t> aConferir = clientesAConferir();
    auto seguir = [&](bool sim) {
        for (Dataset* d : {&contratos_, &notas_}) {
            if (sim) soltos.link(*d);
            else soltos.unlink(*d);
        }
    };
    // One pass per restart: the subscribers are read again and the walk goes on from the one
    // being checked, at its first note.
    for (;;) {
        // localizar() leaves a narrower statement and its bound values on clientes_, so both are
        // replaced before opening.
        if (clientes_.sql() != kSqlClientes) clientes_.setSql(kSqlClientes);
        clientes_.params().clear();
        if (notas_.sql() != kSqlNotas) notas_.setSql(kSqlNotas);
        clientes_.open();
        if (!clientes_.locate("CD_CLIENTE", codigo_)) clientes_.first();

        Acao acao = Acao::Proxima;
        const long total = clientes_.recordCount();
        while (acao == Acao::Proxima && !clientes_.eof() && !clientes_.isEmpty()) {
            // Recorded before any check, so that a restart finds this same subscriber again.
            codigo_ = clientes_.value("CD_CLIENTE").asString();
            if (aoMudarCodigo) aoMudarCodigo(codigo_);
            if (aConferir.count(clientes_.value("ID_CLIENTE").asInt64()) != 0) {
                seguir(true);
                if (!itens_.active()) itens_.open();
                if (notas_.recNo() > 1) notas_.first();
                while (!notas_.eof()) {
                    acao = checarNota();
                    if (acao != Acao::Proxima) break;
                    notas_.next();
                    ui_.repaint();
                }
                if (acao != Acao::Proxima) break;
                seguir(false);
            }
            if (acao != Acao::Proxima) break;
            ui_.progress(textoProgresso("Verificando: ", clientes_.recNo(), total), clientes_.recNo(), total);
            ui_.repaint();
            verificarCancelamento(ui_, clientes_.recNo(), total);
            clientes_.next();
        }
        if (acao == Acao::Reiniciar) continue;
        seguir(true);
        if (!itens_.active()) itens_.open();
        return acao == Acao::Proxima;
    }
}

VerificarNotas::Acao VerificarNotas::parar(const char* checagem) {
    ui_.log(checagem);
    // The note number is taken from the cursor, so this must run while notas_ still stands on the
    // note at fault.
    parada_ = {checagem, codigo_, notas_.value("ID_NOTA").asInt64()};
    return Acao::Parar;
}

// After a repair: restart, or stop on the check when the database refused it.
VerificarNotas::Acao VerificarNotas::reparou(bool ok, const std::string& texto, const char* checagem) {
    if (!ok) return parar(checagem);
    if (aoReparar)
        aoReparar(codigo_ + " nota " + notas_.value("ID_NOTA").asString() + ": " + texto);
    return Acao::Reiniciar;
}

VerificarNotas::Acao VerificarNotas::checarNota() {
    if (itens_.isEmpty()) {
        // A note without items gets one "TV" item with zero values, and the checks below go on
        // with it in the same pass, without a restart.
        itens_.append();
        itens_.setValue("TX_SERVICO", "TV");
        itens_.setValue("VL_SERVICO", Currency());
        itens_.setValue("VL_BASECALCULO", Currency());
        itens_.setValue("PR_ICMS", Currency());
        itens_.post();
        itens_.refresh();
        // The literal is split after \xED because the following d is a hexadecimal digit and would
        // be read as part of the escape.
        if (aoReparar) aoReparar(codigo_ + " nota " + notas_.value("ID_NOTA").asString() + ": item TV inclu\xED" "do");
    }

    Currency s, b, i;
    int n = 0;
    // The loop ends with the last item current, and the repairs below rely on that when they edit
    // or delete without moving first.
    itens_.first();
    while (!itens_.eof()) {
        s += itens_.value("VL_SERVICO").asCurrency();
        b += itens_.value("VL_BASECALCULO").asCurrency();
        i += itens_.value("VL_ICMS").asCurrency();
        ++n;
        itens_.next();
    }
    const Currency notaBase = notas_.value("VL_BASECALCULO").asCurrency();
    const Currency notaIcms = notas_.value("VL_ICMS").asCurrency();
    const Currency notaTotal = notas_.value("VL_TOTAL").asCurrency();

    if (b != notaBase) {
        if (n == 1) {
            itens_.edit();
            itens_.setValue("VL_BASECALCULO", b);
            return reparou(itens_.post(), "VL_BASECALCULO do item := " + valor(b), "VL_BC");
        }
        if (n == 2) {
            // The last item is cut to cents and the first takes the remainder, so the two add up
            // to the note's base again. With a note base of 10.0000 and items of 3.3334 and
            // 6.6667, the last becomes 6.6600 and the first 3.3400.
            const Currency ultimo = centavos(itens_.value("VL_BASECALCULO").asCurrency());
            itens_.edit();
            itens_.setValue("VL_BASECALCULO", ultimo);
            if (!itens_.post()) return parar("VL_BC");
            itens_.first();
            itens_.edit();
            itens_.setValue("VL_BASECALCULO", notaBase - ultimo);
            return reparou(itens_.post(),
                           "VL_BASECALCULO dos itens := " + valor(notaBase - ultimo) + " e " + valor(ultimo), "VL_BC");
        }
        return parar("VL_BC");
    }
    // A difference in ICMS has no repair here; the walk stops on it.
    if (i != notaIcms) return parar("VL_ICMS");
    if (s != notaTotal) {
        // Read before the delete, because afterwards this item is no longer there to name in the
        // repair text.
        const std::string servico = itens_.value("TX_SERVICO").asString();
        // The last item is deleted when the items add up to exactly twice the total: with a total
        // of 45.00 and two items of 45.00, s is 90.00. A last item named "TV" is deleted whatever
        // the size of the difference.
        if (notaTotal * 2 == s || servico == "TV")
            return reparou(itens_.deleteRecord(), W("último item (") + servico + ") apagado", "VL_TOTAL");
        return parar("VL_TOTAL");
    }
    return Acao::Proxima;
}

// ---- manual buttons

bool VerificarNotas::itemPendente() const {
    return itens_.state() == DatasetState::Insert || itens_.state() == DatasetState::Edit;
}

// Called before a walk or a move to another row, since moving a dataset can post its pending row.
// It throws before the caller has changed anything, so the user can still correct or discard the
// item.
void VerificarNotas::exigirGravado() const {
    if (itemPendente())
        throw Error(W("O item colado ainda não foi gravado: corrija os valores e pressione \"Colar\" de novo, "
                      "ou \"Apagar\" para descartá-lo."));
}

// A pasted item not yet stored is discarded; otherwise the current item is deleted.
void VerificarNotas::apagar() {
    if (itemPendente()) {
        itens_.cancel();
        return;
    }
    itens_.deleteRecord();
}

VerificarNotas::ItemTexto VerificarNotas::copiar() {
    return {itens_.value("TX_SERVICO").asString(), itens_.value("VL_SERVICO").asString(),
            itens_.value("VL_BASECALCULO").asString(), itens_.value("PR_ICMS").asString(),
            itens_.value("VL_ICMS").asString()};
}

// A value that does not convert leaves the item unposted (in insert state); pressing "Colar" again
// fills that same item.
void VerificarNotas::colar(const ItemTexto& t) {
    // In insert state the item from the previous attempt is filled again instead of appending a
    // second one; an item in edit state is refused by exigirGravado(). The texts' vlIcms is not
    // written.
    if (itens_.state() != DatasetState::Insert) {
        exigirGravado();
        const Value nota = notas_.value("ID_NOTA");
        itens_.append();
        itens_.setValue("ID_NOTA", nota);
    }
    itens_.setValue("TX_SERVICO", t.servico);
    itens_.setValue("VL_SERVICO", Currency::parse(t.vlServico));
    itens_.setValue("VL_BASECALCULO", Currency::parse(t.vlBc));
    itens_.setValue("PR_ICMS", Currency::parse(t.prIcms));
    itens_.post();
    itens_.refresh();
}

void VerificarNotas::proximo() {
    exigirGravado();
    notas_.next();
}

void VerificarNotas::localizar(const std::string& codigo) {
    exigirGravado();
    clientes_.setSql(kSqlLocalizar);
    clientes_.params().clear();
    // The range starts in March: a subscriber registered on 29 February 2012 is not selected, even
    // when its code is the one asked for.
    clientes_.setParam("DE", DateTime::ofDate(2012, 3, 1));
    clientes_.setParam("ATE", DateTime::ofDate(2012, 12, 31));
    clientes_.setParam("SITUACAO", "A");
    clientes_.open();
    clientes_.locate("CD_CLIENTE", codigo);
    abrirDetalhes();
}

void VerificarNotas::acharData() {
    exigirGravado();
    Rodando rodando(running_);
    const DateTime alvo = DateTime::ofDate(2012, 10, 1);
    // The search starts at the current subscriber, not at the first, and compares only the first
    // note of each one. A match returns with both cursors on it; without one, the subscribers end
    // at eof.
    while (!clientes_.eof()) {
        if (notas_.recNo() > 1) notas_.first();
        if (!notas_.isEmpty()) {
            const DateTime d = notas_.value("DT_EMISSAO").asDateTime();
            if (!d.isNull() && d == alvo) return;
        }
        clientes_.next();
        ui_.repaint();
    }
}

// The stop text is built from parada_, which iniciar() clears and parar() fills, so false fits
// only after a walk that stopped on a note.
std::string VerificarNotas::linhaFinal(bool chegouAoFim) const {
    if (chegouAoFim) return W("Verificação concluída: todas as notas conferidas até o último assinante.");
    return W("Verificação parada no assinante ") + parada_.cdCliente + ", nota " + std::to_string(parada_.idNota) +
           ": " + parada_.checagem + W(" não confere; corrija a nota e pressione Iniciar para continuar.");
}

}  // namespace mk
