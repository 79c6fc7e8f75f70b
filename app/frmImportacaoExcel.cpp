/*
 * Opens a query typed by the user, shows its rows in a grid and imports a spreadsheet or text file
 * into it. abrir() runs the SQL and gives the grid a source that reads straight from the tool's
 * dataset, without copying rows. btnExcelClick() opens the query if needed, asks for the file and
 * runs the import. The grid and the import share one dataset cursor, so importando_ makes the grid
 * look empty until the import has ended.
 */
#include "app/frmImportacaoExcel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "app/frmImportarAtendimentos.h"
#include "db/Dataset.h"
#include "tools/ImportacaoExcel.h"

namespace mk::app {

TfrmImportacaoExcel::TfrmImportacaoExcel(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmImportacaoExcel"), u8("Importação Excel")) {
    auto* layout = new QVBoxLayout(body());
    auto* topo = new QGridLayout;
    Label1 = new QLabel(u8("SQL Tabela"), body());
    Label1->setObjectName("Label1");
    edtSql = new LogMemo(body());
    edtSql->setObjectName("edtSql");
    edtSql->setReadOnly(false);
    edtSql->setMinimumSize(520, 140);
    Label1->setBuddy(edtSql);
    topo->addWidget(Label1, 0, 0);
    topo->addWidget(edtSql, 1, 0, 4, 1);

    Label2 = new QLabel(u8("Campo Chave"), body());
    Label2->setObjectName("Label2");
    edtChave = new QLineEdit(body());
    edtChave->setObjectName("edtChave");
    Label2->setBuddy(edtChave);
    // textEdited is emitted for user edits but not for setText, so the handler does not call
    // itself. setText moves the cursor to the end, so the position is put back: typing x between
    // AB and CD leaves the cursor at 3, and the field becomes ABXCD with the cursor still at 3.
    connect(edtChave, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = edtChave->cursorPosition();
        edtChave->setText(t.toUpper());
        edtChave->setCursorPosition(pos);
    });
    chkAdicionar = new QCheckBox(u8("Adicionar"), body());
    chkAdicionar->setObjectName("chkAdicionar");
    chkAtualizar = new QCheckBox(u8("Atualizar"), body());
    chkAtualizar->setObjectName("chkAtualizar");
    btnAbrir = new QPushButton(u8("Abrir"), body());
    btnAbrir->setObjectName("btnAbrir");
    btnExcel = new QPushButton(u8("Importar Excel"), body());
    btnExcel->setObjectName("btnExcel");
    btnTxt = new QPushButton(u8("Importar TXT"), body());
    btnTxt->setObjectName("btnTxt");
    for (QPushButton* b : {btnAbrir, btnExcel, btnTxt}) b->setAutoDefault(false);
    topo->addWidget(Label2, 0, 1);
    topo->addWidget(edtChave, 1, 1);
    topo->addWidget(chkAdicionar, 2, 1);
    topo->addWidget(chkAtualizar, 3, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnAbrir);
    botoes->addWidget(btnExcel);
    botoes->addWidget(btnTxt);
    topo->addLayout(botoes, 4, 1);
    layout->addLayout(topo);

    wwDBGrid1 = new DataGrid(body());
    wwDBGrid1->setObjectName("wwDBGrid1");
    wwDBGrid1->setMinimumSize(720, 260);
    layout->addWidget(wwDBGrid1);

    ui_ = std::make_unique<WindowToolUi>(*this, edtSql);
    tool_ = std::make_unique<mk::ImportacaoExcel>(mk::ToolContext{context.session(), *ui_});
    // btnExcelClick() asks for the file through this callable and takes an empty result as
    // cancelled.
    escolherArquivo = [this](const std::string& tipo) {
        return escolherArquivoImportacao(this, mk::ImportacaoExcel::kTituloDialogo, mk::ImportacaoExcel::kFiltro,
                                         tipo, "xls");
    };
    connect(btnAbrir, &QPushButton::clicked, this, &TfrmImportacaoExcel::btnAbrirClick);
    connect(btnExcel, &QPushButton::clicked, this, [this] { btnExcelClick(false); });
    connect(btnTxt, &QPushButton::clicked, this, [this] { btnExcelClick(true); });
}

TfrmImportacaoExcel::~TfrmImportacaoExcel() {
    // The source's functions hold this window and the tool's dataset. The grid is a child widget
    // and is destroyed later than the members, so it must let go of them first.
    wwDBGrid1->setSource(nullptr);
}

void TfrmImportacaoExcel::abrir() {
    // Detached before the query changes; if opening fails, the grid stays empty and does not read
    // a dataset in an unknown state.
    wwDBGrid1->setSource(nullptr);
    tool_->abrir(fromQ(edtSql->toPlainText()));
    auto fonte = std::make_shared<FunctionRows>();
    mk::Dataset* ds = tool_->qrySql();
    for (int i = 0; i < ds->fieldCount(); ++i) fonte->titles.push_back(ds->fieldName(i));
    fonte->rows = [this, ds] { return importando_ || !ds->active() ? 0 : ds->recordCount(); };
    fonte->text = [this, ds](int row, int column) -> std::string {
        // Answers with empty text for a row that no longer exists, as the dataset can be closed or
        // shrink after the grid asked for its count.
        if (importando_ || !ds->active() || row >= ds->recordCount()) return {};
        // Grid rows count from 0 and records from 1, so row 0 is record 1. The move is skipped
        // when the cursor is already there, as with the further cells of one row.
        if (ds->recNo() != row + 1) ds->setRecNo(row + 1);
        const mk::Value& v = ds->value(ds->fieldName(column));
        return v.isNull() ? std::string() : textoCelula(ds->fieldName(column), v);
    };
    wwDBGrid1->setSource(fonte);
}

void TfrmImportacaoExcel::btnAbrirClick() {
    runStep({btnAbrir, btnExcel, btnTxt}, [this] { abrir(); });
}

void TfrmImportacaoExcel::btnExcelClick(bool texto) {
    runStep({btnAbrir, btnExcel, btnTxt}, [this, texto] {
        // A query that is already open is reused, so SQL edited since then takes effect only after
        // btnAbrir.
        if (!tool_->aberto()) abrir();
        const auto tipos = tiposDoFiltro(mk::ImportacaoExcel::kFiltro);
        // Relies on the order of the filter's entries: the first is for Excel and the second for
        // text. at() throws if one is missing.
        const std::string arquivo = escolherArquivo(texto ? tipos.at(1) : tipos.at(0));
        if (arquivo.empty()) return;
        // Set before the reload, so that the grid asks for its rows again and gets 0.
        importando_ = true;
        wwDBGrid1->reload();
        // Clears the flag first and then reloads, so the grid shows the rows again, also when the
        // import throws.
        struct Fim {
            TfrmImportacaoExcel* w;
            ~Fim() {
                w->importando_ = false;
                w->wwDBGrid1->reload();
            }
        } fim{this};
        tool_->importar(texto ? mk::ImportacaoExcel::Origem::Texto : mk::ImportacaoExcel::Origem::Excel, arquivo,
                        chkAdicionar->isChecked(), chkAtualizar->isChecked(), fromQ(edtChave->text()));
    });
}

void TfrmImportacaoExcel::closeEvent(QCloseEvent* event) {
    // Closing now would destroy the dataset and the tool while importar() is still using them.
    if (tool_ && tool_->running()) {
        event->ignore();   // not while the import runs
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
