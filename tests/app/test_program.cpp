// The real program under Xvfb: start-up against a fresh database on the test server, access
// dialog, main window. MARROWKITE_AUTOTESTE=1 presses OK on the access dialog and prints the
// main window's caption and status once it is in use, or that the code was refused.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "support/TestDatabase.h"
#include "app/RegistroTestes.h"

namespace {

const QString kCodigo = "73920461";

void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(content);
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

    QString program;   // the built marrowkite
    QString xvfbRun;

    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // Runs a copy of the program in its own folder (sistema.ini beside the executable).
    void runProgram(const mk::test::TestDatabase& db, const QString& senhaSuite, Run& run) {
        mk::test::TempDir dir;
        const QString folder = QString::fromStdString(dir.path());
        QVERIFY(QFile::copy(program, folder + "marrowkite"));
        writeFile(folder + "sistema.ini",
                  "[Dados]\r\nDir=" + QByteArray::fromStdString(db.connectionString()) +
                      "\r\n[Sistema]\r\nAjustarDataHora=0\r\n");
        writeFile(folder + "quintavelor.ini", "[Sistema]\r\nSenha=" + senhaSuite.toUtf8() + "\r\n");
        // readable by everyone, whatever the umask: the main window warns about it
        QVERIFY(QFile::setPermissions(folder + "quintavelor.ini", QFile::ReadOwner | QFile::WriteOwner |
                                                                     QFile::ReadGroup | QFile::ReadOther));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");   // the real display of Xvfb
        env.insert("MARROWKITE_SUITE_INI", folder + "quintavelor.ini");
        env.insert("MARROWKITE_CONF", folder + "marrowkite.conf");   // not there: values from the environment
        env.insert("MARROWKITE_DB_PASSWORD", QString::fromStdString(db.password()));
        env.insert("MARROWKITE_ADMIN_PASSWORD", "Adm-2024");
        env.insert("MARROWKITE_CODIGO_ACESSO_1", kCodigo);
        env.insert("MARROWKITE_AUTOTESTE", "1");
        env.insert("MARROWKITE_NAO_AJUSTAR_RELOGIO", "1");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(xvfbRun, {"-a", folder + "marrowkite"});
        QVERIFY(p.waitForStarted());
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            QFAIL("the program did not end");
        }
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
    }

private slots:
    void initTestCase() {
        program = QCoreApplication::applicationDirPath() + "/../marrowkite";
        QVERIFY2(QFile::exists(program), "build the marrowkite target first");
        xvfbRun = QStandardPaths::findExecutable("xvfb-run");
        // scripts/test (and so CI) sets MK_EXIGIR_XVFB=1: there the missing tool is a failure
        if (xvfbRun.isEmpty() && qEnvironmentVariable("MK_EXIGIR_XVFB") == "1")
            QFAIL("xvfb-run is not installed (scripts/setup installs it)");
        if (xvfbRun.isEmpty()) QSKIP("xvfb-run is not installed (scripts/setup installs it)");
    }

    void mainWindowAppears() {
        mk::test::TestDatabase db;
        Run run;
        runProgram(db, kCodigo, run);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains("dialogo de acesso: OK\n"), qPrintable(run.out + run.err));
        QVERIFY2(!run.out.contains("acesso recusado"), qPrintable(run.out));
        QVERIFY2(run.out.contains("janela principal: Tarvossa Marrowkite - NOME DA EMPRESA\n"),
                 qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("status: Dados: " + QString::fromStdString(db.connectionString()) + " ("),
                 qPrintable(run.out));
        // the suite-wide file holds the code and others can read it
        QVERIFY2(run.out.contains("aviso: Aviso: o arquivo ") && run.out.contains("quintavelor.ini guarda o "),
                 qPrintable(run.out));
    }

    void refusedCodeClosesSilently() {
        mk::test::TestDatabase db;
        Run run;
        runProgram(db, "73920462", run);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // the dialog was shown and answered, and the code it held was refused
        QVERIFY2(run.out.contains("dialogo de acesso: OK\n"), qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("acesso recusado\n"), qPrintable(run.out + run.err));
        QVERIFY2(!run.out.contains("janela principal"), qPrintable(run.out));
    }
};

MK_TESTE_SEM_JANELAS(ProgramTest)
#include "test_program.moc"
