#pragma once
// System data module: regional formatting, configuration, the program's settings, the main
// connection with its shared statements and error handler, and the connection step that
// checks the version, sets the clock and gives the system tables their first rows.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "db/AppVerInfo.h"
#include "db/Dataset.h"
#include "db/FrontEnd.h"
#include "db/Session.h"
#include "db/Settings.h"
#include "db/SystemValues.h"
#include "util/Ambiente.h"
#include "util/DateTime.h"

namespace mk {

struct ParametrosSistema {
    std::string dirSistema;                         // folder of sistema.ini, ending in '/'
    std::optional<std::string> primeiroArgumento;   // first command-line argument (Windows-1252)
    std::string iniSuite;                           // the suite-wide file
    std::string arquivoSettings;                    // empty: Settings::caminhoPadrao(dirSistema)
    std::string dirDados;                           // empty: pastaDadosPrograma(ambiente)
    bool instalado = false;                         // the installed program: log and backup in dirDados
    Ambiente ambiente;                              // environment of the settings and folders
    // Sets the computer's clock (AjustarRelogio). Empty: the clock is never set.
    std::function<void(const DateTime&)> ajustarRelogio;
    VersionResource versao = VersionResource::program();

    // The running program: folder of sistema.ini (pastaSistema), suite-wide file, the real clock setting,
    // the process environment.
    static ParametrosSistema doPrograma(std::optional<std::string> primeiroArgumento);
};

class TdtmSistema {
public:
    TdtmSistema(FrontEnd& frontEnd, ParametrosSistema parametros);
    ~TdtmSistema();
    TdtmSistema(const TdtmSistema&) = delete;
    TdtmSistema& operator=(const TdtmSistema&) = delete;

    // Creation: formatting, configuration files, settings, then the connection step.
    // Fatal conditions show their box and end the program through the front end.
    void DataModuleCreate();
    // Connection step: connect (the version check runs after it), clock, first rows of the system tables.
    void tmrConexaoTimer();
    // Version check, after every connection of the main connection.
    void IBODatabaseAfterConnect();

    SystemValues& valores() { return valores_; }
    const SystemValues& valores() const { return valores_; }
    FrontEnd& frontEnd() { return fe_; }
    const Settings& settings() const { return settings_; }
    const TAppVerInfo& AppVerInfo() const { return *verInfo_; }
    Session& sessao() { return *sessao_; }
    Connection& IBODatabase() { return sessao_->connection(); }
    Dataset& qryConsulta() { return sessao_->qryConsulta(); }
    Script& IB_Script() { return sessao_->IB_Script(); }
    DateTime DataHoraServidor() { return sessao_->DataHoraServidor(); }
    int ProximoCodigo(const std::string& chave) { return sessao_->ProximoCodigo(chave); }
    std::string ProximaNumeracao(const std::string& chave) { return sessao_->ProximaNumeracao(chave); }

    // Whether the text is exactly one of the two accepted access codes.
    bool codigoAceito(const std::string& texto) const { return settings_.codigoAceito(texto); }

    // "Dados: " + BancoDados + " (" + CD_VERSAO of the first row + ")".
    std::string textoStatusDados();
    // TX_NOME of the first company row ("" when none).
    std::string nomeEmpresa();

    // Datasets of the system tables; the first four stay open after the connection step.
    Dataset& tblAcessos() { return tblAcessos_; }
    Dataset& tblGrupos() { return tblGrupos_; }
    Dataset& tblUsuarios() { return tblUsuarios_; }
    Dataset& tblGruposAcessos() { return tblGruposAcessos_; }
    Dataset& tblEmpresa() { return tblEmpresa_; }
    Dataset& tblVersao() { return tblVersao_; }
    Dataset& tblInternet() { return tblInternet_; }
    Dataset& tblBackup() { return tblBackup_; }

    static std::string mensagemVersao(const std::string& cdVersao, const std::string& versaoPrograma);
    // The version check's comparison: CD_VERSAO equals as many first characters of the program's version.
    static bool versaoAceita(const std::string& cdVersao, const std::string& versaoPrograma);

private:
    void fatal(BoxKind kind, const std::string& texto, const std::string& titulo);
    Value grupoAtual() const;   // ID_GRUPO of the current group row (null when none)
    void primeiraLinhaGrupos();
    void primeiraLinhaUsuarios();
    void primeiraLinhaEmpresa();
    void linhaVersao();
    void primeiraLinhaInternet();
    void primeiraLinhaBackup();

    FrontEnd& fe_;
    ParametrosSistema par_;
    SystemValues valores_;
    Settings settings_;
    std::unique_ptr<TAppVerInfo> verInfo_;
    std::unique_ptr<Session> sessao_;
    Dataset tblAcessos_, tblGrupos_, tblUsuarios_, tblGruposAcessos_;
    Dataset tblEmpresa_, tblVersao_, tblInternet_, tblBackup_;
};

}  // namespace mk
