/*
 * Builds the window for walking through clients and checking their invoices, with four grids over
 * datasets that the tool also works on. Each grid displays a text copy of its dataset, taken by
 * DatasetRows. Button clicks call the tool inside a step, and those that may change the data then
 * have all the copies read again. Clicking a grid row moves its dataset, and editing a cell posts
 * through it, after which the grids are refreshed too. Since tool and grids share the datasets'
 * current rows, row clicks and closing are ignored while the tool runs.
 */
#include "app/frmVerificarNotas.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "data/Startup.h"
#include "data/dtmCable.h"
#include "data/dtmController.h"
#include "db/Dataset.h"
#include "db/SystemValues.h"
#include "fiscal/VerificarNotas.h"
#include "util/Funcoes.h"

namespace mk::app {

namespace {

// Rows of a dataset for a grid: all its rows (read by walking the dataset, then back to the row it
// was on), or only the current one (a dataset whose moves reopen many details). A cell edited in
// the grid is posted through the dataset, with its record rules.
class DatasetRows : public RowSource {
public:
    // Keeps only a reference to the dataset, which must outlive this object. No rows are read
    // here, so the grid stays empty until ler is called.
    DatasetRows(mk::Dataset& ds, std::vector<std::string> colunas, bool soCorrente)
        : ds_(ds), colunas_(std::move(colunas)), soCorrente_(soCorrente) {}

    // A detail whose current row survives the walk over this dataset's rows.
    void manterDetalhe(mk::Dataset* d) { detalhe_ = d; }

    // Replaces the text copy that rowCount and cell serve, so displaying cells never moves the
    // dataset. A closed or empty dataset leaves no rows.
    void ler() {
        linhas_.clear();
        if (!ds_.active() || ds_.isEmpty()) return;
        if (soCorrente_) {
            linhas_.push_back(linha());
            return;
        }
        // The walk below ends past the last row, so the position is saved first. With record 3 of
        // 5 current, all 5 are read and setRecNo(3) returns to it.
        const int rec = ds_.recNo();
        // Zero stands for no detail or a closed one.
        const int recDetalhe = detalhe_ && detalhe_->active() ? detalhe_->recNo() : 0;
        ds_.first();
        while (!ds_.eof()) {
            linhas_.push_back(linha());
            ds_.next();
        }
        ds_.setRecNo(rec);
        // Moving the master may have moved the detail as well. Only a saved position beyond the
        // first row is restored, and only if the detail is now elsewhere, which avoids a needless
        // move.
        if (recDetalhe > 1 && detalhe_->active() && detalhe_->recNo() != recDetalhe) detalhe_->setRecNo(recDetalhe);
    }
    int rowCount() const override { return int(linhas_.size()); }
    int columnCount() const override { return int(colunas_.size()); }
    std::string columnTitle(int c) const override { return colunas_.at(size_t(c)); }
    // Using at makes an index outside the copy throw instead of reading foreign memory.
    std::string cell(int r, int c) const override { return linhas_.at(size_t(r)).at(size_t(c)); }
    bool editable(int) const override { return true; }
    // Writes one edited cell to the dataset and returns the result of the post. Grid rows count
    // from 0 and records from 1, so row 2 is record 3; this relies on the copy having the
    // dataset's order. In current-row mode the record shown is already the current one.
    bool setCell(int r, int c, const std::string& texto) override {
        if (!soCorrente_) ds_.setRecNo(r + 1);
        const std::string& coluna = colunas_.at(size_t(c));
        // Read before the edit because its kind decides how the typed text is converted.
        const mk::Value atual = ds_.value(coluna);
        ds_.edit();
        try {
            ds_.setValue(coluna, converter(atual, texto));
        } catch (...) {
            // Text that cannot be converted must not leave the dataset in edit state, so the edit
            // is dropped before the error goes on to the caller.
            ds_.cancel();
            throw;
        }
        return ds_.post();
    }
    // Makes the clicked row current. It does nothing in current-row mode, for a row outside the
    // dataset or when the record is already current, so no move happens without need.
    void irPara(int r) {
        if (!soCorrente_ && ds_.active() && r >= 0 && r < ds_.recordCount() && ds_.recNo() != r + 1)
            ds_.setRecNo(r + 1);
    }

private:
    // Builds the text of the current record, one cell per configured column. A field that is
    // absent or null gives an empty text, so every row keeps the full width that cell expects.
    std::vector<std::string> linha() const {
        std::vector<std::string> l;
        for (const auto& c : colunas_)
            l.push_back(ds_.hasField(c) && !ds_.value(c).isNull() ? textoCelula(c, ds_.value(c)) : std::string());
        return l;
    }
    // The kind of the value being replaced selects the parser: "12" typed over an integer goes
    // through StrToInt64. Empty text gives a default value whatever the kind, and kinds not listed
    // take the text unchanged.
    static mk::Value converter(const mk::Value& atual, const std::string& texto) {
        if (texto.empty()) return {};
        switch (atual.kind()) {
        case mk::Value::Kind::Integer: return mk::StrToInt64(texto);
        case mk::Value::Kind::Float: return mk::parseFloat(texto);
        case mk::Value::Kind::Currency: return mk::Currency::parse(texto);
        case mk::Value::Kind::DateTime: return mk::parseDate(texto);
        default: return texto;
        }
    }

    mk::Dataset& ds_;
    std::vector<std::string> colunas_;
    bool soCorrente_;
    // Borrowed, and null unless manterDetalhe was called; ler checks it before use.
    mk::Dataset* detalhe_ = nullptr;
    std::vector<std::vector<std::string>> linhas_;
};

QLineEdit* edit(QWidget* pai, const char* nome) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    return e;
}

}  // namespace

TfrmVerificarNotas::TfrmVerificarNotas(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmVerificarNotas"), u8("Verificar Notas")) {
    // Tested before startup is dereferenced below. The message is split after \xF3 because a hex
    // escape takes every hex digit that follows, and the d of the next part is one.
    if (!context.startup) throw mk::Error("Verificar Notas precisa dos m\xF3" "dulos de dados");
    auto* layout = new QVBoxLayout(body());
    auto* topo = new QHBoxLayout;
    btnIniciar = botao(body(), "btnIniciar", u8("Iniciar"));
    edtCodigo = edit(body(), "edtCodigo");
    edtCodigo->setText(QStringLiteral("100001"));
    Button5 = botao(body(), "Button5", u8("Localizar"));
    Button6 = botao(body(), "Button6", u8("Achar Data"));
    topo->addWidget(btnIniciar);
    topo->addWidget(edtCodigo);
    topo->addWidget(Button5);
    topo->addWidget(Button6);
    layout->addLayout(topo);

    DBGrid1 = new DataGrid(body());
    DBGrid1->setObjectName("DBGrid1");
    DBGrid4 = new DataGrid(body());
    DBGrid4->setObjectName("DBGrid4");
    DBGrid2 = new DataGrid(body());
    DBGrid2->setObjectName("DBGrid2");
    DBGrid3 = new DataGrid(body());
    DBGrid3->setObjectName("DBGrid3");
    // This list sets the order on screen from top to bottom, so DBGrid4 stands second, above
    // DBGrid2.
    for (DataGrid* g : {DBGrid1, DBGrid4, DBGrid2, DBGrid3}) {
        g->setMinimumSize(760, 90);
        layout->addWidget(g);
    }

    auto* item = new QGridLayout;
    edtServico = edit(body(), "edtServico");
    edtVlServico = edit(body(), "edtVlServico");
    edtVlBc = edit(body(), "edtVlBc");
    edtPrIcms = edit(body(), "edtPrIcms");
    edtVlIcms = edit(body(), "edtVlIcms");
    Button2 = botao(body(), "Button2", u8("Apagar"));
    Button3 = botao(body(), "Button3", u8("Copiar"));
    Button4 = botao(body(), "Button4", u8("Colar"));
    Button1 = botao(body(), "Button1", u8("Próximo"));
    int col = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{edtServico, edtVlServico, edtVlBc, edtPrIcms, edtVlIcms})
        item->addWidget(w, 0, col++);
    col = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{Button2, Button3, Button4, Button1}) item->addWidget(w, 1, col++);
    layout->addLayout(item);
    memSaida = new LogMemo(body());
    memSaida->setObjectName("memSaida");
    memSaida->setMinimumHeight(80);
    layout->addWidget(memSaida);

    mk::Startup& s = *context.startup;
    ui_ = std::make_unique<WindowToolUi>(*this, memSaida);
    tool_ = std::make_unique<mk::VerificarNotas>(*ui_, s.controller(), s.cable());
    // Codes reached by the tool are written back to the field, which is also where btnIniciar and
    // Button5 read their code, so a later click continues from there.
    tool_->aoMudarCodigo = [this](const std::string& c) { edtCodigo->setText(toQ(c)); };

    // The final true limits this grid to the current client; the other three list all the rows of
    // their datasets.
    ligar(DBGrid1, s.controller().tbl("tblClientes"),
          {"CD_CLIENTE", "ID_CLIENTE", "TX_NOME", "TX_CI", "TX_CNPJ", "DT_CADASTRO"}, true);
    ligar(DBGrid4, s.cable().tbl("tblContratos"),
          {"ID_CONTRATO", "ID_CLIENTE", "VL_MENSALIDADE", "VL_DESCONTO", "VL_ADICIONAL", "TP_SITUACAO", "TX_PLANO",
           "TP_INSTALACAO"},
          false);
    ligar(DBGrid2, s.cable().tbl("tblNotas"),
          {"ID_NOTA", "ID_CLIENTE", "CD_NOTA", "DT_EMISSAO", "DT_VENCIMENTO", "VL_TOTAL", "VL_ICMS", "CD_CFOP",
           "TX_CHAVE"},
          false);
    ligar(DBGrid3, s.cable().tbl("tblNotasItens"),
          {"ID_ITEM", "ID_NOTA", "TX_SERVICO", "VL_SERVICO", "PR_ICMS", "VL_ICMS"}, false);
    // Reading the invoices walks their dataset, which would lose the selected item row, so the
    // items are registered as the detail to preserve. The cast holds because ligar gives each grid
    // a DatasetRows, and it must have run for DBGrid2 first.
    static_cast<DatasetRows*>(DBGrid2->rowModel()->source())->manterDetalhe(&s.cable().tbl("tblNotasItens"));

    connect(btnIniciar, &QPushButton::clicked, this, &TfrmVerificarNotas::btnIniciarClick);
    connect(Button5, &QPushButton::clicked, this, &TfrmVerificarNotas::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TfrmVerificarNotas::Button6Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmVerificarNotas::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmVerificarNotas::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TfrmVerificarNotas::Button4Click);
    connect(Button1, &QPushButton::clicked, this, &TfrmVerificarNotas::Button1Click);
}

TfrmVerificarNotas::~TfrmVerificarNotas() = default;

// Connects a grid to a dataset in both directions. The grid and the click handler share the row
// source, so it lives as long as either needs it.
void TfrmVerificarNotas::ligar(DataGrid* grid, mk::Dataset& ds, std::vector<std::string> colunas, bool soCorrente) {
    auto fonte = std::make_shared<DatasetRows>(ds, std::move(colunas), soCorrente);
    grid->setSource(fonte);
    // Queued so that the refresh runs from the event loop after the edit has finished, not in the
    // middle of the model's own change. All grids are refreshed because one edit can affect the
    // others.
    connect(grid->rowModel(), &QAbstractItemModel::dataChanged, this, [this] { atualizarGrades(); },
            Qt::QueuedConnection);
    connect(grid, &QTableView::clicked, this, [this, grid, fonte](const QModelIndex& i) {
        // The tool moves these same datasets; a click during its run would change the current row
        // under it.
        if (tool_->running()) return;
        fonte->irPara(i.row());
        atualizarGrades();
        // Set again after the reload so that the clicked row stays the selected one.
        grid->setCurrentRow(i.row());
    });
}

// Reads every copy anew, then reloads its grid. DBGrid2 comes before DBGrid3, so the walk over the
// invoices is over and the item row restored by the time the items are read.
void TfrmVerificarNotas::atualizarGrades() {
    for (DataGrid* g : {DBGrid1, DBGrid4, DBGrid2, DBGrid3}) {
        static_cast<DatasetRows*>(g->rowModel()->source())->ler();
        g->reload();
    }
}

// Passes all seven buttons to the step, since each of them works on the data being walked. The
// closing line depends on the result of iniciar and goes to both memo and status; the grids are
// read once, after the step.
void TfrmVerificarNotas::btnIniciarClick() {
    runStep({btnIniciar, Button5, Button6, Button2, Button3, Button4, Button1},
            [this] {
                const bool fim = tool_->iniciar(fromQ(edtCodigo->text()));
                memSaida->addLine(tool_->linhaFinal(fim));
                setStatus(tool_->linhaFinal(fim));
            });
    atualizarGrades();
}

void TfrmVerificarNotas::Button5Click() {
    runStep({Button5}, [this] { tool_->localizar(fromQ(edtCodigo->text())); });
    atualizarGrades();
}

// Names btnIniciar and Button5 as well as its own button, so neither the walk nor a search is
// offered during this one.
void TfrmVerificarNotas::Button6Click() {
    runStep({btnIniciar, Button5, Button6}, [this] { tool_->acharData(); });
    atualizarGrades();
}

void TfrmVerificarNotas::Button2Click() {
    runStep({Button2}, [this] { tool_->apagar(); });
    atualizarGrades();
}

// Only fills the five fields from the texts the tool returns. The datasets are not changed by the
// window here, so no grid refresh follows.
void TfrmVerificarNotas::Button3Click() {
    runStep({Button3}, [this] {
        const mk::VerificarNotas::ItemTexto t = tool_->copiar();
        edtServico->setText(toQ(t.servico));
        edtVlServico->setText(toQ(t.vlServico));
        edtVlBc->setText(toQ(t.vlBc));
        edtPrIcms->setText(toQ(t.prIcms));
        edtVlIcms->setText(toQ(t.vlIcms));
    });
}

void TfrmVerificarNotas::Button4Click() {
    runStep({Button4}, [this] {
        // The texts are passed by position, in the same order Button3Click fills the fields:
        // service, its value, base, rate, tax. Edits made in the fields after copying are
        // therefore what gets pasted.
        tool_->colar({fromQ(edtServico->text()), fromQ(edtVlServico->text()), fromQ(edtVlBc->text()),
                      fromQ(edtPrIcms->text()), fromQ(edtVlIcms->text())});
    });
    atualizarGrades();
}

void TfrmVerificarNotas::Button1Click() {
    runStep({Button1}, [this] { tool_->proximo(); });
    atualizarGrades();
}

void TfrmVerificarNotas::closeEvent(QCloseEvent* event) {
    // The pointer test allows a close event before the tool exists. Otherwise the window stays
    // open until the tool stops, as the tool keeps references to its adapter and memo.
    if (tool_ && tool_->running()) {
        event->ignore();   // not while the walk runs
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
