/*
 * Builds the customer, controller and cable modules on one session before each test and destroys
 * them in reverse order afterwards. The modules share the session's connection, the services
 * structure and a registry, through which the helpers find datasets by qualified name. Message
 * boxes collected during a test make it fail at the end, so a test that provokes one has to clear
 * them first.
 */
#pragma once
// The three data modules of the record rules on a fresh database, with the computer's clock fixed.
#include <memory>
#include <string>
#include "data/dtmCable.h"
#include "data/dtmController.h"
#include "data/dtmCustomer.h"
#include "support/TestDatabase.h"
#include "util/Text.h"

namespace mk::test {

class ModulosTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        servicos = servicosDaSessao(*session);
        // The lambda reads the member at each call, so a test that assigns agora moves the clock
        // for modules already built.
        servicos.agora = [this] { return agora; };
        // the order of the program's start-up
        customer = std::make_unique<TdtmCustomer>(session->connection(), servicos, registro);
        controller = std::make_unique<TdtmController>(session->connection(), servicos, registro);
        cable = std::make_unique<TdtmCable>(session->connection(), servicos, registro);
    }

    void TearDown() override {
        // The modules work on the session's connection, so they go before the base class tears
        // down.
        cable.reset();
        controller.reset();
        customer.reset();
        for (const auto& b : frontEnd.boxes) ADD_FAILURE() << "unexpected message: " << win1252ToUtf8(b.text);
        if (!frontEnd.boxes.empty()) ADD_FAILURE() << win1252ToUtf8(todayLog());
        DatabaseTest::TearDown();
    }

    Connection& con() { return session->connection(); }
    // Setup statements: errors are thrown, not handled.
    void sql(const std::string& s, const Params& p = {}) { con().run(s, p); }
    Value valor(const std::string& s, const Params& p = {}) {
        Rows r = con().run(s, p);
        return r.rows.empty() ? Value() : r.rows[0][0];
    }
    int64_t contador(const std::string& chave) {
        return valor("SELECT ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = ?", {chave}).asInt64();
    }
    int64_t contar(const std::string& tabela) { return valor("SELECT COUNT(*) FROM " + tabela).asInt64(); }

    Dataset& ds(const std::string& qualificado) {
        // An unknown name comes back as null; throwing here ends the test with the name in the
        // message.
        Dataset* d = registro.dataset(qualificado, nullptr);
        if (!d) throw std::runtime_error("no dataset " + qualificado);
        return *d;
    }
    Dataset& aberto(const std::string& qualificado) {
        Dataset& d = ds(qualificado);
        if (!d.active()) d.open();
        return d;
    }

    DateTime agora = DateTime::ofDate(2024, 3, 15, 14, 37, 52);
    RegistroModulos registro;
    ServicosDados servicos;
    std::unique_ptr<TdtmCustomer> customer;
    std::unique_ptr<TdtmController> controller;
    std::unique_ptr<TdtmCable> cable;
};

}  // namespace mk::test
