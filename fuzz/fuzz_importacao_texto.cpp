// Fuzz target: the tab-separated text reader and the conversions of text cells. The input is the
// whole file; each of its lines also goes through the field splitter and every conversion.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "importacao/Conversoes.h"
#include "importacao/Planilha.h"
#include "util/Errors.h"

namespace {

// Only mk::Error counts as a refusal. Any other exception leaves the target and is reported by
// libFuzzer as a crash.
template <class F>
void semErro(F f) {
    try {
        f();
    } catch (const mk::Error&) {
        // refused text: expected
    }
}

std::string arquivoTemporario() {
    // mkstemp writes the chosen name over the X characters, so this must be a writable array. The
    // descriptor is closed because the file is reopened by name.
    char nome[] = "/tmp/mk_fuzz_texto_XXXXXX";
    const int fd = mkstemp(nome);
    if (fd >= 0) close(fd);
    return nome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    // One file serves the whole process; mode "wb" empties it for each input, so nothing of a
    // longer earlier input remains.
    static const std::string arquivo = arquivoTemporario();
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    if (FILE* f = std::fopen(arquivo.c_str(), "wb")) {
        std::fwrite(texto.data(), 1, texto.size(), f);
        std::fclose(f);
    }
    semErro([&] {
        auto leitor = mk::importacao::abrirTexto(arquivo);
        std::vector<mk::importacao::Celula> celulas;
        for (int guarda = 0; guarda < 100000; ++guarda) {
            // A row that cannot be converted is skipped and reading goes on, while other errors
            // end the loop through semErro. The counter stops a reader that never reports its end.
            try {
                if (!leitor->proxima(celulas)) break;
                if (celulas.size() != leitor->cabecalhos().size()) __builtin_trap();
            } catch (const mk::ConversionError&) {
            }
        }
    });
    size_t inicio = 0;
    // With <= the text after the last line break is tried even when empty: "a\n" gives "a" and
    // then "".
    while (inicio <= texto.size()) {
        size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos) fim = texto.size();
        const std::string linha = texto.substr(inicio, fim - inicio);
        semErro([&] { mk::importacao::separarCampos(linha); });
        semErro([&] { mk::importacao::lerNumero(linha); });
        semErro([&] { mk::importacao::lerMoeda(linha); });
        semErro([&] { mk::importacao::lerInteiro(linha); });
        semErro([&] { mk::importacao::lerData(linha); });
        semErro([&] { mk::importacao::lerBooleano(linha); });
        inicio = fim + 1;
    }
    return 0;
}
