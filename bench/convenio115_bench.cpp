// Writes synthetic old-layout Convênio 115 deliveries and converts them with the same logic
// as the conversion window, printing the time of each step.
//   convenio115-bench gerar PASTA DOCUMENTOS [ITENS_POR_DOCUMENTO] [--ano AAAA] [--mes MM]
//                           [--semente N] [--sem-controle] [--icms-exato]
//   convenio115-bench converter PASTA/...NM.001 [--semente N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>

#include "fiscal/ConverterConvenio.h"
#include "fiscal/ConvenioSintetico.h"
#include "util/Text.h"

namespace {

using Relogio = std::chrono::steady_clock;

// Peak resident memory so far, in MB (Linux).
long picoMB() {
    // Reads the VmHWM line of the process status. Returns -1 when the file cannot be opened or has
    // no such line; otherwise whole megabytes, rounded down, so 2047 kB gives 1.
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char linha[256];
    long kb = -1;
    while (std::fgets(linha, sizeof linha, f))
        if (std::sscanf(linha, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb < 0 ? -1 : kb / 1024;
}

double segundos(Relogio::time_point inicio) {
    return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

// Stands in for the conversion window: messages go to stderr as UTF-8, and the calls to registrar
// are only counted, for the "notas" figure printed at the end.
class TelaSilenciosa : public mk::TelaConverterConvenio {
public:
    void progresso(const std::string& t) override { ultimo = t; }
    void barraMaximo(int) override {}
    void barraPosicao(int) override {}
    void registrar(const std::string&) override { ++notas; }
    void mensagem(mk::BoxKind, const std::string& t) override { std::cerr << mk::win1252ToUtf8(t) << "\n"; }
    void repintar() override {}
    void botoesAlterados() override {}
    std::string ultimo;
    size_t notas = 0;
};

// Random choices of the conversion from a fixed seed, so that two runs write the same bytes.
class FonteSemente : public mk::FonteAleatoria {
public:
    explicit FonteSemente(unsigned semente) : gerador_(semente) {}
    // The distribution includes both ends, hence n - 1: sortear(3) yields 0, 1 or 2. n must be at
    // least 1, since 0 - 1 wraps round to the largest unsigned value.
    unsigned sortear(unsigned n) override { return std::uniform_int_distribution<unsigned>(0, n - 1)(gerador_); }

private:
    std::mt19937 gerador_;
};

int uso() {
    std::cerr << "uso: convenio115-bench gerar PASTA DOCUMENTOS [ITENS] [--ano AAAA] [--mes MM] [--semente N] "
                 "[--sem-controle]\n"
                 "     convenio115-bench converter PASTA/...NM.001 [--semente N]\n";
    // Exit code 2 marks wrong usage; a conversion that fails ends with 1.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return uso();
    const std::string modo = argv[1];
    if (modo == "gerar") {
        if (argc < 4) return uso();
        mk::OpcoesEntregaSintetica o;
        o.documentos = std::strtoull(argv[3], nullptr, 10);
        int i = 4;
        // The item count is optional and recognised by not starting with a dash. In "gerar p 100 5
        // --ano 2015" it takes the 5 and the options start at index 5; without it i stays at 4 and
        // the default count stands.
        if (i < argc && argv[i][0] != '-') o.itensPorDocumento = std::strtoull(argv[i++], nullptr, 10);
        for (; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--sem-controle") o.controle = false;
            else if (a == "--icms-exato") o.icmsExato = true;
            else if (a == "--ano" && i + 1 < argc) o.ano = std::atoi(argv[++i]);
            else if (a == "--mes" && i + 1 < argc) o.mes = std::atoi(argv[++i]);
            else if (a == "--semente" && i + 1 < argc) o.semente = unsigned(std::strtoul(argv[++i], nullptr, 10));
            else return uso();
        }
        const auto t = Relogio::now();
        const mk::EntregaSintetica e = mk::gerarEntregaSintetica(argv[2], o);
        std::printf("%s\n%zu documentos, %zu itens, %.3f s\n", e.mestre.string().c_str(), e.documentos, e.itens,
                    segundos(t));
        return 0;
    }
    if (modo == "converter") {
        // Valid replacement documents (check digits of the bases below).
        const mk::DocumentosSubstitutosFixos substitutos(mk::cpfComDigitos("111444777"),
                                                         mk::cnpjComDigitos("112223330001"));
        // Stays empty when no seed is given, and the converter receives it that way. Just two
        // forms are accepted: three arguments in all, or five with --semente; a --semente without
        // its number makes four and is refused.
        std::unique_ptr<mk::FonteAleatoria> fonte;
        if (argc == 5 && std::string(argv[3]) == "--semente")
            fonte = std::make_unique<FonteSemente>(unsigned(std::strtoul(argv[4], nullptr, 10)));
        else if (argc != 3)
            return uso();
        TelaSilenciosa tela;
        mk::ConverterConvenio conversor(tela, substitutos, std::move(fonte));
        auto t = Relogio::now();
        if (!conversor.carregar(argv[2])) return 1;
        const double carga = segundos(t);
        // Taken before gerar because the peak never falls: read afterwards, it could no longer
        // tell the loading's share from the generation's.
        const long picoCarga = picoMB();
        t = Relogio::now();
        if (!conversor.gerar()) return 1;
        const double geracao = segundos(t);
        // The total is the sum of the two timed steps, so the memory reading between them is left
        // out.
        std::printf("carga %.3f s, geracao %.3f s, total %.3f s; %zu documentos, %zu itens, %zu notas; "
                    "memoria: pico na carga %ld MB, no fim %ld MB\n",
                    carga, geracao, carga + geracao, conversor.mestres().size(), conversor.itens().size(), tela.notas,
                    picoCarga, picoMB());
        for (const auto& p : conversor.arquivosGerados()) std::printf("%s\n", p.string().c_str());
        return 0;
    }
    return uso();
}
