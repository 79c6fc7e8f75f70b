#include <freexl.h>

#include <cstdio>
#include <fstream>

#include "leitor/Leitores.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::leitor {

namespace {

using importacao::Celula;

[[noreturn]] void falhaXls(const std::string& arquivo, int codigo) {
    const std::string nome = nomeArquivo(arquivo);
    switch (codigo) {
    case FREEXL_FILE_NOT_FOUND:
        throw FileError(W("O arquivo ") + nome + W(" não foi encontrado ou não pode ser lido."));
    case FREEXL_INSUFFICIENT_MEMORY:
        danificado(arquivo, "a leitura excedeu o limite de memória");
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
    if (y < 1 || y > 9999 || !DateTime::isValidDate(y, m, dd) || hh < 0 || hh > 23 || mi < 0 || mi > 59 || ss < 0 ||
        ss > 59)
        return false;
    d = DateTime::ofDate(y, m, dd, hh, mi, ss);
    return true;
}

class Xls {
public:
    explicit Xls(const std::string& arquivo) : arquivo_(arquivo) {}
    ~Xls() {
        if (h_) freexl_close(h_);
    }

    void ler(importacao::canal::Escritor& saida) {
        int rc = freexl_open(arquivo_.c_str(), &h_);
        if (rc != FREEXL_OK) falhaXls(arquivo_, rc);
        unsigned info = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
            throw FileError(W("O arquivo ") + nomeArquivo(arquivo_) +
                            W(" está protegido por senha (criptografado) e não pode ser lido."));
        unsigned folhas = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_SHEET_COUNT, &folhas) != FREEXL_OK || folhas == 0)
            throw FileError(W("O arquivo ") + nomeArquivo(arquivo_) + W(" não contém nenhuma planilha ou está danificado."));
        unsigned linhas = 0;
        unsigned short colunas = 0;
        rc = freexl_select_active_worksheet(h_, 0);
        if (rc == FREEXL_OK) rc = freexl_worksheet_dimensions(h_, &linhas, &colunas);
        if (rc != FREEXL_OK) falhaXls(arquivo_, rc);
        if (linhas > importacao::canal::kMaxLinhas || colunas > importacao::canal::kMaxColunas)
            danificado(arquivo_, "as dimensões da planilha são absurdas");
        std::vector<Celula> celulas;
        unsigned largura = colunas;   // columns after the last header are not sent
        for (unsigned r = 0; r < linhas; ++r) {
            celulas.assign(largura, Celula());
            try {
                for (unsigned short c = 0; c < largura; ++c) celulas[c] = celula(r, c);
            } catch (const ConversionError& e) {
                saida.erroLinha(r + 1, e.what());
                continue;
            }
            if (r == 0) {
                while (largura > 0 && celulas[largura - 1].vazia()) --largura;
            }
            saida.linha(r + 1, celulas);
        }
        saida.total(linhas > 1 ? linhas - 1 : 0);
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

    std::string arquivo_;
    const void* h_ = nullptr;
};

}  // namespace

void lerXls(const std::string& arquivo, importacao::canal::Escritor& saida) { Xls(arquivo).ler(saida); }

}  // namespace mk::leitor
