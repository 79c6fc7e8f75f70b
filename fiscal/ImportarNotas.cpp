#include "fiscal/ImportarNotas.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>

#include "data/dtmCable.h"
#include "data/dtmController.h"
#include "db/Dataset.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/DateTime.h"
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk {

namespace {

// A line that cannot be used: the message names the file and the line.
struct LinhaInvalida {
    std::string texto;
};

class Arquivo {
public:
    explicit Arquivo(const std::string& caminho) : caminho_(caminho), in_(caminho, std::ios::binary) {
        if (!in_) throw LinhaInvalida{W("Não foi possível abrir o arquivo ") + caminho_};
    }
    // Next line without its line break; false at the end.
    bool ler(std::string& linha) {
        if (!std::getline(in_, linha)) {
            if (in_.bad()) throw LinhaInvalida{W("Erro ao ler o arquivo ") + caminho_};
            return false;
        }
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        ++numero_;
        return true;
    }
    [[noreturn]] void falha(const std::string& problema) const {
        throw LinhaInvalida{W("Arquivo ") + caminho_ + ", linha " + std::to_string(numero_) + ": " + problema};
    }
    // Positions de..ate (from 1) of a line that must reach ate.
    std::string campo(const std::string& linha, size_t de, size_t ate) const {
        if (linha.size() < ate)
            falha(W("linha curta (") + std::to_string(linha.size()) + W(" caracteres, são precisos ") +
                  std::to_string(ate) + ")");
        return linha.substr(de - 1, ate - de + 1);
    }
    int64_t inteiro(const std::string& linha, size_t de, size_t ate, const char* nome) const {
        const std::string t = campo(linha, de, ate);
        try {
            return StrToInt64(t);
        } catch (const ConversionError&) {
            falha(W("'") + t + W("' não é um número válido (") + nome + ")");
        }
    }
    // The number of the positions divided by 100.
    Currency centesimos(const std::string& linha, size_t de, size_t ate, const char* nome) const {
        return Currency::fromRaw(inteiro(linha, de, ate, nome) * 100);
    }
    DateTime data(const std::string& linha, size_t de, const char* nome) const {
        const std::string t = campo(linha, de, de + 7);
        bool digitos = true;
        for (char c : t) digitos = digitos && c >= '0' && c <= '9';
        const int a = digitos ? std::stoi(t.substr(0, 4)) : 0, m = digitos ? std::stoi(t.substr(4, 2)) : 0,
                  d = digitos ? std::stoi(t.substr(6, 2)) : 0;
        if (!digitos || !DateTime::isValidDate(a, m, d))
            falha(W("'") + t + W("' não é uma data válida (") + nome + ")");
        return DateTime::ofDate(a, m, d);
    }

private:
    std::string caminho_;
    std::ifstream in_;
    long numero_ = 0;
};

// Document key of a master line: trimmed; a CPF gets "000" in front, a blank one fourteen zeros.
std::string chaveMestre(const std::string& documento) {
    std::string c = trim(documento);
    if (c.size() == 11) return "000" + c;
    if (c.empty()) return std::string(14, '0');
    return c;
}

class Guarda {
public:
    Guarda(bool& rodando, ToolUi& ui) : rodando_(rodando), ui_(ui) {
        rodando_ = true;
        ui_.busy(true);
    }
    ~Guarda() {
        ui_.busy(false);
        rodando_ = false;
    }
    Guarda(const Guarda&) = delete;
    Guarda& operator=(const Guarda&) = delete;

private:
    bool& rodando_;
    ToolUi& ui_;
};

// The subscribers by identification code: the row (from 1) of the first one with each code, as
// locate finds it. Built once per import; empty when the statement has no such column.
std::unordered_map<std::string, int> porIdentificacao(const Dataset& clientes) {
    std::unordered_map<std::string, int> out;
    const int campo = clientes.fieldIndex("CD_IDENTIFICACAO");
    if (campo < 0) return out;
    out.reserve(size_t(clientes.recordCount()));
    for (int r = 1; r <= clientes.recordCount(); ++r) {
        const Value& v = clientes.rowValue(r, campo);
        if (v.kind() == Value::Kind::Text) out.emplace(v.asString(), r);
    }
    return out;
}

// While alive, keeps the database's message of each write the error handler takes on the dataset
// (the handler still reports it as before).
class MensagemDoBanco {
public:
    explicit MensagemDoBanco(Dataset& ds) : ds_(ds) {
        ds_.setErrorHandler([this](const DbError& e) {
            texto = e.what();
            for (char& c : texto)
                if (c == '\r' || c == '\n') c = ' ';
            ds_.connection().report(e);
        });
    }
    ~MensagemDoBanco() { ds_.setErrorHandler({}); }
    MensagemDoBanco(const MensagemDoBanco&) = delete;
    MensagemDoBanco& operator=(const MensagemDoBanco&) = delete;
    std::string texto;

private:
    Dataset& ds_;
};

// A row left pending by a failure is dropped, so that no later move posts it.
void descartarPendente(Dataset& ds) {
    if (ds.state() == DatasetState::Insert || ds.state() == DatasetState::Edit) ds.cancel();
}

// Runs a write; on a failure that is not handled, drops the pending rows, logs the failure under
// the line it belongs to and lets it go on (the import stops).
template <class F>
void gravando(ToolUi& ui, Dataset& notas, Dataset& itens, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        descartarPendente(itens);
        descartarPendente(notas);
        ui.log(W("   ERRO: ") + e.what());
        throw;
    } catch (...) {
        descartarPendente(itens);
        descartarPendente(notas);
        throw;
    }
}

}  // namespace

bool ImportarNotas::importar(const std::string& arquivoMestre, const std::string& arquivoItens) {
    Guarda guarda(running_, ui_);
    quantidade_ = 0;
    valorGeral_ = Currency();
    Dataset& clientes = controller_.tbl("tblClientes");
    Dataset& notas = cable_.tbl("tblNotas");
    Dataset& itens = cable_.tbl("tblNotasItens");
    if (!clientes.active()) clientes.open();
    // Only the notes follow the subscriber found; its other detail datasets are not read meanwhile.
    DetailsUnlinked soltos(clientes);
    soltos.link(notas);
    if (!notas.active()) notas.open();
    if (!itens.active()) itens.open();
    const bool indexado = clientes.hasField("CD_IDENTIFICACAO");
    const std::unordered_map<std::string, int> linhas = porIdentificacao(clientes);
    auto localizar = [&](const std::string& identificacao) {
        if (!indexado) return clientes.locate("CD_IDENTIFICACAO", identificacao);
        const auto it = linhas.find(identificacao);
        if (it == linhas.end()) return false;
        clientes.setRecNo(it->second);
        return true;
    };
    MensagemDoBanco erroNota(notas), erroItem(itens);

    try {
        Arquivo mestre(arquivoMestre), item(arquivoItens);
        std::string linhaItem, chaveItem;
        bool haItem = item.ler(linhaItem);
        if (haItem) chaveItem = linhaItem.substr(0, 14);

        // lines of the master file, for the cancel line
        long totalNotas = 0, feitas = 0;
        {
            std::ifstream contar(arquivoMestre, std::ios::binary);
            std::string l;
            while (std::getline(contar, l)) ++totalNotas;
        }
        std::string linha;
        while (mestre.ler(linha)) {
            if (feitas > 0) verificarCancelamento(ui_, feitas, std::max(totalNotas, feitas));
            ++feitas;
            const std::string chave = chaveMestre(mestre.campo(linha, 1, 14));
            const std::string identificacao = SoNumeros(mestre.campo(linha, 70, 81));
            const DateTime emissao = mestre.data(linha, 82, "data de emissão");
            const std::string numero = mestre.campo(linha, 95, 103);
            const int64_t nr = mestre.inteiro(linha, 95, 103, W("número da nota").c_str());
            const Currency total = mestre.centesimos(linha, 136, 147, "valor total");
            mestre.centesimos(linha, 148, 159, "base de ICMS");
            mestre.centesimos(linha, 160, 171, "ICMS");

            const bool existe = localizar(identificacao);
            bool achou = false;
            if (existe) {
                erroNota.texto.clear();
                gravando(ui_, notas, itens, [&] {
                    notas.append();
                    notas.setValue("DT_EMISSAO", emissao);
                    notas.setValue("CD_NOTA", numero);
                    // a note the database refused (reported by the error handler) takes no items
                    achou = notas.post();
                });
            }
            if (!achou && existe) {
                ui_.log("ERRO: " + identificacao + " (nota " + numero + W(" não gravada: ") + erroNota.texto + ")");
            } else if (achou) {
                const int64_t sufixo = StrToInt64(formatDateCompact(emissao, "yyyymm") + FormatarZeros(nr % 10000, 4));
                ui_.log(numero + "-" + std::to_string(sufixo) + "-" + identificacao);
                ui_.repaint();
                valorGeral_ += total;
                ++quantidade_;
            } else {
                ui_.log("ERRO: " + identificacao);
            }

            while (haItem && chaveItem == chave) {
                const std::string descricao = trim(item.campo(linhaItem, 60, 99));
                const Currency vlServico = item.centesimos(linhaItem, 132, 142, "total do item");
                const Currency vlBase = item.centesimos(linhaItem, 165, 175, "base de ICMS do item");
                item.centesimos(linhaItem, 176, 186, "ICMS do item");
                const int64_t aliquota = item.inteiro(linhaItem, 209, 212, W("alíquota de ICMS").c_str());
                if (achou) {
                    bool gravou = false;
                    erroItem.texto.clear();
                    gravando(ui_, notas, itens, [&] {
                        itens.append();
                        itens.setValue("TX_SERVICO", descricao);
                        itens.setValue("VL_SERVICO", vlServico);
                        itens.setValue("VL_BASECALCULO", vlBase);
                        itens.setValue("PR_ICMS", Currency::fromRaw(aliquota * 100));
                        gravou = itens.post();
                    });
                    if (gravou) ui_.log("   >" + descricao);
                    else ui_.log(W("   >") + descricao + W(" (não gravado: ") + erroItem.texto + ")");
                } else {
                    ui_.log(W("   >") + descricao + W(" (não importado: nota não gravada)"));
                }
                haItem = item.ler(linhaItem);
                chaveItem = haItem ? linhaItem.substr(0, 14) : std::string();
            }
            const long ate = std::max(totalNotas, feitas);
            ui_.progress(textoProgresso("Importando notas: ", feitas, ate), feitas, ate);
            ui_.repaint();
        }
    } catch (const LinhaInvalida& e) {
        ui_.message(BoxKind::Error, e.texto);
        return false;
    }

    ui_.log("");
    ui_.log("Quantidade");
    ui_.log(std::to_string(quantidade_));
    ui_.log("Valor Geral");
    ui_.log(formatMoney(valorGeral_));
    ui_.message(BoxKind::Plain, W("Fim da Importação"));
    return true;
}

}  // namespace mk
