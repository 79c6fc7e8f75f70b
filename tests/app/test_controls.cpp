// Controls of the tool windows and the Qt front end: grid over rows, log memo, date picker,
// lookup combo, progress text, message boxes and the standard error box.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "app/AppTestUtil.h"
#include "app/Controls.h"
#include "app/FrontEndQt.h"
#include "app/Guard.h"
#include "util/Errors.h"
#include "util/Text.h"
#include "app/RegistroTestes.h"

using namespace mk::app;

namespace {

// Checks the window controls and the Qt front end one by one, each built inside its test with
// fixed data and no database. Text enters as the program's own strings, often through mk::W, and
// is compared with QString values, so the conversion between the two is tested along the way. For
// message boxes, answerBox is armed first, fills a BoxSeen while the box is open and presses a
// button; the call that raised the box then returns and the record is compared. Tests with a _data
// partner run once for each of its rows.
struct BoxSeen {
    QString title, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Records the next message box and presses the button with the given text.
void answerBox(BoxSeen& seen, const QString& press) {
    // seen is held by reference and must outlive the box; press is copied, because callers may
    // pass a temporary string.
    apptest::whenModal<QMessageBox>([&seen, press](QMessageBox* box) {
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        // All captions are noted before the click, in the order the box gives them and with their
        // "&" marks.
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == press) {
                b->click();
                return;
            }
    });
}

}  // namespace

class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    void gridShowsAndEditsRows() {
        // Rows whose cells are editable in column 1 only.
        class Rows : public VectorRows {
        public:
            using VectorRows::VectorRows;
            bool editable(int column) const override { return column == 1; }
            bool setCell(int row, int column, const std::string& text) override {
                // Refusing empty text gives the model a failure to report; setData below must
                // return false and leave the old cell alone.
                if (text.empty()) return false;
                auto& r = rows()[row];
                // A short row is widened before the write: column 1 of {"000002"} needs two cells,
                // and resize fills new ones with empty strings.
                if (static_cast<int>(r.size()) <= column) r.resize(column + 1);
                r[column] = text;
                return true;
            }
        };
        auto rows = std::make_shared<Rows>(std::vector<std::string>{"CD_CLIENTE", mk::W("Endereço")},
                                           std::vector<std::vector<std::string>>{
                                               {"000001", mk::W("Rua São João, 12")},
                                               {"000002"},   // short row: missing cells are empty
                                           });
        DataGrid grid;
        // Grid and test share the one rows object, so the test can look at the stored rows
        // directly after an edit and can change them behind the grid's back.
        grid.setSource(rows);
        RowTableModel* m = grid.rowModel();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->columnCount(), 2);
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Endereço"));
        QCOMPARE(m->data(m->index(0, 1)).toString(), QString::fromUtf8("Rua São João, 12"));
        QCOMPARE(m->data(m->index(1, 1)).toString(), QString());
        QCOMPARE(grid.currentRow(), 0);
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);

        // The edit travels from the model through Rows::setCell, which widens the short second row
        // and stores the text in the program's form.
        QVERIFY(m->setData(m->index(1, 1), QString::fromUtf8("Praça Sé")));
        QCOMPARE(rows->rows()[1][1], mk::W("Praça Sé"));
        QVERIFY(!m->setData(m->index(1, 1), QString()));   // refused by the source
        QCOMPARE(rows->rows()[1][1], mk::W("Praça Sé"));

        // The row is erased without telling the model, so row 1 can still be made current. After
        // reload just one row is left, and the current row has to fall back from 1 to 0.
        rows->rows().erase(rows->rows().begin());
        grid.setCurrentRow(1);
        grid.reload();
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(grid.currentRow(), 0);

        // Rows read through functions.
        auto fn = std::make_shared<FunctionRows>();
        fn->titles = {"N"};
        fn->rows = [] { return 3; };
        fn->text = [](int r, int) { return std::to_string(r * 10); };
        // m was taken before this change of source and is still valid, so the grid keeps its model
        // and changes what the model reads. Row 2 then gives 2 * 10, the text "20".
        grid.setSource(fn);
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->data(m->index(2, 0)).toString(), QString("20"));
    }

    void logMemoLines() {
        LogMemo memo;
        // Either the fixed-pitch setting or the Monospace hint is enough.
        QVERIFY(memo.font().fixedPitch() || memo.font().styleHint() == QFont::Monospace);
        QVERIFY(memo.lines().empty());
        memo.addLine(mk::W("Migrando assinantes com atendimentos..."));
        memo.addLine("100123 -> 000123");
        memo.addLine(mk::W("Fim da operação..."));
        const std::vector<std::string> expected = {mk::W("Migrando assinantes com atendimentos..."),
                                                   "100123 -> 000123", mk::W("Fim da operação...")};
        QVERIFY(memo.lines() == expected);
        // The last piece after splitting is the last line added, so addLine leaves no trailing
        // line break behind, which would show up here as an empty string.
        QCOMPARE(memo.toPlainText().split('\n').last(), QString::fromUtf8("Fim da operação..."));
        memo.clearLines();
        QVERIFY(memo.lines().empty());
    }

    void datePicker_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("four-digit year") << "15/03/2024" << QDate(2024, 3, 15);
        QTest::newRow("two-digit year below 50") << "05/03/09" << QDate(2009, 3, 5);
        QTest::newRow("two-digit year from 50") << "31/12/50" << QDate(1950, 12, 31);
        // No February has 31 days, so the typed text is dropped and the date that datePicker sets
        // beforehand, 1 January 2001, remains.
        QTest::newRow("invalid date keeps the value") << "31/02/2024" << QDate(2001, 1, 1);
    }

    void datePicker() {
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        DatePicker picker;
        QCOMPARE(picker.displayFormat(), QString("dd/MM/yyyy"));
        picker.setDateValue(mk::DateTime::ofDate(2001, 1, 1));
        QCOMPARE(picker.text(), QString("01/01/2001"));
        // The inner field is looked up as a child widget, because Qt's spin box classes keep their
        // lineEdit() accessor protected.
        auto* edit = picker.findChild<QLineEdit*>();
        QVERIFY(edit);
        edit->setText(typed);
        // Has the field's text parsed at once; setText sends no key press and moves no focus that
        // would otherwise bring this about.
        picker.interpretText();
        QCOMPARE(picker.date(), expected);
        const mk::DateTime d = picker.dateValue();
        QCOMPARE(QDate(d.year, d.month, d.day), expected);
        // One sum covers three checks: parts of a time are not negative, so it is 0 when hour,
        // minute and second are all 0.
        QCOMPARE(d.hour + d.minute + d.second, 0);
    }

    void lookupCombo() {
        LookupCombo combo;
        combo.setItems({{"7", mk::W("Básico")}, {"12", mk::W("Família")}, {"30", "Premium"}});
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.currentKey(), std::string());   // nothing chosen yet
        QVERIFY(combo.setCurrentKey("12"));
        QCOMPARE(combo.currentText(), QString::fromUtf8("Família"));
        QCOMPARE(combo.currentKey(), std::string("12"));
        // An unknown key is refused and also clears the choice: "12" does not stay selected, and
        // the current key is empty again.
        QVERIFY(!combo.setCurrentKey("99"));
        QCOMPARE(combo.currentKey(), std::string());
    }

    void progressText() {
        ProgressBar bar;
        QCOMPARE(bar.text(), QString("0,00%"));
        bar.setProgress(1, 8);
        QCOMPARE(bar.text(), QString("12,50%"));
        bar.setProgress(2, 3);
        // 2 / 3 is 66.666... percent, so the text is rounded to 66,67 and not cut to 66,66.
        QCOMPARE(bar.text(), QString("66,67%"));
        // A total of 0 must not be divided by; the bar goes back to 0,00% instead of keeping the
        // earlier 66,67%.
        bar.setProgress(5, 0);
        QCOMPARE(bar.text(), QString("0,00%"));
    }

    void messageBoxes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<int>("icon");
        // The enums travel as int, which a test column takes as it is, and messageBoxes turns kind
        // back into a BoxKind. With an empty title the box takes the title that goes with its
        // kind.
        QTest::newRow("plain") << int(mk::BoxKind::Plain) << "" << "Marrowkite" << int(QMessageBox::NoIcon);
        QTest::newRow("error") << int(mk::BoxKind::Error) << "" << "Erro" << int(QMessageBox::Critical);
        QTest::newRow("warning") << int(mk::BoxKind::Warning) << "" << "Aviso" << int(QMessageBox::Warning);
        QTest::newRow("information") << int(mk::BoxKind::Information) << "" << QString::fromUtf8("Informação")
                                     << int(QMessageBox::Information);
        // A title that is given wins over the default one, while the icon still follows the kind.
        QTest::newRow("own title") << int(mk::BoxKind::Plain) << QString::fromUtf8("Importação")
                                   << QString::fromUtf8("Importação") << int(QMessageBox::NoIcon);
    }

    void messageBoxes() {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, expectedTitle);
        QFETCH(int, icon);
        QtFrontEnd fe;
        BoxSeen seen;
        answerBox(seen, "OK");
        fe.showMessage(mk::BoxKind(kind),
                       mk::W("O Quintavelor está sendo atualizado no momento.\r\rPor favor, aguarde."),
                       mk::W(title.toStdString()));
        QCOMPARE(seen.title, expectedTitle);
        // Each lone carriage return of the message becomes a line feed, so "\r\r" turns into
        // "\n\n" and leaves a blank line between the sentences.
        QCOMPARE(seen.text, QString::fromUtf8("O Quintavelor está sendo atualizado no momento.\n\nPor favor, aguarde."));
        QCOMPARE(seen.buttons, QStringList{"OK"});
        QCOMPARE(int(seen.icon), icon);
    }

    void confirmation_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("answer");
        // The ampersand marks the shortcut letter and belongs to the caption; answerBox compares
        // whole captions, so plain "Sim" would match no button.
        QTest::newRow("sim") << "&Sim" << true;
        QTest::newRow("nao") << QString::fromUtf8("&Não") << false;
    }

    void confirmation() {
        QFETCH(QString, press);
        QFETCH(bool, answer);
        QtFrontEnd fe;
        BoxSeen seen;
        answerBox(seen, press);
        QCOMPARE(fe.askYesNo(mk::W("A conexão com o banco de dados foi perdida. Deseja reconectar?")), answer);
        QCOMPARE(seen.title, QString::fromUtf8("Confirmação"));
        QCOMPARE(seen.text, QString::fromUtf8("A conexão com o banco de dados foi perdida. Deseja reconectar?"));
        QCOMPARE(seen.buttons, (QStringList{"&Sim", QString::fromUtf8("&Não")}));
    }

    void endProgramTerminates() {
        int code = -1;
        // The handler must not return, as endProgram promises its caller the same; throwing
        // carries control past the QFAIL below.
        QtFrontEnd fe([&](int c) {
            code = c;
            throw mk::ProgramEnded{c};   // stands in for the end of the process
        });
        try {
            fe.endProgram(3);
            QFAIL("endProgram returned");
        } catch (const mk::ProgramEnded& e) {
            QCOMPARE(e.exitCode, 3);
        }
        // Checked apart from the exception's own exitCode, to show that the handler was called
        // with the code too.
        QCOMPARE(code, 3);
    }

    void standardErrorBox() {
        BoxSeen seen;
        answerBox(seen, "OK");
        int after = 0;
        // The guard shows the exception in a box and returns false. The line after the throw is
        // not reached, so after is still 0, and the later run without an exception brings it to 1
        // and returns true.
        QVERIFY(!runGuarded([&] {
            throw mk::ConversionError(mk::W("'12a' não é um valor inteiro válido"));
            ++after;
        }));
        QCOMPARE(after, 0);
        QCOMPARE(seen.title, QString("Marrowkite"));
        QCOMPARE(seen.text, QString::fromUtf8("'12a' não é um valor inteiro válido"));
        QCOMPARE(seen.buttons, QStringList{"OK"});
        QVERIFY(runGuarded([&] { ++after; }));
        QCOMPARE(after, 1);
        // The end of the program is not an error to show.
        QVERIFY_THROWS_EXCEPTION(mk::ProgramEnded, runGuarded([] { throw mk::ProgramEnded{1}; }));
    }
};

MK_TESTE_JANELAS(ControlsTest)
#include "test_controls.moc"
