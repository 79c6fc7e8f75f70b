// The backup window (menu entry, backup into a folder, "Cancelar"), the backup question before
// the first writing step of a run, and the Convênio 115 checking window.
#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Controls.h"
#include "app/PerguntaBackup.h"
#include "app/ProgramaTeste.h"
#include "app/QtText.h"
#include "app/frmBackup.h"
#include "app/frmMarrowkite.h"
#include "app/frmVerificarConvenio.h"
#include "convenio115/Convenio115.h"
#include "data/Startup.h"
#include "db/Settings.h"
#include "support/TestDatabase.h"
#include "util/Errors.h"
#include "app/RegistroTestes.h"

using namespace mk::app;
namespace fs = std::filesystem;

namespace {

// Drives the backup window, the backup question and the delivery checker as a user would, and
// judges them by the files on disk, the window texts and the message boxes. The tests share one
// started program and its folder dir, so a test that writes backups either picks a folder of its
// own or counts on the default one being unused. A missing folder counts as an empty one when
// files are listed. responder must be armed before the call that raises a box. A handler given to
// PerguntaBackup::instalar stays until remover, so the tests that install one also take it down.
std::vector<std::string> arquivos(const std::string& pasta) {
    std::vector<std::string> r;
    if (fs::exists(pasta))
        for (const auto& e : fs::directory_iterator(pasta)) r.push_back(e.path().filename().string());
    return r;
}

// Answers the message boxes as they appear, in order, each with the button whose text contains
// the next of botoes; their texts go to textos.
void responder(QStringList botoes, QStringList* textos = nullptr) {
    // The probe answers one box per successful look and reports the end when the list is used up.
    // botoes is copied into the lambda and shrinks there, while textos is a plain pointer, so the
    // caller's list must still exist when the boxes appear.
    apptest::sondar(
        [botoes, textos]() mutable {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return false;
            if (textos) textos->append(box->text());
            // takeFirst needs a non-empty list; fim below ends the probing with the last answer,
            // before an empty list could be met.
            const QString botao = botoes.takeFirst();
            // If no caption contains the wanted word, the first button is pressed, so the box
            // still closes. Matching by contains lets "Sim" find a caption such as "&Sim".
            QAbstractButton* alvo = box->buttons().first();
            for (QAbstractButton* b : box->buttons())
                if (b->text().contains(botao)) alvo = b;
            const bool fim = botoes.isEmpty();
            alvo->click();
            return fim;
        },
        "message box");
}

}  // namespace

class BackupWindowTest : public QObject, public apptest::ProgramaTeste {
    Q_OBJECT

private slots:
    void initTestCase() {
        iniciar([this](mk::ParametrosSistema& p) { p.arquivoSettings = dir->path() + "marrowkite.conf"; },
                /*conectar=*/false);
    }

    void cleanupTestCase() {
        // A failed check returns from its test before the remover call there, so the handler is
        // taken down again here, before the program whose context it may use is shut down.
        PerguntaBackup::remover();
        encerrar();
    }

    void backupFromTheMenu() {
        const std::string pasta = dir->path() + "copias/";
        QStringList linhas;
        QString status;
        QList<int> barra;
        int maximo = -1;
        // The window is handed to the lambda alone, so its lines, status and bar range are copied
        // out and compared after abrir returns.
        abrir<TfrmBackup>("FazerBackup1", [&](TfrmBackup* w) {
            QCOMPARE(w->windowTitle(), u8("Fazer Backup do Banco de Dados"));
            // Connected before the click so that no step is missed. valueChanged fires when the
            // value really changes, so barra holds no immediate repeats.
            QObject::connect(w->pbProgresso, &QProgressBar::valueChanged, w, [&](int v) { barra << v; });
            maximo = w->pbProgresso->maximum();
            QCOMPARE(w->edtPasta->text(), QString::fromStdString(dir->path() + "backup/"));
            QVERIFY(!w->btnCancelar->isEnabled());
            w->edtPasta->setText(QString::fromStdString(pasta));
            // The click comes back when the backup is over, which is why the memo and the status
            // can be read on the next lines.
            w->btnIniciar->click();
            linhas = linhasMemo(w->memSaida);
            status = toQ(w->status());
            QVERIFY(!w->btnCancelar->isEnabled());
        });
        const auto feitos = arquivos(pasta);
        QCOMPARE(feitos.size(), size_t(1));
        // The length is tested first: on a name shorter than four characters size() - 4 would wrap
        // round and substr would throw instead of the check failing.
        QVERIFY2(feitos[0].size() > 4 && feitos[0].substr(feitos[0].size() - 4) == ".fbk", feitos[0].c_str());
        // The counter is left open because it depends on the number of tables in the schema, but
        // the table itself must be announced exactly once.
        QVERIFY2(linhas.filter(QRegularExpression("^Gravando a tabela CTR_CLIENTES \\(\\d+ de \\d+\\)$")).size() == 1,
                 qPrintable(linhas.join("\n")));
        QCOMPARE(status, u8("Backup concluído: ") + QString::fromStdString(pasta + feitos[0]));
        // the bar moved table by table up to the end
        QVERIFY2(barra.size() > 2, qPrintable(QString::number(barra.size())));
        // A step back, such as 5 followed by 3, would break the order; the next check then makes
        // sure the bar ends full.
        QVERIFY(std::is_sorted(barra.begin(), barra.end()));
        QCOMPARE(barra.last(), maximo);
    }

    // The window on a database opened through the embedded engine.
    void backupWithTheEmbeddedEngine() {
        mk::test::TempDir emb;
        const std::string banco = emb.path() + "base.fdb";
        mk::Connection::createDatabase(banco, "SYSDBA", "", {8192, false});
        {
            // The inner block closes this connection before the start-up below opens the same
            // database file.
            mk::Connection c;
            QVERIFY(c.connect(banco, "SYSDBA", ""));
            for (const auto& stmt : mk::test::splitSqlScript(mk::test::readFile(MK_SCHEMA_FILE))) c.run(stmt);
            // A marker row: plan 5 is read back from the restored copy at the end, which shows
            // that data and not just tables went through the backup.
            c.run("INSERT INTO CAB_PLANOS (ID_PLANO, TP_INSTALACAO) VALUES (5, 'C')");
        }
        // The temporary stream is closed at the end of the statement, so the whole text is written
        // before the start-up runs.
        std::ofstream(emb.path() + "sistema.ini", std::ios::binary)
            << "[Dados]\r\nDir=" << banco << "\r\n[Sistema]\r\nAjustarDataHora=0\r\n";
        mk::Settings s;
        s.set(mk::Settings::kSenhaBanco, "x");
        s.set(mk::Settings::kSenhaAdministrador, "adm");
        s.save(emb.path() + "marrowkite.conf");
        mk::ParametrosSistema p;
        p.dirSistema = emb.path();
        p.iniSuite = emb.path() + "quintavelor.ini";
        p.arquivoSettings = emb.path() + "marrowkite.conf";
        mk::test::RecordingFrontEnd feEmb;
        {
            mk::Startup inicio(feEmb, p);
            inicio.executar();
            AppContext ctx;
            // The context holds plain pointers to inicio and feEmb, so both have to outlive the
            // use of the window.
            ctx.values = &inicio.sistema().valores();
            ctx.frontEnd = &feEmb;
            ctx.startup = &inicio;
            auto* w = new TfrmBackup(nullptr, ctx);
            w->show();
            w->btnIniciar->click();
            w->close();
        }
        const auto feitos = arquivos(emb.path() + "backup");
        QCOMPARE(feitos.size(), size_t(1));
        const std::string restaurado = emb.path() + "restaurado.fdb";
        // gbak -c creates a new database from the backup, a stronger proof than the file being
        // there. The tool must be on the PATH; an exit status of 0 means the restore worked.
        const std::string cmd = "gbak -c '" + emb.path() + "backup/" + feitos[0] + "' '" + restaurado + "' >/dev/null 2>&1";
        QCOMPARE(std::system(cmd.c_str()), 0);
        mk::Connection copia;
        QVERIFY(copia.connect(restaurado, "SYSDBA", ""));
        QCOMPARE(copia.selectValue("SELECT ID_PLANO FROM CAB_PLANOS").asInteger(), int64_t(5));
    }

    void cancelLeavesNoFile() {
        const std::string pasta = dir->path() + "canceladas/";
        QStringList erro;
        abrir<TfrmBackup>("FazerBackup1", [&](TfrmBackup* w) {
            w->edtPasta->setText(QString::fromStdString(pasta));
            // "Cancelar" at the first progress line; the error box says why the backup stopped.
            QObject::connect(w->memSaida, &QPlainTextEdit::textChanged, w, [w] {
                // The handler runs inside the click on btnIniciar. The button is enabled while a
                // backup is running, so the guard skips memo changes that come outside the run.
                if (w->btnCancelar->isEnabled()) w->btnCancelar->click();
            });
            // Armed before the click, since the error box opens while that click is still being
            // handled.
            responder({"OK"}, &erro);
            w->btnIniciar->click();
        });
        QCOMPARE(erro, QStringList{u8("Backup cancelado pelo usuário.")});
        // Holds if the folder was never made as well as if the unfinished file was removed from
        // it.
        QVERIFY(arquivos(pasta).empty());
    }

    // A writing step asks once per run: "Não" is remembered; a failed backup stops the step
    // and the question comes again; steps that only read never ask.
    void questionBeforeTheFirstWritingStep() {
        int backups = 0, passos = 0;
        bool falhar = false;
        // This handler counts before it may throw, so a failed backup counts too, and no real
        // backup is needed.
        PerguntaBackup::instalar([&](QWidget*) {
            ++backups;
            if (falhar) throw mk::Error("sem backup");
        });
        TmstMaster w(nullptr, *context.values, "frmTeste");
        auto passo = [&] { ++passos; };
        const QString pergunta = u8("Deseja fazer um backup do banco de dados antes de continuar?");
        QStringList caixas;

        // No answer is armed: a reading step must pass without a question. It brings passos to 1.
        QVERIFY(w.runStep({}, passo, TmstMaster::Passo::Leitura));
        falhar = true;
        responder({"Sim", "OK"}, &caixas);   // the question, then the error box of the failed backup
        // The failed backup makes runStep return false without calling passo, so passos stays at 1
        // while backups goes to 1.
        QVERIFY(!w.runStep({}, passo));
        QCOMPARE(caixas, (QStringList{pergunta, u8("sem backup")}));
        QCOMPARE(passos, 1);
        QCOMPARE(backups, 1);

        caixas.clear();
        responder({u8("Não")}, &caixas);
        QVERIFY(w.runStep({}, passo));
        QCOMPARE(caixas, QStringList{pergunta});
        QVERIFY(w.runStep({}, passo));   // no box: it would stay open and the test would not end
        // One reading step and two writing steps after "Não" make 3; the step stopped by the
        // failed backup is not among them, and backups has not moved since.
        QCOMPARE(passos, 3);
        QCOMPARE(backups, 1);
        PerguntaBackup::remover();
    }

    // "Sim" with the program's backup: the window runs it into the default folder, then the step.
    void yesRunsTheBackupThenTheStep() {
        PerguntaBackup::instalar([this](QWidget* owner) { TfrmBackup::antesDeGravar(owner, context); });
        TmstMaster w(nullptr, *context.values, "frmTeste");
        int passos = 0;
        std::vector<std::string> antes;
        responder({"Sim"});
        QVERIFY(w.runStep({}, [&] {
            // The folder is listed from inside the step, so finding one file proves that the
            // backup was written before the step began, not merely before runStep returned.
            antes = arquivos(dir->path() + "backup");
            ++passos;
        }));
        QCOMPARE(passos, 1);
        QCOMPARE(antes.size(), size_t(1));
        // The backup window closed by itself: the tool window says where the copy went.
        auto* nota = w.stbStatus()->findChild<QLabel*>("lblBackup");
        QVERIFY(nota);
        const QString pasta = QString::fromStdString(dir->path() + "backup/" + antes[0]);
        QVERIFY2(nota->toolTip().endsWith(pasta), qPrintable(nota->toolTip() + " / " + pasta));
        // No answer is armed for this second writing step, and the folder still holds one file
        // afterwards: neither the question nor the backup is repeated.
        QVERIFY(w.runStep({}, [&] { ++passos; }));
        QCOMPARE(passos, 2);
        QCOMPARE(arquivos(dir->path() + "backup").size(), size_t(1));
        PerguntaBackup::remover();
    }

    void checkerWindow() {
        mk::test::TempDir entrega;
        mk::TConvenio115 c;
        c.SalvarEm = entrega.path();
        c.UF = "RJ";
        c.CnpjEmitente = "11.222.333/0001-81";
        c.Modelo = 21;
        c.Serie = "1";
        c.Ano = 2017;
        c.Mes = 1;
        // Two documents with one item each, where the item's 30 equals the document's total, so
        // the first check has 2 documents and 2 items and finds nothing wrong.
        for (int n = 1; n <= 2; ++n) {
            mk::TConvenio115Mestre& m = c.Mestre.Add();
            m.Numero = n;
            m.DataEmissao = mk::DateTime::ofDate(2017, 1, 5);
            m.TipoUtilizacao = mk::TTipoUtilizacaoConv115::TVAssinatura;
            m.TipoAssinante = mk::TTipoAssinanteConv115::ResidencialPessoaFisica;
            m.ValorTotal = mk::Currency::fromInt(30);
            m.AnoMesApuracao = "1701";
            m.Destinatario.CNPJCPF = "111.444.777-35";
            m.Destinatario.UF = "RJ";
            m.Destinatario.CodigoMunicipio = "3303401";
            mk::TConvenio115Item& i = m.Itens.Add();
            i.CFOP = "5307";
            i.CodigoClassificacao = "0103";
            i.Total = mk::Currency::fromInt(30);
            i.AnoMesApuracao = "1701";
        }
        c.Gerar();
        const std::string mestre = entrega.path() + c.NomeArquivoMestre();
        const std::string item = entrega.path() + c.NomeArquivoItem();

        abrir<TfrmVerificarConvenio>("VerificarConvenio1151", [&](TfrmVerificarConvenio* w) {
            QCOMPARE(w->windowTitle(), u8("Verificar Arquivos Convênio 115"));
            w->edtArquivo->setText(QString::fromStdString(mestre));
            w->btnVerificar->click();
            QCOMPARE(w->lblResumo->text(), u8("Nenhum problema encontrado (2 documentos, 2 itens)."));
            QCOMPARE(w->grdProblemas->rowModel()->rowCount(), 0);

            // A wrong character in the record code of the second item.
            std::string dados = mk::test::readFile(item);
            // The last two bytes are the line end, so size() - 3 is the final character of the
            // last record.
            char& ultimo = dados[dados.size() - 3];
            // Whatever stood there, the character changes: '0' becomes '1' and anything else
            // becomes '0'.
            ultimo = ultimo == '0' ? '1' : '0';
            // Written in binary so that the line ends stay as they were read, and closed by the
            // end of the statement, before the button reads the file again.
            std::ofstream(item, std::ios::binary | std::ios::trunc) << dados;
            w->btnVerificar->click();
            QCOMPARE(w->lblResumo->text(), u8("1 problema encontrado (2 documentos, 2 itens)."));
            // m is used again after the next check, so the grid has to refill this model and not
            // replace it.
            auto* m = w->grdProblemas->rowModel();
            QCOMPARE(m->rowCount(), 1);
            QCOMPARE(m->index(0, 0).data().toString(), u8("itens"));   // the file's kind, its name in the tool tip
            QCOMPARE(m->index(0, 0).data(Qt::ToolTipRole).toString(), QString::fromStdString(c.NomeArquivoItem()));
            QCOMPARE(m->index(0, 1).data().toString(), u8("2"));
            QCOMPARE(m->index(0, 2).data().toString(), u8("300"));
            QVERIFY(m->index(0, 3).data().toString().startsWith(u8("Código MD5 do registro não confere")));

            // A name that is not a master file's: the error box, and the grid stays empty.
            QStringList erro;
            w->edtArquivo->setText(QString::fromStdString(item));
            responder({"OK"}, &erro);
            w->btnVerificar->click();
            QVERIFY2(erro.size() == 1 && erro[0].contains(u8("não é o de um arquivo mestre")), qPrintable(erro.join("")));
            // The row of the previous check must go as well, or the old problem would seem to
            // belong to the refused file.
            QCOMPARE(m->rowCount(), 0);
        });
    }
};

MK_TESTE_JANELAS(BackupWindowTest)
#include "test_backup_window.moc"
