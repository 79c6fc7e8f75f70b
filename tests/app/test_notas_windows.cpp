// Windows of the fiscal-note import and verification: opened from their menu entries, run on a
// real database (offscreen), buttons off and closing refused while a run goes on.
#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <fstream>

#include "app/Controls.h"
#include "app/ProgramaTeste.h"
#include "app/QtText.h"
#include "app/frmImportarNotas.h"
#include "app/frmMarrowkite.h"
#include "app/frmVerificarNotas.h"
#include "fiscal/VerificarNotas.h"
#include "app/RegistroTestes.h"

using namespace mk::app;

// The database connection and the temporary folder come from the base class and are shared by all
// the tests. They are opened once in initTestCase(), and init() empties the three tables before
// each test, so every test inserts the rows it needs.
class NotasWindowsTest : public QObject, public apptest::ProgramaTeste {
    Q_OBJECT

    int64_t numero(const std::string& sql, const mk::Params& p = {}) { return conn->selectValue(sql, p).asInt64(); }

    // While a run goes on (at each change of the watched signal): whether a start button was on and
    // whether the window let itself be closed.
    struct Vigia {
        // Number of times the signal fired. The tests check it too, because with no signal at all
        // both flags below would stay false and prove nothing.
        int vezes = 0;
        // Both flags latch: once true they stay true, so one bad moment in the middle of a run is
        // enough to fail the test.
        bool ligado = false, fechou = false;
    };
    // The watched signal is emitted from within the run, so the slot looks at the window while the
    // work is under way. The connection ends with w. The buttons are copied into the slot, but v
    // is held by reference, so it has to be declared outside the abrir() call.
    template <class Fonte, class Sinal>
    static void vigiar(TmstMaster* w, Fonte* fonte, Sinal sinal, std::vector<QPushButton*> botoes, Vigia& v) {
        QObject::connect(fonte, sinal, w, [w, botoes, &v] {
            ++v.vezes;
            for (QPushButton* b : botoes) v.ligado = v.ligado || b->isEnabled();
            // A real attempt to close, made at every change. A window that accepts it becomes
            // invisible, which the next line records.
            w->close();
            v.fechou = v.fechou || !w->isVisible();
        });
    }

private slots:
    void initTestCase() { iniciar(); }

    void cleanupTestCase() { encerrar(); }

    void init() {
        // Items go before notes and notes before subscribers, so no row is removed while another
        // still refers to it.
        for (const char* t : {"CAB_NOTAS_ITENS", "CAB_NOTAS", "CTR_CLIENTES"}) exec(std::string("DELETE FROM ") + t);
        fe.clear();
    }

    void importarNotas() {
        // The identification 77 is the link to the file: the master record built below carries the
        // same 77 at offset 69.
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TX_NOME, CD_IDENTIFICACAO) VALUES (1, '100001', 'A', '77')");
        // Fixed-width records, 258 characters for a note and 254 for an item, filled with blanks.
        // Each replace() below puts in exactly as many characters as it takes out, so the later
        // offsets stay right. Offsets count from 0.
        std::string m(258, ' '), i(254, ' ');
        m.replace(69, 2, "77");
        m.replace(81, 8, "20121005");
        m.replace(94, 9, "000000042");
        // Three amounts of 12 digits with two implied decimals: 1000, 1000 and 250. The first
        // reads as 10,00, and two such notes give the 20,00 expected at the end of the log.
        m.replace(135, 36, "000000001000000000001000000000000250");
        i.replace(0, 14, "00000000000000");
        i.replace(59, 2, "TV");
        i.replace(131, 11, "00000001000");
        i.replace(164, 22, "0000000100000000000250");
        i.replace(208, 4, "2500");
        // The same note is written twice and its item once, hence two notes and one item in the
        // counts below. Binary mode keeps the line ends as written, and the unnamed streams close
        // at the end of their statement, so the files are complete before the import reads them.
        std::ofstream(dir->path() + "M.001", std::ios::binary) << m << "\r\n" << m << "\r\n";
        std::ofstream(dir->path() + "I.001", std::ios::binary) << i << "\r\n";

        QString fim;
        Vigia v;
        apptest::Progressos progresso;
        abrir<TfrmImportarNotas>("NotasFiscais1", [&](TfrmImportarNotas* w) {
            progresso.vigiar(w);
            QCOMPARE(w->windowTitle(), u8("Importar Notas"));
            QCOMPARE(w->Button2->text(), u8("Importar M+I.001"));
            QVERIFY(w->Button1->isHidden());
            // The file dialogs are replaced by functions that return the path, so no dialog opens
            // during the test.
            w->OpenDialog_M = [&] { return dir->path() + "M.001"; };
            w->OpenDialog_I = [&] { return dir->path() + "I.001"; };
            // Each line added to the log fires the watch, which makes the log the pulse of the
            // import.
            vigiar(w, w->memSaida, &QPlainTextEdit::textChanged, {w->Button2}, v);
            // Must be in place before the click: the import runs inside click() and ends in this
            // modal box.
            apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
                fim = box->text();
                box->buttons().first()->click();
            });
            w->Button2->click();
            const QString log = w->memSaida->toPlainText();
            // The item line stands under the first note only. The second, equal note takes no
            // item, since the item file has a single record.
            QVERIFY2(log.contains("000000042-2012100042-77\n   >TV\n000000042-2012100042-77\n"), qPrintable(log));
            QVERIFY2(log.endsWith("Quantidade\n2\nValor Geral\n20,00"), qPrintable(log));
            QVERIFY(w->Button2->isEnabled());
            // a cancelled dialog does nothing
            w->OpenDialog_M = [] { return std::string(); };
            // The counts after abrir() would be larger if this click imported the files again.
            w->Button2->click();
        });
        QCOMPARE(fim, u8("Fim da Importação"));
        QVERIFY(v.vezes > 3);
        QVERIFY2(!v.ligado, "Importar was enabled during the import");
        QVERIFY2(!v.fechou, "the window closed during the import");
        QCOMPARE(numero("SELECT COUNT(*) FROM CAB_NOTAS"), int64_t(2));
        QCOMPARE(numero("SELECT COUNT(*) FROM CAB_NOTAS_ITENS"), int64_t(1));
        // One report for each note: 1 of 2, then 2 of 2.
        QCOMPARE(progresso.textos, (QStringList{"Importando notas: 50,00%", "Importando notas: 100,00%"}));
    }

    void verificarNotas() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TX_NOME) VALUES (1, '100001', 'A')");
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TX_NOME) VALUES (2, '100002', 'B')");
        exec("INSERT INTO CAB_NOTAS (ID_NOTA, ID_CLIENTE, CD_NOTA, DT_EMISSAO) VALUES (10, 1, '1', '2012-10-01')");
        exec("INSERT INTO CAB_NOTAS (ID_NOTA, ID_CLIENTE, CD_NOTA, DT_EMISSAO) VALUES (20, 2, '2', '2012-10-01')");
        // The note is fixed at 20 and the rate at 0. The four parameters are the item id, service,
        // value and calculation base.
        const char* item = "INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS) "
                           "VALUES (?, 20, ?, ?, ?, 0)";
        // Value and base differ by 0.00055 here and by 0.0049 in the next item. With all three
        // items in place the walk stops at this note over VL_BC.
        exec(item, {21, "A", 30.0, 30.00055});
        exec(item, {22, "B", 20.0, 20.0049});
        exec(item, {23, "C", 0.0, 0.0});

        Vigia v;
        apptest::Progressos progresso;
        abrir<TfrmVerificarNotas>("VerificarNotasFiscais1", [&](TfrmVerificarNotas* w) {
            QCOMPARE(w->windowTitle(), u8("Verificar Notas"));
            progresso.vigiar(w);
            QCOMPARE(w->edtCodigo->text(), QString("100001"));
            // The walk writes each subscriber code it reaches into edtCodigo, so a change of this
            // text marks a moment inside the run. All three buttons that start a run are watched.
            vigiar(w, w->edtCodigo, &QLineEdit::textChanged, {w->btnIniciar, w->Button5, w->Button6}, v);
            w->btnIniciar->click();
            QCOMPARE(w->memSaida->toPlainText(),
                     QString("VL_BC\n") + u8("Verificação parada no assinante 100002, nota 20: VL_BC não confere; "
                                              "corrija a nota e pressione Iniciar para continuar."));
            // The stopping point stays in the edit, and the second click on btnIniciar further
            // down resumes from there.
            QCOMPARE(w->edtCodigo->text(), QString("100002"));
            QCOMPARE(w->DBGrid1->rowModel()->index(0, 0).data().toString(), QString("100002"));
            QCOMPARE(w->DBGrid2->rowModel()->rowCount(), 1);
            QCOMPARE(w->DBGrid2->rowModel()->index(0, 0).data().toString(), QString("20"));
            // The three grids follow each other: subscriber 100002, its only note 20, and the
            // three items of that note.
            QCOMPARE(w->DBGrid3->rowModel()->rowCount(), 3);
            QCOMPARE(w->DBGrid3->rowModel()->headerData(5, Qt::Horizontal).toString(), QString("VL_ICMS"));

            // by hand: select the last item, delete it; then copy the first into the edits and paste
            w->DBGrid3->setCurrentRow(2);
            // The signal is emitted by hand in place of a mouse click, with the index of the row
            // to be picked. The deletion below then acts on that row and three items become two.
            emit w->DBGrid3->clicked(w->DBGrid3->rowModel()->index(2, 0));
            w->Button2->click();
            QCOMPARE(w->DBGrid3->rowModel()->rowCount(), 2);
            emit w->DBGrid3->clicked(w->DBGrid3->rowModel()->index(0, 0));
            // Copies the item picked in the line above into the edits; the value 30.0 appears as
            // 30, without decimals.
            w->Button3->click();
            QCOMPARE(w->edtServico->text(), QString("A"));
            QCOMPARE(w->edtVlServico->text(), QString("30"));
            w->edtServico->setText("TV");
            w->edtVlServico->setText("0");
            w->edtVlBc->setText("0");
            w->edtPrIcms->setText("0");
            // Stores a new item from the four edits, so the grid goes from two rows back to three.
            w->Button4->click();
            QCOMPARE(w->DBGrid3->rowModel()->rowCount(), 3);
            // edited in place through the dataset
            QVERIFY(w->DBGrid3->rowModel()->setData(w->DBGrid3->rowModel()->index(2, 2), QString("TVX")));
            // Read from the database and not from the grid, to prove that setData() on the service
            // column was stored at once.
            QCOMPARE(numero("SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE ID_NOTA = 20 AND TX_SERVICO = 'TVX'"), int64_t(1));

            // resumed from edtCodigo: the two-item base is repaired, the walk reaches the end
            exec("DELETE FROM CAB_NOTAS_ITENS WHERE ID_ITEM = (SELECT MAX(ID_ITEM) FROM CAB_NOTAS_ITENS)");
            // The memo is compared as a whole below, so the message of the first walk has to go.
            w->memSaida->clear();
            w->btnIniciar->click();
            QCOMPARE(w->memSaida->toPlainText(), u8("Verificação concluída: todas as notas conferidas até o último assinante."));
        });
        QVERIFY(v.vezes >= 1);
        QVERIFY2(!v.ligado, "a start button was enabled during the walk");
        QVERIFY2(!v.fechou, "the window closed during the walk");
        // Note 10 was inserted without items, so this one was added by the walk when it passed
        // subscriber 100001.
        QCOMPARE(numero("SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE ID_NOTA = 10"), int64_t(1));   // the TV item
        QCOMPARE(numero("SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE ID_NOTA = 20"), int64_t(2));
        // the first walk passed subscriber 100001 and stopped at 100002; the second one ended there
        QCOMPARE(progresso.textos, (QStringList{"Verificando: 50,00%", "Verificando: 100,00%"}));
    }

    // "Colar" with a value that does not convert: the error box, nothing stored (not even when the
    // grids are read again or another button is pressed); "Colar" again with good values stores one
    // item, "Apagar" discards the pending one.
    void verificarNotasColarInvalido() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TX_NOME) VALUES (1, '100001', 'A')");
        exec("INSERT INTO CAB_NOTAS (ID_NOTA, ID_CLIENTE, CD_NOTA, DT_EMISSAO) VALUES (10, 1, '1', '2012-10-01')");
        exec("INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS) "
             "VALUES (11, 10, 'TV', 0, 0, 0)");
        const std::string itens = "SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE ID_NOTA = 10";
        abrir<TfrmVerificarNotas>("VerificarNotasFiscais1", [&](TfrmVerificarNotas* w) {
            // A complete walk first, so that the grids show note 10 and its item before anything
            // is pasted.
            w->btnIniciar->click();
            QCOMPARE(w->DBGrid3->rowModel()->rowCount(), 1);
            w->edtServico->setText("NET");
            w->edtVlServico->setText("abc");
            w->edtVlBc->setText("1,00");
            w->edtPrIcms->setText("0");
            // The value abc stops the paste halfway: the new row is already in the dataset but not
            // posted, which is the pending state checked next.
            QVERIFY(!erroAoClicar(w->Button4).isEmpty());
            QVERIFY(w->tool().itemPendente());
            w->atualizarGrades();
            // Two rows against one in the table: the stored item and the pending one. Reading the
            // grids again must neither post nor drop it.
            QCOMPARE(w->DBGrid3->rowModel()->rowCount(), 2);   // shown, not stored
            // While an item is pending no cell may be edited, neither in the items grid nor, as
            // the next line shows, in the notes grid.
            QVERIFY(!(w->DBGrid3->rowModel()->flags(w->DBGrid3->rowModel()->index(0, 2)) & Qt::ItemIsEditable));
            QVERIFY(!w->DBGrid2->rowModel()->setData(w->DBGrid2->rowModel()->index(0, 2), QString("9")));
            // Moving to another note, like starting a walk in the next line, would post the
            // pending item as a side effect. Both therefore end in an error box, and the stored
            // count stays at 1.
            QVERIFY(!erroAoClicar(w->Button1).isEmpty());   // "Próximo" would post it
            QVERIFY(!erroAoClicar(w->btnIniciar).isEmpty());
            QCOMPARE(numero(itens), int64_t(1));
            // corrected and pasted again: one item
            w->edtVlServico->setText("5,00");
            // The second paste completes the pending row instead of adding another: 1 stored item
            // becomes 2, not 3. The text 5,00 uses a decimal comma and is stored as 5.
            w->Button4->click();
            QVERIFY(!w->tool().itemPendente());
            QCOMPARE(numero(itens), int64_t(2));
            QCOMPARE(numero("SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE TX_SERVICO = 'NET' AND VL_SERVICO = 5"),
                     int64_t(1));
            // a bad value again, then "Apagar": discarded, the stored items untouched
            w->edtPrIcms->setText("x");
            QVERIFY(!erroAoClicar(w->Button4).isEmpty());
            // With an item pending this button drops that item and leaves the stored ones alone;
            // with none pending it deletes the selected item, as verificarNotas() shows.
            w->Button2->click();
            QVERIFY(!w->tool().itemPendente());
            w->atualizarGrades();
            QCOMPARE(w->DBGrid3->rowModel()->rowCount(), 2);
            QCOMPARE(numero(itens), int64_t(2));
        });
        // A half-filled row that had slipped into the table would show up here with an empty base
        // or rate.
        QCOMPARE(numero("SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE VL_BASECALCULO IS NULL OR PR_ICMS IS NULL"),
                 int64_t(0));
    }

    // "Localizar" keeps the active subscribers registered from 1 March to 31 December 2012;
    // "Próximo" moves to the subscriber's next note; "Achar Data" goes from the current subscriber
    // on to the first whose first note is of 1 October 2012, whatever note was current.
    void verificarNotasLocalizarProximoAcharData() {
        struct Assinante {
            int id;
            const char* cadastro;
            const char* situacao;
            std::vector<std::pair<const char*, const char*>> notas;   // date of issue, service of its item
        };
        // The dates sit on the edges of the period: subscriber 1 on its first day, 2 one day
        // earlier (2012 is a leap year) and 4 on its last day. Subscriber 3 is inside the period
        // and fails on its status alone.
        const Assinante assinantes[] = {
            {1, "2012-03-01", "A", {{"2012-09-01", "TV"}, {"2012-10-01", "NET"}}},
            {2, "2012-02-29", "A", {{"2012-10-01", "TV"}}},   // registered before the period
            {3, "2012-06-01", "I", {{"2012-10-01", "TV"}}},   // not active
            {4, "2012-12-31", "A", {{"2012-10-01", "FONE"}}},
        };
        for (const Assinante& a : assinantes) {
            exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TX_NOME, DT_CADASTRO, TP_SITUACAO) VALUES (?, ?, 'A', ?, ?)",
                 {a.id, "10000" + std::to_string(a.id), a.cadastro, a.situacao});
            int k = 0;
            for (const auto& [emissao, servico] : a.notas) {
                // Ids are built from the subscriber: 1 has notes 10 and 11 with items 100 and 110,
                // and 4 has note 40 with item 400. The checks below rely on 10 and 11.
                const int nota = a.id * 10 + k++;
                exec("INSERT INTO CAB_NOTAS (ID_NOTA, ID_CLIENTE, CD_NOTA, DT_EMISSAO) VALUES (?, ?, '1', ?)",
                     {nota, a.id, emissao});
                exec("INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS) "
                     "VALUES (?, ?, ?, 0, 0, 0)",
                     {nota * 10, nota, servico});
            }
        }
        abrir<TfrmVerificarNotas>("VerificarNotasFiscais1", [&](TfrmVerificarNotas* w) {
            auto celula = [](DataGrid* g, int linha, int coluna) { return g->rowModel()->index(linha, coluna).data().toString(); };
            w->edtCodigo->setText("100001");
            w->Button5->click();
            QCOMPARE(celula(w->DBGrid1, 0, 0), QString("100001"));
            QCOMPARE(w->DBGrid2->rowModel()->rowCount(), 2);
            QCOMPARE(w->DBGrid3->rowModel()->rowCount(), 1);
            // The test does not assume which of the two notes comes first. It reads the note id
            // from column 1 and expects the matching service: TV for 10, NET for 11.
            const QString primeira = celula(w->DBGrid3, 0, 1);
            QCOMPARE(celula(w->DBGrid3, 0, 2), primeira == "10" ? QString("TV") : QString("NET"));

            w->Button1->click();
            QCOMPARE(celula(w->DBGrid1, 0, 0), QString("100001"));
            QCOMPARE(w->DBGrid3->rowModel()->rowCount(), 1);
            QStringList notas = {primeira, celula(w->DBGrid3, 0, 1)};
            // Sorted because either note may have come first; the pair 10 and 11 proves that the
            // button went to the other note and did not stay on the same one.
            notas.sort();
            QCOMPARE(notas, QStringList({"10", "11"}));

            // from the first subscriber: not at the one of 2 (outside the selection) nor at the one
            // of 3 (not active), although their first notes are of 1 October 2012
            w->Button6->click();
            // Subscriber 1 does have a note of 1 October, but it is not the earliest one, so the
            // search goes past it. Subscriber 4 is the next one left in the selection.
            QCOMPARE(celula(w->DBGrid1, 0, 0), QString("100004"));
            QCOMPARE(celula(w->DBGrid3, 0, 2), QString("FONE"));
        });
    }

    // A grid cell edited with a text that does not convert: the error box, nothing stored, nothing
    // left pending (a later good edit of the same row is stored alone).
    void verificarNotasEdicaoQueNaoConverte() {
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TX_NOME) VALUES (1, '100001', 'A')");
        exec("INSERT INTO CAB_NOTAS (ID_NOTA, ID_CLIENTE, CD_NOTA, DT_EMISSAO) VALUES (10, 1, '1', '2012-10-01')");
        exec("INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS) "
             "VALUES (11, 10, 'TV', 0, 0, 0)");
        // The query in conferir is run twice for each case: it must give 0 after the bad text and
        // 1 after the good one, so it has to look for a value the row does not have at the start.
        struct Caso {
            const char* grade;
            int coluna;
            const char* ruim;
            const char* bom;
            const char* conferir;   // counts 1 once the good text is stored
        };
        // The bad texts fail in different ways: no number at all, two decimal commas, and a day
        // that February does not have. The good ones show the conversion: 7,5 is stored as 7.5,
        // and 05/10/2012 as 2012-10-05, day before month.
        const Caso casos[] = {
            {"DBGrid3", 3, "abc", "7,5", "SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE ID_ITEM = 11 AND VL_SERVICO = 7.5"},
            {"DBGrid3", 4, "1,2,3", "12", "SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE ID_ITEM = 11 AND PR_ICMS = 12"},
            {"DBGrid2", 3, "31/02/2012", "05/10/2012",
             "SELECT COUNT(*) FROM CAB_NOTAS WHERE ID_NOTA = 10 AND DT_EMISSAO = '2012-10-05'"},
        };
        abrir<TfrmVerificarNotas>("VerificarNotasFiscais1", [&](TfrmVerificarNotas* w) {
            w->btnIniciar->click();
            for (const Caso& c : casos) {
                DataGrid* g = w->findChild<DataGrid*>(c.grade);
                QVERIFY(g);
                const QModelIndex i = g->rowModel()->index(0, c.coluna);
                const QString antes = i.data().toString();
                QString erro;
                // The box opens inside setData(), so the handler has to be registered before that
                // call.
                apptest::whenModal<QMessageBox>([&](QMessageBox* box) {
                    erro = box->text();
                    box->buttons().first()->click();
                });
                QVERIFY2(!g->rowModel()->setData(i, QString(c.ruim)), c.ruim);
                QVERIFY2(erro.contains(c.ruim), qPrintable(erro));
                // Unlike a failed paste, a failed cell edit is cancelled at once. A row left in
                // edit mode would block the next case of the loop.
                QVERIFY(!w->tool().itemPendente());
                QCOMPARE(numero(c.conferir), int64_t(0));
                w->atualizarGrades();
                // The index is asked for again after atualizarGrades(), because a model index is
                // not to be kept once the model has been reloaded.
                QCOMPARE(g->rowModel()->index(0, c.coluna).data().toString(), antes);
                QVERIFY2(g->rowModel()->setData(g->rowModel()->index(0, c.coluna), QString(c.bom)), c.bom);
                QCOMPARE(numero(c.conferir), int64_t(1));
            }
            QVERIFY(w->isVisible());
        });
        // Only existing rows were edited, so neither table may have gained one.
        QCOMPARE(numero("SELECT COUNT(*) FROM CAB_NOTAS_ITENS"), int64_t(1));
        QCOMPARE(numero("SELECT COUNT(*) FROM CAB_NOTAS"), int64_t(1));
        QVERIFY(fe.boxes.empty());
    }

    // While "Iniciar" and "Achar Data" run, the grids refuse edits (the live datasets have moved on).
    void verificarNotasGradesDuranteUmaExecucao() {
        // Subscriber c gets note c*10 and item c*10+1, for example 2, 20 and 21. Three subscribers
        // make the walk change edtCodigo often enough for the count checked below.
        for (int c = 1; c <= 3; ++c) {
            exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TX_NOME) VALUES (?, ?, 'A')",
                 {c, "10000" + std::to_string(c)});
            exec("INSERT INTO CAB_NOTAS (ID_NOTA, ID_CLIENTE, CD_NOTA, DT_EMISSAO) VALUES (?, ?, '1', '2012-09-01')",
                 {c * 10, c});
            exec("INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS) "
                 "VALUES (?, ?, 'TV', 0, 0, 0)",
                 {c * 10 + 1, c * 10});
        }
        abrir<TfrmVerificarNotas>("VerificarNotasFiscais1", [&](TfrmVerificarNotas* w) {
            w->btnIniciar->click();   // a first walk fills the grids
            QVERIFY(w->DBGrid2->rowModel()->rowCount() > 0);
            // Set before the slot is connected, so this change is not counted as an attempt.
            w->edtCodigo->setText("1");   // then again from the first subscriber
            int tentativas = 0, aceitas = 0;
            QObject::connect(w->edtCodigo, &QLineEdit::textChanged, w, [&] {
                for (DataGrid* g : {w->DBGrid1, w->DBGrid2, w->DBGrid3}) {
                    // Counted before empty grids are skipped, so each change of the code adds 3
                    // whatever the grids hold. Three subscribers give at least 3 x 3 = 9.
                    ++tentativas;
                    if (g->rowModel()->rowCount() == 0) continue;
                    const QModelIndex i = g->rowModel()->index(0, 2);
                    // Two separate barriers are tested: the flag that keeps an editor from
                    // opening, and setData() called directly without one. Either of them giving
                    // way counts as accepted.
                    if (g->rowModel()->flags(i) & Qt::ItemIsEditable) ++aceitas;
                    if (g->rowModel()->setData(i, QString("X"))) ++aceitas;
                }
            });
            w->btnIniciar->click();
            QVERIFY(tentativas >= 9);
            QCOMPARE(aceitas, 0);
            // after the walk an edit writes the row the grid shows
            QVERIFY(w->DBGrid2->rowModel()->setData(w->DBGrid2->rowModel()->index(0, 2), QString("77")));
            QCOMPARE(numero("SELECT COUNT(*) FROM CAB_NOTAS WHERE CD_NOTA = '77'"), int64_t(1));
            QCOMPARE(numero("SELECT ID_NOTA FROM CAB_NOTAS WHERE CD_NOTA = '77'"),
                     int64_t(w->DBGrid2->rowModel()->index(0, 0).data().toLongLong()));
        });
        // Looks for the X in the tables themselves, in case a refused edit had still left its text
        // behind.
        QCOMPARE(numero("SELECT COUNT(*) FROM CTR_CLIENTES WHERE TX_NOME = 'X'"), int64_t(0));
        QCOMPARE(numero("SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE TX_SERVICO = 'X'"), int64_t(0));
    }
};

MK_TESTE_JANELAS(NotasWindowsTest)
#include "test_notas_windows.moc"
