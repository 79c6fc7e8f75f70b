// Fuzz target: arbitrary bytes opened as a workbook through the reader process (FreeXL inside it),
// every cell of the first worksheet read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "importacao/Planilha.h"
#include "util/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static const std::string arquivo = [] {
        char nome[] = "/tmp/mk_fuzz_xls_XXXXXX";
        const int fd = mkstemp(nome);
        if (fd >= 0) close(fd);
        return std::string(nome);
    }();
    if (FILE* f = std::fopen(arquivo.c_str(), "wb")) {
        std::fwrite(dados, 1, tamanho, f);
        std::fclose(f);
    }
    try {
        auto leitor = mk::importacao::abrirPlanilha(arquivo);
        std::vector<mk::importacao::Celula> celulas;
        for (long guarda = 0; guarda < 1000000; ++guarda) {
            try {
                if (!leitor->proxima(celulas)) break;
            } catch (const mk::ConversionError&) {
            }
        }
    } catch (const mk::Error&) {
        // not a readable workbook: expected
    }
    return 0;
}
