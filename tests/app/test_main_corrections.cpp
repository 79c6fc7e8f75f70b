// The corrections the main window runs without a tool window (Inicializar, Acertar Datas
// Atendimentos, the phases of Acertar Banco ORVIK): "Simular (não grava nada)" and "Cancelar",
// on a real database (offscreen).
#include <algorithm>
#include <deque>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "app/PerguntaBackup.h"
#include "app/ProgramaTeste.h"
#include "app/QtText.h"
#include "app/frmMarrowkite.h"
#include "util/Text.h"
#include "app/RegistroTestes.h"

using namespace mk::app;

class MainCorrectionsTest : public QObject, public apptest::ProgramaTeste {
    Q_OBJECT

    // Every row of every user table, as text, tables and rows in a fixed order.
    std::string fotografia() { return mk::test::fotografiaDoBanco(*conn); }

    void trigger(const char* entrada) {
        QAction* a = main->menuAction(entrada);
        QVERIFY2(a && a->isEnabled(), entrada);
        a->trigger();
    }

    // Presses "Cancelar" at the first moment the running correction lets events through (after
    // its first row); records whether the button was on and the menu off at that moment.
    void cancelarAposPrimeiraLinha(bool& durante) {
        QPushButton* b = main->btnCancelar();
        QMetaObject::invokeMethod(
            b,
            [this, b, &durante] {
                durante = b->isEnabled() && !main->menuBar()->isEnabled() && !main->chkSimular()->isEnabled();
                b->click();
            },
            Qt::QueuedConnection);
    }

    // Calls of the chain of phase 3 (each subscriber has one call with its own identifier).
    void semearFase3() {
        for (int id : {1462, 1463, 1465, 9}) {
            exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (?, 'O', 'C')", {id});
            exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE) VALUES (?, ?)", {id, id});
        }
    }
    std::string dono(int atendimento) {
        return texto("SELECT ID_CLIENTE FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = ?", {atendimento});
    }

private slots:
    void initTestCase() { iniciar(); }

    void cleanupTestCase() {
        PerguntaBackup::remover();
        encerrar();
    }

    void init() {
        for (const char* t : {"CAB_ORDENS", "CAB_ATENDIMENTOS", "CTR_RECEBIMENTOS", "CTR_CLIENTES", "CTR_PLANOCONTAS",
                              "CTR_CONFIGURACAO"})
            exec(std::string("DELETE FROM ") + t);
        exec("DELETE FROM SIS_CODIGOS WHERE TX_TABELA = 'CTR_PLANOCONTAS'");
        main->chkSimular()->setChecked(false);
        PerguntaBackup::remover();
        fe.clear();
    }

    // Checked, the correction runs as it would and everything is rolled back: its own boxes, then
    // the summary; no backup is offered. Unchecked, the same entry writes (and the backup
    // question comes before it).
    void simularAcertarDatas() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10')");
        exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, TP_SITUACAO, DT_INICIO) "
             "VALUES (1, 10, 'E', '2009-03-05 10:00:00')");
        QCheckBox* chk = main->chkSimular();
        QCOMPARE(chk->text(), u8("Simular (não grava nada)"));
        QVERIFY(!main->btnCancelar()->isEnabled());
        auto* aviso = main->findChild<QLabel*>("lblAvisoSimulacao");
        QVERIFY(aviso);
        QVERIFY(aviso->text().isEmpty());
        chk->setChecked(true);
        QVERIFY2(aviso->text().contains(u8("bloqueados")), qPrintable(aviso->text()));

        int backups = 0;
        bool simulando = true, perguntouNaSimulacao = false, perguntou = false;
        PerguntaBackup::instalar([&](QWidget*) { ++backups; });
        apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
            perguntou = box->text().contains(u8("backup"));
            perguntouNaSimulacao = simulando;
            for (QAbstractButton* b : box->buttons())
                if (b->text().contains(u8("Não"))) b->click();
        });

        // the checks come after both runs: the question must meet its box in either of them
        const std::string antes = fotografia();
        trigger("AcertarDatasAtendimentos1");
        simulando = false;
        const bool inalterado = fotografia() == antes;
        const QString statusSimulado = main->statusPanel(0)->text();
        const auto caixasSimuladas = fe.boxes;

        fe.clear();
        chk->setChecked(false);
        const bool avisoLimpo = aviso->text().isEmpty();
        trigger("AcertarDatasAtendimentos1");

        QVERIFY(inalterado);
        QCOMPARE(caixasSimuladas.size(), size_t(1));
        QCOMPARE(caixasSimuladas[0].kind, mk::BoxKind::Information);
        // both statements update the call (the first one to the still empty schedule)
        QCOMPARE(mk::split(caixasSimuladas[0].text, '\r'),
                 (std::vector<std::string>{mk::W("Simulação: nenhuma alteração foi gravada."),
                                           mk::W("CAB_ATENDIMENTOS: 0 incluídas, 2 alteradas, 0 apagadas")}));
        QVERIFY(avisoLimpo);
        QVERIFY(perguntou);
        QVERIFY(!perguntouNaSimulacao);
        QCOMPARE(backups, 0);
        QVERIFY(fe.boxes.empty());
        // the simulation said what the real run says
        QCOMPARE(main->statusPanel(0)->text(), statusSimulado);
        QVERIFY2(statusSimulado.contains(u8("1 atendimento recebeu")), qPrintable(statusSimulado));
        QCOMPARE(texto("SELECT DT_ATENDIMENTO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1"),
                 texto("SELECT DT_INICIO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1"));
        PerguntaBackup::remover();
    }

    // The initialisation and a phase: simulated, every table (counters included) is as it was and
    // the summary follows the correction's own final box; then the real run does its work.
    void simularInicializarEFase() {
        struct Caso {
            const char* entrada;
            std::deque<bool> respostas;
            std::string ultimaDoResumo;   // a line the summary must hold
        };
        const Caso casos[] = {
            {"Iniciarlizar1", {}, mk::W("CTR_PLANOCONTAS: 69 incluídas, 0 alteradas, 0 apagadas")},
            {"Fase31", {true}, mk::W("CAB_ATENDIMENTOS: 0 incluídas, 5 alteradas, 0 apagadas")},
        };
        for (const Caso& c : casos) {
            init();
            semearFase3();
            const std::string antes = fotografia();
            main->chkSimular()->setChecked(true);
            fe.answers = c.respostas;
            trigger(c.entrada);
            QVERIFY2(fotografia() == antes, c.entrada);
            QVERIFY2(fe.boxes.size() >= 2, c.entrada);
            const auto& resumo = fe.boxes.back();
            const auto& final_ = fe.boxes[fe.boxes.size() - 2];
            QCOMPARE(resumo.kind, mk::BoxKind::Information);
            const auto linhas = mk::split(resumo.text, '\r');
            QCOMPARE(linhas.front(), mk::W("Simulação: nenhuma alteração foi gravada."));
            QVERIFY2(std::find(linhas.begin(), linhas.end(), c.ultimaDoResumo) != linhas.end(), resumo.text.c_str());

            const std::string finalSimulado = final_.text;
            fe.clear();
            main->chkSimular()->setChecked(false);
            fe.answers = c.respostas;
            trigger(c.entrada);
            QVERIFY2(fotografia() != antes, c.entrada);
            QVERIFY2(!fe.boxes.empty(), c.entrada);
            QCOMPARE(fe.boxes.back().text, finalSimulado);
        }
        QCOMPARE(dono(1462), std::string("1463"));   // the phase's real run
    }

    // "Cancelar" is on only while a correction runs; pressed, the correction stops after its
    // current row, and a box says that it did not complete.
    void cancelarInicializacao() {
        QVERIFY(!main->btnCancelar()->isEnabled());
        bool durante = false;
        cancelarAposPrimeiraLinha(durante);
        trigger("Iniciarlizar1");
        QVERIFY(durante);
        QVERIFY(!main->btnCancelar()->isEnabled());
        QVERIFY(main->menuBar()->isEnabled());
        QVERIFY(main->chkSimular()->isEnabled());
        QCOMPARE(texto("SELECT COUNT(*) FROM CTR_PLANOCONTAS"), std::string("1"));
        QCOMPARE(texto("SELECT TX_TITULO FROM CTR_PLANOCONTAS"), std::string("ATIVO"));
        QCOMPARE(fe.boxes.size(), size_t(1));
        QCOMPARE(fe.boxes[0].kind, mk::BoxKind::Warning);
        QCOMPARE(fe.boxes[0].text, mk::W("A execução foi cancelada pelo usuário e não foi concluída.\r"
                                         "Cancelado pelo usuário após 1 de 69"));
        QCOMPARE(main->statusPanel(0)->text(), u8("Cancelado pelo usuário após 1 de 69"));
    }

    // A cancelled simulation of a phase: the first statement ran inside it, and all is rolled back.
    void cancelarFaseSimulada() {
        semearFase3();
        const std::string antes = fotografia();
        main->chkSimular()->setChecked(true);
        fe.answers = {true};
        bool durante = false;
        cancelarAposPrimeiraLinha(durante);
        trigger("Fase31");
        QVERIFY(durante);
        QCOMPARE(fotografia(), antes);
        QCOMPARE(fe.boxes.size(), size_t(2));   // the question, then the closing box
        const auto linhas = mk::split(fe.boxes[1].text, '\r');
        QCOMPARE(linhas.size(), size_t(4));
        QCOMPARE(linhas[0], mk::W("A execução foi cancelada pelo usuário e não foi concluída."));
        QCOMPARE(linhas[1], mk::W("Cancelado pelo usuário após 1 de 8"));
        QCOMPARE(linhas[2], mk::W("Simulação: nenhuma alteração foi gravada."));
        QCOMPARE(linhas[3], mk::W("CAB_ATENDIMENTOS: 0 incluídas, 1 alteradas, 0 apagadas"));

        // for real, cancelled after the first statement: only that one's rows changed
        fe.clear();
        main->chkSimular()->setChecked(false);
        fe.answers = {true};
        cancelarAposPrimeiraLinha(durante);
        trigger("Fase31");
        QCOMPARE(dono(1462), std::string("9"));
        QCOMPARE(dono(1465), std::string("1465"));
        QCOMPARE(dono(1463), std::string("1463"));
        QCOMPARE(dono(9), std::string("9"));
        QCOMPARE(fe.boxes.back().kind, mk::BoxKind::Warning);
    }
    // Closing the main window while a correction runs does not close it: the correction stops
    // after its current row, as with "Cancelar".
    void fecharDuranteACorrecao() {
        bool fechou = true;
        QMetaObject::invokeMethod(main.get(), [this, &fechou] { fechou = main->close(); }, Qt::QueuedConnection);
        trigger("Iniciarlizar1");
        QVERIFY(!fechou);
        QCOMPARE(texto("SELECT COUNT(*) FROM CTR_PLANOCONTAS"), std::string("1"));
        QCOMPARE(fe.boxes.size(), size_t(1));
        QCOMPARE(fe.boxes[0].kind, mk::BoxKind::Warning);
        QVERIFY(!main->correcaoRodando());
    }
};

MK_TESTE_JANELAS(MainCorrectionsTest)
#include "test_main_corrections.moc"
