// The access dialog shown when the main window appears: its outcomes decide whether the program
// goes on or closes.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/AppTestUtil.h"
#include "app/QtText.h"
#include "app/frmAutenticacao.h"
#include "app/frmMarrowkite.h"
#include "db/FrontEnd.h"
#include "db/SystemValues.h"
#include "util/Text.h"
#include "app/RegistroTestes.h"

using namespace mk::app;

namespace {

// Accepted codes, compared exactly (the program's settings compare their hashes the same way).
const std::string kCodigo = "20240917";
// Kept in Windows-1252, the encoding in which the dialog hands over its text: 6 bytes here,
// against 8 in UTF-8. Compared as UTF-8, the accented code would never match.
const std::string kCodigo2 = mk::utf8ToWin1252("Ação-9");

// The ways a row of outcomes_data can close the dialog. They travel through the test table as int
// and are cast back in outcomes().
enum class Fecha { Enter, Ok, Cancelar, Escape, CloseBox };

}  // namespace

// run() does the common work: it builds a fresh context, shows the main window, lets the test act
// on the modal dialog and reports whether the window stayed open. The slots differ only in what
// they type and how they close the dialog, except the last, which calls formShow() itself.
class AccessDialogTest : public QObject {
    Q_OBJECT

    mk::SystemValues values;
    AppContext context;
    // Every code handed to codeAccepted during the current run, in order; outcomes() uses it to
    // prove that the decision is made once.
    std::vector<std::string> checked;

    // Shows the main window with the suite password prefilled, then lets act drive the dialog.
    void run(const std::string& senhaSistema, const std::function<void(TfrmAutenticacao*)>& act, bool& open) {
        // Each data row calls run() again on the same object, so the values, the context and the
        // recorded codes are reset first.
        values = {};
        values.SenhaSistema = senhaSistema;
        checked.clear();
        context = {};
        context.values = &values;
        context.codeAccepted = [this](const std::string& code) {
            checked.push_back(code);
            return code == kCodigo || code == kCodigo2;
        };
        auto* w = new TfrmMarrowkite(context);
        // The window may be destroyed while events are processed. The guard then turns null, which
        // counts as not open, and the delete below does nothing.
        QPointer<TfrmMarrowkite> guard(w);
        bool dialogSeen = false;
        // Armed before show(), because the dialog runs its own event loop and code placed after it
        // could not reach the dialog while it is open.
        apptest::whenModal<TfrmAutenticacao>([&](TfrmAutenticacao* d) {
            dialogSeen = true;
            act(d);
        });
        w->show();
        // Both conditions are needed: dialogSeen is set before act runs, so alone it would let the
        // test go on with the dialog still open.
        QTRY_VERIFY_WITH_TIMEOUT(dialogSeen && !QApplication::activeModalWidget(), 5000);
        // Lets events still pending after the dialog closes, such as the closing of the main
        // window, take effect before visibility is read.
        QApplication::processEvents();
        open = guard && guard->isVisible();
        delete guard.data();
    }

private slots:
    void dialogLayout() {
        // A failed QCOMPARE inside the lambda returns only from the lambda. checkedLayout is set
        // after the last check there, so the slot can tell that all of them were reached.
        bool checkedLayout = false, open = false;
        run(kCodigo, [&](TfrmAutenticacao* d) {
            QCOMPARE(d->windowTitle(), u8("Autenticação"));
            auto* label = d->findChild<QLabel*>("Label1");
            QVERIFY(label);
            QCOMPARE(label->text(), u8("Digite a Senha de Autenticação:"));
            QCOMPARE(d->edtSenha()->objectName(), QString("edtSenha"));
            QCOMPARE(d->edtSenha()->echoMode(), QLineEdit::Password);
            QCOMPARE(d->edtSenha()->text(), QString::fromStdString(kCodigo));
            QVERIFY(d->btnOK()->isDefault());
            QCOMPARE(d->btnOK()->text(), QString("OK"));
            QCOMPARE(d->btnCancelar()->text(), QString("Cancelar"));
            QCOMPARE(d->size(), QSize(233, 93));
            QCOMPARE(d->focusWidget(), d->edtSenha());
            checkedLayout = true;
            d->btnOK()->click();
        }, open);
        QVERIFY(checkedLayout);
        QVERIFY(open);
    }

    // In the typed column "-" leaves the prefilled text alone, while an empty string clears the
    // box.
    void outcomes_data() {
        QTest::addColumn<QString>("prefilled");   // SenhaSistema (UTF-8 here)
        QTest::addColumn<QString>("typed");       // replaces the text when not "-"
        QTest::addColumn<int>("closeBy");
        QTest::addColumn<bool>("opens");

        const QString codigo = QString::fromStdString(kCodigo);
        QTest::newRow("enter on prefilled accepted code") << codigo << "-" << int(Fecha::Enter) << true;
        QTest::newRow("ok on prefilled accepted code") << codigo << "-" << int(Fecha::Ok) << true;
        // With an accepted code in the box, even Cancelar, Escape and the close box let the
        // program go on: the text decides, not the way the dialog is closed.
        QTest::newRow("cancelar with accepted code") << codigo << "-" << int(Fecha::Cancelar) << true;
        QTest::newRow("escape with accepted code") << codigo << "-" << int(Fecha::Escape) << true;
        QTest::newRow("close box with accepted code") << codigo << "-" << int(Fecha::CloseBox) << true;
        QTest::newRow("ok with empty box") << QString() << "-" << int(Fecha::Ok) << false;
        QTest::newRow("ok after clearing accepted code") << codigo << "" << int(Fecha::Ok) << false;
        QTest::newRow("second code typed with accents") << QString() << u8("Ação-9") << int(Fecha::Enter) << true;
        // This row and the next rule out any case folding or trimming before the comparison.
        QTest::newRow("code differing only in case") << QString() << u8("AÇÃO-9") << int(Fecha::Ok) << false;
        QTest::newRow("code with a trailing blank") << QString() << codigo + " " << int(Fecha::Ok) << false;
        QTest::newRow("wrong prefilled code, enter") << "20240918" << "-" << int(Fecha::Enter) << false;
        QTest::newRow("wrong prefilled code, cancelar") << "20240918" << "-" << int(Fecha::Cancelar) << false;
        QTest::newRow("accepted code typed, escape") << QString() << codigo << int(Fecha::Escape) << true;
    }

    void outcomes() {
        QFETCH(QString, prefilled);
        QFETCH(QString, typed);
        QFETCH(int, closeBy);
        QFETCH(bool, opens);

        bool open = false;
        run(mk::utf8ToWin1252(prefilled.toStdString()), [&](TfrmAutenticacao* d) {
            QLineEdit* edit = d->edtSenha();
            if (typed != "-") {
                edit->selectAll();
                // Clears the prefilled code. For the row that types an empty string this is the
                // whole edit, since typeText then sends nothing.
                QTest::keyClick(edit, Qt::Key_Delete);
                apptest::typeText(edit, typed);
                QCOMPARE(edit->text(), typed);
            }
            switch (Fecha(closeBy)) {
            case Fecha::Enter: QTest::keyClick(edit, Qt::Key_Return); break;
            case Fecha::Ok: QTest::mouseClick(d->btnOK(), Qt::LeftButton); break;
            case Fecha::Cancelar: QTest::mouseClick(d->btnCancelar(), Qt::LeftButton); break;
            case Fecha::Escape: QTest::keyClick(edit, Qt::Key_Escape); break;
            case Fecha::CloseBox: d->close(); break;
            }
        }, open);
        QCOMPARE(open, opens);
        // The decision is made once, on the Windows-1252 text of the box.
        QCOMPARE(int(checked.size()), 1);
        // For a "-" row the checked code must be the prefilled one, otherwise the typed one. An
        // empty box is no exception: its row expects one check, made with an empty string.
        const std::string expected =
            typed == "-" ? mk::utf8ToWin1252(prefilled.toStdString()) : mk::utf8ToWin1252(typed.toStdString());
        // Both sides go back to UTF-8 so that a failure prints readable accents.
        QCOMPARE(QString::fromStdString(mk::win1252ToUtf8(checked[0])),
                 QString::fromStdString(mk::win1252ToUtf8(expected)));
    }

    void dialogStaysOwnedByMainWindow() {
        values = {};
        context = {};
        context.values = &values;
        context.codeAccepted = [](const std::string& c) { return c == kCodigo; };
        values.SenhaSistema = kCodigo;
        TfrmMarrowkite w(context);
        apptest::whenModal<TfrmAutenticacao>([](TfrmAutenticacao* d) { d->btnOK()->click(); });
        // formShow() is called directly and blocks until the dialog closes, so the click has to be
        // armed on the line before.
        QVERIFY(w.formShow());
        QVERIFY(w.accessDialog());
        // Being a child of the window, the dialog is destroyed with it; after OK it is only hidden
        // and can still be reached through accessDialog().
        QCOMPARE(w.accessDialog()->parent(), &w);
        QVERIFY(!w.accessDialog()->isVisible());
    }
};

MK_TESTE_JANELAS(AccessDialogTest)
#include "test_access_dialog.moc"
