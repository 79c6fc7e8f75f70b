// marrowkite-documentos PASTA: writes the manual pages marrowkite.1 and marrowkite-cli.1 and the
// bash completion of marrowkite-cli from the texts the programs print for --ajuda (build step).
// marrowkite-documentos --verificar PASTA_CLI: checks the help table against the command table and
// against the options the command-line sources recognise (a test).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ajuda/Manual.h"
#include "ajuda/Programas.h"
#include "cli/Ajuda.h"
#include "cli/Commands.h"

namespace {

// Writes the manual pages and the bash completion, or checks that the help is complete. Both modes
// draw on the same help tables, so the check protects what the other mode writes. The check
// compares the commands registered in this program with the documented ones in both directions,
// then searches the command sources for option texts that the tables lack. Problems are gathered
// in a list and printed together, and one is enough for status 1.
bool gravar(const std::string& caminho, const std::string& texto)
{
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f << texto;
    // Closed before the test so that an error in writing out the buffered text shows in the stream
    // state; a failed open shows there too.
    f.close();
    if (!f) {
        std::cerr << "marrowkite-documentos: não foi possível gravar " << caminho << '\n';
        return false;
    }
    return true;
}

// Every problem found, one a line.
std::vector<std::string> verificar(const std::string& pastaCli)
{
    using namespace mk::cli;
    std::vector<std::string> problemas;
    // The three options listed here are accepted without an entry in the help tables.
    std::set<std::string> registrados, documentados, opcoes{"-h", "--help", "--version"};
    for (const Command& c : commands())
        registrados.insert(c.name);
    for (const auto& o : opcoesGlobais())
        opcoes.insert(o.nome);
    for (const auto& a : ajudaComandos()) {
        // The insert reports false for a name already present, which is how a second entry is
        // noticed.
        if (!documentados.insert(a.nome).second)
            problemas.push_back("comando documentado duas vezes: " + a.nome);
        if (!registrados.count(a.nome))
            problemas.push_back("comando documentado que não existe: " + a.nome);
        for (const auto& o : a.opcoes)
            opcoes.insert(o.nome);
    }
    // The opposite direction: a registered command that has no help entry.
    for (const auto& r : registrados)
        if (!documentados.count(r))
            problemas.push_back("comando sem ajuda (cli/Ajuda.cpp): " + r);

    // Every option text a command-line source compares with is documented.
    const std::regex literal("\"(--?[a-z][a-z0-9-]*)[=\"]");
    std::error_code ec;
    size_t lidos = 0;
    // With the error code a folder that cannot be opened gives an empty walk instead of an
    // exception, and the count of files read reports it below. Subfolders are not entered.
    for (const auto& e : std::filesystem::directory_iterator(pastaCli, ec)) {
        if (e.path().extension() != ".cpp" || e.path().filename() == "Ajuda.cpp")
            continue;
        std::ifstream f(e.path());
        std::stringstream texto;
        texto << f.rdbuf();
        const std::string s = texto.str();
        ++lidos;
        // An option missing from the help is reported at each place it appears, so one omission
        // can give several lines.
        for (std::sregex_iterator it(s.begin(), s.end(), literal), fim; it != fim; ++it)
            if (!opcoes.count((*it)[1].str()))
                problemas.push_back(e.path().filename().string() + ": opção sem ajuda: " + (*it)[1].str());
    }
    // Without this a wrong folder would pass the check, since no file means no unknown option.
    if (lidos == 0)
        problemas.push_back("nenhum arquivo .cpp em " + pastaCli);
    return problemas;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--verificar") {
        const auto problemas = verificar(argv[2]);
        for (const auto& p : problemas)
            std::cerr << p << '\n';
        if (problemas.empty())
            std::cout << "marrowkite-documentos: a ajuda cobre todos os comandos e opções\n";
        return problemas.empty() ? 0 : 1;
    }
    if (argc != 2) {
        std::cerr << "Uso: marrowkite-documentos PASTA\n";
        return 2;
    }
    const std::string pasta = std::string(argv[1]) + "/";
    // The && stops at the first file that cannot be written: if marrowkite.1 fails, the other two
    // are not attempted.
    const bool ok = gravar(pasta + "marrowkite.1", mk::ajuda::roff(mk::ajuda::manualMarrowkite(), MARROWKITE_VERSION)) &&
                    gravar(pasta + "marrowkite-cli.1", mk::ajuda::roff(mk::cli::manualCli(), MARROWKITE_VERSION)) &&
                    gravar(pasta + "marrowkite-cli", mk::cli::completacaoBash());
    return ok ? 0 : 1;
}
