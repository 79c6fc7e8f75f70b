// Shared by the .xlsx and .ods fuzz targets: the input is split at "\n--\n" into parts of a
// package, written as a zip with libzip, read by the reader as marrowkite-leitor runs it, and the
// stream it writes read back by the program's side, as an import would.
#include <unistd.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "importacao/Canal.h"
#include "importacao/Planilha.h"
#include "leitor/Leitores.h"
#include "util/Errors.h"

namespace fuzz {

inline std::vector<std::string> partes(const uint8_t* dados, size_t tamanho, size_t quantas) {
    const std::string s(reinterpret_cast<const char*>(dados), tamanho);
    std::vector<std::string> out;
    size_t i = 0;
    while (out.size() + 1 < quantas) {
        const size_t p = s.find("\n--\n", i);
        if (p == std::string::npos) break;
        out.push_back(s.substr(i, p - i));
        i = p + 4;
    }
    out.push_back(s.substr(i));
    out.resize(quantas);
    return out;
}

inline void gravarZip(const std::string& arquivo, const std::vector<std::pair<std::string, std::string>>& p) {
    int erro = 0;
    zip_t* z = zip_open(arquivo.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z) return;
    for (const auto& [nome, conteudo] : p) {
        zip_source_t* s = zip_source_buffer(z, conteudo.data(), conteudo.size(), 0);
        if (s && zip_file_add(z, nome.c_str(), s, ZIP_FL_OVERWRITE) < 0) zip_source_free(s);
    }
    zip_close(z);
}

// In memory (/dev/shm): the package is written and read once per input.
inline std::string temporario(const char* modelo) {
    std::string nome = modelo;
    const int fd = mkstemp(nome.data());
    if (fd >= 0) close(fd);
    return nome;
}

template <class Ler>
void lerComoOPrograma(const std::string& arquivo, Ler ler) {
    std::string bytes;
    mk::importacao::canal::Escritor saida([&](std::string_view s) { bytes += s; });
    try {
        ler(arquivo, saida);
        saida.fim();
    } catch (const mk::FileError& e) {
        saida.falha(e.what());
    }
    saida.descarregar();
    std::FILE* fluxo = fmemopen(bytes.data(), bytes.size(), "r");
    if (!fluxo) return;
    try {
        auto leitor = mk::importacao::lerFluxo(fluxo, arquivo);
        std::vector<mk::importacao::Celula> celulas;
        for (long guarda = 0; guarda < 2000000; ++guarda) {
            try {
                if (!leitor->proxima(celulas)) break;
            } catch (const mk::ConversionError&) {
            }
        }
    } catch (const mk::Error&) {
        // refused workbook: expected
    }
}

}  // namespace fuzz
