/*
 * Builds a window with one button, a simulation control and a read-only log, and runs an import
 * tool from it. A click has the tool do its opening step, asks for a file through a replaceable
 * callback and hands the path to the import. Closing is refused while the tool runs. The two free
 * functions at the top turn a filter string into a Qt file dialog and use no window state.
 */
#include "app/frmImportarAtendimentos.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "data/Startup.h"
#include "data/dtmCable.h"
#include "tools/ImportarAtendimentos.h"
#include "util/Text.h"

namespace mk::app {

// Keeps the even-numbered parts, which are the names: "A|*.a|B|*.b" splits into four parts and
// gives "A" and "B".
std::vector<std::string> tiposDoFiltro(const std::string& filtro) {
    std::vector<std::string> tipos;
    const std::vector<std::string> partes = split(filtro, '|');
    for (size_t i = 0; i < partes.size(); i += 2) tipos.push_back(partes[i]);
    return tipos;
}

std::string escolherArquivoImportacao(QWidget* parent, const std::string& titulo, const std::string& filtro,
                                      const std::string& tipoInicial, const std::string& extensao) {
    QFileDialog dlg(parent, toQ(titulo));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList tipos;
    // Only the names reach Qt, which reads the pattern from the parentheses in each name, so a
    // name must carry its own mask.
    for (const std::string& t : tiposDoFiltro(filtro)) tipos << toQ(t);
    dlg.setNameFilters(tipos);
    dlg.selectNameFilter(toQ(tipoInicial));
    dlg.setDefaultSuffix(toQ(extensao));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    // Encodes the path in the bytes the platform's file functions expect.
    return QFile::encodeName(dlg.selectedFiles().front()).toStdString();
}

TfrmImportarAtendimentos::TfrmImportarAtendimentos(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmImportarAtendimentos"),
                 QStringLiteral("frmImportarAtendimentos")) {
    auto* layout = new QVBoxLayout(body());
    Button1 = botao(body(), "Button1", u8("Importar Atendimentos"));
    layout->addWidget(Button1, 0, Qt::AlignLeft);
    layout->addWidget(criarSimular(context.session()), 0, Qt::AlignLeft);
    edtSql = new LogMemo(body());
    edtSql->setObjectName("edtSql");
    edtSql->setReadOnly(true);
    edtSql->setMinimumSize(560, 320);
    layout->addWidget(edtSql);

    // The tool is given *ui_, so ui_ must exist first; the member order also destroys tool_ before
    // it.
    ui_ = std::make_unique<WindowToolUi>(*this, edtSql);
    tool_ = std::make_unique<mk::ImportarAtendimentos>(mk::ToolContext{context.session(), *ui_},
                                                       context.startup->cable());
    escolherArquivo = [this](const std::string& tipo) {
        return escolherArquivoImportacao(this, mk::ImportarAtendimentos::kTituloDialogo,
                                         mk::ImportarAtendimentos::kFiltro, tipo, "xls");
    };
    connect(Button1, &QPushButton::clicked, this, &TfrmImportarAtendimentos::Button1Click);
}

// Defined here because unique_ptr needs the full tool type, which the header only declares.
TfrmImportarAtendimentos::~TfrmImportarAtendimentos() = default;

void TfrmImportarAtendimentos::Button1Click() {
    runStep({Button1}, [this] {
        tool_->abrirAtendimentos();
        const std::string arquivo = escolherArquivo(tiposDoFiltro(mk::ImportarAtendimentos::kFiltro).front());
        // A cancelled dialog ends the step here, after abrirAtendimentos has already run.
        if (arquivo.empty()) return;
        tool_->importar(arquivo);
    });
}

void TfrmImportarAtendimentos::closeEvent(QCloseEvent* event) {
    if (tool_ && tool_->running()) {
        event->ignore();   // not while the import runs
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
