// Windows of the renumbering, deletion and migration tools: each opens from its menu entry,
// runs its steps on a real database (offscreen) and keeps its buttons off while a step runs.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "app/Controls.h"
#include "app/ProgramaTeste.h"
#include "app/QtText.h"
#include "app/frmApagarParalelos.h"
#include "app/frmApagarProtocolos.h"
#include "app/frmMarrowkite.h"
#include "app/frmMigrarAssinantes.h"
#include "app/frmRenumerarAssinantes.h"
#include "app/frmRenumerarNovosAssinantes.h"
#include "app/frmRenumerarParalelos.h"
#include "app/frmRenumerarProtocolos.h"
#include "tools/StagingStore.h"
#include "app/RegistroTestes.h"

using namespace mk::app;

// Each slot seeds rows with exec, opens one window by the name of its menu action through abrir,
// and drives the widgets inside the lambda passed to it. A failed QCOMPARE or QVERIFY inside that
// lambda returns from the lambda only, so values that matter afterwards are copied into locals and
// checked in the slot itself, next to queries on the database. The whole class shares one started
// program and one database, so init empties the tables and the staging store before each test.
// Message boxes block the click that raises them, so their handlers are set up first.
class ToolsWindowsTest : public QObject, public apptest::ProgramaTeste {
    Q_OBJECT

    std::string codigo(int id) { return texto("SELECT CD_CLIENTE FROM CTR_CLIENTES WHERE ID_CLIENTE = ?", {id}); }

    // Records, at every status text, whether any of the buttons was enabled.
    static void vigiarBotoes(TmstMaster* w, std::initializer_list<QPushButton*> botoes, bool& algumLigado,
                             int& textos) {
        // The array behind an initializer_list ends with the call, while the lambda runs later, so
        // the pointers are copied. QPointer turns null if a button is destroyed, which the loop
        // below checks.
        std::vector<QPointer<QPushButton>> bs(botoes.begin(), botoes.end());
        // With w as context object the connection ends with the window. The two references must
        // outlive it, so callers declare the variables before abrir.
        QObject::connect(w->stbStatus(), &QStatusBar::messageChanged, w, [bs, &algumLigado, &textos] {
            // The count lets the caller prove that the watcher ran; a false algumLigado with no
            // texts seen would prove nothing.
            ++textos;
            for (const auto& b : bs)
                if (b && b->isEnabled()) algumLigado = true;
        });
    }

private slots:
    // Qt Test runs this once before the first test, so the parameters set here hold for every
    // slot.
    void initTestCase() {
        iniciar([this](mk::ParametrosSistema& p) {
            p.dirDados = dir->path() + "dados";
            p.ambiente = mk::Ambiente::fixo();
        });
    }

    void cleanupTestCase() { encerrar(); }

    // Qt Test runs this before each test slot, so no test depends on rows left by another or on
    // the order of the slots.
    void init() {
        // Tables that carry ID_CLIENTE or ID_PLANO are emptied before the clients and plans they
        // point to, an order that also suits foreign keys. A new test that seeds another table
        // must add it here, ahead of the tables it refers to.
        for (const char* t : {"CAB_ATENDIMENTOS", "CAB_CONTRATOS", "CTR_CLIENTES", "CAB_PLANOS"})
            exec(std::string("DELETE FROM ") + t);
        // The staging rows are kept apart from the four tables above, so deleting those does not
        // empty them. The store is built from the same database and data directory as the running
        // program.
        mk::StagingStore s(context.values->BancoDados, context.values->DirDados);
        s.clear();
        s.save();
        fe.clear();
    }

    // Client 8 has the higher identifier but the older contract (2002 against 2003), so it must
    // come first and get 000001, leaving 000002 for client 7. Numbering by identifier or by old
    // code would swap the two and fail.
    void renumerarAssinantes() {
        exec("INSERT INTO CAB_PLANOS (ID_PLANO, TP_INSTALACAO) VALUES (1, 'C')");
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (7, 'O', 'A7')");
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (8, 'O', 'A8')");
        exec("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_CONTRATO, CD_CONTRATO) "
             "VALUES (70, 7, 1, '2003-01-02', 'K70')");
        exec("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_CONTRATO, CD_CONTRATO) "
             "VALUES (80, 8, 1, '2002-01-02', 'K80')");
        bool ligado = false;
        int textos = 0;
        abrir<TfrmRenumerarAssinantes>("RenumerarAssinanteseContratos1", [&](TfrmRenumerarAssinantes* w) {
            QCOMPARE(w->objectName(), QString("frmRenumerarAssinantes"));
            QCOMPARE(w->windowTitle(), u8("Renumerar Assinantes e Contratos"));
            QCOMPARE(context.values->Formulario, std::string("frmRenumerarAssinantes"));
            // Connected before the first click, so the status texts of all three steps are
            // watched.
            vigiarBotoes(w, {w->btnAbrir, w->btnRenumerar, w->Button1}, ligado, textos);
            w->btnAbrir->click();
            QCOMPARE(w->status(), std::string("Tabela aberta: 2 registros"));
            QCOMPARE(w->wwDBGrid1->rowModel()->rowCount(), 2);
            QCOMPARE(w->wwDBGrid1->rowModel()->columnCount(), 7);
            QCOMPARE(w->wwDBGrid1->rowModel()->headerData(3, Qt::Horizontal).toString(), QString("codigo_novo"));
            w->btnRenumerar->click();
            QCOMPARE(w->wwDBGrid1->rowModel()->index(0, 3).data().toString(), QString("000001"));
            // Row 0 is client 8, which shows that the grid itself follows the contract date.
            QCOMPARE(w->wwDBGrid1->rowModel()->index(0, 0).data().toString(), QString("8"));
            w->Button1->click();
            QCOMPARE(w->status(), std::string("Tabela aberta: 2 registros"));
            // The watcher only sees the buttons while texts change; this checks that they come
            // back on once the steps are over.
            QVERIFY(w->btnAbrir->isEnabled() && w->btnRenumerar->isEnabled() && w->Button1->isEnabled());
        });
        // Guards the next check against passing because few or no status texts were seen.
        QVERIFY(textos > 5);
        QVERIFY2(!ligado, "a button was enabled while a step ran");
        QCOMPARE(codigo(8), std::string("000001"));
        QCOMPARE(codigo(7), std::string("000002"));
        // Contract 70 belongs to client 7 and ends with the same number as its client.
        QCOMPARE(texto("SELECT CD_CONTRATO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 70"), std::string("000002"));
    }

    // With the second row selected, numbering gives its first code, 100001, to that row and leaves
    // the row above it without one.
    void renumerarParalelosDaLinhaSelecionada() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (1, 'P', 'P1')");
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (2, 'P', 'P2')");
        abrir<TfrmRenumerarParalelos>("RenumerarAssinantesParalelos1", [&](TfrmRenumerarParalelos* w) {
            QCOMPARE(w->windowTitle(), u8("Renumerar Assinantes Paralelos"));
            w->btnAbrir->click();
            QCOMPARE(w->wwDBGrid1->currentRow(), 0);
            w->wwDBGrid1->setCurrentRow(1);
            w->btnRenumerar->click();
            // An empty cell passes whether the model returns a null or an empty string, since
            // QString compares the two as equal.
            QCOMPARE(w->wwDBGrid1->rowModel()->index(0, 2).data().toString(), QString());
            QCOMPARE(w->wwDBGrid1->rowModel()->index(1, 2).data().toString(), QString("100001"));
            w->Button1->click();
        });
        // The row without a new code keeps its old one after the last step, rather than being
        // overwritten with an empty value.
        QCOMPARE(codigo(1), std::string("P1"));
        QCOMPARE(codigo(2), std::string("100001"));
    }

    void renumerarNovos() {
        // Identifier 499 sits just below the 500 typed later, so it shows that the row under the
        // limit is neither listed nor changed.
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (499, 'O', 'A499')");
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (500, 'O', 'A500')");
        QString erro;
        abrir<TfrmRenumerarNovosAssinantes>("RenumerarNovosAssinantes1", [&](TfrmRenumerarNovosAssinantes* w) {
            QCOMPARE(w->windowTitle(), u8("Renumerar Assinantes Paralelos"));
            QCOMPARE(w->Label2->text(), u8("Cödigo Interno"));
            // A bad identifier shows the standard error box; the window goes on.
            w->edtID_CLIENTE->setText("abc");
            // The valid run below uses the same window, so it also proves that the error left the
            // fields and buttons usable.
            erro = erroAoClicar(w->btnAbrir);
            w->edtID_CLIENTE->setText("500");
            w->edtCD_CLIENTE->setText("1200");
            w->btnAbrir->click();
            QCOMPARE(w->wwDBGrid1->rowModel()->rowCount(), 1);
            w->btnRenumerar->click();
            // The typed 1200 is padded with zeros to six digits.
            QCOMPARE(w->wwDBGrid1->rowModel()->index(0, 1).data().toString(), QString("001200"));
        });
        QVERIFY2(erro.contains("abc"), qPrintable(erro));
        QCOMPARE(codigo(500), std::string("001200"));
        QCOMPARE(codigo(499), std::string("A499"));
    }

    // The same button is pressed twice, answered first with "Não" and then with "Sim"; only the
    // second run may log lines and delete.
    void apagarParalelosPerguntaAntes() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (3, 'P', 'P3')");
        QString pergunta;
        QStringList linhas;
        apptest::Progressos progresso;
        abrir<TfrmApagarParalelos>("ApagarAssinantesParalelos1", [&](TfrmApagarParalelos* w) {
            QCOMPARE(w->windowTitle(), u8("Apagar Assinantes Base Paralela"));
            // Watching starts before the refused run, so the exact list compared at the end also
            // proves that a "Não" moves no progress.
            progresso.vigiar(w);
            // Must be set up before the click, because click() does not return until the box is
            // closed.
            apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
                pergunta = box->text();
                // Matching part of the label still finds the button if its text carries a shortcut
                // mark.
                for (QAbstractButton* b : box->buttons())
                    if (b->text().contains(u8("Não"))) b->click();
            });
            w->Button1->click();
            QCOMPARE(w->memSaida->lines().size(), size_t(0));
            apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
                for (QAbstractButton* b : box->buttons())
                    if (b->text().contains("Sim")) b->click();
            });
            w->Button1->click();
            linhas = linhasMemo(w->memSaida);
        });
        QVERIFY2(pergunta.contains(u8("base paralela")), qPrintable(pergunta));
        // Seven steps log one line each and the end line makes eight. The progress follows the
        // same count: after two steps, 2 / 7 gives 28,57%.
        QCOMPARE(linhas.size(), 8);
        QCOMPARE(linhas.last(), QString("Fim da Rotina"));
        QCOMPARE(texto("SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_CADASTRO = 'P'"), std::string("0"));
        // each of the seven steps moves the progress, the end line at 100 %
        QCOMPARE(progresso.textos, (QStringList{"Apagando: 0,00%", "Apagando: 14,29%", "Apagando: 28,57%",
                                                "Apagando: 42,86%", "Apagando: 57,14%", "Apagando: 71,43%",
                                                "Apagando: 85,71%", "Apagando: 100,00%"}));
    }

    // The attendance starts at 10:00 on the last day of the range, so the final date must cover
    // the whole day. Its new code is the date as day, month and year followed by a four-digit
    // sequence: 05 03 2009 0001.
    void renumerarProtocolos() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10')");
        exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) "
             "VALUES (1, 10, '2009-03-05 10:00:00', 'X')");
        QStringList linhas;
        QString barra;
        abrir<TfrmRenumerarProtocolos>("RenumerarProtocolos1", [&](TfrmRenumerarProtocolos* w) {
            QCOMPARE(w->windowTitle(), u8("Renumerar Protocolos"));
            w->edtDataInicial->setDateValue(mk::DateTime::ofDate(2009, 3, 4));
            w->edtDataFinal->setDateValue(mk::DateTime::ofDate(2009, 3, 5));
            w->Button1->click();
            linhas = linhasMemo(w->memSaida);
            barra = w->pbProgresso->text();
        });
        // The one-day run in simularRenumerarProtocolos logs two lines for the same row; the extra
        // day, which has no attendance, adds one here.
        QCOMPARE(linhas.size(), 3);
        // Old code, new code and then the other fields; empty ones leave only their separators.
        QCOMPARE(linhas[1], QString("X - 050320090001 -  - 10 -  -  - 05/03/09 10:00:00"));
        QCOMPARE(barra, QString("100,00%"));
        QCOMPARE(texto("SELECT CD_PROTOCOLO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1"),
                 std::string("050320090001"));
    }

    // The writing step with "Simular" checked: the real lines, then the summary (log and box);
    // nothing stays written; unchecked, the same click writes.
    void simularRenumerarProtocolos() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10')");
        exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) "
             "VALUES (1, 10, '2009-03-05 10:00:00', 'X')");
        QStringList simulado, real;
        QString caixa, aviso, rotulo;
        abrir<TfrmRenumerarProtocolos>("RenumerarProtocolos1", [&](TfrmRenumerarProtocolos* w) {
            QCheckBox* chk = w->chkSimular();
            // Leaves the lambda before a null pointer is used below.
            QVERIFY(chk);
            rotulo = chk->text();
            QVERIFY(!chk->isChecked());
            w->edtDataInicial->setDateValue(mk::DateTime::ofDate(2009, 3, 5));
            w->edtDataFinal->setDateValue(mk::DateTime::ofDate(2009, 3, 5));
            chk->setChecked(true);
            // Read at once, before the run replaces it with its own status texts.
            aviso = w->stbStatus()->currentMessage();
            apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
                caixa = box->text();
                box->buttons().first()->click();
            });
            w->Button1->click();
            simulado = linhasMemo(w->memSaida);
            // Has to be queried between the two runs, since the second one really changes the
            // code.
            QCOMPARE(texto("SELECT CD_PROTOCOLO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1"), std::string("X"));
            chk->setChecked(false);
            // Without this the real lines would follow the simulated ones and the comparison from
            // index 0 would fail.
            w->memSaida->clear();
            w->Button1->click();
            real = linhasMemo(w->memSaida);
        });
        QCOMPARE(rotulo, u8("Simular (não grava nada)"));
        QVERIFY2(aviso.contains(u8("bloqueados")), qPrintable(aviso));
        QCOMPARE(real.size(), 2);
        // Makes sure the two summary lines exist before they are indexed below.
        QVERIFY(simulado.size() >= real.size() + 2);
        // Both runs produce the same number, 050320090001, which also shows that the simulation
        // used up no sequence.
        QCOMPARE(simulado.mid(0, real.size()), real);
        QCOMPARE(simulado[real.size()], u8("Simulação: nenhuma alteração foi gravada."));
        QCOMPARE(simulado[real.size() + 1], u8("CAB_ATENDIMENTOS: 0 incluídas, 1 alteradas, 0 apagadas"));
        QVERIFY2(caixa.contains(u8("nenhuma alteração foi gravada")), qPrintable(caixa));
        QCOMPARE(texto("SELECT CD_PROTOCOLO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1"),
                 std::string("050320090001"));
    }

    // "Cancelar" is on only while a step runs; pressed, the run stops after the current row.
    void cancelarParaDepoisDaLinha() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10')");
        // Three attendances on one day with rising start times, so C1 is the first to be
        // renumbered.
        for (int i = 1; i <= 3; ++i)
            exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (?, 10, ?, ?)",
                 {i, mk::DateTime::ofDate(2009, 3, 5, 8 + i), "C" + std::to_string(i)});
        // Each flag starts at the value that fails its check, so a lambda that stops early cannot
        // pass.
        bool antes = true, durante = false, depois = true;
        QString caixa;
        QStringList linhas;
        abrir<TfrmRenumerarProtocolos>("RenumerarProtocolos1", [&](TfrmRenumerarProtocolos* w) {
            antes = w->btnCancelar()->isEnabled();
            w->edtDataInicial->setDateValue(mk::DateTime::ofDate(2009, 3, 5));
            w->edtDataFinal->setDateValue(mk::DateTime::ofDate(2009, 3, 5));
            // pressed when the day's progress text shows, before its first row is written
            QObject::connect(w->stbStatus(), &QStatusBar::messageChanged, w, [w, &durante](const QString& m) {
                // Lets the handler press the button once: after durante turns true, later progress
                // texts are ignored.
                if (!m.startsWith("Renumerando") || durante) return;
                // Read before the click, because a disabled button ignores click() and the press
                // may itself change the state.
                durante = w->btnCancelar()->isEnabled();
                // This runs inside the Button1 click, in the middle of the step, so the request
                // has to be remembered and acted on after the current row.
                w->btnCancelar()->click();
            });
            apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
                caixa = box->text();
                box->buttons().first()->click();
            });
            w->Button1->click();
            depois = w->btnCancelar()->isEnabled();
            linhas = linhasMemo(w->memSaida);
        });
        QVERIFY(!antes);
        QVERIFY(durante);
        QVERIFY(!depois);
        QCOMPARE(linhas.last(), u8("Cancelado pelo usuário após 1 de 3"));
        QVERIFY2(caixa.contains(u8("não foi concluída")), qPrintable(caixa));
        // The row finished before the stop stays written; cancelling does not undo it. LIST joins
        // the codes into one string, and the inner ORDER BY puts them in identifier order.
        QCOMPARE(texto("SELECT LIST(CD_PROTOCOLO, ',') FROM (SELECT CD_PROTOCOLO FROM CAB_ATENDIMENTOS ORDER BY ID_ATENDIMENTO)"),
                 std::string("050320090001,C2,C3"));
    }

    // The code holds an apostrophe, doubled in the SQL literal and typed once in the field, so the
    // test fails if the window puts the text unescaped into its query.
    void apagarProtocolo() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10')");
        exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, CD_PROTOCOLO) VALUES (1, 10, 'P''1')");
        QString pergunta;
        QStringList linhas;
        bool foco = false, focoDepois = false;
        abrir<TfrmApagarProtocolos>("ApagarProtocolos1", [&](TfrmApagarProtocolos* w) {
            QCOMPARE(w->windowTitle(), u8("Apagar Protocolos"));
            foco = w->focusWidget() == w->edtProtocolo;
            // With ClickFocus the Tab key skips the log, which takes focus only from the mouse.
            QCOMPARE(w->memSaida->focusPolicy(), Qt::ClickFocus);
            w->edtProtocolo->setText("P'1");
            apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
                pergunta = box->text();
                for (QAbstractButton* b : box->buttons())
                    if (b->text().contains("Sim")) b->click();
            });
            w->Button1->click();
            // Focus returns to the field after the deletion, ready for the next code.
            focoDepois = w->focusWidget() == w->edtProtocolo;
            linhas = linhasMemo(w->memSaida);
        });
        QVERIFY(foco);
        QVERIFY(focoDepois);
        QCOMPARE(pergunta, QString("Deseja apagar o protocolo P'1 ?"));
        QCOMPARE(linhas, QStringList{"P'1"});
        QCOMPARE(texto("SELECT COUNT(*) FROM CAB_ATENDIMENTOS"), std::string("0"));
    }

    // The new code comes from the identifier, not from the old code: 100123 loses its leading
    // 100000 and becomes 000123. ID_CLIENTE itself stays, as the last lookup by 100123 shows.
    void migrarAssinantes() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (100123, 'P', 'X')");
        exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_TERMINO) VALUES (1, 100123, '2008-12-01')");
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (100124, 'P', 'Y')");
        exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_TERMINO) VALUES (2, 100124, '2008-11-02')");
        QStringList linhas;
        apptest::Progressos progresso;
        abrir<TfrmMigrarAssinantes>("MigrarAssinantescomAtendimentos1", [&](TfrmMigrarAssinantes* w) {
            QCOMPARE(w->windowTitle(), u8("Migrar Assinantes com Atendimentos"));
            QVERIFY(w->memSaida->isReadOnly());
            progresso.vigiar(w);
            w->Button1->click();
            linhas = linhasMemo(w->memSaida);
        });
        QCOMPARE(linhas.mid(0, 2), (QStringList{"Migrando assinantes com atendimentos...", "Renumerando os assinantes..."}));
        QCOMPARE(linhas.mid(2, 2).size(), 2);
        // Searching the whole list accepts the two clients in either order.
        QVERIFY2(linhas.contains("100123 -> 000123") && linhas.contains("100124 -> 000124"), qPrintable(linhas.join("\n")));
        QCOMPARE(linhas.last(), u8("Fim da operação..."));
        // Two headings, one line for each client and the end line.
        QCOMPARE(linhas.size(), 5);
        QCOMPARE(codigo(100123), std::string("000123"));
        // Two clients give 1 / 2 and 2 / 2; unlike the deletion window, no 0,00% comes first.
        QCOMPARE(progresso.textos, (QStringList{"Renumerando: 50,00%", "Renumerando: 100,00%"}));
    }

    void escapeClosesAndTheNextOpeningIsFresh() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (1, 'P', 'P1')");
        // The first pass leaves a loaded grid behind when it closes; the second proves that a new
        // opening does not show it.
        for (int vez = 0; vez < 2; ++vez) {
            bool vazio = false, fechou = false;
            abrir<TfrmRenumerarParalelos>("RenumerarAssinantesParalelos1", [&](TfrmRenumerarParalelos* w) {
                // Taken before btnAbrir is clicked, as that click fills the grid.
                vazio = w->wwDBGrid1->rowModel()->rowCount() == 0;
                w->btnAbrir->click();
                QCOMPARE(w->wwDBGrid1->rowModel()->rowCount(), 1);
                w->btnAbrir->setFocus();
                // The key goes to the focused button, not to the window, so Escape has to work
                // from a child control.
                QTest::keyClick(w->btnAbrir, Qt::Key_Escape);
                fechou = !w->isVisible();
            });
            QVERIFY(vazio);
            QVERIFY(fechou);
        }
    }
};

// Because Q_OBJECT is used in a .cpp file, the generated .moc must be included here, after the
// full class definition.
MK_TESTE_JANELAS(ToolsWindowsTest)
#include "test_tools_windows.moc"
