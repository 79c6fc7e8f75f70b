/*
 * Brings the program from start-up to a usable database connection and keeps the datasets of the
 * system tables. The constructor only wires session, statements and callbacks; DataModuleCreate
 * then fills valores_ and settings_, in that order, and goes on to tmrConexaoTimer. That step
 * connects with the password from settings_, may set the clock and gives empty system tables their
 * first rows. The version check hangs on the session's afterConnect callback. Conditions that
 * prevent the program from working end it through the front end instead of being returned to the
 * caller.
 */
#include "db/Sistema.h"

#include <utility>

#include "db/Configuracao.h"
#include "db/Identificadores.h"
#include "db/Plataforma.h"
#include "util/Text.h"

namespace mk {

// arquivoSettings and dirDados stay empty here, which makes DataModuleCreate work out their
// default places. Supplying AjustarRelogio is what allows the real clock to be changed; a caller
// that builds its own parameters can leave it out.
ParametrosSistema ParametrosSistema::doPrograma(std::optional<std::string> primeiroArgumento)
{
    ParametrosSistema p;
    p.dirSistema = pastaSistema();
    p.instalado = programaInstalado();
    p.primeiroArgumento = std::move(primeiroArgumento);
    p.iniSuite = caminhoIniSuite(p.ambiente);
    p.ajustarRelogio = AjustarRelogio;
    return p;
}

// Members are initialised in the order of their declaration: valores_ and fe_ exist before the
// Session that receives them, and the Session before the datasets that take its connection. Moving
// the declarations in the header would break this.
TdtmSistema::TdtmSistema(FrontEnd& frontEnd, ParametrosSistema parametros)
    : fe_(frontEnd), par_(std::move(parametros)), sessao_(std::make_unique<Session>(valores_, fe_)),
      tblAcessos_(sessao_->connection(), "tblAcessos"), tblGrupos_(sessao_->connection(), "tblGrupos"),
      tblUsuarios_(sessao_->connection(), "tblUsuarios"),
      tblGruposAcessos_(sessao_->connection(), "tblGruposAcessos"), tblEmpresa_(sessao_->connection(), "tblEmpresa"),
      tblVersao_(sessao_->connection(), "tblVersao"), tblInternet_(sessao_->connection(), "tblInternet"),
      tblBackup_(sessao_->connection(), "tblBackup")
{
    // The callbacks capture this, which stays valid because the class cannot be copied or moved.
    sessao_->afterConnect = [this] { IBODatabaseAfterConnect(); };
    sessao_->errorHandler().computerName = NomeComputador;

    tblAcessos_.setSql("SELECT * FROM SIS_ACESSOS");

    tblGrupos_.setSql("SELECT * FROM SIS_GRUPOS ORDER BY TX_DESCRICAO");
    // The key is given when the row is created, so code that appends a group, such as
    // primeiraLinhaGrupos, does not set ID_GRUPO.
    tblGrupos_.onNewRecord = [this](Dataset& ds) { ds.setValue("ID_GRUPO", ProximoCodigo("SIS_GRUPOS")); };
    tblGrupos_.beforePost = [this](Dataset& ds) { applyAuditStamps(ds, valores_.IdUsuario); };

    tblUsuarios_.setSql("SELECT * FROM SIS_USUARIOS ORDER BY TX_NOME");
    // A new user starts in the group that is current in tblGrupos_, or with a null group when
    // there is none.
    tblUsuarios_.onNewRecord = [this](Dataset& ds) {
        ds.setValue("ID_USUARIO", ProximoCodigo("SIS_USUARIOS"));
        ds.setValue("ID_GRUPO", grupoAtual());
    };
    tblUsuarios_.beforePost = [](Dataset& ds) { applyUpdateTimeStamp(ds); };   // its ID_USUARIO is the key

    // The join leaves out rows whose ID_ACESSO no longer exists in SIS_ACESSOS.
    tblGruposAcessos_.setSql(
        "SELECT GA.*\n"
        "FROM SIS_GRUPOS_ACESSOS GA JOIN SIS_ACESSOS A ON A.ID_ACESSO = GA.ID_ACESSO\n"
        "WHERE GA.ID_GRUPO = :ID_GRUPO\n"
        "ORDER BY GA.ID_ACESSO");
    // The query reads two tables, so the one that receives the changes is named explicitly.
    tblGruposAcessos_.setUpdateTable("SIS_GRUPOS_ACESSOS");
    // The :ID_GRUPO parameter follows the current row of tblGrupos_.
    tblGruposAcessos_.setMaster(&tblGrupos_, {"ID_GRUPO"});
    tblGruposAcessos_.beforePost = [this](Dataset& ds) { applyAuditStamps(ds, valores_.IdUsuario); };

    tblEmpresa_.setSql("SELECT * FROM SIS_EMPRESA");
    tblEmpresa_.beforePost = [this](Dataset& ds) { applyAuditStamps(ds, valores_.IdUsuario); };
    tblVersao_.setSql("SELECT * FROM SIS_VERSAO");
    tblInternet_.setSql("SELECT * FROM SIS_INTERNET");
    tblBackup_.setSql("SELECT * FROM SIS_BACKUP");
}

// Closes the four datasets that tmrConexaoTimer leaves open, the detail tblGruposAcessos_ before
// its master tblGrupos_. The session itself goes later: it is declared before the datasets, and
// members are destroyed in reverse order.
TdtmSistema::~TdtmSistema()
{
    // Datasets go before the connection they use.
    tblGruposAcessos_.close();
    tblUsuarios_.close();
    tblGrupos_.close();
    tblAcessos_.close();
}

// The callers have no return after this call and rely on endProgram not coming back. A FrontEnd
// whose endProgram returned would let them go on, for example to create the first user without a
// password.
void TdtmSistema::fatal(BoxKind kind, const std::string& texto, const std::string& titulo)
{
    fe_.showMessage(kind, texto, titulo);
    fe_.endProgram(kSaidaErro);
}

void TdtmSistema::DataModuleCreate()
{
    // Must exist before the connection is made, because the version check that runs after
    // connecting reads it.
    verInfo_ = std::make_unique<TAppVerInfo>(par_.versao);

    sessao_->connection().disconnect();                                            // 1
    forcarFormatacaoRegional();                                                    // 2
    // Has to come before the settings are loaded, since the default path of that file is built
    // from valores_.DirSistema.
    carregarConfiguracao(valores_, par_.dirSistema, par_.primeiroArgumento, fe_,   // 3 to 8
                         par_.iniSuite);

    valores_.DirDados = par_.dirDados.empty() ? pastaDadosPrograma(par_.ambiente) : par_.dirDados;
    valores_.DirArquivos = par_.instalado ? valores_.DirDados : std::string{};
    // A refused or unreadable file ends the program. A missing one passes here and shows up in
    // tmrConexaoTimer as a password that is not configured, unless the environment supplies it.
    try {
        settings_ = Settings::load(par_.arquivoSettings.empty()
                                       ? Settings::caminhoPadrao(valores_.DirSistema, par_.ambiente)
                                       : par_.arquivoSettings,
                                   par_.ambiente);
    } catch (const SettingsError& e) {
        fatal(BoxKind::Error, e.what(), "Erro");
    }

    tmrConexaoTimer();                                                             // 9, 10
}

// The order of the steps matters: groups come before users, who need a current group; the group
// accesses need their master open; and the company row comes before the Internet row, which copies
// from it.
void TdtmSistema::tmrConexaoTimer()
{
    const std::string senha = settings_.senhaBanco();
    if (senha.empty())
        fatal(BoxKind::Error,
              W("A senha do banco de dados não está configurada.") + "\r\r" +
                  W("Grave-a com \"marrowkite-cli configurar\" ou informe-a na variável MARROWKITE_DB_PASSWORD."),
              "Erro");

    // 1, 2: the version check runs after the connection.
    if (!sessao_->connect(senha))
        fe_.endProgram(kSaidaErro);   // the error handler has shown why; nothing works without the connection

    // 3
    if (valores_.AjustarDataHora && par_.ajustarRelogio) {
        // The server's time is cut to whole seconds: 14:03:27.480 is set as 14:03:27.000.
        DateTime agora = DataHoraServidor();
        agora.msec = 0;
        par_.ajustarRelogio(agora);
    }

    tblAcessos_.open();           // 4
    primeiraLinhaGrupos();        // 5
    primeiraLinhaUsuarios();      // 6
    tblGruposAcessos_.open();     // 7
    primeiraLinhaEmpresa();       // 8
    linhaVersao();                // 9
    primeiraLinhaInternet();      // 10
    primeiraLinhaBackup();        // 11
}

void TdtmSistema::primeiraLinhaGrupos()
{
    tblGrupos_.open();
    if (tblGrupos_.isEmpty()) {
        tblGrupos_.append();
        tblGrupos_.setValue("TX_DESCRICAO", "ADMINISTRADOR DO SISTEMA");
        tblGrupos_.post();
    }
    // Leaves the first group by TX_DESCRICAO current. When groups already exist but users do not,
    // that is the group the first user gets.
    tblGrupos_.first();
}

// Testing active first keeps isEmpty and value from being asked of a closed dataset.
Value TdtmSistema::grupoAtual() const
{
    return tblGrupos_.active() && !tblGrupos_.isEmpty() ? tblGrupos_.value("ID_GRUPO") : Value();
}

// Stays open on both paths, as the other modules use it through tblUsuarios(). The settings are
// consulted only when the table has no rows, so an existing database works without an initial
// administrator password.
void TdtmSistema::primeiraLinhaUsuarios()
{
    tblUsuarios_.open();
    if (!tblUsuarios_.isEmpty())
        return;
    // The suite reads TX_SENHA/TX_SENHA2 as they are, so the first password is stored as given.
    const std::string senha = settings_.senhaAdministrador();
    if (senha.empty())
        fatal(BoxKind::Error,
              W("O banco de dados não tem usuários e a senha inicial do administrador não está configurada.") +
                  "\r\r" +
                  W("Grave-a com \"marrowkite-cli configurar\" ou informe-a na variável MARROWKITE_ADMIN_PASSWORD."),
              "Erro");
    // Checked before append, so no half-filled row is left behind. Exactly 20 characters are
    // accepted; the text is Windows-1252, where one byte is one character.
    if (senha.size() > 20)
        fatal(BoxKind::Error, W("A senha inicial do administrador tem mais de 20 caracteres."), "Erro");
    tblUsuarios_.append();
    tblUsuarios_.setValue("TX_NOME", "MASTER");
    tblUsuarios_.setValue("TX_USUARIO", "MASTER");
    tblUsuarios_.setValue("TX_SENHA", senha);
    tblUsuarios_.setValue("TX_SENHA2", senha);
    tblUsuarios_.setValue("TX_DESCRICAO", "ADMINISTRADOR DO SISTEMA");
    tblUsuarios_.setValue("ID_GRUPO", grupoAtual());
    tblUsuarios_.post();
}

// Unlike groups and users, this dataset has no onNewRecord, so the key is set here. It is closed
// again because later readers, such as nomeEmpresa, open it for themselves.
void TdtmSistema::primeiraLinhaEmpresa()
{
    tblEmpresa_.open();
    if (tblEmpresa_.isEmpty()) {
        tblEmpresa_.append();
        tblEmpresa_.setValue("ID_EMPRESA", 1);
        tblEmpresa_.setValue("TX_NOME", "NOME DA EMPRESA");
        tblEmpresa_.post();
    }
    tblEmpresa_.close();
}

void TdtmSistema::linhaVersao()
{
    // A database without a version row keeps none: this program cannot tell which version the
    // database has, and a missing row already reads as an empty CD_VERSAO everywhere.
    tblVersao_.open();
    tblVersao_.close();
}

// The first Internet row takes over the e-mail account stored with the company. An existing row is
// left alone, so later changes to the company do not reach it.
void TdtmSistema::primeiraLinhaInternet()
{
    tblInternet_.open();
    if (tblInternet_.isEmpty()) {
        tblEmpresa_.open();
        tblEmpresa_.first();
        tblInternet_.append();
        tblInternet_.setValue("ID_INTERNET", 1);
        // The same column names are used to read from SIS_EMPRESA and to write to SIS_INTERNET, so
        // both tables must have them. Without a company row they are set to null.
        for (const char* coluna :
             {"TX_EMAIL_CONTA", "TX_EMAIL_USUARIO", "TX_EMAIL_SENHA", "TX_EMAIL_SMTP", "TX_EMAIL_POP"})
            tblInternet_.setValue(coluna, tblEmpresa_.isEmpty() ? Value() : tblEmpresa_.value(coluna));
        tblInternet_.post();
        tblEmpresa_.close();
    }
    tblInternet_.close();
}

void TdtmSistema::primeiraLinhaBackup()
{
    tblBackup_.open();
    if (tblBackup_.isEmpty()) {
        tblBackup_.append();
        tblBackup_.setValue("ID_BACKUP", 1);
        tblBackup_.post();
    }
    tblBackup_.close();
}

bool TdtmSistema::versaoAceita(const std::string& cdVersao, const std::string& versaoPrograma)
{
    return versaoPrograma.substr(0, cdVersao.size()) == cdVersao;
}

std::string TdtmSistema::mensagemVersao(const std::string& cdVersao, const std::string& versaoPrograma)
{
    return W("A versão do banco de dados (") + cdVersao + W(") é diferente da versão do programa (") +
           versaoPrograma + "). Por favor atualize o seu sistema.";
}

void TdtmSistema::IBODatabaseAfterConnect()
{
    tblVersao_.open();
    // Without verInfo_, when the connection is made before DataModuleCreate, or without a version
    // in the program, the text is empty and the check is skipped.
    valores_.VersaoPrograma = verInfo_ ? verInfo_->FileVersion() : std::string{};
    if (!valores_.VersaoPrograma.empty()) {
        tblVersao_.first();
        const std::string cd = tblVersao_.isEmpty() ? std::string{} : tblVersao_.value("CD_VERSAO").asString();
        if (!versaoAceita(cd, valores_.VersaoPrograma)) {
            // Closed before fatal, because the line after this block is not reached when the
            // program ends there.
            tblVersao_.close();
            fatal(BoxKind::Warning, mensagemVersao(cd, valores_.VersaoPrograma), "Aviso");
        }
    }
    tblVersao_.close();
}

// Opens the table again on each call, so the text follows the database. Without a version row the
// brackets are empty: "Dados: X ()".
std::string TdtmSistema::textoStatusDados()
{
    tblVersao_.open();
    tblVersao_.first();
    const std::string cd = tblVersao_.isEmpty() ? std::string{} : tblVersao_.value("CD_VERSAO").asString();
    tblVersao_.close();
    return "Dados: " + valores_.BancoDados + " (" + cd + ")";
}

std::string TdtmSistema::nomeEmpresa()
{
    tblEmpresa_.open();
    tblEmpresa_.first();
    // Copied into a string before the dataset is closed, since the row is no longer available
    // afterwards.
    const std::string nome = tblEmpresa_.isEmpty() ? std::string{} : tblEmpresa_.value("TX_NOME").asString();
    tblEmpresa_.close();
    return nome;
}

}  // namespace mk
