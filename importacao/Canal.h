#pragma once
// The stream in which the workbook reader process (marrowkite-leitor) hands the rows of the first
// worksheet to the program: one record per row that has a cell, then the number of data rows and
// the end mark; or a refusal with its message. Numbers in the machine's own byte order (both ends
// run on the same computer).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "importacao/Planilha.h"

namespace mk::importacao::canal {

enum Marca : char {
    kLinha = 'L',       // u32 row, u32 cells, each cell: u8 kind + value
    kErroLinha = 'E',   // u32 row, text: the row cannot be read (reading goes on)
    kTotal = 'T',       // u32 data rows in the sheet (after the header row)
    kFalha = 'F',       // text: the workbook is refused with this message
    kFim = 'Z'
};

// Limits the program accepts from the stream (and the readers keep to).
constexpr uint32_t kMaxLinhas = 1048576;
constexpr uint32_t kMaxColunas = 16384;
constexpr uint32_t kMaxTexto = 1u << 20;   // bytes in one cell or message

class Escritor {
public:
    // `despejar` receives the encoded bytes in blocks.
    explicit Escritor(std::function<void(std::string_view)> despejar) : despejar_(std::move(despejar)) {}
    ~Escritor() = default;
    // The row (from 1) with its cells; trailing empty cells are not sent.
    void linha(uint32_t numero, const std::vector<Celula>& celulas);
    void erroLinha(uint32_t numero, const std::string& mensagem);
    void total(uint32_t linhas);
    void falha(const std::string& mensagem);
    void fim();
    void descarregar();

private:
    void u32(uint32_t v);
    void texto(const std::string& t);
    void talvezDescarregar() {
        if (buf_.size() >= 65536) descarregar();
    }
    std::function<void(std::string_view)> despejar_;
    std::string buf_;
};

// One record read back. A stream that breaks the format throws mk::FileError with `danificado`.
struct Registro {
    Marca marca = kFim;
    uint32_t numero = 0;           // kLinha, kErroLinha, kTotal
    std::vector<Celula> celulas;   // kLinha
    std::string texto;             // kErroLinha, kFalha
};

class LeitorCanal {
public:
    LeitorCanal(std::FILE* f, std::string danificado) : f_(f), danificado_(std::move(danificado)) {}
    // False at the end of the bytes (before any record).
    bool ler(Registro& r);

private:
    [[noreturn]] void quebrado() const;
    void bytes(void* p, size_t n);
    uint32_t u32();
    std::string texto();
    std::FILE* f_;
    std::string danificado_;
};

}  // namespace mk::importacao::canal
