/*
 * Drives the two import windows through their menu entries against one test database, and checks
 * the stored rows, the text each window writes and the message boxes. initTestCase seeds client 10
 * and plan 1, which the tests need: the imported calls belong to that client, and the plan file
 * updates that plan. Each test writes its input file into the test directory, replaces
 * escolherArquivo to supply the path, and clicks the window's own buttons. Clicks that may raise a
 * message box run inside caixas, since such a box would otherwise wait for a user.
 */
#include <algorithm>
// Windows of the two imports: opened from their menu entries, run on a real database (offscreen).
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

#include <fstream>

#include "app/Controls.h"
#include "app/ProgramaTeste.h"
#include "app/QtText.h"
#include "app/frmImportacaoExcel.h"
#include "app/frmImportarAtendimentos.h"
#include "app/frmMarrowkite.h"
#include "support/TestDatabase.h"
#include "support/Xls.h"
#include "util/Text.h"
#include "app/RegistroTestes.h"

using namespace mk::app;
using mk::test::xlsRk;
using mk::test::xlsTexto;

class ImportWindowsTest : public QObject, public apptest::ProgramaTeste {
    Q_OBJECT

    int contar(const std::string& sql) { return conn->selectValue(sql).asInteger(); }

    // Presses "Cancelar" of the progress dialog of w as soon as it shows.
    static void cancelarProgresso(QWidget* w) {
        // Must be started before the click that begins the import, because that click returns only
        // when the import ends. Each zero-delay shot runs on a later pass of the event loop and
        // queues the next one until the dialog is visible. With w as context object, the chain
        // ends if the window is destroyed.
        QTimer::singleShot(0, w, [w] {
            if (auto* d = w->findChild<QProgressDialog*>("dlgProgresso"); d && d->isVisible()) d->cancel();
            else cancelarProgresso(w);
        });
    }

    // Text boxes shown while act runs, closed as they appear.
    static std::vector<QString> caixas(const std::function<void()>& act) {
        std::vector<QString> textos;
        auto* t = new QTimer;
        t->setInterval(5);
        QObject::connect(t, &QTimer::timeout, [&textos] {
            // The timer keeps firing inside the nested event loop of a modal box, which is how a
            // box gets closed while act is still blocked in it. When the progress dialog is the
            // active modal widget the cast gives null and the tick does nothing.
            if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); m && m->isVisible()) {
                textos.push_back(m->text());
                m->close();
            }
        });
        t->start();
        act();
        // The timer's lambda refers to the local textos, so the timer and its connection have to
        // be gone before the vector is returned.
        delete t;
        return textos;
    }

private slots:
    void initTestCase() {
        iniciarSistema();
        conn->run("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10')");
        conn->run("INSERT INTO CAB_PLANOS (ID_PLANO, CD_PLANO, TX_DESCRICAO) VALUES (1, 'A', 'Um')");
        abrirPrincipal();
    }

    void cleanupTestCase() { encerrar(); }

    void importarAtendimentos() {
        const std::string arq = dir->path() + "atendimentos.xls";
        std::vector<std::vector<mk::test::XlsCelula>> linhas = {{xlsTexto("ID_CLIENTE"), xlsTexto("NR_ESPERA")}};
        // Five good rows follow the header, so they are sheet rows 2 to 6. The text "x" in the
        // integer column lands on row 7, the number expected in the error line below.
        for (int i = 0; i < 5; ++i) linhas.push_back({xlsRk(10), xlsRk(i)});
        linhas.push_back({xlsRk(10), xlsTexto("x")});
        mk::test::gravarXls(arq, linhas);
        abrir<TfrmImportarAtendimentos>("ImportarPlanilhadeAtendimentos1", [&](TfrmImportarAtendimentos* w) {
            QCOMPARE(w->windowTitle(), QString("frmImportarAtendimentos"));
            QCOMPARE(w->Button1->text(), QString("Importar Atendimentos"));
            std::vector<std::string> tipos;
            std::string devolver;
            // devolver is captured by reference, so the same chooser first answers with no path
            // and later with the sheet.
            w->escolherArquivo = [&](const std::string& tipo) {
                tipos.push_back(tipo);
                return devolver;
            };
            w->Button1->click();   // dialog cancelled: nothing
            QCOMPARE(w->edtSql->lines().size(), size_t(0));
            QCOMPARE(tipos, std::vector<std::string>{"Planilhas (*.xls *.xlsx *.ods)"});

            devolver = arq;
            const auto boxes = caixas([&] { w->Button1->click(); });
            QCOMPARE(boxes.size(), size_t(1));
            QVERIFY(boxes[0].startsWith(u8("1 linha não pôde ser importada")));
            QCOMPARE(contar("SELECT COUNT(*) FROM CAB_ATENDIMENTOS"), 5);
            const auto l = w->edtSql->lines();
            QCOMPARE(l.size(), size_t(8));
            QCOMPARE(l[0], mk::W("Erro: linha 7, coluna NR_ESPERA - 'x' não é um valor inteiro válido."));
            QCOMPARE(l[2], std::string("Registros ....... 6"));
            // The counters have to add up: 6 rows read, 5 stored and 1 refused.
            QCOMPARE(l[5], std::string("Erros ........... 1"));
            QCOMPARE(l[7], std::string("Lembre-se de executar a rotina de RENUMERAR PROTOCOLOS."));
            QVERIFY(!w->findChild<QProgressDialog*>("dlgProgresso"));

            // "Cancelar" in the progress dialog: the first row stays, the counters say so
            cancelarProgresso(w);
            const auto fim = caixas([&] { w->Button1->click(); });
            QVERIFY(!fim.empty());
            QVERIFY2(fim.back().startsWith(u8("A execução foi cancelada pelo usuário")), qPrintable(fim.back()));
            // The five rows of the first run plus the single row stored before the cancellation
            // took effect.
            QCOMPARE(contar("SELECT COUNT(*) FROM CAB_ATENDIMENTOS"), 6);
            const auto depois = w->edtSql->lines();
            // The first run left eight lines in the box, so the search starts at index 8 and can
            // match only what the cancelled run wrote.
            QVERIFY(std::find(depois.begin() + 8, depois.end(), std::string("Adicionados ..... 1")) != depois.end());
        });
    }

    void importacaoExcel() {
        const std::string txt = dir->path() + "planos.txt";
        // Row 1 exists and will be updated, row 2 is new. The quoted field holds a comma and
        // doubled quotes, so it must be stored as Um, "novo". The temporary stream closes at the
        // end of the statement, so the file is complete before the window reads it.
        std::ofstream(txt, std::ios::binary) << "id_plano\tTX_DESCRICAO\r\n1\t\"Um, \"\"novo\"\"\"\r\n2\tDois\r\n";
        abrir<TfrmImportacaoExcel>("ImportarExcel1", [&](TfrmImportacaoExcel* w) {
            QCOMPARE(w->windowTitle(), u8("Importação Excel"));
            std::vector<std::string> tipos;
            w->escolherArquivo = [&](const std::string& tipo) {
                tipos.push_back(tipo);
                return txt;
            };
            w->edtSql->setPlainText("SELECT ID_PLANO, TX_DESCRICAO FROM CAB_PLANOS");
            w->btnAbrir->click();
            QCOMPARE(w->status(), std::string("Tabela aberta: 1 registros"));
            QCOMPARE(w->wwDBGrid1->rowModel()->rowCount(), 1);

            // both boxes unchecked: the message after the file was chosen
            auto boxes = caixas([&] { w->btnTxt->click(); });
            QCOMPARE(tipos, std::vector<std::string>{"Texto Formatado (*.txt)"});
            QCOMPARE(boxes, std::vector<QString>{u8("Marque o tipo de importação")});
            QCOMPARE(w->edtSql->lines().size(), size_t(1));

            // updating with an empty key: refused before anything is read
            w->chkAtualizar->setChecked(true);
            boxes = caixas([&] { w->btnTxt->click(); });
            QCOMPARE(boxes.size(), size_t(1));
            QVERIFY(boxes[0].contains("Campo Chave"));
            QCOMPARE(w->edtSql->lines().size(), size_t(1));

            QTest::keyClicks(w->edtChave, "id_plano");
            QCOMPARE(w->edtChave->text(), QString("ID_PLANO"));
            w->chkAdicionar->setChecked(true);
            boxes = caixas([&] { w->btnTxt->click(); });
            QVERIFY(boxes.empty());
            QCOMPARE(w->status(), mk::W("Fim da importação."));
            const auto l = w->edtSql->lines();
            QCOMPARE(l.size(), size_t(1 + 2 + 5));
            QCOMPARE(l[1], std::string("Importando..."));
            QCOMPARE(l[5], std::string("Adicionados ..... 1"));
            QCOMPARE(l[6], std::string("Modificados ..... 1"));
            // The grid has to show the inserted plan without another click on btnAbrir.
            QCOMPARE(w->wwDBGrid1->rowModel()->rowCount(), 2);
            QCOMPARE(conn->selectValue("SELECT TX_DESCRICAO FROM CAB_PLANOS WHERE ID_PLANO = 1").asString(),
                     std::string("Um, \"novo\""));
        });
    }
};

MK_TESTE_JANELAS(ImportWindowsTest)
#include "test_import_windows.moc"
