// The CABLE initialisation from the main menu, and the windows of the adjustment undo, the
// change of plan and the two billing-address tools: each opens from its menu entry, runs on a
// real database (offscreen) and keeps its button off while it runs.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "app/Controls.h"
#include "app/PerguntaBackup.h"
#include "app/ProgramaTeste.h"
#include "app/QtText.h"
#include "app/frmDesfazerReajuste.h"
#include "app/frmEnderecos.h"
#include "app/frmMarrowkite.h"
#include "app/frmMudancaPlano.h"
#include "util/Text.h"
#include "app/RegistroTestes.h"

using namespace mk::app;

// The tests share one main window, one database and the recording front end fe, which keeps the
// boxes shown, the answers still to be given and the endings. init() resets tables and fe before
// each test. What a test changes beyond those, such as a checked menu entry or an installed backup
// question, it has to put back itself. Windows are driven inside the lambda given to abrir, and
// most results are compared after it returns.
class SubscriberToolsWindowsTest : public QObject, public apptest::ProgramaTeste {
    Q_OBJECT

    // Records, at every log line, whether the button was enabled.
    static void vigiar(LogMemo* memo, QPushButton* botao, bool& ligado, int& linhas) {
        // The slot runs inside the tool's own run, at the moment a line is written, which is the
        // only time the disabled button can be seen. ligado and linhas are captured by reference,
        // so callers declare them outside the lambda given to abrir. Using memo as the context
        // object ends the connection together with the window.
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [=, &ligado, &linhas] {
            ++linhas;
            if (botao->isEnabled()) ligado = true;
        });
    }

private slots:
    void initTestCase() {
        iniciar([this](mk::ParametrosSistema& p) { p.arquivoSettings = dir->path() + "marrowkite.conf"; });
    }

    void cleanupTestCase() { encerrar(); }

    void init() {
        // Contract adjustments go before contracts, and contracts before the clients and plans
        // they point to, so that no row is left referring to a deleted one.
        for (const char* t : {"CAB_CONTRATOS_REAJUSTES", "CAB_CONTRATOS", "CTR_CLIENTES", "CAB_PLANOS",
                              "CTR_PLANOCONTAS", "CTR_CONFIGURACAO"})
            exec(std::string("DELETE FROM ") + t);
        fe.clear();
    }

    void inicializarPeloMenu() {
        QAction* inicializar = main->menuAction("Iniciarlizar1");
        QVERIFY(inicializar->isEnabled());
        inicializar->trigger();
        // Exactly one box: the first run creates 69 accounts, numbered from 500001, and reports
        // success once.
        QCOMPARE(fe.boxes.size(), size_t(1));
        QCOMPARE(fe.boxes[0].kind, mk::BoxKind::Information);
        QCOMPARE(fe.boxes[0].text, mk::W("A inicialização do banco de dados foi concluida com sucesso."));
        QCOMPARE(texto("SELECT COUNT(*) FROM CTR_PLANOCONTAS"), std::string("69"));
        QCOMPARE(texto("SELECT MIN(ID_PLANOCONTA) FROM CTR_PLANOCONTAS"), std::string("500001"));
        // A wait cursor left behind would stay on for the whole application, so the override must
        // have been undone by the end of the run.
        QVERIFY(QApplication::overrideCursor() == nullptr);

        // Unchecked: every account again, each refused as a duplicate; the box warns.
        fe.clear();
        main->menuAction("mnuNaoVerificar")->trigger();
        inicializar->trigger();
        // The entry is a toggle: triggered once before the run to switch the check off, and once
        // after it to switch it on again. The main window is shared with the tests that follow, so
        // the next line makes sure the original state is back.
        main->menuAction("mnuNaoVerificar")->trigger();
        QVERIFY(main->verificarInicializacao());
        // 69 refusals, one for each duplicate account, plus the closing warning make 70. The table
        // still holds 69 rows, so the second run added nothing.
        QCOMPARE(fe.boxes.size(), size_t(70));
        QCOMPARE(fe.boxes.back().kind, mk::BoxKind::Warning);
        QVERIFY(fe.boxes.back().text.find("69 das 69 contas") != std::string::npos);
        QCOMPARE(texto("SELECT COUNT(*) FROM CTR_PLANOCONTAS"), std::string("69"));
    }

    void desfazerReajuste() {
        exec("INSERT INTO CAB_PLANOS (ID_PLANO, CD_PLANO, TX_DESCRICAO, VL_PLANO) VALUES (1, '02', 'TV', 1234.5)");
        exec("INSERT INTO CAB_PLANOS (ID_PLANO, CD_PLANO, TX_DESCRICAO, VL_PLANO) VALUES (2, '01', 'COMBO', 99)");
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO) VALUES (3, 'O')");
        // The contract pays 110 since 2024-03-01, and the history row below keeps the 100 it paid
        // before. Undoing the adjustment of that date must bring back 100.
        exec("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_REAJUSTE, VL_MENSALIDADE) "
             "VALUES (5, 3, 1, '2024-03-01', 110)");
        exec("INSERT INTO CAB_CONTRATOS_REAJUSTES (ID_ITEM, ID_CONTRATO, DT_REAJUSTE, VL_MENSALIDADE) "
             "VALUES (1, 5, '2023-03-01', 100)");
        QString erro;
        QStringList log;
        bool ligado = false;
        int n = 0;
        apptest::Progressos progresso;
        abrir<TfrmDesfazerReajuste>("DesfazerReajuste1", [&](TfrmDesfazerReajuste* w) {
            progresso.vigiar(w);
            QCOMPARE(w->windowTitle(), u8("Desfazer Reajuste"));
            QCOMPARE(context.values->Formulario, std::string("frmDesfazerReajuste"));
            QCOMPARE(w->edtPlano->count(), 2);
            // COMBO has the higher ID_PLANO, 2, but the lower CD_PLANO, '01', so this order cannot
            // come from the id. The price of the other plan, 1234.5, is shown with a thousands
            // separator.
            QVERIFY(w->edtPlano->itemText(0).startsWith("COMBO "));   // ordered by CD_PLANO
            QVERIFY(w->edtPlano->itemText(1).endsWith("  1.234,50"));
            // No plan is chosen yet, so this click is refused. The watcher is connected after it,
            // so that only the real run is observed.
            erro = erroAoClicar(w->Button1);
            vigiar(w->memSaida, w->Button1, ligado, n);
            QVERIFY(w->edtPlano->setCurrentKey("1"));
            w->edtData->setDateValue(mk::DateTime::ofDate(2024, 3, 1));
            w->Button1->click();
            log = linhasMemo(w->memSaida);
        });
        QCOMPARE(erro, QString("Escolha o plano."));
        // Client 3 is shown padded to six digits, with the value put back (100,00) before the one
        // being undone (110,00).
        QCOMPARE(log, (QStringList{"000003 - Vlr.Anterior: 100,00 - Vlr.Atual: 110,00", "", "Quantidade: 1"}));
        // Guards the next check: with no log lines the watcher would never fire, and ligado would
        // stay false without proving anything.
        QVERIFY(n >= 3);
        QVERIFY2(!ligado, "the button was enabled while the run went on");
        QCOMPARE(texto("SELECT VL_MENSALIDADE FROM CAB_CONTRATOS WHERE ID_CONTRATO = 5"), std::string("100"));
        // One contract in all, so progress goes straight to 1 of 1, 100,00%.
        QCOMPARE(progresso.textos, QStringList{"Desfazendo o reajuste: 100,00%"});
    }

    void mudarPlano() {
        exec("INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO) VALUES (1, 'TV')");
        exec("INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO) VALUES (2, 'COMBO')");
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO) VALUES (3, 'O')");
        exec("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO) VALUES (5, 3, 1)");
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO) VALUES (4, 'O')");
        exec("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO) VALUES (6, 4, 1)");
        QString erro;
        QStringList log;
        bool ligado = false;
        int n = 0;
        apptest::Progressos progresso;
        abrir<TfrmMudancaPlano>("Mudarassinantesdeplanos1", [&](TfrmMudancaPlano* w) {
            progresso.vigiar(w);
            QCOMPARE(w->windowTitle(), u8("Mudança de Plano"));
            QCOMPARE(w->Label4->text(), u8("Histórico"));
            // Both contracts are on plan 1, so it is the only possible origin, and its entry ends
            // with the number 2. The destination list holds both plans, since a plan without
            // contracts is a valid target.
            QCOMPARE(w->edtPlanoOrigem->count(), 1);   // only plans with contracts
            QVERIFY(w->edtPlanoOrigem->itemText(0).endsWith("         2"));
            QCOMPARE(w->edtPlanoDestino->count(), 2);
            w->edtPlanoOrigem->setCurrentKey("1");
            erro = erroAoClicar(w->Button1);           // no destination yet
            vigiar(w->memSaida, w->Button1, ligado, n);
            w->edtPlanoDestino->setCurrentKey("2");
            w->Button1->click();
            log = linhasMemo(w->memSaida);
        });
        QCOMPARE(erro, u8("Escolha o plano de origem e o plano de destino."));
        // The number of subscribers, a blank line, then one line for each client moved, here 3 and
        // 4.
        QCOMPARE(log, (QStringList{"Assinantes: 2", "", "3", "4"}));
        QVERIFY2(!ligado, "the button was enabled while the run went on");
        QCOMPARE(texto("SELECT ID_PLANO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 5"), std::string("2"));
        QCOMPARE(texto("SELECT ID_PLANO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 6"), std::string("2"));
        // Two contracts: 1 of 2 gives 50,00% and 2 of 2 gives 100,00%.
        QCOMPARE(progresso.textos, (QStringList{"Mudando de plano: 50,00%", "Mudando de plano: 100,00%"}));
    }

    void ajustarEVerificarEnderecos() {
        // Client 1's billing address is its own street and number, 'RUA A' and 5, written with a
        // trailing space. The tool must see them as the same and turn TP_COB_PRINCIPAL from 'N' to
        // 'S'. Client 2's is 39 letters that do not match RUA B, 6, so it is listed.
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TP_CADASTRO, TX_ENDERECO, NR_NUMERO, "
             "TX_COB_ENDERECO, TP_COB_PRINCIPAL) VALUES (1, 'A1', 'O', 'RUA A', 5, 'RUA A, 5 ', 'N')");
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TP_CADASTRO, TX_ENDERECO, NR_NUMERO, "
             "TX_COB_ENDERECO, TP_COB_PRINCIPAL) VALUES (2, 'A2', 'O', 'RUA B', 6, ?, 'N')",
             {std::string(39, 'L')});
        QStringList ajuste, verificacao;
        QString status, erro, foraDoIntervalo;
        bool ligado = false;
        int n = 0;
        abrir<TfrmAjustarEnderecos>("VerificarEndereos1", [&](TfrmAjustarEnderecos* w) {
            QCOMPARE(w->windowTitle(), u8("Ajustar Endereços de Cobrança"));
            QCOMPARE(w->Button1->text(), u8("Iniciar Ajuste"));
            w->edtCodigoInicial->setText("x");
            w->edtCodigoFinal->setText("9");
            erro = erroAoClicar(w->Button1);
            vigiar(w->memSaida, w->Button1, ligado, n);
            // The final code is still the 9 typed before the refusal, so this run covers 1 to 9
            // and reads both clients.
            w->edtCodigoInicial->setText("1");
            w->Button1->click();
            ajuste = linhasMemo(w->memSaida);
            status = w->txtStatus->text();
        });
        QVERIFY2(erro.contains("'x'"), qPrintable(erro));
        // The listed subscriber, then the end line of the run.
        QCOMPARE(ajuste.size(), 2);
        QCOMPARE(ajuste[0], QString("A2"));
        // Only the beginning is compared, because the line goes on after the last comma.
        QVERIFY2(ajuste[1].startsWith(u8("Ajuste concluído: 2 clientes lidos, 1 listado, ")), qPrintable(ajuste[1]));
        QCOMPARE(status, QString("Verificando: 100,00%"));
        QVERIFY2(!ligado, "the button was enabled while the run went on");
        QCOMPARE(texto("SELECT TP_COB_PRINCIPAL FROM CTR_CLIENTES WHERE ID_CLIENTE = 1"), std::string("S"));

        abrir<TfrmVerificarEnderecos>("VerificarEndereos38caracteres1", [&](TfrmVerificarEnderecos* w) {
            QCOMPARE(w->windowTitle(), u8("Verificar Endereços"));
            QCOMPARE(w->Button1->text(), u8("Iniciar Verificação"));
            w->edtCodigoInicial->setText("1");
            w->edtCodigoFinal->setText("9999999999");   // beyond an INTEGER: refused, the window goes on
            foraDoIntervalo = erroAoClicar(w->Button1);
            w->edtCodigoFinal->setText("2");
            w->Button1->click();
            verificacao = linhasMemo(w->memSaida);
        });
        QVERIFY2(foraDoIntervalo.startsWith(u8("Código Final: 9999999999 está fora do intervalo")),
                 qPrintable(foraDoIntervalo));
        // A refused range is an expected answer to the user, so it must not be recorded as an
        // ending of the program.
        QVERIFY(fe.endings.empty());
        QCOMPARE(verificacao, (QStringList{"A2 - " + QString(39, 'L'), u8("Verificação concluída: 2 clientes lidos, 1 listado.")}));
    }

    // "Verificar Endereços": a range that is empty, not a number, beyond an INTEGER or inverted is
    // refused in a box naming the field, before any subscriber is read; the previous list is gone,
    // the handler is never reached, and the window goes on (the widest range is then accepted).
    void verificarEnderecosRecusaIntervalos() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TP_CADASTRO, TX_COB_ENDERECO) VALUES (4, 'C4', 'O', ?)",
             {std::string(39, 'L')});
        struct Caso {
            const char* inicial;
            const char* final_;
            const char* mensagem;   // beginning of the box's text
        };
        // The rows also fix the order of the checks. With both fields empty the first one is
        // named, and 9999999999 to 1 is reported as out of range, not as inverted. 2147483648 and
        // -2147483649 lie one step outside the limits, and the 20-digit numbers, too large even
        // for 64 bits, must still be called out of range. The typed text is quoted as it stands,
        // blanks included.
        const Caso casos[] = {
            {"9", "1", "Intervalo inválido: Código Final (1) é anterior a Código Inicial (9)."},
            {"2147483647", "-2147483648",
             "Intervalo inválido: Código Final (-2147483648) é anterior a Código Inicial (2147483647)."},
            {"", "9", "Código Inicial: '' não é um valor inteiro válido."},
            {"1", "", "Código Final: '' não é um valor inteiro válido."},
            {"", "", "Código Inicial: '' não é um valor inteiro válido."},
            {"   ", "9", "Código Inicial: '   ' não é um valor inteiro válido."},
            {"1", "-", "Código Final: '-' não é um valor inteiro válido."},
            {"1x", "9", "Código Inicial: '1x' não é um valor inteiro válido."},
            {"1", "9,5", "Código Final: '9,5' não é um valor inteiro válido."},
            {"1", "2147483648", "Código Final: 2147483648 está fora do intervalo aceito (de -2147483648 a 2147483647)."},
            {"-2147483649", "9", "Código Inicial: -2147483649 está fora do intervalo aceito"},
            {"1", "99999999999999999999", "Código Final: 99999999999999999999 está fora do intervalo aceito"},
            {"-99999999999999999999", "9", "Código Inicial: -99999999999999999999 está fora do intervalo aceito"},
            {"9999999999", "1", "Código Inicial: 9999999999 está fora do intervalo aceito"},
        };
        QStringList primeira, ultima;
        QList<QPair<QString, QStringList>> recusas;   // the box's text and the list after it
        int backups = 0;
        // Counts backups instead of making them. The verification only reads, so the count must
        // still be 0 at the end.
        PerguntaBackup::instalar([&](QWidget*) { ++backups; });
        abrir<TfrmVerificarEnderecos>("VerificarEndereos38caracteres1", [&](TfrmVerificarEnderecos* w) {
            w->edtCodigoInicial->setText("1");
            w->edtCodigoFinal->setText("9");
            w->Button1->click();
            primeira = linhasMemo(w->memSaida);
            // The valid run just before leaves two lines in the list, so the first refusal shows
            // that they are cleared. The texts are collected here and compared after the window
            // has closed, where a failure ends the test itself and not just this lambda.
            for (const Caso& c : casos) {
                w->edtCodigoInicial->setText(u8(c.inicial));
                w->edtCodigoFinal->setText(u8(c.final_));
                const QString erro = erroAoClicar(w->Button1);
                recusas.append({erro, linhasMemo(w->memSaida)});
                QVERIFY(w->Button1->isEnabled());
            }
            // Both limits are accepted values, and after 14 refusals the same window must still
            // produce the same list as at the start.
            w->edtCodigoInicial->setText("-2147483648");
            w->edtCodigoFinal->setText("2147483647");
            w->Button1->click();
            ultima = linhasMemo(w->memSaida);
        });
        // The question is installed for the whole program, so it is removed before another test
        // could be asked.
        PerguntaBackup::remover();
        const QStringList lista{"C4 - " + QString(39, 'L'), u8("Verificação concluída: 1 cliente lido, 1 listado.")};
        QCOMPARE(primeira, lista);
        // Also protects the loop below, which uses the same index in both lists: had the lambda
        // stopped early, the sizes would differ.
        QCOMPARE(recusas.size(), int(std::size(casos)));
        for (int i = 0; i < recusas.size(); ++i) {
            const Caso& c = casos[i];
            const QString caso = QString("'%1' a '%2': ").arg(u8(c.inicial), u8(c.final_));
            QVERIFY2(recusas[i].first.startsWith(u8(c.mensagem)), qPrintable(caso + recusas[i].first));
            QVERIFY2(recusas[i].second.isEmpty(), qPrintable(caso + recusas[i].second.join('|')));
        }
        QCOMPARE(ultima, lista);
        QVERIFY(fe.endings.empty());
        // The refusals were real message boxes, read by erroAoClicar; none of them went through
        // fe.
        QVERIFY(fe.boxes.empty());
        QCOMPARE(backups, 0);
        QCOMPARE(texto("SELECT TX_COB_ENDERECO FROM CTR_CLIENTES WHERE ID_CLIENTE = 4"), std::string(39, 'L'));
    }

    // The main window's entries that write ask the backup question (once per run; installed
    // again, the answer is forgotten); the verification of addresses only reads and never asks.
    void perguntaBackupNasEntradasQueGravam() {
        struct Caso {
            const char* entrada;
            std::deque<bool> respostas;   // the tool's own questions, through the front end
        };
        // The two entries without answers ask nothing beyond the backup. Each Fase entry asks one
        // question of its own, answered no here, so the phase is declined.
        const Caso casos[] = {
            {"Iniciarlizar1", {}},
            {"AcertarDatasAtendimentos1", {}},
            {"Fase11", {false}},
            {"Fase31", {false}},
            {"Fase51", {false}},
        };
        for (const Caso& c : casos) {
            int backups = 0;
            PerguntaBackup::instalar([&](QWidget*) { ++backups; });
            QString pergunta;
            // Has to be waiting before trigger(), which does not return while the box is open. The
            // button is found by its text, and choosing "Não" skips the backup without cancelling
            // the tool.
            apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
                pergunta = box->text();
                for (QAbstractButton* b : box->buttons())
                    if (b->text().contains(u8("Não"))) b->click();
            });
            fe.clear();
            fe.answers = c.respostas;
            main->menuAction(c.entrada)->trigger();
            QCOMPARE(pergunta, u8("Deseja fazer um backup do banco de dados antes de continuar?"));
            // An answer left over would mean that the tool never reached its own question, in
            // other words that refusing the backup had stopped it. The entry's name is the failure
            // message, as the loop has no data rows.
            QVERIFY2(fe.answers.empty(), c.entrada);
            QCOMPARE(backups, 0);
        }
        // read only: no question (a box would stay open and the test would not end)
        int backups = 0;
        // Installed again so that the question would be due. Without this, the answer given in the
        // loop could be the reason why nothing is asked.
        PerguntaBackup::instalar([&](QWidget*) { ++backups; });
        abrir<TfrmVerificarEnderecos>("VerificarEndereos38caracteres1", [&](TfrmVerificarEnderecos* w) {
            w->edtCodigoInicial->setText("1");
            w->edtCodigoFinal->setText("2");
            w->Button1->click();
        });
        QCOMPARE(backups, 0);
        // Leaves no question and no recorded boxes behind for whatever runs next on the same main
        // window.
        PerguntaBackup::remover();
        fe.clear();
    }
};

MK_TESTE_JANELAS(SubscriberToolsWindowsTest)
#include "test_subscriber_tools_windows.moc"
