/*
 * Builds the window that checks the files of a Convênio 115 delivery and lists the problems found.
 * The user types or picks the master file, and the check runs as a reading step on that path. Its
 * result fills a row source shared between the window and the grid, and a summary goes to both the
 * label and the status line. The grid shows changes to the shared rows after a reload.
 */
#include "app/frmVerificarConvenio.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "convenio115/Verificador.h"
#include "db/SystemValues.h"
#include "util/Text.h"

namespace mk::app {

// Looks at one letter only: in "XM.001" the last dot is at position 2, so the letter at position
// 1, M, gives "mestre".
std::string tipoDoArquivo(const std::string& nome) {
    // The letter before the extension: M (mestre), I (itens), D (destinatários).
    const size_t ponto = nome.rfind('.');
    // Without a dot there is no letter to look at, and with the dot at position 0 the unsigned
    // ponto - 1 would wrap to a huge index.
    if (ponto == std::string::npos || ponto == 0) return nome;
    switch (nome[ponto - 1]) {
    case 'M': case 'm': return "mestre";
    case 'I': case 'i': return "itens";
    case 'D': case 'd': return W("destinatários");
    default: return nome;
    }
}

TfrmVerificarConvenio::TfrmVerificarConvenio(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmVerificarConvenio"),
                 u8("Verificar Arquivos Convênio 115")) {
    auto* layout = new QVBoxLayout(body());
    auto* linha = new QHBoxLayout;
    lblArquivo = new QLabel(u8("Arquivo mestre"), body());
    lblArquivo->setObjectName("lblArquivo");
    edtArquivo = new QLineEdit(body());
    edtArquivo->setObjectName("edtArquivo");
    edtArquivo->setMinimumWidth(420);
    lblArquivo->setBuddy(edtArquivo);
    btnArquivo = botao(body(), "btnArquivo", u8("..."));
    btnVerificar = botao(body(), "btnVerificar", u8("Verificar"));
    linha->addWidget(lblArquivo);
    linha->addWidget(edtArquivo);
    linha->addWidget(btnArquivo);
    linha->addWidget(btnVerificar);
    layout->addLayout(linha);

    // Starts with four titles and no rows. The window keeps its own shared pointer so that each
    // check can change the rows the grid already displays.
    linhas_ = std::make_shared<VectorRows>(
        std::vector<std::string>{"Arquivo", "Linha", "Coluna", W("Problema")}, std::vector<std::vector<std::string>>{});
    grdProblemas = new DataGrid(body());
    grdProblemas->setObjectName("grdProblemas");
    grdProblemas->setMinimumSize(600, 240);
    grdProblemas->resize(760, 320);
    grdProblemas->horizontalHeader()->setStretchLastSection(true);   // the problem takes the room left
    grdProblemas->setSource(linhas_);
    layout->addWidget(grdProblemas);
    lblResumo = new QLabel(body());
    lblResumo->setObjectName("lblResumo");
    layout->addWidget(lblResumo);

    connect(btnArquivo, &QPushButton::clicked, this, &TfrmVerificarConvenio::btnArquivoClick);
    connect(btnVerificar, &QPushButton::clicked, this, &TfrmVerificarConvenio::btnVerificarClick);
}

TfrmVerificarConvenio::~TfrmVerificarConvenio() = default;

void TfrmVerificarConvenio::btnArquivoClick() {
    const std::string arquivo = openFileDialog(this, W("Arquivo mestre do Convênio 115"),
                                               W("Arquivo mestre (*M.001);;Todos os arquivos (*)"));
    // An empty result leaves the path already in the field as it was. decodeName turns the file
    // name's bytes into Qt text, and the check uses encodeName for the way back.
    if (!arquivo.empty()) edtArquivo->setText(QFile::decodeName(arquivo.c_str()));
}

void TfrmVerificarConvenio::btnVerificarClick() {
    // Cleared before the step starts, so a check that fails leaves an empty list instead of the
    // problems of the previous file.
    linhas_->rows().clear();
    linhas_->tips().clear();
    grdProblemas->reload();
    lblResumo->clear();
    runStep({btnVerificar, btnArquivo}, [this] {
        const conv115::ResultadoVerificacao r = conv115::VerificarEntrega(QFile::encodeName(edtArquivo->text()).toStdString());
        for (const conv115::Problema& p : r.problemas) {
            linhas_->rows().push_back({tipoDoArquivo(p.arquivo), std::to_string(p.linha), std::to_string(p.coluna),
                                       p.mensagem});
            // Rows and tips are parallel lists and must grow together. The tip gives the full file
            // name under the first column, where the cell may show only the short kind.
            linhas_->tips().push_back({p.arquivo, {}, {}, {}});
        }
        // Problems left out of the list get one closing row: 3 listed and 2 omitted make 4 rows,
        // the last with only a message. Its empty tips keep both lists the same length.
        if (r.problemasOmitidos > 0) {
            linhas_->rows().push_back({"", "", "", conv115::LinhaOmitidos(r)});
            linhas_->tips().push_back({"", {}, {}, {}});
        }
        grdProblemas->reload();
        const std::string resumo = conv115::ResumoVerificacao(r);
        lblResumo->setText(toQ(resumo));
        setStatus(resumo);
    }, Passo::Leitura);
}

}  // namespace mk::app
