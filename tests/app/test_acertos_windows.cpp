// "Renumerar Boletos UNIBANCO 20" (tool window) and the corrections the main window runs
// directly ("Acertar Datas Atendimentos", "Acertar Banco ORVIK"), on a real database (offscreen).
#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "app/Controls.h"
#include "app/ProgramaTeste.h"
#include "app/QtText.h"
#include "app/frmMarrowkite.h"
#include "app/frmRenumerarUnibanco20.h"
#include "util/Text.h"
#include "app/RegistroTestes.h"

using namespace mk::app;

// One system (database, start-up, main window) serves all slots: initTestCase() builds it, init()
// empties the tables and the recorded message boxes before each slot, and cleanupTestCase() takes
// it down. The slots insert rows, trigger a menu entry and then read the database and the boxes in
// fe. State left in the main window carries over to the next slot.
class AcertosWindowsTest : public QObject, public apptest::ProgramaTeste {
    Q_OBJECT

    void trigger(const char* entrada) {
        // The slots read results right after this call, so they depend on the correction having
        // finished when trigger() returns. A missing or disabled entry ends only this helper: the
        // failure is recorded and the calling slot runs on.
        QAction* a = main->menuAction(entrada);
        QVERIFY2(a && a->isEnabled(), entrada);
        a->trigger();
    }

private slots:
    void initTestCase() { iniciar(); }

    void cleanupTestCase() { encerrar(); }

    // Attendances refer to subscribers through a foreign key, so CAB_ATENDIMENTOS is emptied
    // before CTR_CLIENTES; the other order would be refused while attendances remain.
    void init() {
        for (const char* t : {"CAB_ORDENS", "CAB_ATENDIMENTOS", "CTR_RECEBIMENTOS", "CTR_CLIENTES"})
            exec(std::string("DELETE FROM ") + t);
        fe.clear();
    }

    void renumerarUnibanco20() {
        // Two codes that start alike: 18 digits here, which must be renumbered, and 16 in the next
        // row, which must come out unchanged.
        exec("INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, CD_CREDITO, TP_SITUACAO) VALUES (1, '409123456000112345', 'A')");
        exec("INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, CD_CREDITO, TP_SITUACAO) VALUES (2, '4091234560001123', 'A')");
        // Filled in while the tool window is open and checked after it has closed, since the
        // window can't be used once trigger() returns.
        bool visto = false, ligado = false, memVazio = false;
        int textos = 0;
        QString status;
        apptest::whenModal<TfrmRenumerarUnibanco20>([&](TfrmRenumerarUnibanco20* w) {
            visto = true;
            QCOMPARE(w->objectName(), QString("frmRenumerarUnibanco20"));
            QCOMPARE(w->windowTitle(), u8("Renumerar Boletos Unibanco 20"));
            QCOMPARE(context.values->Formulario, std::string("frmRenumerarUnibanco20"));
            QCOMPARE(w->Button1->text(), u8("Iniciar"));
            QVERIFY(w->memSaida->isReadOnly());
            // Connected before the click, because the run happens inside click(). Each status
            // message is a chance to look at the button in the middle of the run; ligado records
            // whether it was ever enabled at such a moment.
            QObject::connect(w->stbStatus(), &QStatusBar::messageChanged, w, [&, w] {
                ++textos;
                if (w->Button1->isEnabled()) ligado = true;
            });
            w->Button1->click();
            // Read inside the lambda: whenModal closes the window as soon as the lambda ends.
            status = toQ(w->status());
            memVazio = w->memSaida->lines().empty();
            QVERIFY(w->Button1->isEnabled());
        });
        trigger("RenumerarboletosUNIBANCO201");
        QVERIFY(visto);
        QVERIFY(textos >= 3);
        QVERIFY2(!ligado, "the button was enabled while the step ran");
        QCOMPARE(status, QString("Renumerando: 100,00%"));
        QVERIFY(memVazio);
        // 409123456000112345 becomes 12345600012345: the leading 409 goes, and so does one of the
        // two adjacent 1s, leaving 14 digits.
        QCOMPARE(texto("SELECT CD_CREDITO FROM CTR_RECEBIMENTOS WHERE ID_RECEBIMENTO = 1"), std::string("12345600012345"));
        QCOMPARE(texto("SELECT CD_CREDITO FROM CTR_RECEBIMENTOS WHERE ID_RECEBIMENTO = 2"), std::string("4091234560001123"));
        QVERIFY(fe.boxes.empty());
    }

    void acertarDatasSemMensagem() {
        // The attendance is inserted without DT_ATENDIMENTO, so the value found afterwards was
        // written by the correction. It must equal DT_INICIO, and success must show no box.
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10')");
        exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, TP_SITUACAO, DT_INICIO) "
             "VALUES (1, 10, 'E', '2009-03-05 10:00:00')");
        trigger("AcertarDatasAtendimentos1");
        QCOMPARE(texto("SELECT DT_ATENDIMENTO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1"),
                 texto("SELECT DT_INICIO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1"));
        QVERIFY(fe.boxes.empty());
    }

    void acertarDatasMostraAsFalhas() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10')");
        exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, TP_SITUACAO, DT_INICIO) "
             "VALUES (1, 10, 'E', '2009-03-05 10:00:00')");
        // A second connection changes the same row and leaves its transaction open. The correction
        // then can't update that row, which provokes a failure without any bad data.
        auto lock = db->connect();
        lock->startTransaction();
        lock->run("UPDATE CAB_ATENDIMENTOS SET NR_ESPERA = 1 WHERE ID_ATENDIMENTO = 1");
        trigger("AcertarDatasAtendimentos1");
        // The rollback must come after the trigger, or there would be no conflict. The checks
        // below then see one warning and a date still empty.
        lock->rollback();
        QCOMPARE(fe.boxes.size(), size_t(1));
        QCOMPARE(fe.boxes[0].kind, mk::BoxKind::Warning);
        QVERIFY2(fe.boxes[0].text.find(mk::W("não foi concluída corretamente")) != std::string::npos,
                 fe.boxes[0].text.c_str());
        QVERIFY(texto("SELECT DT_ATENDIMENTO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1").empty());
    }

    void fasesPerguntamAntes() {
        // Each attendance starts out owned by the subscriber with its own number, so dono() shows
        // directly where a phase has moved it.
        for (int id : {1462, 1463, 1465, 9}) {
            exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (?, 'O', 'C')", {id});
            exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE) VALUES (?, ?)", {id, id});
        }
        auto dono = [&](int id) {
            return texto("SELECT ID_CLIENTE FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = ?", {id});
        };
        // Answering no must leave a single box, the question, and the owners as they were. The
        // question has to name both the phase and the database about to be changed.
        fe.answers = {false};
        trigger("Fase31");
        QCOMPARE(fe.boxes.size(), size_t(1));
        QVERIFY(fe.boxes[0].question);
        QVERIFY2(fe.boxes[0].text.find("Fase 3") != std::string::npos, fe.boxes[0].text.c_str());
        QVERIFY(fe.boxes[0].text.find(context.values->BancoDados) != std::string::npos);
        QCOMPARE(dono(1462), std::string("1462"));

        fe.clear();
        fe.answers = {true};
        trigger("Fase31");
        QCOMPARE(fe.boxes.size(), size_t(2));
        QCOMPARE(fe.boxes[1].kind, mk::BoxKind::Information);
        QCOMPARE(fe.boxes[1].text, mk::W("FIM DA EXECUÇÃO - FASE 3"));
        // The owners rotate, with 9 as a parking place: 1462 to 9, 1465 to 1462, 1463 to 1465,
        // then 9 to 1463. In another order two groups would merge; moving 1465 to 1462 first, for
        // example, would mix its attendances with those of 1462. Attendance 9 ends at 1463 because
        // it already sat in the parking place.
        QCOMPARE(dono(1462), std::string("1463"));
        QCOMPARE(dono(1465), std::string("1462"));
        QCOMPARE(dono(1463), std::string("1465"));
        QCOMPARE(dono(9), std::string("1463"));

        // The other phases are only declined here: this proves that each asks first and stops at
        // no, not what it would change.
        for (const char* fase : {"Fase11", "Fase21", "Fase41", "Fase51"}) {
            fe.clear();
            fe.answers = {false};
            trigger(fase);
            QCOMPARE(fe.boxes.size(), size_t(1));
        }
    }

    // A phase from the menu shows its progress in the first status panel and the bar beside it,
    // one step per statement, and lets the window repaint meanwhile: a call posted before the
    // run is served while it runs.
    void faseMostraProgresso() {
        for (int id : {1462, 1463, 1465, 9}) {
            exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (?, 'O', 'C')", {id});
            exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE) VALUES (?, ?)", {id, id});
        }
        ProgressBar* barra = main->progressBar();
        QVERIFY(barra);
        QVERIFY(barra->isHidden());
        QStringList textos;
        // The panel text is read at the moment the bar changes, so the list below also fixes the
        // order of the two: the text must be updated before the bar.
        const auto ligacao = QObject::connect(barra, &QProgressBar::valueChanged, main.get(),
                                              [&] { textos << main->statusPanel(0)->text(); });
        bool servida = false, barraDurante = false;
        QString textoDurante;
        // A queued call runs only when events are processed. Posted before the phase starts, it
        // sees the bar visible only if the phase itself gives the window a turn.
        QMetaObject::invokeMethod(main.get(), [&] {
            servida = true;
            barraDurante = !barra->isHidden();
            textoDurante = main->statusPanel(0)->text();
        }, Qt::QueuedConnection);
        fe.answers = {true};
        trigger("Fase31");
        // The lambda holds a reference to the local textos while the bar lives on with the main
        // window, so the connection must not outlast this slot.
        QObject::disconnect(ligacao);
        QVERIFY2(servida, "the main window did not process its events during the phase");
        QVERIFY(barraDurante);
        // The posted call was served at the first of eight steps: 100 / 8 = 12.5, hence 12,50% and
        // the same increase per step in the list below.
        QCOMPARE(textoDurante, QString("Fase 3: 12,50%"));
        QCOMPARE(textos, (QStringList{"Fase 3: 12,50%", "Fase 3: 25,00%", "Fase 3: 37,50%", "Fase 3: 50,00%",
                                      "Fase 3: 62,50%", "Fase 3: 75,00%", "Fase 3: 87,50%", "Fase 3: 100,00%"}));
        QCOMPARE(barra->value(), barra->maximum());
        QVERIFY2(barra->isHidden(), "the bar stays after the run");
        QCOMPARE(main->statusPanel(0)->text(), QString("Fase 3: 100,00%"));
        QCOMPARE(fe.boxes.back().text, mk::W("FIM DA EXECUÇÃO - FASE 3"));
        // The panel keeps the last percentage after a run, so it is cleared here for the slots
        // that share this window.
        main->statusPanel(0)->clear();
    }

    // A statement the database refuses: the warning box opens with a Portuguese sentence saying
    // what did not complete, then the sentence of the failure before the database's own text.
    void faseComFalhaComecaPorUmaFrase() {
        for (int id : {1462, 1463, 1465}) {   // no subscriber 9: moving onto it breaks the reference
            exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (?, 'O', 'C')", {id});
            exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE) VALUES (?, ?)", {id, id});
        }
        fe.answers = {true};
        trigger("Fase31");
        QCOMPARE(fe.boxes.size(), size_t(2));
        QCOMPARE(fe.boxes[1].kind, mk::BoxKind::Warning);
        const QString caixa = toQ(fe.boxes[1].text);
        // The lines of a box are separated by a lone carriage return, not by a line feed.
        const QStringList linhas = caixa.split('\r');
        QCOMPARE(linhas.size(), 4);
        // Only one command fails, the move onto the absent subscriber 9. The other moves go to
        // subscribers inserted above, and the move away from 9 finds no attendance there.
        QCOMPARE(linhas[0], u8("A Fase 3 do acerto do banco ORVIK não foi concluída corretamente: 1 comando falhou."));
        QCOMPARE(linhas[1], u8("O banco de dados recusou a alteração: ela quebraria a ligação entre registros "
                               "(chave estrangeira)."));
        // One line holds the refused statement, a dash and then the database's message. The
        // statement is checked as a prefix, the message only for its key words.
        QVERIFY2(linhas[2].startsWith("Erro: update cab_atendimentos set id_cliente=9 where id_cliente=1462 - "),
                 qPrintable(caixa));
        QVERIFY2(linhas[2].contains("FOREIGN KEY"), qPrintable(caixa));   // the database's own text
        // The closing sentence is the same as after a successful run; the kind of box and the
        // first line tell the two apart.
        QCOMPARE(linhas[3], u8("FIM DA EXECUÇÃO - FASE 3"));
        main->statusPanel(0)->clear();
    }
};

MK_TESTE_JANELAS(AcertosWindowsTest)
#include "test_acertos_windows.moc"
