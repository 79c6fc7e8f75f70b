// Marrowkite: the Qt program. Start-up order: system data module (configuration, connection
// step), main window, data modules, hidden windows; then the message loop shows the main window
// maximised and its access dialog.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "app/AppContext.h"
#include "app/Application.h"
#include "app/FrontEndQt.h"
#include "app/PerguntaBackup.h"
#include "app/QtText.h"
#include "app/frmAutenticacao.h"
#include "app/frmBackup.h"
#include "app/frmConverterConvenio.h"
#include "app/frmVerificarNotas.h"
#include "app/frmMarrowkite.h"
#include "ajuda/Manual.h"
#include "ajuda/Programas.h"
#include "data/Startup.h"
#include "db/Configuracao.h"
#include "db/Plataforma.h"
#include "db/AppVerInfo.h"
#include "util/Text.h"

namespace {

// MARROWKITE_AUTOTESTE=1 (checks of the installed program): OK is pressed on the access dialog
// as it is shown (the code must still be an accepted one; "dialogo de acesso: OK" is printed),
// and once the main window is in use its caption and status text are printed and the program
// ends (with "aviso: " and the warning about the suite-wide file when it shows one). A refused
// code ends it as usual, after printing "acesso recusado".
bool autoteste() {
    const char* v = std::getenv("MARROWKITE_AUTOTESTE");
    return v && std::string(v) == "1";
}

void conduzirAutoteste(mk::app::TfrmMarrowkite& janela) {
    auto* timer = new QTimer(&janela);
    timer->setInterval(20);
    auto emUso = std::make_shared<bool>(false);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [emUso] {
        if (!*emUso) std::cout << "acesso recusado" << std::endl;
    });
    QObject::connect(timer, &QTimer::timeout, &janela, [timer, &janela, emUso] {
        if (auto* d = janela.accessDialog(); d && d->isVisible()) {
            std::cout << "dialogo de acesso: OK" << std::endl;
            d->btnOK()->click();
            return;
        }
        if (janela.accessDialog() && janela.isVisible() && !QApplication::activeModalWidget()) {
            *emUso = true;
            timer->stop();
            std::cout << "janela principal: " << janela.windowTitle().toStdString() << '\n'
                      << "status: " << janela.statusPanel(1)->text().toStdString() << std::endl;
            if (!janela.avisoIniSuite()->isHidden())
                std::cout << "aviso: " << janela.avisoIniSuite()->text().toStdString() << std::endl;
            janela.close();
        }
    });
    timer->start();
}

}  // namespace

int main(int argc, char** argv) {
    mk::protegerProcesso();   // no core dump with the database password
    // Only the first argument is examined: help and version need no display.
    if (argc > 1) {
        const std::string primeiroArg = argv[1];
        if (primeiroArg == "--ajuda" || primeiroArg == "--help") {
            std::cout << mk::ajuda::texto(mk::ajuda::manualMarrowkite()) << std::flush;
            return 0;
        }
        if (primeiroArg == "--versao" || primeiroArg == "--version") {
            std::cout << "marrowkite " << mk::TAppVerInfo().FileVersion() << std::endl;
            return 0;
        }
    }
    mk::app::Application app(argc, argv);

    mk::app::QtFrontEnd frontEnd;
    std::optional<std::string> primeiro;
    if (argc > 1) primeiro = mk::utf8ToWin1252(argv[1]);

    mk::ParametrosSistema parametros = mk::ParametrosSistema::doPrograma(primeiro);
    const std::string iniSuite = parametros.iniSuite;
    mk::Startup startup(frontEnd, std::move(parametros));
    mk::app::AppContext context;
    context.frontEnd = &frontEnd;
    context.startup = &startup;
    std::unique_ptr<mk::app::TfrmMarrowkite> janela;

    mk::Startup::Ganchos ganchos;
    ganchos.janelaPrincipal = [&](mk::TdtmSistema& sistema) {
        context.values = &sistema.valores();
        context.statusDados = [&sistema] { return sistema.textoStatusDados(); };
        context.companyName = [&sistema] { return sistema.nomeEmpresa(); };
        context.codeAccepted = [&sistema](const std::string& codigo) { return sistema.codigoAceito(codigo); };
        context.avisoIniSuite = [iniSuite] { return mk::avisoIniSuite(iniSuite); };
        janela = std::make_unique<mk::app::TfrmMarrowkite>(context);
        // The backup question before the first tool step that writes.
        mk::app::PerguntaBackup::instalar(
            [&context](QWidget* owner) { mk::app::TfrmBackup::antesDeGravar(owner, context); });
    };
    ganchos.janelasOcultas = [&](mk::Startup&) {
        // Created hidden and owned by the main window until the end; the menu opens new ones.
        new mk::app::TfrmVerificarNotas(janela.get(), context);     // 10
        new mk::app::TfrmConverterConvenio(janela.get(), context);
    };
    try {
        startup.executar(ganchos);
    } catch (const std::exception& e) {
        // Anything the start-up did not handle itself: shown, and the program does not go on.
        frontEnd.showMessage(mk::BoxKind::Plain, e.what(), mk::app::fromQ(mk::app::applicationTitle()));
        return 1;
    }

    if (autoteste()) conduzirAutoteste(*janela);
    janela->showMaximized();
    return app.exec();
}
