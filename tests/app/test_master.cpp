// Base tool window: its properties, the keys it takes before the focused control, button steps.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QtTest>

#include "app/AppTestUtil.h"
#include "app/Controls.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"
#include "db/SystemValues.h"
#include "util/Errors.h"
#include "util/Text.h"
#include "app/RegistroTestes.h"

using namespace mk::app;

namespace {

// A tool window with one control of each kind, in tab order.
class KeysWindow : public TmstMaster {
public:
    // Qt chains focus in construction order, so the order of these add calls is the tab order the
    // rows of keys_data() count on. A control inserted between two others changes the expected
    // name of the row for the control before it.
    explicit KeysWindow(mk::SystemValues& v) : TmstMaster(nullptr, v, "frmTeclas", "Teclas") {
        auto* layout = new QVBoxLayout(body());
        // The object name is the key for byName() and for the rows of keys_data(). Each control is
        // a direct child of body(), which keys() needs when it climbs from the focused widget up
        // to a named control.
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(name);
            layout->addWidget(w);
        };
        add(new QLineEdit(body()), "edtA");
        add(new QLineEdit(body()), "edtTag");
        add(new LookupCombo(body()), "cboPlano");
        add(new QComboBox(body()), "cboTipo");
        add(new DatePicker(body()), "edtData");
        auto* grid = new DataGrid(body());
        grid->setSource(std::make_shared<VectorRows>(std::vector<std::string>{"A", "B"},
                                                     std::vector<std::vector<std::string>>{{"1", "2"}, {"3", "4"}}));
        add(grid, "grdDados");
        add(new LogMemo(body()), "memSaida");
        add(new DataMemo(body()), "memObs");
        add(new RichEdit(body()), "rtfTexto");
        add(new QPushButton("Executar", body()), "btnExecutar");
        add(new QLineEdit(body()), "edtZ");
        // Made editable so that the Enter rows for cboTipo cover a combo with a text field of its
        // own. The cast is unchecked and relies on the name belonging to a QComboBox.
        static_cast<QComboBox*>(findChild<QWidget*>("cboTipo"))->setEditable(true);
    }
};

// Searches the whole tree below w and gives null when no object has the name. The callers use the
// result unchecked, so the name must be one set in KeysWindow.
QWidget* byName(QWidget* w, const QString& name) {
    return w->findChild<QWidget*>(name);
}

}  // namespace

// The values member is handed by reference to the windows, which write to it. Each test therefore
// starts with values = {}, so that no form name is left over from the test before.
class MasterTest : public QObject {
    Q_OBJECT

    mk::SystemValues values;

private slots:
    void windowProperties() {
        values = {};
        // The window deletes itself when closed, so it must live on the heap. The QPointer turns
        // null at that moment, which is how the end of this test sees the destruction.
        QPointer<KeysWindow> w = new KeysWindow(values);
        // The constructor alone must have stored the form name in the shared values; nothing has
        // been shown yet.
        QCOMPARE(values.Formulario, std::string("frmTeclas"));
        QCOMPARE(w->objectName(), QString("frmTeclas"));
        QCOMPARE(w->windowTitle(), QString("Teclas"));
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(w->isModal());
        QVERIFY(w->stbStatus());
        QCOMPARE(w->stbStatus()->objectName(), QString("stbStatus"));
        const Qt::WindowFlags f = w->windowFlags();
        // Checked before show(): at this point the maximise button is off even for a window with a
        // grid. It appears only after show(), when the window has looked at its content.
        QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
        QVERIFY(f & Qt::WindowSystemMenuHint);
        w->show();
        // Position and frame size are settled only once the window is on screen, so the geometry
        // checks below have to wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // It holds a grid and logs: it can be resized and maximised.
        QVERIFY(w->redimensionavel());
        QVERIFY(w->windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(w->minimumSize() != w->maximumSize());
        const QPoint centre = w->screen()->availableGeometry().center();
        // Allows two pixels of distance in all, since centres are whole numbers: a 100 pixel wide
        // rectangle starting at 0 has its centre at 49, not 50.
        QVERIFY((w->frameGeometry().center() - centre).manhattanLength() <= 2);

        w->setStatus(mk::W("Renumerando: 12,50% concluído"));
        QCOMPARE(w->stbStatus()->currentMessage(), QString::fromUtf8("Renumerando: 12,50% concluído"));
        QCOMPARE(w->status(), mk::W("Renumerando: 12,50% concluído"));

        // Left set on purpose, so that close() has a wait cursor to remove.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        w->close();
        QVERIFY(!QApplication::overrideCursor());   // normal arrow again
        // Deletion on close is deferred to the event loop, so the test polls while events run; a
        // plain check right after close() could come too early.
        QTRY_VERIFY(w.isNull());                    // destroyed once closed
    }

    // A window of edits and buttons only keeps a fixed size, inside the screen.
    void formWithoutGridKeepsAFixedSize() {
        values = {};
        QPointer<TmstMaster> w = new TmstMaster(nullptr, values, "frmFixa", "Fixa");
        auto* layout = new QVBoxLayout(w->body());
        layout->addWidget(new QLineEdit(w->body()));
        layout->addWidget(new QPushButton("Executar", w->body()));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(!w->redimensionavel());
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes are what keeps the user from resizing; the window with a
        // grid above must have them different.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(w->screen()->availableGeometry().contains(w->frameGeometry()));
        w->close();
    }

    // keys() runs once for each row. Taken together the rows say that tag 1 makes a control keep
    // Enter and Escape to itself, while tags 0 and 2 act as if there were no tag. Grid, data memo
    // and rich text keep their keys without a tag.
    void keys_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("tag");            // -1: no tag property
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");   // name of the focused control after the key, or "closed"

        const int enter = Qt::Key_Return, esc = Qt::Key_Escape;
        QTest::newRow("enter in edit moves on") << "edtA" << -1 << enter << "edtTag";
        QTest::newRow("keypad enter in edit moves on") << "edtA" << -1 << int(Qt::Key_Enter) << "edtTag";
        QTest::newRow("escape in edit closes") << "edtA" << -1 << esc << "closed";
        // Compare with the tag 2 row below: same control and same key, but there the focus goes on
        // to cboPlano. Only the value 1 holds the key back, not the mere presence of a tag.
        QTest::newRow("enter in edit tag 1 stays") << "edtTag" << 1 << enter << "edtTag";
        QTest::newRow("escape in edit tag 1 stays") << "edtTag" << 1 << esc << "edtTag";
        QTest::newRow("enter in edit tag 2 moves on") << "edtTag" << 2 << enter << "cboPlano";
        QTest::newRow("enter in lookup combo moves on") << "cboPlano" << 0 << enter << "cboTipo";
        QTest::newRow("escape in lookup combo tag 1 stays") << "cboPlano" << 1 << esc << "cboPlano";
        QTest::newRow("enter in editable combo moves on") << "cboTipo" << -1 << enter << "edtData";
        QTest::newRow("enter in editable combo tag 1 stays") << "cboTipo" << 1 << enter << "cboTipo";
        QTest::newRow("enter in date picker moves on") << "edtData" << -1 << enter << "grdDados";
        QTest::newRow("escape in date picker closes") << "edtData" << -1 << esc << "closed";
        QTest::newRow("escape in date picker tag 1 stays") << "edtData" << 1 << esc << "edtData";
        QTest::newRow("enter in grid stays") << "grdDados" << -1 << enter << "grdDados";
        QTest::newRow("escape in grid stays") << "grdDados" << -1 << esc << "grdDados";
        QTest::newRow("enter in log memo moves on") << "memSaida" << -1 << enter << "memObs";
        QTest::newRow("escape in log memo closes") << "memSaida" << -1 << esc << "closed";
        QTest::newRow("enter in data memo stays") << "memObs" << -1 << enter << "memObs";
        QTest::newRow("escape in data memo stays") << "memObs" << -1 << esc << "memObs";
        QTest::newRow("enter in rich text stays") << "rtfTexto" << -1 << enter << "rtfTexto";
        // Enter must not press the button here: keys() also checks that clicks is still 0, so a
        // run of btnExecutar would fail this row even if the focus moved.
        QTest::newRow("enter on a button moves on") << "btnExecutar" << -1 << enter << "edtZ";
        QTest::newRow("enter in last control wraps") << "edtZ" << -1 << enter << "edtA";
        // Control row: a key other than Enter and Escape must leave the focus where it is.
        QTest::newRow("other key stays") << "edtA" << -1 << int(Qt::Key_A) << "edtA";
    }

    void keys() {
        QFETCH(QString, focus);
        QFETCH(int, tag);
        QFETCH(int, key);
        QFETCH(QString, expected);

        values = {};
        QPointer<KeysWindow> w = new KeysWindow(values);
        int clicks = 0;
        connect(static_cast<QPushButton*>(byName(w, "btnExecutar")), &QPushButton::clicked, [&] { ++clicks; });
        QWidget* control = byName(w, focus);
        // Set before the window is shown and before any key arrives. With -1 the property is not
        // created at all, which is a different case from tag 0.
        if (tag >= 0) control->setProperty("tag", tag);
        w->show();
        w->activateWindow();
        // Only the active window has a focus widget, so setFocus() and the key click below depend
        // on this wait.
        QVERIFY(QTest::qWaitForWindowActive(w));
        control->setFocus();
        QTRY_VERIFY(control->hasFocus());

        // Sent to the widget that really has the focus, which in a compound control may be an
        // inner one, just as a key typed by the user would be.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        if (expected == "closed") {
            QTRY_VERIFY(w.isNull());
            return;
        }
        // Lets queued events run first, so that a late focus change or close shows up in the
        // checks below.
        QApplication::processEvents();
        QVERIFY(!w.isNull());
        QVERIFY(w->isVisible());
        QWidget* now = QApplication::focusWidget();
        // The focus may sit inside a compound control (a combo's edit box).
        while (now && now->parentWidget() != w->body()) now = now->parentWidget();
        QVERIFY(now);
        // The loop above stops at the direct child of body(), the one that carries the name. Had
        // the focus left the body, it would have run up to null and failed the check before this
        // one.
        QCOMPARE(now->objectName(), expected);
        QCOMPARE(clicks, 0);
        // The window is still open in these rows, so nothing has deleted it yet.
        delete w.data();
    }

    void runStepDisablesButtons() {
        values = {};
        QPointer<KeysWindow> w = new KeysWindow(values);
        auto* run = static_cast<QPushButton*>(byName(w, "btnExecutar"));
        auto* other = new QPushButton("Outro", w->body());
        other->setEnabled(false);   // stays disabled after the step
        bool wasDisabled = false, busy = false;
        // Button state and cursor are sampled inside the step because runStep() puts both back
        // before it returns. The result is true when the step ends without an exception.
        QVERIFY(w->runStep({run, other}, [&] {
            wasDisabled = !run->isEnabled();
            busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        }));
        QVERIFY(wasDisabled);
        QVERIFY(busy);
        QVERIFY(run->isEnabled());
        // The step restores the state each button had before, it does not simply enable the whole
        // list: run was on and comes back on, other was off and stays off.
        QVERIFY(!other->isEnabled());
        QVERIFY(!QApplication::overrideCursor());

        // An error ends the step with the standard error box; the buttons come back.
        QString title, text;
        // Registered before the step, because the error box is modal: runStep() returns only after
        // this handler has clicked a button.
        apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            box->buttons().first()->click();
        });
        // The exception does not leave runStep(); it turns into the box and a false result. The
        // carriage return in the message reaches the box as a line feed.
        QVERIFY(!w->runStep({run}, [] { throw mk::Error(mk::W("Data inválida.\rVerifique.")); }));
        QCOMPARE(title, QString("Marrowkite"));
        QCOMPARE(text, QString::fromUtf8("Data inválida.\nVerifique."));
        QVERIFY(run->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        delete w.data();
    }

    void toolUiInWindow() {
        values = {};
        QPointer<KeysWindow> w = new KeysWindow(values);
        auto* memo = w->findChild<LogMemo*>("memSaida");
        auto* bar = new ProgressBar(w->body());
        WindowToolUi ui(*w, memo, bar);

        ui.status(mk::W("Conectando..."));
        QCOMPARE(w->status(), mk::W("Conectando..."));
        // One text feeds two places: the status gets it whole, the bar shows only its percentage,
        // 1 of 4 being 25,00%.
        ui.progress("Renumerando: 25,00%", 1, 4);
        QCOMPARE(w->status(), std::string("Renumerando: 25,00%"));
        QCOMPARE(bar->text(), QString("25,00%"));
        ui.log(mk::W("000123 -> 000001 Assinante São João"));
        ui.log("------------------------------");
        // One line for each log() call, in call order. The extra parentheses keep the commas
        // inside the braces from splitting the macro argument.
        QVERIFY((memo->lines() == std::vector<std::string>{mk::W("000123 -> 000001 Assinante São João"),
                                                           "------------------------------"}));

        // Status into a label instead of the status bar.
        auto* txtStatus = new QLabel(w->body());
        ui.setStatusLabel(txtStatus);
        ui.status("Verificando: 50,00%");
        QCOMPARE(txtStatus->text(), QString("Verificando: 50,00%"));
        // Once a label is set the status bar is left alone: it still holds the text of the last
        // progress() call.
        QCOMPARE(w->status(), std::string("Renumerando: 25,00%"));

        // Nested busy calls restore the normal cursor only at the last one.
        ui.busy(true);
        // The calls count a depth: 1, 2, back to 1 with the wait cursor still on, then 0 and the
        // cursor is restored. One more false must not take it below zero, or the next busy(true)
        // would be lost.
        ui.busy(true);
        ui.busy(false);
        QVERIFY(QApplication::overrideCursor());
        ui.busy(false);
        ui.busy(false);   // unmatched: ignored
        QVERIFY(!QApplication::overrideCursor());

        // Repaint processes pending events (a queued call runs).
        bool ran = false;
        // A queued call only runs when the event loop is served, so ran can become true only if
        // repaint() processes events.
        QMetaObject::invokeMethod(w, [&] { ran = true; }, Qt::QueuedConnection);
        ui.repaint();
        QVERIFY(ran);

        QStringList answers;
        // The button is found by its caption, ampersand of the shortcut included; a changed
        // caption would leave the box open and the test waiting.
        apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
            answers << box->windowTitle() << box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == "&Sim") b->click();
        });
        QVERIFY(ui.confirm(mk::W("Deseja apagar o protocolo 050320090001 ?")));
        QCOMPARE(answers, (QStringList{QString::fromUtf8("Confirmação"),
                                       QString::fromUtf8("Deseja apagar o protocolo 050320090001 ?")}));
        answers.clear();
        apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
            answers << box->windowTitle() << box->text();
            box->buttons().first()->click();
        });
        ui.message(mk::BoxKind::Information, mk::W("A inicialização do banco de dados foi concluida com sucesso."));
        QCOMPARE(answers, (QStringList{QString::fromUtf8("Informação"),
                                       QString::fromUtf8("A inicialização do banco de dados foi concluida com sucesso.")}));
        delete w.data();
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this .cpp and not in
// a header.
MK_TESTE_JANELAS(MasterTest)
#include "test_master.moc"
