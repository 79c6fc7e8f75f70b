#pragma once
// Start-up of the program without windows: the modules in their creation order, each completely
// before the next. The front end (Qt or command line) adds its windows through the hooks.
#include <functional>
#include <memory>
#include "data/ModuloDados.h"
#include "db/Sistema.h"

namespace mk {

class TdtmCustomer;
class TdtmController;
class TdtmStore;
class TdtmSchool;
class TdtmCable;

class Startup {
public:
    struct Ganchos {
        // Right after the system data module: the main window (it sets Modulo).
        std::function<void(TdtmSistema&)> janelaPrincipal;
        // After the last data module: the windows created hidden at start-up.
        std::function<void(Startup&)> janelasOcultas;
    };

    Startup(FrontEnd& frontEnd, ParametrosSistema parametros);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Creates every module in order. Fatal conditions end the program through the front end.
    void executar(const Ganchos& ganchos = {});

    TdtmSistema& sistema() { return *sistema_; }
    ServicosDados& servicos() { return servicos_; }
    RegistroModulos& registro() { return registro_; }
    // The data modules; valid once executar() has created them.
    TdtmCustomer& customer() { return *customer_; }
    TdtmController& controller() { return *controller_; }
    TdtmStore& store() { return *store_; }
    TdtmSchool& school() { return *school_; }
    TdtmCable& cable() { return *cable_; }

private:
    FrontEnd& fe_;
    std::unique_ptr<TdtmSistema> sistema_;
    ServicosDados servicos_;
    RegistroModulos registro_;
    std::unique_ptr<TdtmCustomer> customer_;
    std::unique_ptr<TdtmController> controller_;
    std::unique_ptr<TdtmStore> store_;
    std::unique_ptr<TdtmSchool> school_;
    std::unique_ptr<TdtmCable> cable_;
};

}  // namespace mk
