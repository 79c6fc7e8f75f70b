#pragma once
// Fixture of the tool tests: the main session on a fresh database (one per suite), a front end
// that records what the tool shows, its own staging folder, and small seeding helpers.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/TestDatabase.h"
#include "tools/ToolUi.h"
#include "util/DateTime.h"

namespace mk::test {

class RecordingUi : public ToolUi {
public:
    std::vector<std::string> statuses;    // status() and progress() texts, in order
    std::vector<std::string> logs;
    std::vector<std::string> questions;
    std::deque<bool> answers;             // for confirm(); an empty queue answers Não and fails the test
    std::vector<std::string> messages;
    int repaints = 0;
    long lastPosition = 0, lastTotal = 0;
    std::function<void()> onRepaint;      // runs inside repaint()
    bool busyNow = false;
    long cancelarNaPergunta = 0;          // cancelado() answers true from this question on (0: never)
    long perguntasCancelamento = 0;
    bool parada = false;                  // parou() was called

    void status(const std::string& text) override { statuses.push_back(text); }
    void progress(const std::string& text, long position, long total) override;
    void log(const std::string& line) override { logs.push_back(line); }
    bool confirm(const std::string& question) override;
    void message(BoxKind, const std::string& text) override { messages.push_back(text); }
    void repaint() override;
    void busy(bool on) override { busyNow = on; }
    bool cancelado() override {
        ++perguntasCancelamento;
        return cancelarNaPergunta > 0 && perguntasCancelamento >= cancelarNaPergunta;
    }
    void parou() override { parada = true; }

    bool sawStatus(const std::string& text) const;
    void clear();
};

class ToolTest : public DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    ToolContext ctx() { return ToolContext{*session, ui}; }

    // Statements on a connection of their own (errors thrown).
    void exec(const std::string& sql, const Params& params = {});
    Rows query(const std::string& sql, const Params& params = {});
    Value scalar(const std::string& sql, const Params& params = {});
    Connection& conexaoPropria() { return *own_; }

    void plano(int id, const std::string& tipoInstalacao);
    void cliente(int id, const std::string& tipoCadastro, const std::string& codigo,
                 const std::string& identificacao = {});
    void contrato(int id, int idCliente, int idPlano, const DateTime& data, const Value& numero,
                  const std::string& eth2 = {});
    void atendimento(int id, int idCliente, const DateTime& inicio, const std::string& protocolo,
                     const DateTime& termino = {});
    std::string codigoCliente(int id);
    std::string numeroContrato(int id);
    std::string protocolo(int id);

    // A second connection with an uncommitted change of a row (a lock held by another user).
    std::unique_ptr<Connection> travar(const std::string& sql, const Params& params);
    // Runs passo while a second connection holds the uncommitted change sql, then releases it and
    // checks that the run went on: the program was not ended, and the connection error handler
    // showed `caixas` boxes, each the message of a row in use, logged with its code (0: the tool
    // reported the failures itself). What the run did with the other rows is the caller's check.
    // A row inserted and not committed by the other connection gives the duplicate-key box instead.
    struct Conflito {
        std::string mensagem;   // UTF-8
        long codigo;
    };
    static const Conflito kEmUso, kDuplicado;
    void comLinhaTravada(const std::string& sql, const std::function<void()>& passo, size_t caixas = 1,
                         const Conflito& conflito = kEmUso);

    RecordingUi ui;
    std::string dataDir;   // values.DirDados

private:
    std::unique_ptr<Connection> own_;
};

}  // namespace mk::test
