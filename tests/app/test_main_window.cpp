// Main window: warnings, status bar, caption, the menu in display order, entries and handlers,
// tool windows opened from the menu.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QtTest>

#include <fstream>
#include <sys/stat.h>

#include "app/AppTestUtil.h"
#include "app/QtText.h"
#include "app/frmAutenticacao.h"
#include "app/frmMarrowkite.h"
#include "app/mstMaster.h"
#include "db/Configuracao.h"
#include "db/SystemValues.h"
#include "support/TestDatabase.h"
#include "util/Errors.h"
#include "util/Text.h"
#include "app/RegistroTestes.h"

using namespace mk::app;

namespace {

// The menu as the user sees it: one line per entry, "--" for a separator, nesting by indent.
const char* const kMenu[] = {
    "Opções",
    "  Inicializar Banco de Dados CABLE",
    "    Inicializar",
    "    Verificar se ja foi Inicializado",
    "  --",
    "  Verificar Situação dos Assinantes",
    "  --",
    "  Apagar Assinantes Paralelos",
    "  --",
    "  Renumerar Assinantes e Contratos",
    "  Renumerar Assinantes Paralelos",
    "  Renumerar Novos Assinantes",
    "  --",
    "  Renumerar Boletos UNIBANCO 20",
    "  --",
    "  Ajustar Endereços de Cobrança",
    "  Verificar Endereços de Cobrança Excedentes",
    "  --",
    "  Migrar Assinantes com Atendimentos",
    "  --",
    "  Desfazer Reajuste",
    "  Apagar Faturamento",
    "  --",
    "  Mudar Assinantes de Plano",
    "  --",
    "  Apagar Protocolos",
    "  Importar Atendimentos",
    "  Renumerar Protocolos",
    "  --",
    "  Acertar Datas Atendimentos",
    "  --",
    "Acertos",
    "  Acertar Banco ORVIK",
    "    Fase 1",
    "    Fase 2",
    "    Fase 3",
    "    Fase 4",
    "    Fase 5",
    "  --",
    "  Acertar Endereços para Maiúsculo",
    "Importação",
    "  Notas Fiscais",
    "  Converter Convenio 115",
    "  --",
    "  Verificar Notas Fiscais",
    "Ferramentas",
    "  Importar Planilha Excel",
    "  --",
    "  Endereços Maiúsculas",
    "  --",
    "  Fazer Backup do Banco de Dados...",
    "  Verificar Arquivos Convênio 115",
};

// Appends the menu's lines depth first, with each submenu's lines right after its own caption. The
// indent is two spaces per level: "Inicializar" sits at depth 2 and gets four spaces, as in kMenu.
// Visibility is not looked at, so hidden entries are listed too.
void collect(QMenu* menu, int depth, QStringList& out) {
    for (QAction* a : menu->actions()) {
        const QString indent(depth * 2, QChar(' '));
        if (a->isSeparator()) {
            out << indent + "--";
            continue;
        }
        out << indent + a->text();
        if (a->menu()) collect(a->menu(), depth + 1, out);
    }
}

// A tool window for the tests: one edit box, counted instances.
struct Counter {
    int created = 0;
    int destroyed = 0;
};
// Shared by all ProbeWindow instances, so a test has to reset it before it counts.
Counter counter;

// Stand-alone tool window opened through TfrmMarrowkite::openWindow. Counting in the constructor
// and the destructor shows whether each opening builds a new window and whether closing it really
// destroys it.
class ProbeWindow : public TmstMaster {
    Q_OBJECT

public:
    // ctx.values is dereferenced while the base class is being built, so the context must already
    // point to a SystemValues; reset() takes care of that.
    ProbeWindow(QWidget* owner, AppContext& ctx)
        : TmstMaster(owner, *ctx.values, "frmProbe", "Probe") {
        ++counter.created;
        auto* layout = new QVBoxLayout(body());
        edit = new QLineEdit(body());
        edit->setObjectName("edtValor");
        layout->addWidget(edit);
    }
    ~ProbeWindow() override { ++counter.destroyed; }
    // Owned by body() through Qt's parent link, so the destructor has nothing to delete. The
    // pointer is valid only while the window lives.
    QLineEdit* edit;
};

}  // namespace

// Every test works in the same order: reset(), then its own callbacks and values, then the window.
// The order matters because values and context are members shared by the tests, and a window
// changes values, for example Modulo when it is built. The windows are locals, so both members
// outlive them.
class MainWindowTest : public QObject {
    Q_OBJECT

    mk::SystemValues values;
    AppContext context;

    void reset() {
        values = {};
        values.BancoDados = "localhost:/dados/base.fdb";
        context = {};
        // Clearing context also clears its pointer, so it has to be set again after that
        // assignment.
        context.values = &values;
    }

private slots:
    void menuInDisplayOrder() {
        reset();
        TfrmMarrowkite w(context);
        QStringList actual;
        for (QAction* a : w.menuBar()->actions()) {
            actual << a->text();
            // Captions on the menu bar are depth 0 and carry no indent, so their contents start at
            // 1. collect uses the menu at once, so each top-level entry must have one.
            collect(a->menu(), 1, actual);
        }
        QStringList expected;
        for (const char* line : kMenu) expected << u8(line);
        // Comparing the whole lists catches a missing, extra or moved entry, and a misplaced
        // separator as well.
        QCOMPARE(actual, expected);
    }

    void componentNames() {
        reset();
        TfrmMarrowkite w(context);
        // These object names are the keys for menu(), and two of them differ by one letter:
        // "Ferramentas1" is the menu titled Opções, while "Ferramantas1" is the one titled
        // Ferramentas. Correcting the spelling would break the lookups.
        const QStringList menus = {"Ferramentas1", "Acertos1", "Importao1", "Ferramantas1"};
        QStringList actual;
        for (QAction* a : w.menuBar()->actions()) actual << a->menu()->objectName();
        QCOMPARE(actual, menus);
        QCOMPARE(w.menu("Ferramentas1")->title(), u8("Opções"));
        QCOMPARE(w.menu("Importao1")->title(), u8("Importação"));
        QCOMPARE(w.menu("Ferramantas1")->title(), u8("Ferramentas"));
        QCOMPARE(w.menu("InicializarBancodeDadosCABLE1")->title(), u8("Inicializar Banco de Dados CABLE"));
        QCOMPARE(w.menu("AcertarBancoORVIK1")->title(), u8("Acertar Banco ORVIK"));
        const QList<QPair<QString, QString>> entries = {
            {"Iniciarlizar1", "Inicializar"},
            {"mnuNaoVerificar", "Verificar se ja foi Inicializado"},
            {"CableAssinantesSituao1", "Verificar Situação dos Assinantes"},
            {"ApagarAssinantesParalelos1", "Apagar Assinantes Paralelos"},
            {"RenumerarAssinanteseContratos1", "Renumerar Assinantes e Contratos"},
            {"RenumerarAssinantesParalelos1", "Renumerar Assinantes Paralelos"},
            {"RenumerarNovosAssinantes1", "Renumerar Novos Assinantes"},
            {"RenumerarboletosUNIBANCO201", "Renumerar Boletos UNIBANCO 20"},
            {"VerificarEndereos1", "Ajustar Endereços de Cobrança"},
            {"VerificarEndereos38caracteres1", "Verificar Endereços de Cobrança Excedentes"},
            {"MigrarAssinantescomAtendimentos1", "Migrar Assinantes com Atendimentos"},
            {"DesfazerReajuste1", "Desfazer Reajuste"},
            {"ApagarFaturamento1", "Apagar Faturamento"},
            {"Mudarassinantesdeplanos1", "Mudar Assinantes de Plano"},
            {"ApagarProtocolos1", "Apagar Protocolos"},
            {"ImportarPlanilhadeAtendimentos1", "Importar Atendimentos"},
            {"RenumerarProtocolos1", "Renumerar Protocolos"},
            {"AcertarDatasAtendimentos1", "Acertar Datas Atendimentos"},
            {"Fase11", "Fase 1"}, {"Fase21", "Fase 2"}, {"Fase31", "Fase 3"}, {"Fase41", "Fase 4"},
            {"Fase51", "Fase 5"},
            {"AcertarEndereosparaMaisculo1", "Acertar Endereços para Maiúsculo"},
            {"NotasFiscais1", "Notas Fiscais"},
            {"ConverterConvenio1151", "Converter Convenio 115"},
            {"VerificarNotasFiscais1", "Verificar Notas Fiscais"},
            {"ImportarExcel1", "Importar Planilha Excel"},
            {"EndereosMaisculas1", "Endereços Maiúsculas"},
            {"FazerBackup1", "Fazer Backup do Banco de Dados..."},
            {"VerificarConvenio1151", "Verificar Arquivos Convênio 115"},
        };
        for (const auto& [name, caption] : entries) {
            QAction* a = w.menuAction(name);
            // Stops with the entry's name before a null action is dereferenced.
            QVERIFY2(a, qPrintable(name));
            QCOMPARE(a->text(), caption);
        }
    }

    void entryStates() {
        reset();
        TfrmMarrowkite w(context);
        // Hidden but still part of the menu, which is why kMenu lists it.
        QVERIFY(!w.menuAction("ApagarFaturamento1")->isVisible());
        for (const char* inert : {"CableAssinantesSituao1", "AcertarEndereosparaMaisculo1", "EndereosMaisculas1"}) {
            QAction* a = w.menuAction(inert);
            QVERIFY2(a->isEnabled() && a->isVisible(), inert);
            a->trigger();   // does nothing, raises nothing
        }
        // Entries whose handler is registered are enabled; the others are not.
        for (const MenuItem& item : menuItems()) {
            // Only the Entry kind ties its enabled state to a handler. The inert entries above are
            // enabled although triggering them does nothing, so they must not be held to this
            // rule.
            if (item.kind != MenuKind::Entry) continue;
            QCOMPARE(w.menuAction(item.name)->isEnabled(), item.handler != nullptr);
        }
        QAction* check = w.menuAction("mnuNaoVerificar");
        QVERIFY(check->isCheckable());
        QVERIFY(check->isChecked());
        // In spite of the name mnuNaoVerificar, a checked entry means that the verification is on.
        // Each trigger toggles it, so the two below go from on to off and back to on.
        QVERIFY(w.verificarInicializacao());
        check->trigger();
        QVERIFY(!w.verificarInicializacao());
        check->trigger();
        QVERIFY(w.verificarInicializacao());
    }

    void handlerEnablesEntry() {
        reset();
        TfrmMarrowkite w(context);
        int runs = 0;
        QAction* a = w.menuAction("AcertarDatasAtendimentos1");
        w.setHandler("AcertarDatasAtendimentos1", [&](TfrmMarrowkite& main) {
            // Inside a lambda a failed QCOMPARE returns from the lambda only. The increment is
            // then skipped, so the count below fails too.
            QCOMPARE(&main, &w);
            ++runs;
        });
        QVERIFY(a->isEnabled());
        a->trigger();
        a->trigger();
        QCOMPARE(runs, 2);
        // An empty handler takes the old one away and disables the entry again.
        w.setHandler("AcertarDatasAtendimentos1", {});
        QVERIFY(!a->isEnabled());
        // Only entries take handlers: an inert entry stays inert.
        w.setHandler("EndereosMaisculas1", [&](TfrmMarrowkite&) { ++runs; });
        w.menuAction("EndereosMaisculas1")->trigger();
        QCOMPARE(runs, 2);
    }

    void handlerErrorShowsStandardBox() {
        reset();
        TfrmMarrowkite w(context);
        // The exception leaves the handler inside trigger(). The window has to catch it and show
        // its message, accents included, in a box; otherwise it would pass through Qt's signal
        // call.
        w.setHandler("Fase11", [](TfrmMarrowkite&) { throw mk::ConversionError(mk::W("'1,2,3' não é um valor válido")); });
        QString title, text;
        // Has to be set up before the trigger, which does not return until the box is closed.
        apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            box->buttons().first()->click();
        });
        w.menuAction("Fase11")->trigger();
        QCOMPARE(title, QString("Marrowkite"));
        QCOMPARE(text, u8("'1,2,3' não é um valor válido"));
        // The window goes on: the entry still runs.
        int runs = 0;
        w.setHandler("Fase11", [&](TfrmMarrowkite&) { ++runs; });
        w.menuAction("Fase11")->trigger();
        QCOMPARE(runs, 1);
    }

    void warningsAndStatusBar() {
        reset();
        TfrmMarrowkite w(context);
        // Building the window is enough to write the module name into the shared values; it has
        // not been shown yet.
        QCOMPARE(values.Modulo, std::string("MARROWKITE"));
        QCOMPARE(w.windowTitle(), QString("Tarvossa Marrowkite"));
        const QList<QPair<QString, const char*>> labels = {
            {"Label1", "Recomenda-se, antes de utilizar qualquer opção deste programa que se realize um BACKUP do "
                       "banco de dados do sistema."},
            {"Label2", "A utilização deste módulo e as mudanças realizadas por ele no banco de dados são de inteira "
                       "responsabilidade do cliente."},
            {"Label3", "Caso você não concorde com os termos acima ou não tenha total certeza do que está fazendo, "
                       "por favor não utilize este aplicativo."},
        };
        for (const auto& [name, text] : labels) {
            auto* label = w.findChild<QLabel*>(name);
            QVERIFY2(label, qPrintable(name));
            QCOMPARE(label->text(), u8(text));
            QVERIFY(label->wordWrap());
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
            QVERIFY(label->font().bold());
            QCOMPARE(label->font().pointSize(), 20);
        }
        // The sizes checked below are meaningful only once the window has been shown and laid out.
        w.show();
        for (const auto& [name, text] : labels) {   // the whole text fits, whatever the font
            auto* label = w.findChild<QLabel*>(name);
            QCOMPARE(label->width(), 553);
            // With the width fixed at 553, a larger font can only add lines, so the height is
            // checked against what the label itself asks for and not against a constant.
            QVERIFY(label->height() >= label->heightForWidth(553));
        }
        QCOMPARE(w.findChild<QLabel*>("Label1")->x(), 24);
        QVERIFY(w.findChild<QLabel*>("Label3")->height() >= 128);
        QCOMPARE(w.statusPanel(0)->width(), 300);
        QCOMPARE(w.statusPanel(1)->width(), 300);
        // Panel 0 starts empty; the database text goes to panel 1, as showFillsStatusAndCaption
        // checks.
        QVERIFY(w.statusPanel(0)->text().isEmpty());
    }

    void showFillsStatusAndCaption_data() {
        QTest::addColumn<QString>("statusText");   // the status text read from the database, or "<none>"
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("caption");
        QTest::newRow("seeded company") << "Dados: localhost:/dados/base.fdb (2.80)" << "NOME DA EMPRESA"
                                        << "Dados: localhost:/dados/base.fdb (2.80)"
                                        << "Tarvossa Marrowkite - NOME DA EMPRESA";
        // With an empty company name the caption keeps its separator and ends in " - ".
        QTest::newRow("no rows") << "Dados: localhost:/dados/base.fdb ()" << ""
                                 << "Dados: localhost:/dados/base.fdb ()" << "Tarvossa Marrowkite - ";
        // With no reading callback the panel is built from values.BancoDados, which reset() sets,
        // and the parentheses stay empty.
        QTest::newRow("no reading") << "<none>" << "X" << "Dados: localhost:/dados/base.fdb ()" << "Tarvossa Marrowkite - X";
        QTest::newRow("accented company") << u8("Dados: /srv/São José/base.fdb (2.8)") << u8("TV A CABO SÃO JOSÉ LTDA")
                                          << u8("Dados: /srv/São José/base.fdb (2.8)")
                                          << u8("Tarvossa Marrowkite - TV A CABO SÃO JOSÉ LTDA");
    }

    void showFillsStatusAndCaption() {
        QFETCH(QString, statusText);
        QFETCH(QString, empresa);
        QFETCH(QString, panel);
        QFETCH(QString, caption);
        reset();
        if (statusText != "<none>")
            context.statusDados = [&] { return mk::utf8ToWin1252(statusText.toStdString()); };
        // The callbacks deliver Windows-1252 bytes, so the accented row checks the conversion back
        // to the text on screen.
        context.companyName = [&] { return mk::utf8ToWin1252(empresa.toStdString()); };
        context.codeAccepted = [](const std::string& c) { return c == "1"; };
        // The preset code equals the one the callback accepts, so pressing OK without typing
        // anything passes the dialog.
        values.SenhaSistema = "1";
        TfrmMarrowkite w(context);
        apptest::whenModal<TfrmAutenticacao>([](TfrmAutenticacao* d) { d->btnOK()->click(); });
        // Called directly, without show(), so the result can be checked: true means that the code
        // was accepted. The dialog runs inside this call, so its callback has to be in place
        // before it.
        QVERIFY(w.formShow());
        QCOMPARE(w.statusPanel(1)->text(), panel);
        QCOMPARE(w.windowTitle(), caption);
    }

    // The warning about the suite-wide file: under the warnings before the code is asked for,
    // only when that file holds a code and other users can read it.
    void suiteFileWarning_data() {
        QTest::addColumn<QString>("conteudo");
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("aviso");
        // The modes are octal and only read access for others (04) counts: 0644 has it, 0600 and
        // 0640 do not. The last row has that bit but no Senha key, so it gives no warning either.
        QTest::newRow("code, readable by all") << "[Sistema]\r\nSenha=1\r\n" << 0644 << true;
        QTest::newRow("code, owner only") << "[Sistema]\r\nSenha=1\r\n" << 0600 << false;
        QTest::newRow("code, group only") << "[Sistema]\r\nSenha=1\r\n" << 0640 << false;
        QTest::newRow("no code, readable by all") << "[Sistema]\r\nOutro=1\r\n" << 0644 << false;
    }

    void suiteFileWarning() {
        QFETCH(QString, conteudo);
        QFETCH(int, modo);
        QFETCH(bool, aviso);
        reset();
        mk::test::TempDir dir;
        const std::string ini = dir.path() + "quintavelor.ini";
        std::ofstream(ini, std::ios::binary) << conteudo.toStdString();
        // Set explicitly because the mode of a newly created file depends on the umask of the
        // process running the tests.
        QCOMPARE(::chmod(ini.c_str(), mode_t(modo)), 0);
        context.avisoIniSuite = [ini] { return mk::avisoIniSuite(ini); };
        context.codeAccepted = [](const std::string& c) { return c == "1"; };
        values.SenhaSistema = "1";
        TfrmMarrowkite w(context);
        // isVisible() would be false for any child of a window not yet shown; isHidden() tells
        // that the label itself is hidden.
        QVERIFY(w.avisoIniSuite()->isHidden());
        bool dialogo = false, vistoAntes = false;
        apptest::whenModal<TfrmAutenticacao>([&](TfrmAutenticacao* d) {
            dialogo = true;
            // Recorded while the dialog is open, since afterwards nothing would show which of the
            // two came first.
            vistoAntes = w.avisoIniSuite()->isVisible();
            d->btnOK()->click();
        });
        w.show();
        // show() returns before the dialog appears, so the event loop has to run until the
        // callback has been called.
        QTRY_VERIFY_WITH_TIMEOUT(dialogo, 5000);
        // The callback only presses OK; this waits until the dialog is really gone before the
        // final state is checked.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(w.isVisible());
        QCOMPARE(vistoAntes, aviso);
        QCOMPARE(w.avisoIniSuite()->isVisible(), aviso);
        if (aviso) {
            QCOMPARE(w.avisoIniSuite()->text(), toQ(mk::avisoIniSuite(ini)));
            QVERIFY(w.avisoIniSuite()->text().contains(u8("pode ser lido por todos os usuários")));
            QVERIFY(w.avisoIniSuite()->text().contains(toQ(ini)));
        }
        QVERIFY(w.statusPanel(0)->text().isEmpty());
    }

    void failedReadingStillAsksForTheCode() {
        reset();
        // The return type must be written out: a body that only throws would be deduced as void
        // and would not fit a callback returning a string.
        context.statusDados = []() -> std::string { throw mk::Error("falha na leitura"); };
        context.companyName = [] { return std::string("EMPRESA"); };
        context.codeAccepted = [](const std::string&) { return false; };
        TfrmMarrowkite w(context);
        w.show();
        bool boxSeen = false, dialogSeen = false;
        apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
            boxSeen = box->text() == "falha na leitura";
            box->buttons().first()->click();
            // Set up from within the first callback because the code dialog comes only after the
            // error box has closed. A failed reading must not let the user skip the code.
            apptest::whenModal<TfrmAutenticacao>([&](TfrmAutenticacao* d) {
                dialogSeen = true;
                d->btnOK()->click();
            });
        });
        QTRY_VERIFY_WITH_TIMEOUT(dialogSeen, 5000);
        QVERIFY(boxSeen);
        // The callback refuses every code, so pressing OK has to end with the main window closed.
        QTRY_VERIFY(!w.isVisible());
        // The company name is still read and shown although the status reading before it failed.
        QCOMPARE(w.windowTitle(), QString("Tarvossa Marrowkite - EMPRESA"));
    }

    void toolWindowOpenedTwiceIsFresh() {
        reset();
        TfrmMarrowkite w(context);
        w.setHandler("RenumerarProtocolos1", &TfrmMarrowkite::openWindow<ProbeWindow>);
        counter = {};
        // A QPointer becomes null when its object is destroyed, so the check after closing never
        // touches a dead window.
        QPointer<ProbeWindow> first;
        QString firstText;
        apptest::whenModal<ProbeWindow>([&](ProbeWindow* p) {
            first = p;
            QVERIFY(p->isModal());
            QCOMPARE(p->parent(), &w);
            QCOMPARE(values.Formulario, std::string("frmProbe"));
            QVERIFY(p->edit->text().isEmpty());
            // If the window were kept and shown again, the second opening would find this text in
            // place of an empty box.
            p->edit->setText("alterado");
            QTest::keyClick(p->edit, Qt::Key_Escape);
        });
        // The window is modal, so trigger() returns only after it has closed and the counters can
        // be read at once.
        w.menuAction("RenumerarProtocolos1")->trigger();
        QCOMPARE(counter.created, 1);
        QCOMPARE(counter.destroyed, 1);   // destroyed when it closed
        QVERIFY(first.isNull());

        // Cleared so that the second opening has to set the name again and cannot pass on the old
        // value.
        values.Formulario.clear();
        bool secondFresh = false;
        apptest::whenModal<ProbeWindow>([&](ProbeWindow* p) {
            secondFresh = p->edit->text().isEmpty();
            QCOMPARE(values.Formulario, std::string("frmProbe"));
            // Closed with close() this time and with Escape before, so both ways out must destroy
            // the window.
            p->close();
        });
        w.menuAction("RenumerarProtocolos1")->trigger();
        QVERIFY(secondFresh);
        QCOMPARE(counter.created, 2);
        QCOMPARE(counter.destroyed, 2);
    }

    void toolWindowThatFailsToOpen() {
        reset();
        TfrmMarrowkite w(context);
        w.setHandler("ImportarExcel1", [](TfrmMarrowkite& main) {
            // The factory throws before any dialog exists, so there is nothing to show or destroy
            // and only the error box may appear. The explicit QDialog* is needed because the body
            // never returns a value.
            main.openToolWindow([](QWidget*) -> QDialog* { throw mk::FileError(mk::W("Arquivo não encontrado")); });
        });
        QString text;
        apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            box->buttons().first()->click();
        });
        w.menuAction("ImportarExcel1")->trigger();
        QCOMPARE(text, u8("Arquivo não encontrado"));
    }
};

MK_TESTE_JANELAS(MainWindowTest)
#include "test_main_window.moc"
