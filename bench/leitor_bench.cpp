// Reading a workbook alone, as an import does (the reader process, the rows handed back), without
// the database: cells a second and the peak memory of the program and of the reader process.
//   leitor-bench ARQUIVO [ARQUIVO...]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "importacao/Planilha.h"
#include "util/Errors.h"
#include "util/Text.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: leitor-bench ARQUIVO [ARQUIVO...]\n");
        return 2;
    }
    double processadorAntes = 0;
    for (int i = 1; i < argc; ++i) {
        const auto inicio = std::chrono::steady_clock::now();
        long long celulas = 0, linhas = 0;
        try {
            auto l = mk::importacao::abrirPlanilha(argv[i]);
            std::vector<mk::importacao::Celula> c;
            while (l->proxima(c)) {
                ++linhas;
                for (const auto& x : c) celulas += !x.vazia();
            }
        } catch (const mk::Error& e) {
            std::fprintf(stderr, "%s\n", mk::win1252ToUtf8(e.what()).c_str());
            return 1;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        struct rusage eu, filhos;
        getrusage(RUSAGE_SELF, &eu);
        getrusage(RUSAGE_CHILDREN, &filhos);
        auto cpu = [](const struct rusage& r) {
            return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        };
        const double processador = cpu(eu) + cpu(filhos) - processadorAntes;
        processadorAntes += processador;
        // on a busy computer the processor time of both processes tells more than the elapsed time
        std::printf("%s: %lld linhas, %lld células em %.2f s = %.0f células/s (processador %.2f s = %.0f células/s); "
                    "memória máx.: programa %ld KiB, leitor %ld KiB\n",
                    argv[i], linhas, celulas, s, double(celulas) / s, processador, double(celulas) / processador,
                    eu.ru_maxrss, filhos.ru_maxrss);
    }
    return 0;
}
