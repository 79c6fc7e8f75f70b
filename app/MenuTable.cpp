// The main window's menu, in display order. A tool enables its entry by naming its handler here:
// TfrmMarrowkite::openWindow<TfrmX> for a window, or a function running the correction directly.
#include "app/frmApagarParalelos.h"
#include "app/frmApagarProtocolos.h"
#include "app/InicializarCableMenu.h"
#include "app/frmBackup.h"
#include "app/frmConverterConvenio.h"
#include "app/frmDesfazerReajuste.h"
#include "app/frmEnderecos.h"
#include "app/frmImportacaoExcel.h"
#include "app/frmImportarAtendimentos.h"
#include "app/frmMarrowkite.h"
#include "app/frmMarrowkiteAcertos.h"
#include "app/frmMigrarAssinantes.h"
#include "app/frmMudancaPlano.h"
#include "app/frmRenumerarAssinantes.h"
#include "app/frmRenumerarNovosAssinantes.h"
#include "app/frmRenumerarParalelos.h"
#include "app/frmRenumerarProtocolos.h"
#include "app/frmRenumerarUnibanco20.h"
#include "app/frmImportarNotas.h"
#include "app/frmVerificarNotas.h"
#include "app/frmVerificarConvenio.h"

namespace mk::app {

namespace {
// Short names for the kinds keep a table row on one or two lines. In the table below, the E rows
// have a handler and the rows of the other kinds carry nullptr. A row that gains a handler
// therefore changes its kind to E as well, and one that loses it goes back to another kind such as
// I.
constexpr MenuKind M = MenuKind::Menu, S = MenuKind::Submenu, E = MenuKind::Entry, C = MenuKind::Check,
                   I = MenuKind::Inert, H = MenuKind::Hidden, SEP = MenuKind::Separator;
}

// Returns the menu as a flat list in which the first column gives the depth: 0 for a top menu, 1
// for its rows, 2 for the rows of a submenu. A row belongs to the nearest row above it with a
// smaller depth, so order carries meaning. For example, Iniciarlizar1 and mnuNaoVerificar at depth
// 2 belong to InicializarBancodeDadosCABLE1, and the separator after them, back at depth 1,
// belongs to Ferramentas1 again. Moving a submenu row means moving its depth 2 rows with it.
const std::vector<MenuItem>& menuItems() {
    // The columns after the kind are the name, the caption and the handler. Names are unique
    // except for separators, which have an empty name and "-" as caption. Name and caption are
    // independent: Ferramentas1 is captioned "Opções", while Ferramantas1 is the one captioned
    // "Ferramentas", so search for both before changing a row. A new window row also needs the
    // header of its class among the includes.
    static const std::vector<MenuItem> items = {
        {0, M, "Ferramentas1", "Opções", nullptr},
        {1, S, "InicializarBancodeDadosCABLE1", "Inicializar Banco de Dados CABLE", nullptr},
        {2, E, "Iniciarlizar1", "Inicializar", &Iniciarlizar1Click},
        {2, C, "mnuNaoVerificar", "Verificar se ja foi Inicializado", nullptr},
        {1, SEP, "", "-", nullptr},
        {1, I, "CableAssinantesSituao1", "Verificar Situação dos Assinantes", nullptr},
        {1, SEP, "", "-", nullptr},
        {1, E, "ApagarAssinantesParalelos1", "Apagar Assinantes Paralelos",
         &TfrmMarrowkite::openWindow<TfrmApagarParalelos>},
        {1, SEP, "", "-", nullptr},
        {1, E, "RenumerarAssinanteseContratos1", "Renumerar Assinantes e Contratos",
         &TfrmMarrowkite::openWindow<TfrmRenumerarAssinantes>},
        {1, E, "RenumerarAssinantesParalelos1", "Renumerar Assinantes Paralelos",
         &TfrmMarrowkite::openWindow<TfrmRenumerarParalelos>},
        {1, E, "RenumerarNovosAssinantes1", "Renumerar Novos Assinantes",
         &TfrmMarrowkite::openWindow<TfrmRenumerarNovosAssinantes>},
        {1, SEP, "", "-", nullptr},
        {1, E, "RenumerarboletosUNIBANCO201", "Renumerar Boletos UNIBANCO 20",
         &TfrmMarrowkite::openWindow<TfrmRenumerarUnibanco20>},
        {1, SEP, "", "-", nullptr},
        {1, E, "VerificarEndereos1", "Ajustar Endereços de Cobrança",
         &TfrmMarrowkite::openWindow<TfrmAjustarEnderecos>},
        {1, E, "VerificarEndereos38caracteres1", "Verificar Endereços de Cobrança Excedentes",
         &TfrmMarrowkite::openWindow<TfrmVerificarEnderecos>},
        {1, SEP, "", "-", nullptr},
        {1, E, "MigrarAssinantescomAtendimentos1", "Migrar Assinantes com Atendimentos",
         &TfrmMarrowkite::openWindow<TfrmMigrarAssinantes>},
        {1, SEP, "", "-", nullptr},
        {1, E, "DesfazerReajuste1", "Desfazer Reajuste", &TfrmMarrowkite::openWindow<TfrmDesfazerReajuste>},
        {1, H, "ApagarFaturamento1", "Apagar Faturamento", nullptr},
        {1, SEP, "", "-", nullptr},
        {1, E, "Mudarassinantesdeplanos1", "Mudar Assinantes de Plano",
         &TfrmMarrowkite::openWindow<TfrmMudancaPlano>},
        {1, SEP, "", "-", nullptr},
        {1, E, "ApagarProtocolos1", "Apagar Protocolos", &TfrmMarrowkite::openWindow<TfrmApagarProtocolos>},
        {1, E, "ImportarPlanilhadeAtendimentos1", "Importar Atendimentos",
         &TfrmMarrowkite::openWindow<TfrmImportarAtendimentos>},
        {1, E, "RenumerarProtocolos1", "Renumerar Protocolos", &TfrmMarrowkite::openWindow<TfrmRenumerarProtocolos>},
        {1, SEP, "", "-", nullptr},
        {1, E, "AcertarDatasAtendimentos1", "Acertar Datas Atendimentos", &AcertarDatasAtendimentos1Click},
        {1, SEP, "", "-", nullptr},

        {0, M, "Acertos1", "Acertos", nullptr},
        {1, S, "AcertarBancoORVIK1", "Acertar Banco ORVIK", nullptr},
        {2, E, "Fase11", "Fase 1", &Fase11Click},
        {2, E, "Fase21", "Fase 2", &Fase21Click},
        {2, E, "Fase31", "Fase 3", &Fase31Click},
        {2, E, "Fase41", "Fase 4", &Fase41Click},
        {2, E, "Fase51", "Fase 5", &Fase51Click},
        {1, SEP, "", "-", nullptr},
        {1, I, "AcertarEndereosparaMaisculo1", "Acertar Endereços para Maiúsculo", nullptr},

        {0, M, "Importao1", "Importação", nullptr},
        {1, E, "NotasFiscais1", "Notas Fiscais", &TfrmMarrowkite::openWindow<TfrmImportarNotas>},
        {1, E, "ConverterConvenio1151", "Converter Convenio 115", &TfrmMarrowkite::openWindow<TfrmConverterConvenio>},
        {1, SEP, "", "-", nullptr},
        {1, E, "VerificarNotasFiscais1", "Verificar Notas Fiscais", &TfrmMarrowkite::openWindow<TfrmVerificarNotas>},

        {0, M, "Ferramantas1", "Ferramentas", nullptr},
        {1, E, "ImportarExcel1", "Importar Planilha Excel", &TfrmMarrowkite::openWindow<TfrmImportacaoExcel>},
        {1, SEP, "", "-", nullptr},
        {1, I, "EndereosMaisculas1", "Endereços Maiúsculas", nullptr},
        {1, SEP, "", "-", nullptr},
        {1, E, "FazerBackup1", "Fazer Backup do Banco de Dados...", &TfrmMarrowkite::openWindow<TfrmBackup>},
        {1, E, "VerificarConvenio1151", "Verificar Arquivos Convênio 115",
         &TfrmMarrowkite::openWindow<TfrmVerificarConvenio>},
    };
    // The vector is built on the first call and lives until the program ends, so the reference
    // stays valid. Being const, it gives callers the same rows on later calls.
    return items;
}

}  // namespace mk::app
