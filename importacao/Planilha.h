#pragma once
// Readers of the import files: the first worksheet of a workbook (.xls, .xlsx or .ods) and
// tab-separated text. Row (line) 1 holds the headers; the data start on row 2. Texts come out in
// Windows-1252. Rows whose cells are all empty are passed over. Workbooks come from other people:
// they are read only in a separate process (marrowkite-leitor) under limits of memory and time.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "util/DateTime.h"

namespace mk::importacao {

struct Celula {
    enum class Tipo { Vazia, Texto, Numero, Data };
    Tipo tipo = Tipo::Vazia;
    std::string texto;   // Texto
    double numero = 0;   // Numero
    DateTime data;       // Data (a time-only cell is on 30/12/1899)

    static Celula deTexto(std::string t) { Celula c; c.tipo = Tipo::Texto; c.texto = std::move(t); return c; }
    static Celula deNumero(double n) { Celula c; c.tipo = Tipo::Numero; c.numero = n; return c; }
    static Celula deData(const DateTime& d) { Celula c; c.tipo = Tipo::Data; c.data = d; return c; }
    bool vazia() const { return tipo == Tipo::Vazia || (tipo == Tipo::Texto && texto.empty()); }
};

class Leitor {
public:
    virtual ~Leitor() = default;
    const std::vector<std::string>& cabecalhos() const { return cabecalhos_; }
    // Next data row (as many cells as headers, missing ones empty); false at the end.
    // A row that cannot be read throws mk::ConversionError; linha() then names it and reading may go on.
    virtual bool proxima(std::vector<Celula>& celulas) = 0;
    // Number of the row (line) of the file last read, from 1.
    long linha() const { return linha_; }
    // Data rows in the file (rows after the header; all-empty rows included).
    long total() const { return total_; }

protected:
    std::vector<std::string> cabecalhos_;
    long linha_ = 1;
    long total_ = 0;
};

// Reads the first worksheet of the workbook (the kind told by its content, not by its name) in the
// reader process, whole, before the first row is given: a missing, encrypted, damaged or
// non-workbook file, or a reader that crashes or reaches its limits, throws mk::FileError naming the
// file, and no row has been given. `arquivo` is a path of the system (UTF-8).
std::unique_ptr<Leitor> abrirPlanilha(const std::string& arquivo);

struct OpcoesLeitor {
    std::string executavel;                      // empty: caminhoLeitor()
    long segundosProcessador = 300;
    long segundosRelogio = 1200;                 // a reader that waits (never on processor) ends too
    long long memoria = 2LL << 30;               // address space of the process, bytes
};
std::unique_ptr<Leitor> abrirPlanilha(const std::string& arquivo, const OpcoesLeitor& opcoes);

// The reader process's stream of a workbook, whole, in `fluxo` (owned from then on; read from its
// start). A broken stream or a refusal throws mk::FileError as abrirPlanilha does.
std::unique_ptr<Leitor> lerFluxo(std::FILE* fluxo, const std::string& arquivo);

// Path of marrowkite-leitor: $MARROWKITE_LEITOR when set, else beside the running executable, else
// in the installed libexec folder. mk::FileError when none exists.
std::string caminhoLeitor();

// "O arquivo 'x' está danificado e não pode ser lido" followed by `motivo` (": ..." or ".").
std::string mensagemDanificado(const std::string& arquivo, const std::string& motivo = "");

// Opens a tab-separated text file (Windows-1252, CR LF or LF, texts optionally in double quotes
// with a doubled quote inside). A missing file throws mk::FileError.
std::unique_ptr<Leitor> abrirTexto(const std::string& arquivo);

// Splits one line of the text file into its fields; a quote left open or text after a closing
// quote throws mk::ConversionError.
std::vector<std::string> separarCampos(const std::string& linha);

}  // namespace mk::importacao
