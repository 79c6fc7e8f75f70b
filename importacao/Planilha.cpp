#include "importacao/Planilha.h"

#include <freexl.h>

#include <cstdio>
#include <fstream>

#include "util/Errors.h"
#include "util/Text.h"

namespace mk::importacao {

namespace {

std::string nomeArquivo(const std::string& arquivo) { return "'" + utf8ToWin1252(arquivo) + "'"; }

[[noreturn]] void falhaXls(const std::string& arquivo, int codigo) {
    const std::string nome = nomeArquivo(arquivo);
    switch (codigo) {
    case FREEXL_FILE_NOT_FOUND:
        throw FileError(W("O arquivo ") + nome + W(" não foi encontrado ou não pode ser lido."));
    case FREEXL_INSUFFICIENT_MEMORY:
        throw FileError(W("Memória insuficiente para ler o arquivo ") + nome + ".");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
    case FREEXL_BIFF_INVALID_BOF:
        throw FileError(W("O arquivo ") + nome + W(" não é uma planilha do Excel (.xls)."));
    default:
        throw FileError(W("O arquivo ") + nome + W(" está danificado e não pode ser lido (código ") +
                        std::to_string(codigo) + ").");
    }
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as FreeXL gives date and time cells.
bool dataFreeXl(const char* t, int tipo, DateTime& d) {
    int y = 0, m = 0, dd = 0, hh = 0, mi = 0, ss = 0;
    if (!t) return false;
    if (tipo == FREEXL_CELL_DATE) {
        if (std::sscanf(t, "%d-%d-%d", &y, &m, &dd) != 3) return false;
    } else if (tipo == FREEXL_CELL_DATETIME) {
        if (std::sscanf(t, "%d-%d-%d %d:%d:%d", &y, &m, &dd, &hh, &mi, &ss) != 6) return false;
    } else {
        if (std::sscanf(t, "%d:%d:%d", &hh, &mi, &ss) != 3) return false;
        y = 1899, m = 12, dd = 30;
    }
    if (!DateTime::isValidDate(y, m, dd) || hh < 0 || hh > 23 || mi < 0 || mi > 59 || ss < 0 || ss > 59) return false;
    d = DateTime::ofDate(y, m, dd, hh, mi, ss);
    return true;
}

class LeitorXls : public Leitor {
public:
    explicit LeitorXls(const std::string& arquivo) : arquivo_(arquivo) {
        {
            // a Compound File starts with its signature
            std::ifstream in(arquivo, std::ios::binary);
            char assinatura[8] = {};
            if (in && !in.read(assinatura, 8))
                throw FileError(W("O arquivo ") + nomeArquivo(arquivo) + W(" não é uma planilha do Excel (.xls)."));
            if (in && std::string(assinatura, 8) != std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
                throw FileError(W("O arquivo ") + nomeArquivo(arquivo) + W(" não é uma planilha do Excel (.xls)."));
        }
        int rc = freexl_open(arquivo.c_str(), &h_);
        if (rc != FREEXL_OK) {
            fechar();
            falhaXls(arquivo, rc);
        }
        unsigned info = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
            fechar();
            throw FileError(W("O arquivo ") + nomeArquivo(arquivo) +
                            W(" está protegido por senha (criptografado) e não pode ser lido."));
        }
        unsigned folhas = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_SHEET_COUNT, &folhas) != FREEXL_OK || folhas == 0) {
            fechar();
            throw FileError(W("O arquivo ") + nomeArquivo(arquivo) + W(" não contém nenhuma planilha ou está danificado."));
        }
        rc = freexl_select_active_worksheet(h_, 0);
        if (rc == FREEXL_OK) rc = freexl_worksheet_dimensions(h_, &linhas_, &colunas_);
        if (rc != FREEXL_OK) {
            fechar();
            falhaXls(arquivo, rc);
        }
        if (linhas_ > 0) {
            for (unsigned short c = 0; c < colunas_; ++c) {
                const Celula cel = celula(0, c);
                cabecalhos_.push_back(cel.tipo == Celula::Tipo::Texto ? trim(cel.texto) : std::string());
            }
        }
        total_ = linhas_ > 1 ? long(linhas_ - 1) : 0;
    }
    ~LeitorXls() override { fechar(); }

    bool proxima(std::vector<Celula>& celulas) override {
        while (proxima_ < linhas_) {
            const unsigned r = proxima_++;
            linha_ = long(r) + 1;
            celulas.assign(cabecalhos_.size(), Celula());
            bool algo = false;
            for (unsigned short c = 0; c < colunas_; ++c) {
                celulas[c] = celula(r, c);
                algo = algo || !celulas[c].vazia();
            }
            if (algo) return true;
        }
        return false;
    }

private:
    Celula celula(unsigned r, unsigned short c) const {
        FreeXL_CellValue v;
        const int rc = freexl_get_cell_value(h_, r, c, &v);
        if (rc != FREEXL_OK)
            throw ConversionError(W("célula ilegível na coluna ") + std::to_string(c + 1) + W(" (código ") +
                                  std::to_string(rc) + ")");
        switch (v.type) {
        case FREEXL_CELL_INT: return Celula::deNumero(v.value.int_value);
        case FREEXL_CELL_DOUBLE: return Celula::deNumero(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: return Celula::deTexto(v.value.text_value ? utf8ToWin1252(v.value.text_value) : "");
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: {
            DateTime d;
            if (!dataFreeXl(v.value.text_value, v.type, d))
                throw ConversionError(W("data inválida na coluna ") + std::to_string(c + 1));
            return Celula::deData(d);
        }
        default: return {};
        }
    }

    void fechar() {
        if (h_) freexl_close(h_);
        h_ = nullptr;
    }

    std::string arquivo_;
    const void* h_ = nullptr;
    unsigned linhas_ = 0;
    unsigned short colunas_ = 0;
    unsigned proxima_ = 1;
};

class LeitorTexto : public Leitor {
public:
    explicit LeitorTexto(const std::string& arquivo) {
        in_.open(arquivo, std::ios::binary);
        if (!in_) throw FileError(W("O arquivo ") + nomeArquivo(arquivo) + W(" não foi encontrado ou não pode ser lido."));
        // first pass: the number of lines after the header
        long linhas = 0;
        char buf[65536];
        bool pendente = false;
        while (in_.read(buf, sizeof buf) || in_.gcount() > 0) {
            const std::streamsize n = in_.gcount();
            for (std::streamsize i = 0; i < n; ++i)
                if (buf[i] == '\n') ++linhas;
            pendente = buf[n - 1] != '\n';
        }
        if (pendente) ++linhas;
        total_ = linhas > 1 ? linhas - 1 : 0;
        in_.clear();
        in_.seekg(0);
        linha_ = 0;
        std::string cab;
        if (lerLinha(cab)) {
            if (cab.size() >= 3 && cab.compare(0, 3, "\xEF\xBB\xBF") == 0) cab.erase(0, 3);
            for (std::string& h : separarCampos(cab)) cabecalhos_.push_back(trim(h));
        }
    }

    bool proxima(std::vector<Celula>& celulas) override {
        std::string l;
        while (lerLinha(l)) {
            if (l.empty()) continue;
            std::vector<std::string> campos = separarCampos(l);
            celulas.assign(cabecalhos_.size(), Celula());
            bool algo = false;
            for (size_t i = 0; i < campos.size() && i < celulas.size(); ++i) {
                if (!campos[i].empty()) celulas[i] = Celula::deTexto(std::move(campos[i]));
                algo = algo || !celulas[i].vazia();
            }
            if (algo) return true;
        }
        return false;
    }

private:
    bool lerLinha(std::string& l) {
        if (!std::getline(in_, l)) return false;
        ++linha_;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        return true;
    }

    std::ifstream in_;
};

}  // namespace

std::vector<std::string> separarCampos(const std::string& linha) {
    std::vector<std::string> campos;
    size_t i = 0;
    const size_t n = linha.size();
    while (true) {
        std::string campo;
        if (i < n && linha[i] == '"') {
            ++i;
            bool fechado = false;
            while (i < n) {
                if (linha[i] == '"') {
                    if (i + 1 < n && linha[i + 1] == '"') {
                        campo += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    fechado = true;
                    break;
                }
                campo += linha[i++];
            }
            if (!fechado) throw ConversionError(W("aspas sem fechamento no campo ") + std::to_string(campos.size() + 1));
            if (i < n && linha[i] != '\t')
                throw ConversionError(W("texto depois das aspas no campo ") + std::to_string(campos.size() + 1));
        } else {
            const size_t fim = linha.find('\t', i);
            campo = linha.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
            i = fim == std::string::npos ? n : fim;
        }
        campos.push_back(std::move(campo));
        if (i >= n) break;
        ++i;   // the tab
        if (i == n) {
            campos.emplace_back();
            break;
        }
    }
    return campos;
}

std::unique_ptr<Leitor> abrirXls(const std::string& arquivo) { return std::make_unique<LeitorXls>(arquivo); }

std::unique_ptr<Leitor> abrirTexto(const std::string& arquivo) { return std::make_unique<LeitorTexto>(arquivo); }

}  // namespace mk::importacao
