/*
 * Supports the tool tests with a recording front end, seed rows and a row lock held by a second
 * connection. Seeding and checking go through own_, a connection apart from the tool's session, so
 * checks see what was committed and not what the session has pending. No commit is called for the
 * seeds: they rely on a statement run outside a transaction being kept by itself. travar opens a
 * transaction for the opposite effect.
 */
#include "ToolTestSupport.h"

#include <algorithm>
#include <filesystem>

#include "util/Text.h"

namespace mk::test {

// Only a text that differs from the last one is added, so 1 of 3, 2 of 3 and 3 of 3 under one text
// leave one status. The texts A, B, A leave three. Position and total are overwritten on each
// call.
void RecordingUi::progress(const std::string& text, long position, long total) {
    if (statuses.empty() || statuses.back() != text) statuses.push_back(text);
    lastPosition = position;
    lastTotal = total;
}

bool RecordingUi::confirm(const std::string& question) {
    questions.push_back(question);
    if (answers.empty()) {
        // ADD_FAILURE marks the test as failed but does not stop it, so the tool still needs an
        // answer.
        ADD_FAILURE() << "unexpected question: " << win1252ToUtf8(question);
        return false;
    }
    // Copied before pop_front, which destroys the element that front() refers to.
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

void RecordingUi::repaint() {
    ++repaints;
    // Runs after the count, so the callback sees the number of the current repaint. Calling an
    // empty std::function would throw, hence the test.
    if (onRepaint) onRepaint();
}

bool RecordingUi::sawStatus(const std::string& text) const {
    return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
}

// Queued answers, the cancel settings, their question counter, parada and the last position all
// stay. A test that needs those reset has to assign a new RecordingUi.
void RecordingUi::clear() {
    statuses.clear();
    logs.clear();
    questions.clear();
    messages.clear();
    repaints = 0;
}

void ToolTest::SetUp() {
    DatabaseTest::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so it is checked before
    // dir and the database are used.
    if (HasFatalFailure()) return;
    dataDir = dir->path() + "dados";
    values.DirDados = dataDir;
    own_ = database().connect();
    // One database per suite: every test starts from empty tables.
    for (const char* t : {"CAB_ORDENS", "CAB_COMENTARIOS", "CAB_ATENDIMENTOS", "CTR_RECEBIMENTOS_CUSTOS",
                          "CTR_RECEBIMENTOS", "CAB_CONTRATOS_REAJUSTES", "CAB_CONTRATOS", "CAB_OBSERVACOES",
                          "CTR_CLIENTES_CHEQUES", "CTR_CLIENTES", "CTR_PLANOCONTAS", "CAB_PLANOS"})
        own_->run(std::string("DELETE FROM ") + t);
}

void ToolTest::TearDown() {
    // Closes this connection before the base class takes down what it set up.
    own_.reset();
    DatabaseTest::TearDown();
}

void ToolTest::exec(const std::string& sql, const Params& params) { own_->run(sql, params); }

Rows ToolTest::query(const std::string& sql, const Params& params) { return own_->run(sql, params); }

// No row gives an empty Value, the same thing the seeding helpers pass for NULL, so the caller
// cannot tell a missing row from a NULL column.
Value ToolTest::scalar(const std::string& sql, const Params& params) {
    const Rows r = own_->run(sql, params);
    return r.rows.empty() ? Value() : r.rows[0][0];
}

void ToolTest::plano(int id, const std::string& tipoInstalacao) {
    exec("INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO, TP_INSTALACAO) VALUES (?, ?, ?)",
         {id, "PLANO " + std::to_string(id), tipoInstalacao});
}

// An empty identificacao is stored as NULL, not as an empty text. The name follows from the id: 10
// gives CLIENTE 10.
void ToolTest::cliente(int id, const std::string& tipoCadastro, const std::string& codigo,
                       const std::string& identificacao) {
    exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE, CD_IDENTIFICACAO, TX_NOME) "
         "VALUES (?, ?, ?, ?, ?)",
         {id, tipoCadastro, codigo, identificacao.empty() ? Value() : Value(identificacao),
          "CLIENTE " + std::to_string(id)});
}

void ToolTest::contrato(int id, int idCliente, int idPlano, const DateTime& data, const Value& numero,
                        const std::string& eth2) {
    exec("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_CONTRATO, CD_CONTRATO, TX_ETH2) "
         "VALUES (?, ?, ?, ?, ?, ?)",
         {id, idCliente, idPlano, data, numero, eth2.empty() ? Value() : Value(eth2)});
}

void ToolTest::atendimento(int id, int idCliente, const DateTime& inicio, const std::string& protocolo,
                           const DateTime& termino) {
    exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, DT_TERMINO, CD_PROTOCOLO, "
         "TP_CHAMADO, ID_TIPOATENDIMENTO, TP_INSTALACAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
         {id, idCliente, inicio, termino, protocolo, "R", 3, "C"});
}

std::string ToolTest::codigoCliente(int id) {
    return scalar("SELECT CD_CLIENTE FROM CTR_CLIENTES WHERE ID_CLIENTE = ?", {id}).asString();
}

std::string ToolTest::numeroContrato(int id) {
    return scalar("SELECT CD_CONTRATO FROM CAB_CONTRATOS WHERE ID_CONTRATO = ?", {id}).asString();
}

std::string ToolTest::protocolo(int id) {
    return scalar("SELECT CD_PROTOCOLO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = ?", {id}).asString();
}

// The transaction is left open on purpose. The caller must keep the returned connection for as
// long as the row should stay locked, and then roll it back.
std::unique_ptr<Connection> ToolTest::travar(const std::string& sql, const Params& params) {
    auto c = database().connect();
    c->startTransaction();
    c->run(sql, params);
    return c;
}

const ToolTest::Conflito ToolTest::kEmUso{"Este registro está em uso por outro usuário. Clique OK para continuar",
                                         335544336};
const ToolTest::Conflito ToolTest::kDuplicado{
    "Não é possível confirmar um registro duplicado. Clique OK para continuar", 335544665};

void ToolTest::comLinhaTravada(const std::string& sql, const std::function<void()>& passo, size_t caixas,
                               const Conflito& conflito) {
    auto lock = travar(sql, {});
    // Frees the row if passo throws. The destructor swallows errors because an exception leaving
    // it during unwinding would end the program.
    struct Soltar {
        Connection& c;
        ~Soltar() {
            try {
                if (c.inTransaction()) c.rollback();   // when passo threw
            } catch (...) {
            }
        }
    } soltar{*lock};
    passo();
    // After this the guard finds no open transaction and does nothing.
    lock->rollback();
    EXPECT_TRUE(frontEnd.endings.empty()) << "the run was ended";
    // Counts the boxes since the front end was last cleared, not just those from passo.
    EXPECT_EQ(frontEnd.boxes.size(), caixas);
    for (const auto& box : frontEnd.boxes) EXPECT_EQ(win1252ToUtf8(box.text), conflito.mensagem);
    if (caixas > 0) {
        // The line end is part of the search, so a longer number starting with the same digits
        // does not match.
        const std::string codigo = "ISC ERROR CODE:" + std::to_string(conflito.codigo) + "\r\n";
        EXPECT_NE(todayLog().find(codigo), std::string::npos) << todayLog();
    }
}

}  // namespace mk::test
