/*
 * Turns a database error into a log entry and a reaction the user sees. The handler at the end
 * ties the pieces together: it takes the time once, builds the entry, appends it to the day's log
 * under the files folder, and then maps the error code to a message and a follow-up. That
 * follow-up is to return to the caller, end the program or offer to reconnect. Building the text
 * and choosing the reaction touch neither disk nor screen, so both can be called on their own.
 */
#include "db/ErrorHandler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "util/ArquivosPrivados.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

namespace {

// An empty folder stays empty, which makes the resulting path relative instead of starting at the
// root. "dados" becomes "dados/", and "dados/" is left as it is.
std::string folder(const std::string& dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + "/";
}

// A CR LF pair counts as one break: "a\r\nb" gives "a b", while "a\n\nb" gets two spaces.
std::string oneLine(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r' || c == '\n' || c == '\t') {
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string errorLogPath(const std::string& dirSistema, const DateTime& day) {
    return folder(dirSistema) + "log/log_" + formatDateCompact(day, "yyyymmdd") + ".txt";
}

// Each entry starts with a blank line and ends with a rule of 82 equals signs, which keeps
// neighbours apart in the shared daily file. The statement section is left out when the error
// carries no statement.
std::string errorLogEntry(const DateTime& now, const SystemValues& values, const std::string& computer,
                          const DbError& error) {
    const std::string nl = "\r\n";
    std::string e = nl;
    e += formatDateTime(now) + W(" - Módulo: ") + values.Modulo + W(" - Formulário: ") + values.Formulario +
         W(" - Versão: ") + values.VersaoPrograma + " - Computador: " + computer + W(" - Usuário: ") +
         values.NomeUsuario + nl;
    e += nl;
    e += "ISC ERROR CODE:" + std::to_string(error.code()) + nl;
    e += nl;
    e += "ISC ERROR MESSAGE:" + nl;
    for (const auto& l : error.messageLines()) e += l + nl;
    if (!error.statement().empty()) {
        e += nl;
        e += "STATEMENT:" + nl;
        e += oneLine(error.statement()) + nl;
    }
    e += nl;
    e += std::string(82, '=') + nl;
    return e;
}

void appendErrorLog(const std::string& dirSistema, const DateTime& now, const std::string& entry) {
    criarPastas(folder(dirSistema) + "log", 0750);   // a failure shows when writing
    const std::string path = errorLogPath(dirSistema, now);
    // Never through a link planted at the name; statements may carry subscribers' data.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0640);
    struct stat st {};
    // The order matters: nothing is written until the open descriptor is known to be a regular
    // file. O_NONBLOCK keeps the open from waiting on a FIFO that has no reader.
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && gravarTudo(fd, entry.data(), entry.size());
    // Closing can report a write error that came late, so its failure counts too. It runs even
    // when an earlier check failed, which keeps the descriptor from leaking.
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) throw FileError(W("Não foi possível gravar o arquivo ") + path);
}

ErrorReaction errorReaction(const DbError& error, const std::string& database) {
    long code = error.code();
    // Read and write failures share the reconnect question. The folded code is also what the
    // reaction reports, while the log keeps the original from the error itself.
    if (code == fbcode::NetReadError || code == fbcode::NetWriteError) code = fbcode::ConnectionLost;
    // Must come before the switch: the more specific host message wins over the general network
    // one.
    if (code == fbcode::NetworkError && error.has(fbcode::HostUnknown)) code = fbcode::HostUnknown;

    const std::string cr = "\r";
    const std::string sistema = W("Por favor, contacte o administrador do sistema.");
    const std::string rede = W("Por favor, contacte o administrador da rede.");
    ErrorReaction r;
    r.code = code;
    r.box = BoxKind::Plain;
    // Ending the program is the default; a case sets this field only when it differs.
    r.then = ErrorReaction::EndProgram;
    switch (code) {
    case fbcode::InternalConsistency:
        r.message = W("O banco de dados parece estar inconsistente.") + cr + cr + sistema;
        break;
    case fbcode::FileCorrupt: r.message = W("O banco de dados parece estar corrompido.") + cr + cr + sistema; break;
    case fbcode::Deadlock:
        r.message = W("Este registro está em uso por outro usuário. Clique OK para continuar");
        r.then = ErrorReaction::Return;
        break;
    case fbcode::LockConflict:
        r.message = W("Ocorreu uma atualização simultânea de registro.");
        r.then = ErrorReaction::Return;
        break;
    case fbcode::DatabaseUnavailable:
        r.message = W("Servidor de banco de dados Firebird não disponível.") + cr + sistema;
        break;
    case fbcode::DatabaseCorrupt: r.message = W("O banco de dados está corrompido.") + cr + cr + sistema; break;
    case fbcode::ForeignKey:
        r.message = W("Houve uma violação de integridade no sistema. Não é possível realizar esta operação.");
        r.then = ErrorReaction::Return;
        break;
    case fbcode::UniqueKey:
        r.message = W("Não é possível confirmar um registro duplicado. Clique OK para continuar");
        r.then = ErrorReaction::Return;
        break;
    case fbcode::HostUnknown:
        r.message = W("O endereço IP do servidor especificado no arquivo INI não foi encontrado.") + cr + cr + rede;
        break;
    case fbcode::NetworkError:
        r.message = W("Não foi possível conectar ao banco:") + database + cr + cr + rede;
        break;
    case fbcode::ConnectionLost:
        r.message = W("A conexão com o banco de dados foi perdida. Deseja reconectar?");
        r.then = ErrorReaction::AskReconnect;
        break;
    // Codes not listed above end the program, and only they use the error box.
    default:
        r.box = BoxKind::Error;
        r.message = W("Ocorreu uma inconsistência ao realizar esta operação.") + cr + cr +
                    W("A execução do sistema será interrompida neste momento.") + cr + cr +
                    W("Por favor, comunique esta ocorrência ao administrador do sistema.");
        break;
    }
    return r;
}

// Empty when the system call fails. The name is cut at the first dot, then to 15 characters:
// "caixa-principal-02.loja" gives "caixa-principal".
std::string hostComputerName() {
    // Zeroed and filled to one byte less than its size, so the text stays terminated even if the
    // name is truncated.
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return {};
    std::string name = buf;
    if (auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    if (name.size() > 15) name.resize(15);
    return name;
}

ConnectionErrorHandler::ConnectionErrorHandler(SystemValues& values, FrontEnd& frontEnd)
    : values_(values), frontEnd_(frontEnd) {}

// The clock, computerName, database and reconnect hooks are optional: unset, they give the current
// time, an empty name, BancoDados and no reconnection.
void ConnectionErrorHandler::operator()(const DbError& error) {
    ++falhas_;
    // One reading serves both the entry and the file name, so an error at midnight cannot land in
    // another day's file.
    const DateTime now = clock ? clock() : DateTime::now();
    // Logged before any dialog, so the entry does not depend on the user's answer. A FileError
    // from here goes to the caller.
    appendErrorLog(pastaArquivos(values_), now,
                   errorLogEntry(now, values_, computerName ? computerName() : std::string(), error));
    const ErrorReaction r = errorReaction(error, database ? database() : values_.BancoDados);
    switch (r.then) {
    case ErrorReaction::Return: frontEnd_.showMessage(r.box, r.message); return;
    case ErrorReaction::EndProgram:
        frontEnd_.showMessage(r.box, r.message);
        frontEnd_.endProgram(1);
        return;
    case ErrorReaction::AskReconnect:
        if (!frontEnd_.askYesNo(r.message)) frontEnd_.endProgram(1);
        if (reconnect) reconnect();
        return;
    }
}

}  // namespace mk
