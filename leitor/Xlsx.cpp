// .xlsx (Office Open XML): the package relationships lead to the workbook, its first sheet, the
// shared strings and the styles; the sheet is read as a stream of rows.
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "leitor/Leitores.h"
#include "leitor/Pacote.h"
#include "leitor/Tempo.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::leitor {

namespace {

using importacao::Celula;
namespace canal = importacao::canal;

constexpr uint64_t kParteMenor = 64ull << 20;     // relationships, workbook, styles
constexpr uint64_t kTextos = 512ull << 20;        // shared strings
constexpr uint64_t kFolha = 4ull << 30;           // the sheet

// "xl/workbook.xml" + "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml"; "/xl/x" -> "xl/x".
std::string resolver(const std::string& origem, const std::string& alvo) {
    std::string base;
    if (!alvo.empty() && alvo[0] == '/') base = alvo.substr(1);
    else base = origem.substr(0, origem.rfind('/') + 1) + alvo;
    std::vector<std::string> partes;
    for (const std::string& p : split(base, '/')) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            if (!partes.empty()) partes.pop_back();
        } else {
            partes.push_back(p);
        }
    }
    std::string out;
    for (const std::string& p : partes) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string relsDe(const std::string& parte) {
    const size_t b = parte.rfind('/') + 1;
    return parte.substr(0, b) + "_rels/" + parte.substr(b) + ".rels";
}

bool terminaCom(const std::string& s, const char* fim) {
    const size_t n = std::strlen(fim);
    return s.size() >= n && s.compare(s.size() - n, n, fim) == 0;
}

struct Relacao {
    std::string tipo, alvo;
    bool externo = false;
};

class Relacoes : public Xml {
public:
    std::map<std::string, Relacao> porId;

protected:
    void inicio(const char* nome, const char** atts) override {
        if (std::strcmp(nome, "Relationship") != 0) return;
        const char* id = atributo(atts, "Id");
        const char* tipo = atributo(atts, "Type");
        const char* alvo = atributo(atts, "Target");
        const char* modo = atributo(atts, "TargetMode");
        if (id && alvo)
            porId[id] = {tipo ? tipo : "", alvo, modo && std::strcmp(modo, "External") == 0};
    }
    void fim(const char*) override {}
};

std::map<std::string, Relacao> relacoes(const Pacote& p, const std::string& parte) {
    Relacoes r;
    if (p.tem(parte)) p.analisar(parte, r, kParteMenor);
    return std::move(r.porId);
}

class LivroXml : public Xml {
public:
    std::string primeiraFolha;   // r:id
    bool data1904 = false;
    int folhas = 0;

protected:
    void inicio(const char* nome, const char** atts) override {
        if (std::strcmp(nome, "workbookPr") == 0) {
            const char* d = atributo(atts, "date1904");
            data1904 = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
        } else if (std::strcmp(nome, "sheet") == 0) {
            ++folhas;
            const char* id = atributo(atts, "id");
            if (primeiraFolha.empty() && id) primeiraFolha = id;
        }
    }
    void fim(const char* nome) override {
        if (std::strcmp(nome, "sheets") == 0) parar();
    }
};

// Shared strings: each <si> is its <t>, or its rich text runs' <t> joined; phonetic runs left out.
class TextosXml : public Xml {
public:
    std::vector<std::string> textos;

protected:
    void inicio(const char* nome, const char**) override {
        if (std::strcmp(nome, "si") == 0) {
            atual_.clear();
            dentroSi_ = true;
        } else if (std::strcmp(nome, "rPh") == 0) {
            ++fonetico_;
        } else if (std::strcmp(nome, "t") == 0 && dentroSi_ && fonetico_ == 0) {
            emT_ = true;
        }
    }
    void fim(const char* nome) override {
        if (std::strcmp(nome, "si") == 0) {
            textos.push_back(textoCelula(atual_));
            dentroSi_ = false;
        } else if (std::strcmp(nome, "rPh") == 0) {
            --fonetico_;
        } else if (std::strcmp(nome, "t") == 0) {
            emT_ = false;
        }
    }
    void texto(const char* s, int n) override {
        if (emT_) atual_.append(s, size_t(n));
    }

private:
    std::string atual_;
    bool dentroSi_ = false, emT_ = false;
    int fonetico_ = 0;
};

class EstilosXml : public Xml {
public:
    std::map<int, std::string> formatos;   // custom number formats
    std::vector<int> xfs;                  // cellXfs: number format of each style

protected:
    void inicio(const char* nome, const char** atts) override {
        if (std::strcmp(nome, "numFmt") == 0) {
            const char* id = atributo(atts, "numFmtId");
            const char* codigo = atributo(atts, "formatCode");
            if (id && codigo) formatos[std::atoi(id)] = codigo;
        } else if (std::strcmp(nome, "cellXfs") == 0) {
            emXfs_ = true;
        } else if (emXfs_ && std::strcmp(nome, "xf") == 0) {
            const char* id = atributo(atts, "numFmtId");
            xfs.push_back(id ? std::atoi(id) : 0);
        }
    }
    void fim(const char* nome) override {
        if (std::strcmp(nome, "cellXfs") == 0) emXfs_ = false;
    }

private:
    bool emXfs_ = false;
};

// Whether a number format shows a date or a time: the built-in ones, or a code with a date or
// time part outside quotes, escapes and brackets (elapsed [h] [m] [s] count).
bool formatoDeData(int id, const std::string& codigo) {
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (codigo.empty()) return false;
    const std::string secao = codigo.substr(0, codigo.find(';'));
    for (size_t i = 0; i < secao.size(); ++i) {
        const char c = secao[i];
        if (c == '"') {
            const size_t f = secao.find('"', i + 1);
            if (f == std::string::npos) break;
            i = f;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const size_t f = secao.find(']', i + 1);
            if (f == std::string::npos) break;
            const std::string dentro = lowerCase(secao.substr(i + 1, f - i - 1));
            if (!dentro.empty() && dentro.find_first_not_of(dentro[0]) == std::string::npos &&
                (dentro[0] == 'h' || dentro[0] == 'm' || dentro[0] == 's'))
                return true;
            i = f;
        } else {
            const char l = char(std::tolower(static_cast<unsigned char>(c)));
            if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') return true;
        }
    }
    return false;
}

// "AB12" -> column 28, row 12 (either may be absent: 0).
bool referencia(const char* r, uint32_t& coluna, uint32_t& linha) {
    coluna = linha = 0;
    const char* p = r;
    while (*p >= 'A' && *p <= 'Z') {
        coluna = coluna * 26 + uint32_t(*p - 'A' + 1);
        if (coluna > canal::kMaxColunas) return false;
        ++p;
    }
    while (*p >= '0' && *p <= '9') {
        linha = linha * 10 + uint32_t(*p - '0');
        if (linha > canal::kMaxLinhas) return false;
        ++p;
    }
    return *p == '\0';
}

bool numeroXml(const std::string& t, double& v) {
    const char* b = t.data();
    const char* e = b + t.size();
    while (b < e && (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n' || e[-1] == '\r')) --e;
    if (b < e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

class FolhaXml : public Xml {
public:
    FolhaXml(const std::string& arquivo, canal::Escritor& saida, const std::vector<std::string>& textos,
             const std::vector<bool>& estiloData, bool data1904)
        : arquivo_(arquivo), saida_(saida), textos_(textos), estiloData_(estiloData), data1904_(data1904) {}

    uint32_t ultimaLinha = 0;   // last row with a cell
    bool viuDados = false;

protected:
    void inicio(const char* nome, const char** atts) override {
        if (!emDados_) {
            if (std::strcmp(nome, "sheetData") == 0) emDados_ = viuDados = true;
            return;
        }
        if (std::strcmp(nome, "row") == 0) {
            uint32_t n = linha_ + 1;
            if (const char* r = atributo(atts, "r")) {
                n = 0;
                if (!referencia(r, coluna_, n) || coluna_ != 0 || n == 0) danificado(arquivo_, "número de linha inválido ou além do limite");
            }
            if (n <= linha_ || n > canal::kMaxLinhas) danificado(arquivo_, "linhas fora de ordem ou além do limite");
            linha_ = n;
            coluna_ = 0;
            celulas_.clear();
            erro_.clear();
        } else if (std::strcmp(nome, "c") == 0) {
            uint32_t col = coluna_ + 1, lin = linha_;
            if (const char* r = atributo(atts, "r")) {
                if (!referencia(r, col, lin) || col == 0 || lin != linha_)
                    danificado(arquivo_, std::string("referência de célula inválida (") + r + ")");
            }
            if (col <= coluna_ || col > canal::kMaxColunas) danificado(arquivo_, "colunas fora de ordem ou além do limite");
            coluna_ = col;
            const char* t = atributo(atts, "t");
            tipo_ = t ? t : "n";
            const char* s = atributo(atts, "s");
            estilo_ = s ? std::atol(s) : 0;
            valor_.clear();
            temValor_ = false;
        } else if (std::strcmp(nome, "v") == 0) {
            emTexto_ = true;
            temValor_ = true;
        } else if (std::strcmp(nome, "rPh") == 0) {
            ++fonetico_;
        } else if (std::strcmp(nome, "t") == 0 && fonetico_ == 0) {
            emTexto_ = true;
            temValor_ = true;
        }
    }

    void fim(const char* nome) override {
        if (!emDados_) return;
        if (std::strcmp(nome, "v") == 0 || std::strcmp(nome, "t") == 0) {
            emTexto_ = false;
        } else if (std::strcmp(nome, "rPh") == 0) {
            --fonetico_;
        } else if (std::strcmp(nome, "c") == 0) {
            celula();
        } else if (std::strcmp(nome, "row") == 0) {
            fimLinha();
        } else if (std::strcmp(nome, "sheetData") == 0) {
            emDados_ = false;
            parar();   // what follows (merged areas, page setup) is not needed
        }
    }

    void texto(const char* s, int n) override {
        if (emTexto_) {
            if (valor_.size() + size_t(n) > canal::kMaxTexto) danificado(arquivo_, "uma célula excede o tamanho aceito");
            valor_.append(s, size_t(n));
        }
    }

private:
    void celula() {
        if (!temValor_ || tipo_ == "e") return;
        if (largura_ && coluna_ > largura_) return;   // after the last header: not read
        Celula c;
        if (tipo_ == "s") {
            double i = -1;
            if (!numeroXml(valor_, i) || i < 0 || i >= double(textos_.size()) || i != std::floor(i))
                danificado(arquivo_, "referência a um texto compartilhado que não existe");
            c = Celula::deTexto(textos_[size_t(i)]);
        } else if (tipo_ == "str" || tipo_ == "inlineStr") {
            c = Celula::deTexto(textoCelula(valor_));
        } else if (tipo_ == "b") {
            c = Celula::deNumero(trim(valor_) == "1" || trim(valor_) == "true" ? 1 : 0);
        } else if (tipo_ == "d") {
            DateTime d;
            if (!dataIso(trim(valor_), d)) return erroCelula("data inválida");
            c = Celula::deData(d);
        } else {
            if (trim(valor_).empty()) return;
            double v;
            if (!numeroXml(valor_, v)) return erroCelula("número inválido");
            if (estilo_ >= 0 && size_t(estilo_) < estiloData_.size() && estiloData_[size_t(estilo_)]) {
                DateTime d;
                if (!dataSerial(v, data1904_, d)) return erroCelula("data inválida");
                c = Celula::deData(d);
            } else {
                c = Celula::deNumero(v);
            }
        }
        if (celulas_.size() < coluna_) celulas_.resize(coluna_);
        celulas_[coluna_ - 1] = std::move(c);
    }

    void erroCelula(const char* oQue) {
        if (erro_.empty()) erro_ = W(oQue) + W(" na coluna ") + std::to_string(coluna_);
    }

    void fimLinha() {
        if (!erro_.empty()) {
            saida_.erroLinha(linha_, erro_);
            ultimaLinha = linha_;
            return;
        }
        size_t n = celulas_.size();
        while (n > 0 && celulas_[n - 1].vazia()) --n;
        if (linha_ == 1) largura_ = uint32_t(std::max<size_t>(n, 1));
        if (n == 0) return;
        celulas_.resize(n);
        enviarLinha(arquivo_, saida_, enviadas_, linha_, celulas_);
        ultimaLinha = linha_;
    }

    const std::string& arquivo_;
    canal::Escritor& saida_;
    const std::vector<std::string>& textos_;
    const std::vector<bool>& estiloData_;
    bool data1904_;
    bool emDados_ = false, emTexto_ = false, temValor_ = false;
    int fonetico_ = 0;
    uint32_t linha_ = 0, coluna_ = 0, largura_ = 0;
    std::string tipo_, valor_, erro_;
    long estilo_ = 0;
    std::vector<Celula> celulas_;
    long long enviadas_ = 0;
};

}  // namespace

void lerXlsx(const std::string& arquivo, canal::Escritor& saida) {
    Pacote p(arquivo);
    if (p.tem("EncryptedPackage"))
        throw FileError(W("O arquivo ") + nomeArquivo(arquivo) +
                        W(" está protegido por senha (criptografado) e não pode ser lido."));
    std::string livro = "xl/workbook.xml";
    for (const auto& [id, r] : relacoes(p, "_rels/.rels"))
        if (terminaCom(r.tipo, "/officeDocument") && !r.externo) livro = resolver("", r.alvo);
    if (!p.tem(livro)) danificado(arquivo, "falta a pasta de trabalho (" + livro + ")");
    LivroXml lx;
    p.analisar(livro, lx, kParteMenor);
    if (lx.primeiraFolha.empty()) danificado(arquivo, "a pasta de trabalho não tem nenhuma planilha");
    const auto rels = relacoes(p, relsDe(livro));
    const auto folha = rels.find(lx.primeiraFolha);
    if (folha == rels.end() || folha->second.externo) danificado(arquivo, "falta a primeira planilha");
    const std::string parteFolha = resolver(livro, folha->second.alvo);
    if (!p.tem(parteFolha)) danificado(arquivo, "falta a primeira planilha (" + parteFolha + ")");

    TextosXml tx;
    EstilosXml ex;
    for (const auto& [id, r] : rels) {
        if (r.externo) continue;
        const std::string parte = resolver(livro, r.alvo);
        if (terminaCom(r.tipo, "/sharedStrings") && p.tem(parte)) p.analisar(parte, tx, kTextos);
        else if (terminaCom(r.tipo, "/styles") && p.tem(parte)) p.analisar(parte, ex, kParteMenor);
    }
    std::vector<bool> estiloData;
    for (int id : ex.xfs) {
        const auto f = ex.formatos.find(id);
        estiloData.push_back(formatoDeData(id, f == ex.formatos.end() ? std::string() : f->second));
    }
    FolhaXml fx(arquivo, saida, tx.textos, estiloData, lx.data1904);
    p.analisar(parteFolha, fx, kFolha);
    if (!fx.viuDados) danificado(arquivo, "a primeira planilha não tem dados (sheetData)");
    saida.total(fx.ultimaLinha > 1 ? fx.ultimaLinha - 1 : 0);
}

}  // namespace mk::leitor
