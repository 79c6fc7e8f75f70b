#pragma once
// Every window test file is part of one executable, test_app: each registers its test class under
// the file's name, and test_app NAME [Qt Test arguments] runs that class in its own application.
#include <functional>
#include <string>
#include <QtTest>

namespace apptest {

enum class Aplicacao {
    Janelas,      // QApplication, as QTEST_MAIN
    SemJanelas,   // QCoreApplication, as QTEST_GUILESS_MAIN
    Programa,     // the program's own application object (its error box)
};

struct RegistroTeste {
    RegistroTeste(const char* arquivo, Aplicacao aplicacao, std::function<int(int, char**)> executar);
};

}  // namespace apptest

#define MK_REGISTRAR_TESTE(Classe, tipo)                                                          \
    static const apptest::RegistroTeste mkRegistro##Classe(__FILE__, tipo, [](int argc, char** argv) { \
        Classe teste;                                                                             \
        QTest::setMainSourcePath(__FILE__);                                                       \
        return QTest::qExec(&teste, argc, argv);                                                  \
    });

#define MK_TESTE_JANELAS(Classe) MK_REGISTRAR_TESTE(Classe, apptest::Aplicacao::Janelas)
#define MK_TESTE_SEM_JANELAS(Classe) MK_REGISTRAR_TESTE(Classe, apptest::Aplicacao::SemJanelas)
#define MK_TESTE_PROGRAMA(Classe) MK_REGISTRAR_TESTE(Classe, apptest::Aplicacao::Programa)
