#pragma once
// Tool tests that go through the data modules: the customer, financial and cable modules created
// on the main session, as the program's start-up creates them.
#include <memory>

#include "ToolTestSupport.h"
#include "data/dtmCable.h"
#include "data/dtmController.h"
#include "data/dtmCustomer.h"

namespace mk::test {

class ModulosToolTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        if (HasFatalFailure()) return;
        servicos = servicosDaSessao(*session);
        customer = std::make_unique<TdtmCustomer>(session->connection(), servicos, registro);
        controller = std::make_unique<TdtmController>(session->connection(), servicos, registro);
        cable = std::make_unique<TdtmCable>(session->connection(), servicos, registro);
    }
    void TearDown() override {
        cable.reset();
        controller.reset();
        customer.reset();
        ToolTest::TearDown();
    }

    RegistroModulos registro;
    ServicosDados servicos;
    std::unique_ptr<TdtmCustomer> customer;
    std::unique_ptr<TdtmController> controller;
    std::unique_ptr<TdtmCable> cable;
};

}  // namespace mk::test
