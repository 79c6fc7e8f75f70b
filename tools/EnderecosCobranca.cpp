/*
 * Goes through the subscribers of an id range and either corrects their billing address data or
 * only lists those whose billing address is too long. ajustar and verificar each hand a function
 * for one row to percorrer, which checks the bounds, unlinks the detail datasets, walks the rows
 * and links the details again. The row functions and percorrer fill the same Resultado, which
 * linhaFinal turns into the closing sentence.
 */
#include "tools/EnderecosCobranca.h"

#include <utility>
#include <vector>

#include "data/ModuloDados.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "tools/ToolSupport.h"
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk {

// The range is on ID_CLIENTE, both ends included, while the rows come in CD_CLIENTE order.
const char* const EnderecosCobranca::kSqlClientes =
    " SELECT * FROM CTR_CLIENTES  WHERE ID_CLIENTE >= :INICIAL   AND ID_CLIENTE <= :FINAL ORDER BY CD_CLIENTE ";

// Only the street is trimmed. "Rua A ", 12 and "Casa" give "Rua A, 12 Casa"; an empty complement
// leaves a space at the end, which counts in the exact comparison made by ajustar.
std::string EnderecosCobranca::enderecoComposto(const std::string& endereco, int64_t numero,
                                                const std::string& complemento) {
    return trim(endereco) + ", " + std::to_string(numero) + " " + complemento;
}

// The space is part of the test: "Casa 0" matches, "Casa 10" does not, nor does "0" alone.
bool EnderecosCobranca::terminaEmZero(const std::string& texto) {
    return texto.size() >= 2 && texto.compare(texto.size() - 2, 2, " 0") == 0;
}

// A length of exactly kLimiteCobranca is still accepted. The length is in bytes, after trimming,
// and a filled number or complement rules the row out.
bool EnderecosCobranca::excedente(const std::string& endereco, const std::string& numero,
                                  const std::string& complemento) {
    return trim(endereco).size() > kLimiteCobranca && trim(numero).empty() && trim(complemento).empty();
}

namespace {

// An empty text is stored as null.
Value textoOuNulo(const std::string& s) { return s.empty() ? Value() : Value(s); }

// Call only after terminaEmZero: it drops the last two characters without looking at them. "Casa
// 0" becomes "Casa", and " 0" becomes empty.
std::string semZeroFinal(const std::string& texto) { return trim(texto.substr(0, texto.size() - 2)); }

// While the range is gone through, the subscriber's detail datasets do not follow each row (nothing
// reads them during the run); afterwards they are linked again and follow the current subscriber,
// the contract dataset open.
class DetalhesSuspensos {
public:
    // Notes each detail with its link fields before unlinking it, as the destructor needs both to
    // restore the link. Modules that are not there are skipped.
    DetalhesSuspensos(RegistroModulos& modulos, Dataset& mestre) : mestre_(mestre) {
        for (const char* nome : {"dtmCustomer", "dtmController", "dtmCable", "dtmStore", "dtmSchool"}) {
            ModuloDados* m = modulos.modulo(nome);
            if (!m) continue;
            for (const std::string& ds : m->nomesDatasets()) {
                Dataset& d = m->tbl(ds);
                // Details of another master keep their link.
                if (d.master() != &mestre) continue;
                detalhes_.emplace_back(&d, m->definicao(ds).parametros());
                d.setMaster(nullptr, {});
            }
        }
    }
    // Links again even when the run ends by an exception.
    ~DetalhesSuspensos() {
        for (auto& [d, campos] : detalhes_) d->setMaster(&mestre_, campos);
    }
    DetalhesSuspensos(const DetalhesSuspensos&) = delete;
    DetalhesSuspensos& operator=(const DetalhesSuspensos&) = delete;

private:
    Dataset& mestre_;
    std::vector<std::pair<Dataset*, std::vector<std::string>>> detalhes_;
};

Dataset& datasetDe(RegistroModulos& modulos, const char* nome) {
    Dataset* ds = modulos.dataset(nome, nullptr);
    if (!ds) throw Error(std::string(nome) + W(" não existe"));
    return *ds;
}

}  // namespace

// porLinha gets the open dataset on the current row and may edit it, but must not move it: the
// step to the next row is taken here.
template <class PorLinha>
EnderecosCobranca::Resultado EnderecosCobranca::percorrer(const std::string& inicial, const std::string& final_,
                                                          PorLinha porLinha) {
    StepGuard step(running_);
    ToolUi& ui = ctx_.ui;
    Dataset& clientes = datasetDe(modulos_, "dtmController.tblClientes");
    Dataset& contratos = datasetDe(modulos_, "dtmCable.tblContratos");

    ui.status("Selecionando os clientes");
    ui.repaint();
    // Bounds that are not integers, or a final bound below the initial one, stop the run here,
    // before the subscribers are read.
    const std::string campoInicial = W("Código Inicial"), campoFinal = W("Código Final");
    const int64_t de = inteiroDoCampo(campoInicial, inicial), ate = inteiroDoCampo(campoFinal, final_);
    // Equal bounds pass and select a single id.
    exigirIntervalo(campoInicial, inicial, campoFinal, final_, ate < de);
    Resultado r;
    {
        DetalhesSuspensos suspensos(modulos_, clientes);
        clientes.setSql(kSqlClientes);
        clientes.params().clear();
        clientes.setParam("INICIAL", de);
        clientes.setParam("FINAL", ate);
        clientes.open();
        const long total = clientes.recordCount();
        while (!clientes.eof()) {
            // A row function that returns early still has its row counted in lidos.
            porLinha(clientes, r);
            ++r.lidos;
            ui.progress(textoProgresso("Verificando: ", clientes.recNo(), total), clientes.recNo(), total);
            ui.repaint();
            clientes.next();
        }
    }
    // Placed after the block because the details are linked again only when suspensos is
    // destroyed. An empty range has no row to position on, so the contract dataset is opened
    // directly.
    if (clientes.isEmpty()) contratos.open();
    else clientes.setRecNo(clientes.recNo());   // the details follow the current subscriber again
    return r;
}

EnderecosCobranca::Resultado EnderecosCobranca::ajustar(const std::string& inicial, const std::string& final_) {
    ToolUi& ui = ctx_.ui;
    // Each call is a separate edit and post, so gravados and recusados count writes, not
    // subscribers; one row can add two.
    auto gravar = [](Dataset& ds, Resultado& r, auto&& alterar) {
        ds.edit();
        alterar();
        if (ds.post()) ++r.gravados;
        else ++r.recusados;
    };
    return percorrer(inicial, final_, [&](Dataset& ds, Resultado& r) {
        // All three texts are taken before any write, so the comparison uses the complement as it
        // was read. With "Rua A", 12, "Casa 0" and the billing address "Rua A, 12 Casa 0", the
        // complement is first cut to "Casa", yet the texts still match and TP_COB_PRINCIPAL
        // becomes "S".
        const std::string complemento = ds.value("TX_COMPLEMENTO").asString();
        const std::string composto = enderecoComposto(ds.value("TX_ENDERECO").asString(),
                                                      ds.value("NR_NUMERO").asInt64(), complemento);
        const std::string cobranca = ds.value("TX_COB_ENDERECO").asString();
        if (terminaEmZero(complemento))
            gravar(ds, r, [&] { ds.setValue("TX_COMPLEMENTO", textoOuNulo(semZeroFinal(complemento))); });
        if (composto != cobranca) {
            if (terminaEmZero(cobranca))
                gravar(ds, r, [&] { ds.setValue("TX_COB_ENDERECO", textoOuNulo(semZeroFinal(cobranca))); });
            // Listed whenever the addresses differ, whether or not a final zero was cut.
            ui.log(ds.value("CD_CLIENTE").asString());
            ++r.listados;
        } else {
            gravar(ds, r, [&] {
                ds.setValue("TP_COB_PRINCIPAL", "S");
                // Read from the dataset again, because the local complemento still holds the final
                // zero that the first write may have removed.
                ds.setValue("TX_COMPLEMENTO", textoOuNulo(trim(ds.value("TX_COMPLEMENTO").asString())));
            });
        }
    });
}

EnderecosCobranca::Resultado EnderecosCobranca::verificar(const std::string& inicial, const std::string& final_) {
    ToolUi& ui = ctx_.ui;
    return percorrer(inicial, final_, [&](Dataset& ds, Resultado& r) {
        const std::string cobranca = ds.value("TX_COB_ENDERECO").asString();
        if (!excedente(cobranca, ds.value("NR_COB_NUMERO").asString(), ds.value("TX_COB_COMPLEMENTO").asString()))
            return;
        ui.log(ds.value("CD_CLIENTE").asString() + " - " + cobranca);
        ++r.listados;
    });
}

std::string EnderecosCobranca::linhaFinal(const Resultado& r, bool ajuste) {
    std::string t = ajuste ? W("Ajuste concluído: ") : W("Verificação concluída: ");
    t += quantidade(r.lidos, "cliente lido", "clientes lidos") + ", " +
         quantidade(r.listados, "listado", "listados");
    // Only an adjustment reports writes, even when there were none; refusals are mentioned only if
    // there are some.
    if (ajuste) t += ", " + quantidade(r.gravados, W("alteração gravada"), W("alterações gravadas"));
    if (r.recusados > 0) t += ", " + quantidade(r.recusados, "recusada", "recusadas");
    return t + ".";
}

}  // namespace mk
