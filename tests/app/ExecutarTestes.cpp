// test_app NAME [Qt Test arguments]: runs the test class of the file NAME.cpp.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>

#include "app/Application.h"
#include "app/RegistroTestes.h"

namespace apptest {

namespace {

struct Entrada {
    Aplicacao aplicacao;
    std::function<int(int, char**)> executar;
};

// The map is built on first use. The RegistroTeste objects are static objects in other source
// files, whose order of construction isn't fixed, so a plain global map might not exist yet when
// the first of them registers.
std::map<std::string, Entrada>& registro()
{
    static std::map<std::string, Entrada> r;
    return r;
}

}  // namespace

// Cuts the path to the bare file name: "tests/app/test_access_dialog.cpp" becomes
// "test_access_dialog", the name to give on the command line.
RegistroTeste::RegistroTeste(const char* arquivo, Aplicacao aplicacao, std::function<int(int, char**)> executar)
{
    std::string nome = arquivo;
    if (const auto barra = nome.find_last_of('/'); barra != std::string::npos)
        nome.erase(0, barra + 1);
    if (const auto ponto = nome.rfind('.'); ponto != std::string::npos)
        nome.erase(ponto);
    // emplace keeps the first entry, so files in different folders need different base names.
    registro().emplace(nome, Entrada{aplicacao, std::move(executar)});
}

}  // namespace apptest

int main(int argc, char** argv)
{
    const auto& r = apptest::registro();
    const auto it = argc > 1 ? r.find(argv[1]) : r.end();
    if (it == r.end()) {
        std::fprintf(stderr, "Uso: test_app TESTE [argumentos do Qt Test]; testes:\n");
        for (const auto& [nome, e] : r)
            std::fprintf(stderr, "  %s\n", nome.c_str());
        return 2;
    }
    // The test sees the program name and the arguments after the test's name.
    std::vector<char*> args{argv[0]};
    // argv + 2 is within bounds: an entry was found, so argc is at least 2.
    args.insert(args.end(), argv + 2, argv + argc);
    // n is taken before the closing null is added, as argc doesn't count it. Qt keeps references
    // to n and to the array and may remove its own options from them, so both are declared before
    // app and outlive it.
    int n = static_cast<int>(args.size());
    args.push_back(nullptr);

    std::unique_ptr<QCoreApplication> app;
    switch (it->second.aplicacao) {
    case apptest::Aplicacao::Janelas:
        app = std::make_unique<QApplication>(n, args.data());
        app->setAttribute(Qt::AA_Use96Dpi, true);
        break;
    case apptest::Aplicacao::SemJanelas:
        app = std::make_unique<QCoreApplication>(n, args.data());
        break;
    case apptest::Aplicacao::Programa:
        app = std::make_unique<mk::app::Application>(n, args.data());
        break;
    }
    return it->second.executar(n, args.data());
}
