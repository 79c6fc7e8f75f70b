// .ods (OpenDocument spreadsheet): content.xml read as a stream; the first table's rows, with
// repeated rows and columns as the file says and cells covered by a merge left empty.
#include <charconv>
#include <cmath>
#include <cstring>

#include "leitor/Leitores.h"
#include "leitor/Pacote.h"
#include "leitor/Tempo.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::leitor {

namespace {

using importacao::Celula;
namespace canal = importacao::canal;

constexpr uint64_t kConteudo = 4ull << 30;

bool ehEspaco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Gathers a cell's type, value and text between its start and end tags, converts it in fimCelula
// and sends the finished row in fimLinha. coluna_ is the zero-based column of the current cell,
// linha_ the number of rows already passed, and largura_ the width fixed by row 1, 0 until then.
class ConteudoXml : public Xml {
public:
    ConteudoXml(const std::string& arquivo, canal::Escritor& saida) : arquivo_(arquivo), saida_(saida) {}
    bool achouTabela = false;
    uint32_t ultimaLinha = 0;

protected:
    void inicio(const char* nome, const char** atts) override {
        // Elements ahead of the first table are passed over. dentro_ is not reset, because the end
        // of that table stops the parser.
        if (!dentro_) {
            if (std::strcmp(nome, "table") == 0) dentro_ = achouTabela = true;
            return;
        }
        // ignorar_ is a depth: elements nested in the skipped one raise it, fim lowers it, and at
        // 0 the skipped element itself has closed.
        if (ignorar_ > 0) {
            ++ignorar_;
            return;
        }
        if (std::strcmp(nome, "table") == 0 || std::strcmp(nome, "annotation") == 0 ||
            (emCelula_ && coberta_)) {
            ignorar_ = 1;   // a table inside a cell, a comment, or the hidden content of a covered cell
            return;
        }
        if (std::strcmp(nome, "table-row") == 0) {
            // Per-row state starts afresh here; linha_ and largura_ carry on from row to row.
            repLinhas_ = repeticao(atts, "number-rows-repeated", canal::kMaxLinhas);
            coluna_ = 0;
            celulas_.clear();
            erro_.clear();
        } else if (std::strcmp(nome, "table-cell") == 0 || std::strcmp(nome, "covered-table-cell") == 0) {
            emCelula_ = true;
            coberta_ = std::strcmp(nome, "covered-table-cell") == 0;
            repColunas_ = repeticao(atts, "number-columns-repeated", canal::kMaxColunas);
            texto_.clear();
            paragrafos_ = 0;
            tipo_.clear();
            valor_.clear();
            temTextoAtributo_ = false;
            // A covered cell keeps an empty type and value but still takes up its columns, so the
            // cells after it stay in place.
            if (!coberta_) {
                const char* t = atributo(atts, "value-type");
                tipo_ = t ? t : "";
                const char* v = nullptr;
                if (tipo_ == "float" || tipo_ == "percentage" || tipo_ == "currency") v = atributo(atts, "value");
                else if (tipo_ == "date") v = atributo(atts, "date-value");
                else if (tipo_ == "time") v = atributo(atts, "time-value");
                else if (tipo_ == "boolean") v = atributo(atts, "boolean-value");
                else if (tipo_ == "string") {
                    // When present, the attribute wins over the paragraphs, even if it is empty;
                    // the flag tells an empty attribute from a missing one.
                    v = atributo(atts, "string-value");
                    temTextoAtributo_ = v != nullptr;
                }
                valor_ = v ? v : "";
            }
        } else if (emCelula_ && std::strcmp(nome, "p") == 0) {
            // Paragraphs are joined by a line break. Counting them, rather than testing texto_,
            // keeps the break after an empty first paragraph.
            if (paragrafos_++ > 0) texto_ += '\n';
            emParagrafo_ = true;
            espacoAnterior_ = true;   // leading white space of a paragraph is dropped
        } else if (emParagrafo_ && std::strcmp(nome, "s") == 0) {
            const char* c = atributo(atts, "c");
            const long n = c ? std::atol(c) : 1;
            // atol gives 0 for text that is no number, so such a count yields one space; a huge
            // count yields 1000.
            texto_.append(size_t(std::clamp(n, 1L, 1000L)), ' ');
            // These spaces are explicit and do not merge with white space that follows in the
            // text.
            espacoAnterior_ = false;
            limitarTexto();
        } else if (emParagrafo_ && std::strcmp(nome, "tab") == 0) {
            texto_ += '\t';
            espacoAnterior_ = false;
        } else if (emParagrafo_ && std::strcmp(nome, "line-break") == 0) {
            texto_ += '\n';
            espacoAnterior_ = false;
        }
    }

    void fim(const char* nome) override {
        if (!dentro_) return;
        if (ignorar_ > 0) {
            --ignorar_;
            return;
        }
        if (std::strcmp(nome, "p") == 0) {
            emParagrafo_ = false;
        } else if (std::strcmp(nome, "table-cell") == 0 || std::strcmp(nome, "covered-table-cell") == 0) {
            fimCelula();
            emCelula_ = false;
        } else if (std::strcmp(nome, "table-row") == 0) {
            fimLinha();
        } else if (std::strcmp(nome, "table") == 0) {
            parar();   // only the first table
        }
    }

    // Each run of white space becomes one space, so "a", two spaces, a newline and "b" give "a b".
    // The parser may deliver one paragraph in several calls, so espacoAnterior_ is a member and a
    // run split between two calls still gives one space.
    void texto(const char* s, int n) override {
        if (!emParagrafo_ || ignorar_ > 0) return;
        int i = 0;
        while (i < n) {
            int j = i;
            while (j < n && !ehEspaco(s[j])) ++j;
            if (j > i) {
                texto_.append(s + i, size_t(j - i));
                espacoAnterior_ = false;
            }
            if (j < n) {
                if (!espacoAnterior_) texto_ += ' ';
                espacoAnterior_ = true;
                ++j;
            }
            i = j;
        }
        // Checked on each call, so a cell is refused while it grows and not after it has filled
        // memory.
        limitarTexto();
    }

private:
    // A missing attribute means 1. The whole value must be a number from 1 to maximo: "0", "-2"
    // and "3x" are refused.
    uint32_t repeticao(const char** atts, const char* nome, uint32_t maximo) {
        const char* r = atributo(atts, nome);
        if (!r) return 1;
        uint32_t v = 0;
        const auto res = std::from_chars(r, r + std::strlen(r), v);
        if (res.ec != std::errc() || *res.ptr != '\0' || v == 0 || v > maximo)
            danificado(arquivo_, std::string("repetição inválida (") + nome + "=\"" + r + "\")");
        return v;
    }

    void limitarTexto() {
        if (texto_.size() > canal::kMaxTexto) danificado(arquivo_, "uma célula excede o tamanho aceito");
    }

    void erroCelula(const char* oQue) {
        // The first error of a row is kept. Columns are named from 1, so coluna_ 2 is reported as
        // 3.
        if (erro_.empty()) erro_ = W(oQue) + W(" na coluna ") + std::to_string(coluna_ + 1);
    }

    void fimCelula() {
        Celula c;
        // While row 1 is read the width is unknown and the general maximum applies.
        const uint32_t limite = largura_ ? largura_ : canal::kMaxColunas;
        if (!coberta_ && coluna_ < limite) {   // cells after the last header are not read
            if (tipo_ == "float" || tipo_ == "percentage" || tipo_ == "currency") {
                double v = 0;
                const std::string t = trim(valor_);
                const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
                // The whole text must be one finite number: "12x" fails on the leftover character,
                // "inf" on isfinite.
                if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) erroCelula("número inválido");
                else c = Celula::deNumero(v);
            } else if (tipo_ == "date") {
                DateTime d;
                if (!dataIso(trim(valor_), d)) erroCelula("data inválida");
                else c = Celula::deData(d);
            } else if (tipo_ == "time") {
                DateTime d;
                if (!duracaoIso(trim(valor_), d)) erroCelula("hora inválida");
                else c = Celula::deData(d);
            } else if (tipo_ == "boolean") {
                // Booleans become the numbers 1 and 0; a value other than "true" or "1" counts as
                // 0.
                c = Celula::deNumero(trim(valor_) == "true" || trim(valor_) == "1" ? 1 : 0);
            } else if (tipo_ == "string") {
                c = Celula::deTexto(textoCelula(temTextoAtributo_ ? valor_ : texto_, false));
            } else if (!texto_.empty()) {
                c = Celula::deTexto(textoCelula(texto_, false));
            }
        }
        // Empty cells are not stored, they just move coluna_ on, so a long repeated filler at the
        // end of a row costs nothing. Cells past the limit arrive here empty as well.
        if (!c.vazia()) {
            if (coluna_ + repColunas_ > canal::kMaxColunas) danificado(arquivo_, "as dimensões da planilha são absurdas");
            // With coluna_ 2, a repeat of 3 and a limit of 4, ate is 4 and the cell is copied to
            // indexes 2 and 3.
            const uint32_t ate = std::min(coluna_ + repColunas_, limite);
            if (ate > coluna_) {
                if (celulas_.size() < ate) celulas_.resize(ate);
                for (uint32_t k = coluna_; k < ate; ++k) celulas_[k] = c;
            }
        }
        // Held at one past the maximum, so that many repeated empty cells cannot overflow the
        // counter.
        coluna_ = std::min(coluna_ + repColunas_, canal::kMaxColunas + 1);
    }

    void fimLinha() {
        size_t n = celulas_.size();
        while (n > 0 && celulas_[n - 1].vazia()) --n;
        // An empty row is not sent but counts in linha_, so later rows keep their numbers. A
        // repeat that runs past the last row is capped here, whereas below, with content, it is
        // refused.
        if (n == 0 && erro_.empty()) {
            if (linha_ == 0 && largura_ == 0) largura_ = 1;   // an empty header row: no column is read
            linha_ = std::min(linha_ + repLinhas_, canal::kMaxLinhas);
            return;
        }
        if (linha_ + repLinhas_ > canal::kMaxLinhas) danificado(arquivo_, "as dimensões da planilha são absurdas");
        celulas_.resize(n);
        // A repeated row is sent once per repeat under its own number: with linha_ at 4 and
        // repLinhas_ at 3, rows 5, 6 and 7.
        for (uint32_t k = 0; k < repLinhas_; ++k) {
            ++linha_;
            // n excludes trailing empty cells, so the width ends at the last filled header. It is
            // at least 1, since 0 means not yet fixed and row 1 may hold nothing but an error.
            if (linha_ == 1) largura_ = uint32_t(std::max<size_t>(n, 1));
            if (!erro_.empty()) {
                saida_.erroLinha(linha_, erro_);
            } else {
                enviarLinha(arquivo_, saida_, enviadas_, linha_, celulas_);
            }
        }
        // Taken from rows with content or an error, so empty rows at the end of the sheet do not
        // enter the total.
        ultimaLinha = linha_;
    }

    // Held by reference: both the name and the stream must outlive this object.
    const std::string& arquivo_;
    canal::Escritor& saida_;
    bool dentro_ = false, emCelula_ = false, coberta_ = false, emParagrafo_ = false, espacoAnterior_ = false;
    bool temTextoAtributo_ = false;
    int ignorar_ = 0, paragrafos_ = 0;
    uint32_t linha_ = 0, coluna_ = 0, largura_ = 0, repLinhas_ = 1, repColunas_ = 1;
    std::string tipo_, valor_, texto_, erro_;
    std::vector<Celula> celulas_;
    long long enviadas_ = 0;
};

}  // namespace

void lerOds(const std::string& arquivo, canal::Escritor& saida) {
    Pacote p(arquivo);
    if (p.tem("META-INF/manifest.xml")) {
        const std::string manifesto = p.ler("META-INF/manifest.xml", 16u << 20);
        // OpenDocument encrypts the parts themselves and says so in the manifest, so the zip
        // entries do not show it. Checked before content.xml, which would otherwise be reported as
        // invalid XML.
        if (manifesto.find("encryption-data") != std::string::npos)
            throw FileError(W("O arquivo ") + nomeArquivo(arquivo) +
                            W(" está protegido por senha (criptografado) e não pode ser lido."));
    }
    if (!p.tem("content.xml")) danificado(arquivo, "falta o conteúdo (content.xml)");
    ConteudoXml cx(arquivo, saida);
    p.analisar("content.xml", cx, kConteudo);
    if (!cx.achouTabela) danificado(arquivo, "o documento não tem nenhuma planilha");
    // Sent after the rows, because a single pass knows the last one at its end. With row 10 as the
    // last, the total is 9, the header left out.
    saida.total(cx.ultimaLinha > 1 ? cx.ultimaLinha - 1 : 0);
}

}  // namespace mk::leitor
