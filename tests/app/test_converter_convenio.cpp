// Convênio 115 conversion window: buttons follow the loaded delivery, files written, error boxes,
// and its menu entry.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/AppTestUtil.h"
#include "app/Controls.h"
#include "app/frmConverterConvenio.h"
#include "app/frmMarrowkite.h"
#include "db/Settings.h"
#include "db/SystemValues.h"
#include "fiscal/ConverterConvenio.h"
#include "fiscal/ConvenioSintetico.h"
#include "util/Text.h"
#include "app/RegistroTestes.h"

using namespace mk::app;
namespace fs = std::filesystem;

namespace {

// The file dialogs answer with the paths the test sets.
class JanelaTeste : public TfrmConverterConvenio {
public:
    using TfrmConverterConvenio::TfrmConverterConvenio;
    // Left empty, a path makes its dialog answer as if cancelled. dialogos counts the requests to
    // both dialogs together, and pastaPedida keeps the start folder the window asked for, so that
    // a test can compare it.
    std::string mestre, identificacao, pastaPedida;
    int dialogos = 0;

protected:
    std::string escolherArquivoMestre() override {
        ++dialogos;
        return mestre;
    }
    std::string escolherArquivoIdentificacao(const std::string& pasta) override {
        ++dialogos;
        pastaPedida = pasta;
        return identificacao;
    }
};

// Clicks a button, answering the error box it raises; returns the box text (empty if none).
QString clicarComErro(QPushButton* botao) {
    QString texto;
    // A timer gives the answer because click() does not return while a modal box is open, whereas
    // timer events are still delivered by the box's own event loop.
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        // The widget is looked at afresh on each tick, and other modal windows are passed over.
        // Should a second box follow, its text replaces the first one's.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            texto = box->text();
            box->buttons().first()->click();
        }
    });
    vigia.start();
    botao->click();
    vigia.stop();
    return texto;
}

std::string lerTudo(const fs::path& p) {
    // Opened in binary so that the line ends reach the caller unchanged.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Runs the conversion window against small generated deliveries. The context holds plain pointers
// to values and settings, so these are members and outlive the windows; dir is shared by all the
// tests, which keep their deliveries apart by subfolder.
class ConverterConvenioTest : public QObject {
    Q_OBJECT

    mk::SystemValues values;
    mk::Settings settings{mk::Ambiente::fixo()};   // the file's values only, no environment
    AppContext context;
    QTemporaryDir dir;

    void definirSubstitutos(const std::string& cpf, const std::string& cnpj) {
        // Starting from fresh settings drops whatever an earlier test had set. The object is
        // assigned in place, so the pointer in context stays valid.
        settings = mk::Settings(mk::Ambiente::fixo());
        settings.set(mk::DocumentosSubstitutosSettings::kCpf, cpf);
        settings.set(mk::DocumentosSubstitutosSettings::kCnpj, cnpj);
    }

    fs::path pasta(const char* nome) { return fs::path(dir.path().toStdString()) / nome; }

private slots:
    void init() {
        values = {};
        context = {};
        context.values = &values;
        context.settings = &settings;
        // The helpers get 9 and 12 digits, the length of a CPF and a CNPJ without their two check
        // digits. As init runs before each test and each data row, bad documents set by one test
        // do not reach the next.
        definirSubstitutos(mk::cpfComDigitos("123456789"), mk::cnpjComDigitos("112223330001"));
    }

    void opensWithOnlyLoadEnabled() {
        QPointer<JanelaTeste> w = new JanelaTeste(nullptr, context);
        QCOMPARE(w->windowTitle(), QString("Atualizar Convenio 115/03"));
        QCOMPARE(w->lblProgresso()->text(), QString("Progresso"));
        QCOMPARE(w->btnCarregar()->text(), QString("Carregar Arquivos"));
        QCOMPARE(w->btnGerar()->text(), QString("Gerar Arquivos"));
        QCOMPARE(w->btnIdentificacao()->text(), QString::fromUtf8("Gerar Identificação"));
        QVERIFY(w->btnCarregar()->isEnabled());
        QVERIFY(!w->btnGerar()->isEnabled());
        QVERIFY(!w->btnIdentificacao()->isEnabled());
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));

        // A cancelled dialog changes nothing.
        w->btnCarregar()->click();
        // mestre was never set, so the dialog was asked once and gave back an empty path.
        QCOMPARE(w->dialogos, 1);
        QVERIFY(!w->btnGerar()->isEnabled());
        QCOMPARE(w->lblProgresso()->text(), QString("Progresso"));
        // This window is never closed, so WA_DeleteOnClose does not come into play and the test
        // deletes it itself.
        delete w.data();
    }

    // Load, generate twice, write the identification file.
    void loadGenerateAndIdentify() {
        mk::OpcoesEntregaSintetica o;
        // 6 documents with 2 items each: had the window counted items, it would come to 12 and
        // fail the comparisons with e.documentos.
        o.documentos = 6;
        o.itensPorDocumento = 2;
        const mk::EntregaSintetica e = mk::gerarEntregaSintetica(pasta("entrega"), o);

        QPointer<JanelaTeste> w = new JanelaTeste(nullptr, context);
        w->show();
        w->mestre = e.mestre.string();
        // An empty result means that the click raised no message box.
        QCOMPARE(clicarComErro(w->btnCarregar()), QString());
        QCOMPARE(w->lblProgresso()->text(), QString("Arquivos carregados com sucesso!"));
        QVERIFY(w->btnGerar()->isEnabled());
        QVERIFY(w->btnIdentificacao()->isEnabled());
        QVERIFY(w->btnCarregar()->isEnabled());
        QCOMPARE(w->conversor().mestres().size(), e.documentos);
        QCOMPARE(w->progressBar()->value(), w->progressBar()->maximum());

        // The second round shows that generating leaves the loaded delivery usable and starts its
        // count again: 6 documents both times, not 12 after the second.
        for (int vez = 0; vez < 2; ++vez) {
            QCOMPARE(clicarComErro(w->btnGerar()), QString());
            QCOMPARE(w->lblProgresso()->text(), QString("Arquivos gerados com sucesso!"));
            const auto arquivos = w->conversor().arquivosGerados();
            QCOMPARE(arquivos.size(), size_t(3));
            for (const auto& a : arquivos) {
                QVERIFY2(fs::exists(a), a.string().c_str());
                QCOMPARE(a.parent_path(), e.mestre.parent_path());
                QVERIFY(fs::file_size(a) > 0);
            }
            // One master record per loaded document, every time.
            QCOMPARE(w->conversor().documentosGerados(), e.documentos);
            QVERIFY(w->btnGerar()->isEnabled());
        }

        // Identification: the dialog starts in the master's folder.
        w->identificacao = pasta("ident.ini").string();
        QCOMPARE(clicarComErro(w->btnIdentificacao()), QString());
        QCOMPARE(fs::path(w->pastaPedida), e.mestre.parent_path());
        QCOMPARE(w->lblProgresso()->text(), QString::fromUtf8("Identificação gerada com sucesso!"));
        const std::string ini = lerTudo(w->identificacao);
        QVERIFY(ini.find("[IDENTIFICACAO]") != std::string::npos);
        QVERIFY(ini.find("[RESPONSAVEL]") != std::string::npos);
        w->close();
        // Qt puts off the deletion of a closed window to the event loop, so the test waits until
        // the QPointer has become null.
        QTRY_VERIFY(!w);
    }

    // Paths that do not load: the error box, "Gerar Arquivos" disabled (also after a good load).
    void badPathsKeepGenerateDisabled_data() {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("antesCarregado");
        QTest::newRow("missing master") << "nada/ES0011701NM.001" << QString::fromUtf8("não encontrado") << false;
        // This delivery does exist; it is the name that is refused, and the message has to mention
        // the expected ending NM.001.
        QTest::newRow("not a master name") << "entrega/ES0011701ND.001" << "NM.001" << false;
        QTest::newRow("missing recipient") << "semdest/ES0011701NM.001" << "Destinatario" << true;
    }
    void badPathsKeepGenerateDisabled() {
        QFETCH(QString, caminho);
        QFETCH(QString, mensagem);
        QFETCH(bool, antesCarregado);
        mk::OpcoesEntregaSintetica o;
        o.documentos = 3;
        const auto boa = mk::gerarEntregaSintetica(pasta("entrega"), o);
        const auto sem = mk::gerarEntregaSintetica(pasta("semdest"), o);
        // Both deliveries start out complete; taking away one file leaves semdest with a good
        // master and no recipient file.
        fs::remove(sem.destinatario);

        QPointer<JanelaTeste> w = new JanelaTeste(nullptr, context);
        w->show();
        // With a good delivery loaded first, the buttons start out enabled, so the checks below
        // prove that a failed load turns them off and does not merely leave them off.
        if (antesCarregado) {
            QVERIFY(w->carregarArquivo(boa.mestre.string()));
            QVERIFY(w->btnGerar()->isEnabled());
        }
        // The data rows hold relative paths, which are joined here to the temporary folder.
        w->mestre = (fs::path(dir.path().toStdString()) / caminho.toStdString()).string();
        const QString texto = clicarComErro(w->btnCarregar());
        QVERIFY2(texto.contains(mensagem), qPrintable(texto));
        QVERIFY(!w->btnGerar()->isEnabled());
        QVERIFY(!w->btnIdentificacao()->isEnabled());
        QVERIFY(w->btnCarregar()->isEnabled());
        // overrideCursor() is null when no override is set, so a load that fails must not leave a
        // wait cursor behind.
        QVERIFY(!QApplication::overrideCursor());
        delete w.data();
    }

    // Replacement documents missing or invalid: the message, no file written, loading kept.
    void replacementDocumentsFromSettings_data() {
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("missing") << "" << "" << QString::fromUtf8("não configurados");
        // The check digits of 123456789 are 09, so the ending 00 is wrong. The CNPJ beside it is
        // correct, which leaves the CPF as the one possible cause of the message.
        QTest::newRow("bad cpf") << "12345678900" << QString::fromStdString(mk::cnpjComDigitos("112223330001"))
                                 << QString::fromUtf8("CPF substituto inválido");
        // The reverse case: the CPF is correct, and the CNPJ ends in 00 where its check digits are
        // 81.
        QTest::newRow("bad cnpj") << QString::fromStdString(mk::cpfComDigitos("123456789")) << "11222333000100"
                                  << QString::fromUtf8("CNPJ substituto inválido");
    }
    void replacementDocumentsFromSettings() {
        QFETCH(QString, cpf);
        QFETCH(QString, cnpj);
        QFETCH(QString, mensagem);
        definirSubstitutos(cpf.toStdString(), cnpj.toStdString());
        mk::OpcoesEntregaSintetica o;
        o.documentos = 4;
        // Each data row gets its own folder, named after its tag with spaces replaced, because the
        // file count below must not include files of another row.
        const auto e = mk::gerarEntregaSintetica(pasta(qPrintable("subst" + QString(QTest::currentDataTag()).replace(' ', '_'))), o);

        QPointer<JanelaTeste> w = new JanelaTeste(nullptr, context);
        w->show();
        // Loading succeeds in spite of the bad replacement documents; they are checked when the
        // files are to be generated.
        QVERIFY(w->carregarArquivo(e.mestre.string()));
        const QString texto = clicarComErro(w->btnGerar());
        QVERIFY2(texto.contains(mensagem), qPrintable(texto));
        size_t arquivos = 0;
        // is_regular_file() adds 1 or 0, so subfolders do not count.
        for (const auto& a : fs::directory_iterator(e.mestre.parent_path())) arquivos += a.is_regular_file();
        QCOMPARE(arquivos, size_t(4));   // only the delivery itself
        QVERIFY(w->btnGerar()->isEnabled());
        delete w.data();
    }

    // The menu entry opens the window modally and the window is gone once closed.
    void menuEntryOpensWindow() {
        TfrmMarrowkite main(context);
        QAction* a = main.menuAction("ConverterConvenio1151");
        QVERIFY(a && a->isEnabled());
        QPointer<TfrmConverterConvenio> aberta;
        bool modal = false;
        // Armed before trigger(), which does not return while the modal window is open. The
        // window's state is read inside the callback, and Escape then closes it.
        apptest::whenModal<TfrmConverterConvenio>([&](TfrmConverterConvenio* w) {
            aberta = w;
            modal = w->isModal();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        a->trigger();
        QVERIFY(modal);
        // aberta becomes null when the window is destroyed, which may take another turn of the
        // event loop after trigger() has returned.
        QTRY_VERIFY(!aberta);
    }
};

MK_TESTE_JANELAS(ConverterConvenioTest)
#include "test_converter_convenio.moc"
