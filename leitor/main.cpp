// marrowkite-leitor ARQUIVO: reads the first worksheet of a workbook and writes its rows to the
// standard output in the stream of importacao/Canal.h. Run by the program under limits of memory
// and processor time, so that a damaged or hostile workbook can only end this process.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "leitor/Leitores.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace {

void escrever(std::string_view s) {
    while (!s.empty()) {
        const ssize_t n = ::write(1, s.data(), s.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::_Exit(3);   // the program stopped listening
        s.remove_prefix(size_t(n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    mk::importacao::canal::Escritor saida(&escrever);
    try {
        mk::leitor::lerPlanilha(argv[1], saida);
        saida.fim();
    } catch (const mk::FileError& e) {
        // rows sent before the refusal are dropped by the program
        saida.falha(e.what());
    } catch (const std::bad_alloc&) {
        saida.falha(mk::W("O arquivo '") + mk::utf8ToWin1252(argv[1]) +
                    mk::W("' está danificado e não pode ser lido: a leitura excedeu o limite de memória."));
    }
    saida.descarregar();
    return 0;
}
