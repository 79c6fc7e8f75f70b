// What a new user meets on a 1366 x 768 screen: every tool window opens inside the available area
// with all its controls reachable, those holding a grid, a list or a log can be resized and their
// grids take the room; Qt's own texts are in Portuguese; irreversible confirmations default to
// "Não"; inverted ranges are refused naming the fields; runs end with a line saying what was done.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>

#include "app/Application.h"
#include "app/Controls.h"
#include "app/FrontEndQt.h"
#include "app/ProgramaTeste.h"
#include "app/QtText.h"
#include "app/WindowToolUi.h"
#include "app/frmApagarParalelos.h"
#include "app/frmConverterConvenio.h"
#include "app/frmEnderecos.h"
#include "app/frmMudancaPlano.h"
#include "app/frmRenumerarProtocolos.h"
#include "app/frmVerificarConvenio.h"
#include "app/frmVerificarNotas.h"
#include "app/mstMaster.h"
#include "util/Text.h"

using namespace mk::app;

namespace {

// Visible controls a user must reach: buttons, edits, combos, grids and logs.
bool controle(const QWidget* w) {
    // The casts accept subclasses too, so QAbstractButton covers push buttons and check boxes, and
    // QAbstractItemView covers tables, trees and lists. Labels are left out. A spin box or date
    // editor is not matched itself; its inner line edit is, and the fitting test drops that one
    // because Qt names it qt_spinbox_lineedit.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// The widget a grid or log of the window is (the first one found).
QWidget* areaDeDados(QWidget* w) {
    // findChildren goes through the whole tree, including popups that are windows of their own,
    // such as the list of a combo or the calendar of a date editor. Comparing window() with w
    // drops those, otherwise a hidden popup's list could be measured in place of the grid.
    for (QWidget* c : w->findChildren<QWidget*>())
        if (c->window() == w && (qobject_cast<QAbstractItemView*>(c) || qobject_cast<QPlainTextEdit*>(c))) return c;
    // A window without a grid or log gives null, so the caller has to check before using the
    // result.
    return nullptr;
}

}  // namespace

// Windows are opened through their menu entries with abrir, driven inside a lambda, and judged
// mostly after abrir returns, from values the lambda copied out. A failing QVERIFY or QCOMPARE
// inside such a lambda leaves only the lambda, so the statements after abrir still run. The
// database and the main window are shared by the whole class, and init() clears the tables the
// tests fill.
class ScreenFitTest : public QObject, public apptest::ProgramaTeste {
    Q_OBJECT

    // Presses key on the next question box and records its answer's text.
    static void teclaNaPergunta(int key, QString* padrao) {
        // Must be called before the code that opens the box, because a modal box does not give
        // control back until it is answered. The lambda keeps the pointer padrao, so the string
        // has to live until the box has been handled.
        apptest::whenModal<QMessageBox>([key, padrao](QMessageBox* box) {
            // The text is that of the default button, not of the button the key ends up pressing:
            // Escape on the backup question records "&Sim" although the answer is no. It is read
            // before the key because the key closes the box. A null padrao means the text is not
            // wanted.
            if (padrao && box->defaultButton()) *padrao = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key(key));
        });
    }

private slots:
    void initTestCase() {
        // Data directory and settings file are both put under the test's own dir, so the run does
        // not depend on a configuration of the machine. The names are appended without a
        // separator, so dir->path() has to end in one.
        iniciar([this](mk::ParametrosSistema& p) {
            p.dirDados = dir->path() + "dados";
            p.arquivoSettings = dir->path() + "marrowkite.conf";
            p.ambiente = mk::Ambiente::fixo();
        });
    }

    void cleanupTestCase() { encerrar(); }

    // Qt Test calls this before each test function and again before each data row. Tables that
    // carry ID_CLIENTE or ID_PLANO are emptied before CTR_CLIENTES and CAB_PLANOS, the order a
    // foreign key would demand. The tests insert fixed ids and compare exact counts, so a leftover
    // row would break them.
    void init() {
        for (const char* t : {"CAB_ATENDIMENTOS", "CAB_CONTRATOS", "CTR_CLIENTES", "CAB_PLANOS"})
            exec(std::string("DELETE FROM ") + t);
    }

    void theScreenIs1366x768() {
        // The premise of the fitting test below. If the screen description named in main() is not
        // applied, this fails first and points to the cause, instead of windows failing against
        // some other size.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
    }

    void everyWindowFitsTheScreen_data() {
        QTest::addColumn<QString>("entrada");
        // False stands for a window of fixed size. ConverterConvenio1151 is the single such row;
        // the others must be resizable and hold a grid or a log.
        QTest::addColumn<bool>("redimensionavel");
        const struct {
            const char* entrada;
            bool redimensionavel;
        } casos[] = {
            {"ApagarAssinantesParalelos1", true},      {"RenumerarAssinanteseContratos1", true},
            {"RenumerarAssinantesParalelos1", true},   {"RenumerarNovosAssinantes1", true},
            {"RenumerarboletosUNIBANCO201", true},     {"VerificarEndereos1", true},
            {"VerificarEndereos38caracteres1", true},  {"MigrarAssinantescomAtendimentos1", true},
            {"DesfazerReajuste1", true},               {"Mudarassinantesdeplanos1", true},
            {"ApagarProtocolos1", true},               {"ImportarPlanilhadeAtendimentos1", true},
            {"RenumerarProtocolos1", true},            {"NotasFiscais1", true},
            {"ConverterConvenio1151", false},          {"VerificarNotasFiscais1", true},
            {"ImportarExcel1", true},                  {"FazerBackup1", true},
            {"VerificarConvenio1151", true},
        };
        // The menu entry is also the row name, so a failure names the window and one window can be
        // run alone from the command line.
        for (const auto& c : casos) QTest::newRow(c.entrada) << QString(c.entrada) << c.redimensionavel;
    }

    void everyWindowFitsTheScreen() {
        QFETCH(QString, entrada);
        QFETCH(bool, redimensionavel);
        const QByteArray nome = entrada.toLatin1();
        abrir<TmstMaster>(nome.constData(), [&](TmstMaster* w) {
            // frameGeometry() includes the title bar and borders, and availableGeometry() leaves
            // out space reserved by the desktop, such as a panel. Comparing the bare client size
            // with the full screen would let a window pass whose edge is out of reach.
            const QRect area = w->screen()->availableGeometry();
            QVERIFY2(area.contains(w->frameGeometry()),
                     qPrintable(QString("%1x%2 at %3,%4").arg(w->frameGeometry().width()).arg(w->frameGeometry().height())
                                    .arg(w->frameGeometry().x()).arg(w->frameGeometry().y())));
            for (QWidget* c : w->findChildren<QWidget*>()) {
                // The window's own named controls (not the inner parts of a grid or a combo).
                if (!controle(c) || c->objectName().isEmpty() || c->objectName().startsWith("qt_") ||
                    c->window() != w || !c->isVisibleTo(w))
                    continue;
                // A control may sit several containers deep, where its own geometry() is relative
                // to its parent. mapTo brings the corner into the window's coordinates, the system
                // in which w->rect() starts at 0,0.
                const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
                QVERIFY2(w->rect().contains(r), qPrintable(c->objectName() + " is outside the window"));
            }
            QCOMPARE(w->redimensionavel(), redimensionavel);
            // In Qt a fixed size means equal minimum and maximum. Such a window has nothing to
            // gain from more room, so the growth checks are skipped.
            if (!redimensionavel) {
                QCOMPARE(w->minimumSize(), w->maximumSize());
                QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
                return;
            }
            QVERIFY(w->windowFlags() & Qt::WindowMaximizeButtonHint);
            QVERIFY(w->stbStatus()->isSizeGripEnabled());
            // The smallest size still fits; the grid or log takes the room the window gains.
            const QSize util = TmstMaster::espacoUtil(area);
            // minimumSize() and resize() do not count the window frame, so they are measured
            // against espacoUtil(area) and not against the available area itself.
            QVERIFY(w->minimumSize().width() <= util.width() && w->minimumSize().height() <= util.height());
            QWidget* dados = areaDeDados(w);
            QVERIFY(dados);
            // Events are processed after each resize so that pending layout work is done before
            // the size is read. Growth in one direction is enough: a log that only gets taller
            // between the two sizes passes.
            w->resize(w->minimumSize());
            QCoreApplication::processEvents();
            const QSize pequeno = dados->size();
            w->resize(util);
            QCoreApplication::processEvents();
            QVERIFY2(dados->width() > pequeno.width() || dados->height() > pequeno.height(),
                     qPrintable(dados->objectName()));
        });
    }

    // ---- Portuguese ------------------------------------------------------------------------------

    void fileDialogsSpeakPortuguese() {
        QString titulo;
        QStringList botoes, rotulos;
        // The handler is set first, since openFileDialog blocks until the dialog closes. It copies
        // the texts out while the dialog still exists and then rejects it. Looking for child
        // buttons and labels works because this is Qt's own widget dialog; a native one would have
        // none to find.
        apptest::whenModal<QFileDialog>([&](QFileDialog* d) {
            titulo = d->windowTitle();
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->isVisible()) botoes << b->text();
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->isVisible()) rotulos << l->text();
            d->reject();
        });
        // Rejecting the dialog must give an empty path.
        QCOMPARE(openFileDialog(nullptr, {}, "Todos (*)"), std::string());
        QCOMPARE(titulo, u8("Abrir arquivo"));
        // contains() on a string list compares whole items, so the mnemonic counts: the file
        // dialog's button reads "&Abrir", while the Open button of a plain QDialogButtonBox,
        // tested further down, reads "Abrir".
        QVERIFY2(botoes.contains(u8("&Abrir")) && botoes.contains(u8("Cancelar")), qPrintable(botoes.join('|')));
        QVERIFY2(!rotulos.filter("Nome do arquivo", Qt::CaseInsensitive).isEmpty(), qPrintable(rotulos.join('|')));
        // "Look in" and "File name" are Qt's English source texts. Finding either one means part
        // of the dialog was left untranslated even if the Portuguese label is there as well.
        QVERIFY2(rotulos.filter("Look in").isEmpty() && rotulos.filter("File name").isEmpty(),
                 qPrintable(rotulos.join('|')));
    }

    void converterDialogHasAPortugueseTitle() {
        QString titulo;
        abrir<TfrmConverterConvenio>("ConverterConvenio1151", [&](TfrmConverterConvenio* w) {
            // Set inside the window's lambda and before click(), which returns only once the file
            // dialog has closed. If no dialog opened, titulo would stay empty and the comparison
            // below would fail.
            apptest::whenModal<QFileDialog>([&](QFileDialog* d) {
                titulo = d->windowTitle();
                d->reject();
            });
            w->findChild<QPushButton*>("btnCarregar")->click();
        });
        QCOMPARE(titulo, u8("Abrir arquivo mestre"));
    }

    void calendarAndStandardButtonsSpeakPortuguese() {
        // Neither the picker nor the button box is given a language here, so the Portuguese texts
        // must come from what DatePicker and Application set up. The month name is checked besides
        // the locale name, to see that the locale data is really there.
        DatePicker data;
        QCOMPARE(data.calendarWidget()->locale().name(), QString("pt_BR"));
        QCOMPARE(data.calendarWidget()->locale().monthName(12), u8("dezembro"));
        QDialogButtonBox caixa(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
        QCOMPARE(caixa.button(QDialogButtonBox::Cancel)->text(), u8("Cancelar"));
        QCOMPARE(caixa.button(QDialogButtonBox::Open)->text(), u8("Abrir"));
    }

    // ---- safe defaults ---------------------------------------------------------------------------

    void irreversibleConfirmationsDefaultToNo_data() {
        QTest::addColumn<QString>("pergunta");   // which front end asks
        QTest::addColumn<int>("tecla");
        QTest::addColumn<bool>("resposta");
        QTest::addColumn<QString>("padrao");
        // Return and the keypad's Enter are different key codes in Qt, hence separate rows. Enter
        // shows which button is the default; Escape shows that dismissing the box counts as no,
        // also for the backup question, whose default is yes.
        QTest::newRow("askYesNo, Enter") << "askYesNo" << int(Qt::Key_Return) << false << u8("&Não");
        QTest::newRow("askYesNo, Escape") << "askYesNo" << int(Qt::Key_Escape) << false << u8("&Não");
        QTest::newRow("tool window, Enter") << "janela" << int(Qt::Key_Return) << false << u8("&Não");
        QTest::newRow("tool window, keypad Enter") << "janela" << int(Qt::Key_Enter) << false << u8("&Não");
        // The backup question is not a change: making the copy is the safe answer.
        QTest::newRow("backup question, Enter") << "backup" << int(Qt::Key_Return) << true << u8("&Sim");
        QTest::newRow("backup question, Escape") << "backup" << int(Qt::Key_Escape) << false << u8("&Sim");
    }

    void irreversibleConfirmationsDefaultToNo() {
        QFETCH(QString, pergunta);
        QFETCH(int, tecla);
        QFETCH(bool, resposta);
        QFETCH(QString, padrao);
        QString visto;
        teclaNaPergunta(tecla, &visto);
        // Starts as the opposite of the expected answer, so the final comparison can only succeed
        // with a value that came from one of the questions.
        bool r = !resposta;
        if (pergunta == "askYesNo") {
            r = QtFrontEnd().askYesNo(mk::W("Executar a Fase 1?"));
        } else if (pergunta == "janela") {
            // The window is built directly, without a menu entry or a tool behind it, because only
            // its confirm() is under test. It is declared before ui, which refers to it, and so is
            // destroyed after it.
            TmstMaster w(nullptr, *context.values, "frmPergunta", "Pergunta");
            w.show();
            WindowToolUi ui(w);
            r = ui.confirm(mk::W("Deseja apagar o protocolo 1 ?"));
        } else {
            // The last argument is what sets this question apart: with true, the rows expect
            // "&Sim" as the default button.
            r = perguntarSimNao(mk::W("Deseja fazer um backup do banco de dados antes de continuar?"), {}, true);
        }
        QCOMPARE(visto, padrao);
        QCOMPARE(r, resposta);
    }

    // Enter on the question of the parallel base deletion deletes nothing.
    void enterDoesNotDeleteTheParallelBase() {
        // One client with TP_CADASTRO 'P', the kind the tool deletes. It must survive the test.
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (3, 'P', 'P3')");
        QString padrao;
        abrir<TfrmApagarParalelos>("ApagarAssinantesParalelos1", [&](TfrmApagarParalelos* w) {
            teclaNaPergunta(Qt::Key_Return, &padrao);
            w->Button1->click();
        });
        // Proves that the question was really asked. Without this check the count of 1 would also
        // be reached if the button had done nothing at all.
        QCOMPARE(padrao, u8("&Não"));
        QCOMPARE(texto("SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_CADASTRO = 'P'"), std::string("1"));
    }

    // ---- refusals and end lines ------------------------------------------------------------------

    void addressesRefuseAnInvertedRangeAndEndWithALine() {
        // The address has 41 characters, long enough for the checker to list it.
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE, TX_COB_ENDERECO) "
             "VALUES (5, 'O', 'C5', 'RUA DAS FLORES DO CAMPO VERDE DO NORTE 12')");
        QStringList antes, depois;
        QString erro, vazio;
        abrir<TfrmVerificarEnderecos>("VerificarEndereos38caracteres1", [&](TfrmVerificarEnderecos* w) {
            w->edtCodigoInicial->setText("1");
            w->edtCodigoFinal->setText("9");
            w->Button1->click();
            antes = linhasMemo(w->memSaida);
            // The same window runs three times: 1 to 9 lists C5, 9 to 1 is refused, and an empty
            // start is refused as not a number. The first run must come first, because an empty
            // list after the refusal proves clearing only if there was something to clear.
            w->edtCodigoInicial->setText("9");
            w->edtCodigoFinal->setText("1");
            erro = erroAoClicar(w->Button1);
            depois = linhasMemo(w->memSaida);
            w->edtCodigoInicial->clear();
            vazio = erroAoClicar(w->Button1);
        });
        QCOMPARE(antes, (QStringList{u8("C5 - RUA DAS FLORES DO CAMPO VERDE DO NORTE 12"),
                                     u8("Verificação concluída: 1 cliente lido, 1 listado.")}));
        QVERIFY2(erro.contains(u8("Código Final (1) é anterior a Código Inicial (9)")), qPrintable(erro));
        QVERIFY2(depois.isEmpty(), qPrintable(depois.join('|')));   // the previous results are gone
        QVERIFY2(vazio.startsWith(u8("Código Inicial: '' não é um valor inteiro válido")), qPrintable(vazio));
    }

    void protocolsRefuseAnInvertedRange() {
        QString erro;
        abrir<TfrmRenumerarProtocolos>("RenumerarProtocolos1", [&](TfrmRenumerarProtocolos* w) {
            // One day apart, the smallest inversion there is. ofDate takes year, month and day,
            // while the message shows day first: 2009, 3, 6 becomes 06/03/2009.
            w->edtDataInicial->setDateValue(mk::DateTime::ofDate(2009, 3, 6));
            w->edtDataFinal->setDateValue(mk::DateTime::ofDate(2009, 3, 5));
            erro = erroAoClicar(w->Button1);
        });
        QVERIFY2(erro.contains(u8("Data Final (05/03/2009) é anterior a Data Inicial (06/03/2009)")), qPrintable(erro));
    }

    void changeOfPlanRefusesTheSamePlanAndEndsWithALine() {
        exec("INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO, TP_INSTALACAO) VALUES (1, 'BASICO', 'C')");
        exec("INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO, TP_INSTALACAO) VALUES (2, 'TOTAL', 'C')");
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (7, 'O', 'A7')");
        // Contract 70 starts on plan 1. The refused attempt from 1 to 1 must leave the window
        // usable, so the second click changes just the destination and relies on the origin still
        // being selected.
        exec("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO) VALUES (70, 7, 1)");
        QString erro, fim;
        abrir<TfrmMudancaPlano>("Mudarassinantesdeplanos1", [&](TfrmMudancaPlano* w) {
            LookupCombo* origem = w->edtPlanoOrigem;
            LookupCombo* destino = w->edtPlanoDestino;
            QVERIFY(origem->setCurrentKey("1"));
            QVERIFY(destino->setCurrentKey("1"));
            erro = erroAoClicar(w->Button1);
            QVERIFY(destino->setCurrentKey("2"));
            w->Button1->click();
            fim = toQ(w->status());
        });
        QVERIFY2(erro.contains(u8("mesmo plano de origem")), qPrintable(erro));
        QCOMPARE(fim, u8("Mudança de plano concluída: 1 contrato mudado."));
        QCOMPARE(texto("SELECT ID_PLANO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 70"), std::string("2"));
    }

    void dateCorrectionEndsWithALineInTheMainWindow() {
        // The visit has a start, DT_INICIO, but the insert sets no attendance date. One visit is
        // therefore corrected and none is left over, which gives the "1" and "0" of the expected
        // line.
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10')");
        exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, TP_SITUACAO, DT_INICIO) "
             "VALUES (1, 10, 'E', '2009-03-05 10:00:00')");
        // This entry opens no window of its own: trigger() does the work before returning, and the
        // result is read from the first panel of the main window's status bar.
        main->menuAction("AcertarDatasAtendimentos1")->trigger();
        QCOMPARE(main->statusPanel(0)->text(),
                 u8("Acertar Datas Atendimentos: 1 atendimento recebeu a data de atendimento; 0 continuam sem data."));
    }

    void noteWalkEndsWithALine() {
        QStringList linhas;
        abrir<TfrmVerificarNotas>("VerificarNotasFiscais1", [&](TfrmVerificarNotas* w) {
            w->btnIniciar->click();
            linhas = linhasMemo(w->memSaida);
        });
        // init() has emptied CTR_CLIENTES, so the walk meets no subscriber and must still write
        // its closing line. The check for an empty list has to come first, since last() may not be
        // called on one.
        QVERIFY(!linhas.isEmpty());
        QCOMPARE(linhas.last(), u8("Verificação concluída: todas as notas conferidas até o último assinante."));
    }

    // ---- grids -----------------------------------------------------------------------------------

    void moneyColumnsShowTwoDecimals_data() {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("money float") << "VL_MENSALIDADE" << 69.9 << "69,90";
        QTest::newRow("money whole") << "VL_ICMS" << 12.0 << "12,00";
        // Lower case on purpose: the VL_ prefix must count in either case. The value also shows
        // that cells have no thousands separator, 1234.5 giving "1234,50". PR_ICMS lacks the
        // prefix and keeps its single decimal, "12,5".
        QTest::newRow("money large") << "vl_total" << 1234.5 << "1234,50";
        QTest::newRow("not money") << "PR_ICMS" << 12.5 << "12,5";
    }

    void moneyColumnsShowTwoDecimals() {
        QFETCH(QString, coluna);
        QFETCH(double, valor);
        // This local hides the inherited texto() that runs a query, so that one cannot be called
        // by its plain name in this function.
        QFETCH(QString, texto);
        QCOMPARE(toQ(textoCelula(fromQ(coluna), mk::Value(valor))), texto);
    }

    void convenioCheckerNamesTheFileKind_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("tipo");
        QTest::newRow("mestre") << "ES12345678000195211701N01M.001" << "mestre";
        QTest::newRow("itens") << "ES12345678000195211701N01I.001" << "itens";
        QTest::newRow("destinatarios") << "ES12345678000195211701N01D.001" << u8("destinatários");
        QTest::newRow("other") << "LEIAME.TXT" << "LEIAME.TXT";
    }

    void convenioCheckerNamesTheFileKind() {
        QFETCH(QString, arquivo);
        QFETCH(QString, tipo);
        QCOMPARE(toQ(tipoDoArquivo(fromQ(arquivo))), tipo);
    }
};

int main(int argc, char** argv) {
    // A 1366 x 768 screen for the offscreen platform, whatever the environment says.
    std::vector<char*> args(argv, argv + argc);
    // Static and writable because argv holds plain char pointers, and Qt keeps using the argument
    // array for as long as the application object lives.
    static char platform[] = "-platform";
    static std::string valor = "offscreen:configfile=" MK_SOURCE_DIR "/tests/app/tela-1366x768.json";
    args.push_back(platform);
    args.push_back(valor.data());
    // QApplication takes the count by reference and may lower it when it removes the options it
    // understands. It therefore needs a variable of its own that outlives app.
    int n = int(args.size());
    Application app(n, args.data());
    ScreenFitTest test;
    // Qt Test gets the untouched arguments. It has its own option parser, which would reject the
    // -platform pair added above.
    return QTest::qExec(&test, argc, argv);
}

#include "test_screen_fit.moc"
