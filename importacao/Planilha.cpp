/*
 * Turns a workbook or a tab-separated text file into a Leitor whose rows are pulled one at a time.
 * For a workbook, abrirPlanilha forks the reader executable, copies its standard output into a
 * temporary file under a size cap, judges how it ended and then hands the file to lerFluxo;
 * LeitorFluxo goes through the stream once to check it and again to serve rows. Text is read in
 * this process by LeitorTexto, also in two passes: a count of lines, then the rows, split by
 * separarCampos. Both constructors finish with headers and total set and the stream placed for
 * proxima.
 */
#include "importacao/Planilha.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>

#include "importacao/Canal.h"

#include "util/Errors.h"
#include "util/Text.h"

namespace mk::importacao {

namespace {

std::string nomeArquivo(const std::string& arquivo) { return "'" + utf8ToWin1252(arquivo) + "'"; }

// The reader process's stream, already checked whole: the rows served one by one.
class LeitorFluxo : public Leitor {
public:
    LeitorFluxo(std::FILE* f, const std::string& arquivo) : f_(f), canal_(f, mensagemDanificado(arquivo, ".")) {
        // first pass: the whole stream is checked, the headers and the number of rows taken
        canal::Registro r;
        bool fim = false, primeiro = true;
        while (canal_.ler(r)) {
            // A record after the end mark means the stream is not well formed, so it is refused
            // just like one that lacks the mark.
            if (fim) throw FileError(mensagemDanificado(arquivo, "."));
            switch (r.marca) {
            case canal::kFalha: throw FileError(r.texto);
            case canal::kFim: fim = true; break;
            case canal::kTotal: total_ = long(r.numero); break;
            case canal::kErroLinha:
                // Without row 1 there are no headers to fit the other rows to, so its error
                // refuses the file. Errors of later rows are left for proxima to report.
                if (r.numero == 1) throw FileError(mensagemDanificado(arquivo, ": " + r.texto + "."));
                break;
            case canal::kLinha:
                // Row 1 counts as headers when it is the first record. If it was empty and never
                // sent, cabecalhos_ stays empty and proxima, which cuts rows to that width,
                // returns none. A header that is not text becomes an empty name, so the later
                // columns keep their positions.
                if (primeiro && r.numero == 1)
                    for (const Celula& c : r.celulas)
                        cabecalhos_.push_back(c.tipo == Celula::Tipo::Texto ? trim(c.texto) : std::string());
                break;
            }
            primeiro = false;
        }
        // A stream cut short ends without its end mark.
        if (!fim) throw FileError(mensagemDanificado(arquivo, "."));
        std::rewind(f_.get());
    }

    bool proxima(std::vector<Celula>& celulas) override {
        canal::Registro r;
        while (canal_.ler(r)) {
            if (r.marca == canal::kFim) break;
            // linha_ is set before the throw so that the caller can name the row. The record is
            // already consumed, so the next call goes on with the one after it.
            if (r.marca == canal::kErroLinha) {
                linha_ = long(r.numero);
                throw ConversionError(r.texto);
            }
            if (r.marca != canal::kLinha || r.numero == 1) continue;
            linha_ = long(r.numero);
            // The row is fitted to the headers: with 3 headers, a row of 5 cells gives its first 3
            // and a row of 2 gets an empty third. A row with content only beyond the headers
            // counts as empty and is passed over.
            celulas.assign(cabecalhos_.size(), Celula());
            bool algo = false;
            for (size_t c = 0; c < celulas.size() && c < r.celulas.size(); ++c) {
                celulas[c] = std::move(r.celulas[c]);
                algo = algo || !celulas[c].vazia();
            }
            if (algo) return true;
        }
        return false;
    }

private:
    struct Fecha {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // Declared before canal_, which uses the same FILE: members are destroyed in reverse order, so
    // the file is closed after the channel is gone.
    std::unique_ptr<std::FILE, Fecha> f_;
    canal::LeitorCanal canal_;
};

class LeitorTexto : public Leitor {
public:
    explicit LeitorTexto(const std::string& arquivo) {
        in_.open(arquivo, std::ios::binary);
        if (!in_) throw FileError(W("O arquivo ") + nomeArquivo(arquivo) + W(" não foi encontrado ou não pode ser lido."));
        // first pass: the number of lines after the header
        long linhas = 0;
        char buf[65536];
        bool pendente = false;
        // The last block is usually short, which makes read fail; gcount still tells that bytes
        // arrived and must be counted.
        while (in_.read(buf, sizeof buf) || in_.gcount() > 0) {
            const std::streamsize n = in_.gcount();
            for (std::streamsize i = 0; i < n; ++i)
                if (buf[i] == '\n') ++linhas;
            pendente = buf[n - 1] != '\n';
        }
        // A last line without a newline counts too: "a\nb" has one newline and one pending line,
        // so linhas is 2 and total_ 1, the same as for "a\nb\n".
        if (pendente) ++linhas;
        total_ = linhas > 1 ? linhas - 1 : 0;
        // The count ran into the end of the file and left the fail bit set; seekg would do nothing
        // until it is cleared.
        in_.clear();
        in_.seekg(0);
        // The base class starts at 1; from 0, lerLinha brings the header line to 1.
        linha_ = 0;
        std::string cab;
        if (lerLinha(cab)) {
            // A UTF-8 byte order mark would otherwise stick to the first header and hide a quote
            // that opens it.
            if (cab.size() >= 3 && cab.compare(0, 3, "\xEF\xBB\xBF") == 0) cab.erase(0, 3);
            for (std::string& h : separarCampos(cab)) cabecalhos_.push_back(trim(h));
        }
    }

    bool proxima(std::vector<Celula>& celulas) override {
        std::string l;
        while (lerLinha(l)) {
            if (l.empty()) continue;
            // A throw from here leaves the line consumed and linha_ on it, so the caller can name
            // the line and call again for the next.
            std::vector<std::string> campos = separarCampos(l);
            celulas.assign(cabecalhos_.size(), Celula());
            bool algo = false;
            for (size_t i = 0; i < campos.size() && i < celulas.size(); ++i) {
                if (!campos[i].empty()) celulas[i] = Celula::deTexto(std::move(campos[i]));
                algo = algo || !celulas[i].vazia();
            }
            if (algo) return true;
        }
        return false;
    }

private:
    // Both the header and the rows come through here, which keeps linha_ equal to the line of the
    // file, blank lines included. The file is open in binary, so the CR of a CR LF ending is taken
    // off by hand.
    bool lerLinha(std::string& l) {
        if (!std::getline(in_, l)) return false;
        ++linha_;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        return true;
    }

    std::ifstream in_;
};

}  // namespace

// A quote has meaning just as the first character of a field; further on in an unquoted field it
// is plain text. The line a, tab, "x ""y""", tab gives three fields: a, then x "y", then an empty
// one. An empty line gives one empty field.
std::vector<std::string> separarCampos(const std::string& linha) {
    std::vector<std::string> campos;
    size_t i = 0;
    const size_t n = linha.size();
    while (true) {
        std::string campo;
        if (i < n && linha[i] == '"') {
            ++i;
            bool fechado = false;
            while (i < n) {
                if (linha[i] == '"') {
                    if (i + 1 < n && linha[i + 1] == '"') {
                        campo += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    fechado = true;
                    break;
                }
                campo += linha[i++];
            }
            if (!fechado) throw ConversionError(W("aspas sem fechamento no campo ") + std::to_string(campos.size() + 1));
            if (i < n && linha[i] != '\t')
                throw ConversionError(W("texto depois das aspas no campo ") + std::to_string(campos.size() + 1));
        } else {
            const size_t fim = linha.find('\t', i);
            campo = linha.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
            i = fim == std::string::npos ? n : fim;
        }
        campos.push_back(std::move(campo));
        if (i >= n) break;
        ++i;   // the tab
        if (i == n) {
            campos.emplace_back();
            break;
        }
    }
    return campos;
}

std::string mensagemDanificado(const std::string& arquivo, const std::string& motivo) {
    return W("O arquivo ") + nomeArquivo(arquivo) + W(" está danificado e não pode ser lido") +
           (motivo.empty() ? "." : motivo);
}

std::string caminhoLeitor() {
    auto executavel = [](const std::string& p) { return !p.empty() && ::access(p.c_str(), X_OK) == 0; };
    // A path set in the variable is final: if it cannot be executed the call throws instead of
    // trying the other places. An empty variable counts as unset.
    if (const char* e = std::getenv("MARROWKITE_LEITOR"); e && *e) {
        if (executavel(e)) return e;
        throw FileError(W("O leitor de planilhas indicado em MARROWKITE_LEITOR (") + utf8ToWin1252(e) +
                        W(") não existe ou não pode ser executado."));
    }
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        std::string dir(buf, size_t(n));
        // Keeps the folder with its slash: "/opt/x/prog" becomes "/opt/x/".
        dir.erase(dir.rfind('/') + 1);
        if (executavel(dir + "marrowkite-leitor")) return dir + "marrowkite-leitor";
    }
    const std::string instalado = std::string(MK_LIBEXECDIR) + "/marrowkite-leitor";
    if (executavel(instalado)) return instalado;
    throw FileError(W("O leitor de planilhas (marrowkite-leitor) não foi encontrado ao lado do programa nem em ") +
                    utf8ToWin1252(MK_LIBEXECDIR) + W("; reinstale o programa."));
}

std::unique_ptr<Leitor> lerFluxo(std::FILE* fluxo, const std::string& arquivo) {
    // abrirPlanilha leaves the position at the end of what it wrote.
    std::rewind(fluxo);
    return std::make_unique<LeitorFluxo>(fluxo, arquivo);
}

namespace {

// RLIMIT_FSIZE does not apply to a pipe, so the parent counts the child's output against this cap
// itself.
constexpr long long kMaxFluxo = 4LL << 30;   // bytes of stream taken from it

// Soft and hard limit get the same value, so an unprivileged process cannot raise it again.
void limitar(int recurso, rlim_t valor) {
    struct rlimit l;
    l.rlim_cur = valor;
    l.rlim_max = valor;
    ::setrlimit(recurso, &l);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MK_COM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MK_COM_ASAN 1
#endif

}  // namespace

std::unique_ptr<Leitor> abrirPlanilha(const std::string& arquivo) { return abrirPlanilha(arquivo, OpcoesLeitor()); }

std::unique_ptr<Leitor> abrirPlanilha(const std::string& arquivo, const OpcoesLeitor& opcoes) {
    struct stat st;
    if (::stat(arquivo.c_str(), &st) != 0)
        throw FileError(W("O arquivo ") + nomeArquivo(arquivo) + W(" não foi encontrado ou não pode ser lido."));
    if (!S_ISREG(st.st_mode))   // a folder, a device, a pipe that would never end
        throw FileError(W("O arquivo ") + nomeArquivo(arquivo) + W(" não é uma planilha do Excel (.xls, .xlsx) nem do OpenDocument (.ods)."));
    // stat succeeds on a file the user may not read; opening it shows that before a process is
    // started.
    if (!std::ifstream(arquivo, std::ios::binary))
        throw FileError(W("O arquivo ") + nomeArquivo(arquivo) + W(" não foi encontrado ou não pode ser lido."));
    const std::string exe = opcoes.executavel.empty() ? caminhoLeitor() : opcoes.executavel;
    // Lower bounds keep the limits in force: alarm(0) would set no alarm, and a negative number
    // turned into rlim_t would be enormous.
    const rlim_t segundos = rlim_t(std::max(1L, opcoes.segundosProcessador));
    const unsigned relogio = unsigned(std::max(1L, opcoes.segundosRelogio));
    const rlim_t memoria = rlim_t(std::max(1LL << 20, opcoes.memoria));
    std::FILE* fluxo = std::tmpfile();
    if (!fluxo) throw FileError(W("Não foi possível criar o arquivo temporário para ler ") + nomeArquivo(arquivo) + ".");
    // Closes the temporary file on the throws below, until f is set to null at the hand-over.
    struct Fecha {
        std::FILE* f;
        ~Fecha() {
            if (f) std::fclose(f);
        }
    } fecha{fluxo};

    int canos[2];
    // With O_CLOEXEC the original descriptors vanish at exec and the child keeps the dup2 copies,
    // which do not inherit the flag.
    if (::pipe2(canos, O_CLOEXEC) != 0) throw FileError(W("Não foi possível iniciar o leitor de planilhas."));
    const int nulo = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // everything the child needs is made before the fork: between fork and exec only calls that
    // are safe in a child of a threaded program
    std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>(arquivo.c_str()), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (nulo >= 0) {
            ::dup2(nulo, 0);
            ::dup2(nulo, 2);
        }
        ::dup2(canos[1], 1);
        limitar(RLIMIT_CPU, segundos);
        ::alarm(relogio);   // kept across exec
        limitar(RLIMIT_CORE, 0);
        limitar(RLIMIT_FSIZE, 0);
#ifndef MK_COM_ASAN
        // AddressSanitizer reserves a huge address range at start, which this limit would refuse.
        limitar(RLIMIT_AS, memoria);
#endif
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(canos[1]);
    if (nulo >= 0) ::close(nulo);
    if (pid < 0) {
        ::close(canos[0]);
        throw FileError(W("Não foi possível iniciar o leitor de planilhas."));
    }
    char buf[65536];
    long long recebidos = 0;
    bool excesso = false, gravou = true;
    // The pipe is emptied before waitpid, since a child blocked on a full pipe would never exit.
    // End of data is seen once no write end is open, hence the parent closed its own copy first.
    while (true) {
        const ssize_t n = ::read(canos[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        recebidos += n;
        if (recebidos > kMaxFluxo) {
            excesso = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (std::fwrite(buf, 1, size_t(n), fluxo) != size_t(n)) {
            gravou = false;
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(canos[0]);
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    // These two come before the signal test: in both cases the parent sent the SIGKILL, which
    // would otherwise be reported as a time or memory limit.
    if (!gravou)
        throw FileError(W("Não há espaço no disco para o arquivo temporário da leitura de ") + nomeArquivo(arquivo) + ".");
    if (excesso) throw FileError(mensagemDanificado(arquivo, W(": o conteúdo excede o tamanho aceito.")));
    if (WIFEXITED(estado) && WEXITSTATUS(estado) == 127)
        throw FileError(W("O leitor de planilhas (") + utf8ToWin1252(exe) + W(") não pôde ser executado."));
    // The processor limit can arrive as SIGXCPU or SIGKILL, as soft and hard limit are equal; the
    // clock limit arrives as SIGALRM.
    if (WIFSIGNALED(estado) &&
        (WTERMSIG(estado) == SIGXCPU || WTERMSIG(estado) == SIGKILL || WTERMSIG(estado) == SIGALRM))
        throw FileError(mensagemDanificado(arquivo, W(": a leitura excedeu o limite de tempo ou de memória.")));
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        throw FileError(mensagemDanificado(arquivo, W(": a leitura foi interrompida.")));
    if (std::fflush(fluxo) != 0) throw FileError(mensagemDanificado(arquivo, "."));
    // From here lerFluxo owns the file; the guard must not close it a second time.
    fecha.f = nullptr;
    return lerFluxo(fluxo, arquivo);
}

std::unique_ptr<Leitor> abrirTexto(const std::string& arquivo) { return std::make_unique<LeitorTexto>(arquivo); }

}  // namespace mk::importacao
