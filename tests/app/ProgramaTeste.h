#pragma once
// The program of the window tests: a fresh database, a system folder with sistema.ini and
// marrowkite.conf, the start-up run on them, a connection, and the main window.
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStringList>
#include <QtTest>

#include "app/AppContext.h"
#include "app/AppTestUtil.h"
#include "app/Controls.h"
#include "app/QtText.h"
#include "app/frmMarrowkite.h"
#include "app/mstMaster.h"
#include "data/Startup.h"
#include "db/Settings.h"
#include "support/TestDatabase.h"

namespace apptest {

// The progress texts (those ending in a percentage, "Renumerando: 50,00%") that a tool window's
// status bar shows while it is watched, in order.
struct Progressos {
    QStringList textos;
    void vigiar(mk::app::TmstMaster* w) {
        QObject::connect(w->stbStatus(), &QStatusBar::messageChanged, w, [this](const QString& m) {
            static const QRegularExpression pct(QStringLiteral("\\d+,\\d\\d%$"));
            if (pct.match(m).hasMatch()) textos << m;
        });
    }
};

// Base of a test class (next to QObject); its slots call iniciar() and encerrar().
class ProgramaTeste {
protected:
    std::unique_ptr<mk::test::TestDatabase> db;
    std::unique_ptr<mk::test::TempDir> dir;
    std::unique_ptr<mk::Connection> conn;
    mk::test::RecordingFrontEnd fe;
    std::unique_ptr<mk::Startup> startup;
    mk::app::AppContext context;
    std::unique_ptr<mk::app::TfrmMarrowkite> main;

    // Database, folder, settings and start-up; ajustar may change the parameters of the start-up.
    void iniciarSistema(const std::function<void(mk::ParametrosSistema&)>& ajustar = {}, bool conectar = true) {
        db = std::make_unique<mk::test::TestDatabase>();
        dir = std::make_unique<mk::test::TempDir>();
        std::ofstream(dir->path() + "sistema.ini", std::ios::binary)
            << "[Dados]\r\nDir=" << db->connectionString() << "\r\n[Sistema]\r\nAjustarDataHora=0\r\n";
        mk::Settings s;
        s.set(mk::Settings::kSenhaBanco, db->password());
        s.set(mk::Settings::kSenhaAdministrador, "adm");
        s.save(dir->path() + "marrowkite.conf");
        mk::ParametrosSistema p;
        p.dirSistema = dir->path();
        p.iniSuite = dir->path() + "quintavelor.ini";
        if (ajustar) ajustar(p);
        startup = std::make_unique<mk::Startup>(fe, p);
        startup->executar();
        if (conectar) conn = db->connect();
    }

    // The application context of the started system and the main window on it.
    void abrirPrincipal() {
        context.values = &startup->sistema().valores();
        context.frontEnd = &fe;
        context.startup = startup.get();
        main = std::make_unique<mk::app::TfrmMarrowkite>(context);
    }

    void iniciar(const std::function<void(mk::ParametrosSistema&)>& ajustar = {}, bool conectar = true) {
        iniciarSistema(ajustar, conectar);
        abrirPrincipal();
    }

    void encerrar() {
        main.reset();
        startup.reset();
        conn.reset();
        db.reset();
        dir.reset();
    }

    void exec(const std::string& sql, const mk::Params& p = {}) { conn->run(sql, p); }
    std::string texto(const std::string& sql, const mk::Params& p = {}) {
        return conn->selectValue(sql, p).asString();
    }

    // Opens the window of a menu entry, acts on it while it is modal, and waits for it to close.
    template <class W>
    void abrir(const char* entrada, std::function<void(W*)> act) {
        bool visto = false;
        whenModal<W>([&](W* w) {
            visto = true;
            act(w);
        });
        QAction* a = main->menuAction(entrada);
        QVERIFY2(a && a->isEnabled(), entrada);
        a->trigger();
        QVERIFY2(visto, entrada);
    }

    // Clicks the button expecting the standard error box; returns its text.
    static QString erroAoClicar(QPushButton* botao) {
        QString erro;
        whenModal<QMessageBox>([&](QMessageBox* box) {
            erro = box->text();
            box->buttons().first()->click();
        });
        botao->click();
        return erro;
    }

    // The lines of a log memo, as Qt text.
    static QStringList linhasMemo(mk::app::LogMemo* memo) {
        QStringList l;
        for (const auto& s : memo->lines()) l << mk::app::toQ(s);
        return l;
    }
};

}  // namespace apptest
