#include "data/Startup.h"

#include <utility>

#include "data/dtmCable.h"
#include "data/dtmController.h"
#include "data/dtmCustomer.h"
#include "data/dtmSchool.h"
#include "data/dtmStore.h"

namespace mk {

Startup::Startup(FrontEnd& frontEnd, ParametrosSistema parametros)
    : fe_(frontEnd), sistema_(std::make_unique<TdtmSistema>(frontEnd, std::move(parametros)))
{
    TdtmSistema& s = *sistema_;
    servicos_.proximoCodigo = [&s](const std::string& chave) -> int64_t { return s.ProximoCodigo(chave); };
    servicos_.proximaNumeracao = [&s](const std::string& chave) { return s.ProximaNumeracao(chave); };
    servicos_.executarConsulta = [&s](const std::string& sql) {
        Dataset& q = s.qryConsulta();
        q.setSql(sql);
        q.params().clear();
        q.execute();
    };
    servicos_.agora = [] { return DateTime::now(); };
    servicos_.idUsuario = s.valores().IdUsuario;
}

Startup::~Startup()
{
    // Reverse order of creation; the system data module (and its connection) goes last.
    cable_.reset();
    school_.reset();
    store_.reset();
    controller_.reset();
    customer_.reset();
}

void Startup::executar(const Ganchos& ganchos)
{
    TdtmSistema& s = *sistema_;
    s.DataModuleCreate();                                   // 1
    // Lookups of the data modules may name the system tables ("dtmSistema.tblUsuarios").
    const std::pair<const char*, Dataset*> tabelasSistema[] = {
        {"tblAcessos", &s.tblAcessos()},   {"tblGrupos", &s.tblGrupos()},
        {"tblUsuarios", &s.tblUsuarios()}, {"tblGruposAcessos", &s.tblGruposAcessos()},
        {"tblEmpresa", &s.tblEmpresa()},   {"tblVersao", &s.tblVersao()},
        {"tblInternet", &s.tblInternet()}, {"tblBackup", &s.tblBackup()}};
    for (const auto& [nome, ds] : tabelasSistema)
        registro_.registrarDataset(std::string("dtmSistema.") + nome, *ds);
    servicos_.idUsuario = s.valores().IdUsuario;

    if (ganchos.janelaPrincipal)                            // 2
        ganchos.janelaPrincipal(s);

    Connection& c = s.IBODatabase();
    customer_ = std::make_unique<TdtmCustomer>(c, servicos_, registro_);       // 3
    controller_ = std::make_unique<TdtmController>(c, servicos_, registro_);   // 4
    // 5: the human-resources data module does nothing at creation and has no tables used here.
    store_ = std::make_unique<TdtmStore>(s, servicos_, registro_);             // 6
    store_->DataModuleCreate();
    school_ = std::make_unique<TdtmSchool>(c, servicos_, registro_);           // 7
    school_->DataModuleCreate();
    cable_ = std::make_unique<TdtmCable>(c, servicos_, registro_);             // 8
    cable_->DataModuleCreate();
    // 9: the remote-endpoint data module sends no request in this program; nothing to create.

    if (ganchos.janelasOcultas)                             // 10, 11
        ganchos.janelasOcultas(*this);
}

}  // namespace mk
