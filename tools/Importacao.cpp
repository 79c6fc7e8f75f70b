/*
 * Turns the rows of an import file into records of an open dataset. Headers are first matched to
 * fields and described columns; in the modes that update, the dataset is also read once into an
 * index from key text to row number. Each file row then has its cells converted by valorCelula and
 * is appended, or edited at the row the index gives, and posted. A failing row is counted, logged
 * and passed over, unless the options ask to stop there. The index holds row numbers, so the
 * dataset must stay open, without reopening, while it is in use.
 */
#include "tools/Importacao.h"

#include <cstdint>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include <ibase.h>

#include "db/Dataset.h"
#include "importacao/Conversoes.h"
#include "importacao/Planilha.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

namespace {

using importacao::Celula;

enum class Genero { Inteiro, Moeda, Real, Data, Texto, Logico };

// Firebird stores NUMERIC and DECIMAL in integer types with a negative scale, so the scale, not
// the type, separates money from whole numbers. A type not listed here is treated as text.
Genero genero(const Column& c) {
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return c.scale < 0 ? Genero::Moeda : Genero::Inteiro;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Genero::Real;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: return Genero::Data;
    case SQL_BOOLEAN: return Genero::Logico;
    default: return Genero::Texto;
    }
}

std::string textoNumero(double n) { return formatFloat(n); }

// Always throws; [[noreturn]] lets the cases of valorCelula end with this call without a break or
// a return.
[[noreturn]] void naoConverte(const std::string& texto, const char* oQue) {
    throw ConversionError("'" + texto + "'" + W(" não é ") + W(oQue));
}

// A date cell at midnight is written without its time, so a pure date put into a text column does
// not gain a 00:00:00.
std::string textoCelula(const Celula& c) {
    switch (c.tipo) {
    case Celula::Tipo::Texto: return c.texto;
    case Celula::Tipo::Numero: return textoNumero(c.numero);
    case Celula::Tipo::Data:
        return c.data.hour || c.data.minute || c.data.second ? formatDateTime(c.data) : formatDate(c.data);
    default: return {};
    }
}

// Text of a key value, the same for the kinds a column gives back and the cell converted to it.
std::string textoChave(const Value& v) {
    // Null gets a control character of its own, so that it does not match an empty string in the
    // key index.
    if (v.isNull()) return std::string(1, '\x01');
    // Numbers of different kinds go through the same float format, so a key stored as money and
    // one read as an integer can still match.
    if (v.isNumeric()) return formatFloat(v.asFloat());
    if (v.kind() == Value::Kind::DateTime) return formatDateTime(v.asDateTime());
    return v.asString();
}

struct Campo {
    size_t coluna;        // in the file
    std::string nome;     // field of the dataset
    Column tipo;
};

// The handler writes into falha by reference, so falha must outlive this guard: importarLinhas
// declares it first. The destructor takes the handler off on every way out, exceptions included.
class GuardaErros {
public:
    GuardaErros(Dataset& ds, std::optional<DbError>& falha) : ds_(ds) {
        ds_.setErrorHandler([&falha](const DbError& e) { falha = e; });
    }
    ~GuardaErros() { ds_.setErrorHandler({}); }

private:
    Dataset& ds_;
};

// Closes the progress window even when the import leaves by an exception.
class GuardaProgresso {
public:
    GuardaProgresso(ToolUi& ui, const std::string& titulo, long total) : ui_(ui) { ui_.progressOpen(titulo, total); }
    ~GuardaProgresso() { ui_.progressClose(); }

private:
    ToolUi& ui_;
};

std::string mensagemDb(const DbError& e) {
    const std::string l = linhaErro("", e);   // "Erro:  - message"
    // Cuts at the first separator only, so a message that itself contains " - " stays whole.
    const size_t p = l.find(" - ");
    return p == std::string::npos ? l : l.substr(p + 3);
}

}  // namespace

// An empty cell gives an empty Value whatever the column type. Since importarLinhas stores the
// value of each mapped column, a blank cell in an updating import replaces what the field held.
Value valorCelula(const Celula& c, const Column& coluna) {
    if (c.vazia()) return Value();
    switch (genero(coluna)) {
    case Genero::Inteiro: {
        long long v = 0;
        // A numeric cell must be whole: 12.5 is refused, not rounded. The 9.2e18 bound keeps the
        // cast inside the range of long long, whose limit is about 9.22e18.
        if (c.tipo == Celula::Tipo::Texto) v = importacao::lerInteiro(c.texto);
        else if (c.tipo == Celula::Tipo::Numero && c.numero == std::floor(c.numero) && std::fabs(c.numero) < 9.2e18)
            v = static_cast<long long>(c.numero);
        else naoConverte(textoCelula(c), "um valor inteiro válido.");
        // what the column holds
        if (coluna.type == SQL_LONG && (v < INT32_MIN || v > INT32_MAX))
            naoConverte(textoCelula(c), "um valor inteiro aceito (de -2147483648 a 2147483647).");
        if (coluna.type == SQL_SHORT && (v < INT16_MIN || v > INT16_MAX))
            naoConverte(textoCelula(c), "um valor inteiro aceito (de -32768 a 32767).");
        return Value(v);
    }
    case Genero::Moeda: {
        Currency v;
        try {
            if (c.tipo == Celula::Tipo::Texto) v = importacao::lerMoeda(c.texto);
            else if (c.tipo == Celula::Tipo::Numero) v = Currency::fromDouble(c.numero);
            else naoConverte(textoCelula(c), "um valor válido.");
        } catch (const ConversionError&) {
            // Caught ahead of the general Error so that the more exact message passes unchanged;
            // other errors become the out-of-range text below.
            throw;
        } catch (const Error&) {   // beyond what the program's money type holds
            naoConverte(textoCelula(c), "um valor dentro do intervalo aceito.");
        }
        // what the column holds: its digits without the decimals, as the server rounds them
        const long double unidades = static_cast<long double>(v.raw()) / 10000.0L *
                                     std::pow(10.0L, static_cast<long double>(-coluna.scale));
        // The half unit allows for rounding. In a SMALLINT column with scale -2, 327.674 is
        // 32767.4 units and passes, while 327.68 is 32768 units, at or above 32767.5, and is
        // refused. SQL_INT64 has no check here.
        if ((coluna.type == SQL_LONG && (unidades >= INT32_MAX + 0.5L || unidades <= INT32_MIN - 0.5L)) ||
            (coluna.type == SQL_SHORT && (unidades >= INT16_MAX + 0.5L || unidades <= INT16_MIN - 0.5L)))
            naoConverte(textoCelula(c), "um valor dentro do intervalo aceito pela coluna.");
        return Value(v);
    }
    case Genero::Real:
        if (c.tipo == Celula::Tipo::Texto) return Value(importacao::lerNumero(c.texto));
        if (c.tipo == Celula::Tipo::Numero) return Value(c.numero);
        naoConverte(textoCelula(c), "um número válido.");
    case Genero::Data:
        if (c.tipo == Celula::Tipo::Texto) return Value(importacao::lerData(c.texto));
        if (c.tipo == Celula::Tipo::Data) return Value(c.data);
        if (c.tipo == Celula::Tipo::Numero && std::fabs(c.numero) < 2958466) {
            // a date cell without a date format: the day number with its fraction
            const double dias = std::floor(c.numero);
            // Rounding can reach a full day, which is why the date is moved by segundos / 86400.
            // For 10.999999, dias is 10 and 86399.91 seconds round to 86400, giving day 11 at
            // 00:00:00 rather than an hour of 24.
            const long segundos = std::lround((c.numero - dias) * 86400.0);
            DateTime d = DateTime::fromDayNumber(int64_t(dias)).addDays(segundos / 86400);
            const long s = segundos % 86400;
            return Value(DateTime::ofDate(d.year, d.month, d.day, int(s / 3600), int(s / 60 % 60), int(s % 60)));
        }
        naoConverte(textoCelula(c), "uma data válida.");
    case Genero::Logico:
        // Logical columns receive the words TRUE and FALSE as text, whichever kind of cell they
        // come from.
        if (c.tipo == Celula::Tipo::Texto) return Value(importacao::lerBooleano(c.texto) ? "TRUE" : "FALSE");
        if (c.tipo == Celula::Tipo::Numero) return Value(c.numero != 0 ? "TRUE" : "FALSE");
        naoConverte(textoCelula(c), "um valor lógico válido (True ou False).");
    case Genero::Texto: break;
    }
    // Text columns take any kind of cell, written as textoCelula shows it.
    return Value(textoCelula(c));
}

// Repeated names are kept. The upper case does no harm to the later matching, which compares key
// names with fields without regard to case.
std::vector<std::string> separarChave(const std::string& texto) {
    std::vector<std::string> out;
    for (const std::string& p : split(texto, ';')) {
        const std::string t = upperCase(trim(p));
        if (!t.empty()) out.push_back(t);
    }
    return out;
}

std::vector<std::string> linhasContagem(const ContagemImportacao& c) {
    return {"",
            "Registros ....... " + std::to_string(c.lidos),
            "Adicionados ..... " + std::to_string(c.adicionados),
            "Modificados ..... " + std::to_string(c.modificados),
            "Erros ........... " + std::to_string(c.erros)};
}

ContagemImportacao importarLinhas(ToolUi& ui, importacao::Leitor& leitor, Dataset& ds,
                                 const std::vector<Column>& colunas, const OpcoesImportacao& op) {
    if (!ds.active()) erroListaFechada();
    if (ds.readOnly()) throw Error(W("Os registros do comando aberto não podem ser alterados."));

    // file columns -> fields
    std::vector<Campo> campos;
    const auto& cab = leitor.cabecalhos();
    for (size_t i = 0; i < cab.size(); ++i) {
        // Columns without a header, or whose header names no field, are passed over without an
        // error, so a file may carry extra columns.
        if (cab[i].empty()) continue;
        const int f = ds.fieldIndex(cab[i]);
        if (f < 0) continue;
        const std::string& nome = ds.fieldName(f);
        // Checked against the dataset's own spelling: unless nomesSemCaixa is set, a header that
        // differs only in case is ignored.
        if (!op.nomesSemCaixa && nome != cab[i]) continue;
        const Column* tipo = nullptr;
        for (const Column& c : colunas)
            if (equalsIgnoreCase(c.name, nome)) tipo = &c;
        if (!tipo) continue;   // calculated and lookup fields are not written
        bool repetido = false;
        // When two headers name the same field, the first file column feeds it and later ones are
        // ignored.
        for (const Campo& c : campos) repetido = repetido || c.nome == nome;
        if (!repetido) campos.push_back({i, nome, *tipo});
    }

    const bool atualiza = op.modo != ModoImportacao::Adicionar;
    std::vector<size_t> posChave;   // index in `campos` of each key column
    std::unordered_map<std::string, int> indice;   // key text -> row number
    if (atualiza) {
        if (op.chave.empty()) throw Error(W("Informe o Campo Chave: a atualização localiza os registros pela chave."));
        for (const std::string& k : op.chave) {
            if (!ds.hasField(k))
                throw Error(W("O campo chave ") + k + W(" não existe na tabela aberta."));
            // campos.size() stands for "not found". A key column must be among the mapped ones
            // because its value is taken from the converted row.
            size_t p = campos.size();
            for (size_t i = 0; i < campos.size(); ++i)
                if (equalsIgnoreCase(campos[i].nome, k)) p = i;
            if (p == campos.size())
                throw Error(W("O campo chave ") + k + W(" não é uma coluna do arquivo."));
            posChave.push_back(p);
        }
        ds.first();
        while (!ds.eof()) {
            std::string t;
            // The separator after each part keeps composite keys apart: "A" with "BC" and "AB"
            // with "C" would otherwise both read "ABC".
            for (const std::string& k : op.chave) t += textoChave(ds.value(k)) + '\x1F';
            // emplace does not replace an entry, so when several records share a key, the first
            // one in dataset order is the one updated.
            indice.emplace(t, ds.recNo());
            ds.next();
        }
    }

    ContagemImportacao n;
    std::optional<DbError> falha;
    GuardaErros guardaErros(ds, falha);
    GuardaProgresso guardaProgresso(ui, op.titulo, leitor.total());
    std::vector<Celula> celulas;
    std::vector<Value> valores(campos.size());
    long desdeAbertura = 0;
    std::string ultimoErro;
    long linhaUltimoErro = 0;

    // Takes the line number from the reader, so it has to be called before the next row is read.
    // The last message and line are kept for the closing box when the import stops.
    auto erro = [&](const std::string& coluna, const std::string& msg, const DbError* doBanco = nullptr) {
        ++n.erros;
        linhaUltimoErro = leitor.linha();
        ultimoErro = msg;
        const std::string linha =
            "Erro: linha " + std::to_string(leitor.linha()) + (coluna.empty() ? "" : ", coluna " + coluna) + " - " + msg;
        ui.log(linha);
        if (op.registrarFalha) op.registrarFalha(doBanco ? *doBanco : DbError({}, {linha}));
    };

    while (true) {
        bool tem = false;
        try {
            tem = leitor.proxima(celulas);
        } catch (const ConversionError& e) {
            ++n.lidos;
            erro("", e.what());
            if (op.pararNoErro) {
                n.parou = true;
                break;
            }
            if (!ui.progressStep(leitor.linha() - 1, leitor.total()) || ui.cancelado()) {
                n.cancelada = true;
                break;
            }
            continue;
        }
        if (!tem) break;
        ++n.lidos;

        bool ok = true;
        // Stops at the first bad cell, so a row adds at most one error however many of its cells
        // are wrong.
        for (size_t i = 0; i < campos.size() && ok; ++i) {
            // A row may have fewer cells than the header; a missing one is replaced by a default
            // cell instead of being read past the end.
            const Celula& c = campos[i].coluna < celulas.size() ? celulas[campos[i].coluna] : Celula();
            try {
                valores[i] = valorCelula(c, campos[i].tipo);
            } catch (const Error& e) {   // not a number, or out of range ("99999999999999999")
                erro(campos[i].nome, e.what());
                ok = false;
            }
        }

        if (ok) {
            std::string chave;
            // 0 means that no record has the key; in the mode that only appends it stays 0 for
            // each row.
            int achado = 0;
            if (atualiza) {
                for (size_t p : posChave) chave += textoChave(valores[p]) + '\x1F';
                const auto it = indice.find(chave);
                if (it != indice.end()) achado = it->second;
            }
            const bool inserir = achado == 0;
            // Such a row counts only as read, not as an error, so the read total can exceed the
            // sum of the other counters.
            if (inserir && op.modo == ModoImportacao::Atualizar) {
                // key not found: not stored
            } else {
                // Cleared for each row, so that a refused post is not reported with the error of
                // an earlier one.
                falha.reset();
                try {
                    if (inserir) {
                        ds.append();
                    } else {
                        ds.setRecNo(achado);
                        ds.edit();
                    }
                    for (size_t i = 0; i < campos.size(); ++i) ds.setValue(campos[i].nome, valores[i]);
                    if (ds.post()) {
                        if (inserir) {
                            ++n.adicionados;
                            // Makes the new record known to later rows: two file rows with the
                            // same new key give one added and one modified, not two added.
                            if (atualiza) indice.emplace(chave, ds.recNo());
                        } else {
                            ++n.modificados;
                        }
                    } else {
                        if (falha) erro("", mensagemDb(*falha), &*falha);
                        else erro("", W("o registro não foi gravado."));
                        ok = false;
                    }
                } catch (const DbError& e) {
                    // Leaves the edit or insert state, so that the next row can start its own
                    // append or edit.
                    if (ds.state() == DatasetState::Edit || ds.state() == DatasetState::Insert) ds.cancel();
                    erro("", mensagemDb(e), &e);
                    ok = false;
                } catch (const Error& e) {
                    if (ds.state() == DatasetState::Edit || ds.state() == DatasetState::Insert) ds.cancel();
                    erro("", e.what());
                    ok = false;
                }
            }
        }
        if (!ok && op.pararNoErro) {
            n.parou = true;
            break;
        }
        // Not done in the modes that update, since reopening could make the row numbers in indice
        // point to other records. Rows with a bad cell or a refused post count towards the
        // interval too.
        if (op.reabrirACada > 0 && !atualiza && ++desdeAbertura >= op.reabrirACada) {
            ds.close();
            ds.open();
            desdeAbertura = 0;
        }
        // Asked after the row is finished, so cancelling does not cut a row in half; rows already
        // posted are not undone here.
        if (!ui.progressStep(leitor.linha() - 1, leitor.total()) || ui.cancelado()) {
            n.cancelada = true;
            break;
        }
    }
    if (n.cancelada) {
        // The larger number is used so that the line never shows more rows read than the total.
        ui.log(linhaCancelado(n.lidos, std::max(n.lidos, leitor.total())));
        ui.parou();
    }

    // Stopping and cancelling exclude each other, as each leaves the loop at once. A cancelled
    // import with failed rows still gets the warning below.
    if (n.parou) {
        ui.message(BoxKind::Error, W("A importação parou na linha ") + std::to_string(linhaUltimoErro) + ":\r" + ultimoErro);
    } else if (n.erros > 0) {
        ui.message(BoxKind::Warning,
                   n.erros == 1 ? W("1 linha não pôde ser importada; veja a linha de erro no registro.")
                                : std::to_string(n.erros) + W(" linhas não puderam ser importadas; veja as linhas de erro no registro."));
    }
    return n;
}

}  // namespace mk
