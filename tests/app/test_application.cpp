// The application object: an exception escaping an unguarded event handler shows the standard
// error box and the program goes on.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/AppTestUtil.h"
#include "app/Application.h"
#include "db/AppVerInfo.h"
#include "util/Errors.h"
#include "util/Text.h"
#include "app/RegistroTestes.h"

// Lets exceptions escape from Qt event handlers and checks that the user sees a message box with
// the exception's text while the program keeps running. One test throws from a clicked handler,
// the other from a call queued on the event loop. Both arm whenModal before the throw, because the
// modal box has to be answered from inside its own event loop. The armed callback copies the texts
// out and presses a button, and the test compares the copies afterwards.
class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    // The window program's version is the one marrowkite-cli --versao prints.
    void versionIsTheProgramVersion() {
        QCOMPARE(QApplication::applicationVersion(), QString::fromStdString(mk::TAppVerInfo().FileVersion()));
        QVERIFY(!QApplication::applicationVersion().isEmpty());
    }

    void escapedExceptionShowsTheErrorBox() {
        QCOMPARE(QApplication::applicationName(), QString("Marrowkite"));
        QPushButton button("Iniciar");
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&] {
            // Just the first click throws; the second must run to its end, which brings clicks
            // from 1 to 2.
            if (++clicks == 1) throw mk::ConversionError(mk::W("'3,5' não é um valor inteiro válido"));
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        QString title, text;
        apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            box->buttons().first()->click();
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_COMPARE(title, QString("Marrowkite"));
        QCOMPARE(text, QString::fromUtf8("'3,5' não é um valor inteiro válido"));

        // The program goes on: the next click runs normally.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
    }

    void escapedExceptionInQueuedCall() {
        QString text;
        apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            box->buttons().first()->click();
        });
        // The throw happens once QTRY_COMPARE below spins the event loop, outside the call stack
        // of the test.
        QTimer::singleShot(0, [] { throw mk::FileError(mk::W("Arquivo não encontrado: notas.txt")); });
        QTRY_COMPARE(text, QString::fromUtf8("Arquivo não encontrado: notas.txt"));
    }
};

MK_TESTE_PROGRAMA(ApplicationTest)

#include "test_application.moc"
