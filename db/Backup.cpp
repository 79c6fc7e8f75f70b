/*
 * Streams a database backup from the Firebird services manager into a local file. executar
 * prepares the folder, the temporary file and the list of tables, starts the service and then
 * loops: read a block, write it, look for table marks in it, report progress. Execucao owns the
 * service handle, the descriptor and the temporary name, so an exception anywhere on the way, a
 * cancel included, is undone by its destructor. The file gets its final name in concluir, after
 * the whole stream is written.
 */
#include "db/Backup.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/ErroSistema.h"
#include "db/Connection.h"
#include "util/ArquivosPrivados.h"
#include "util/Text.h"

namespace mk {

using namespace Firebird;

namespace {

IMaster* master() { return fb_get_master_interface(); }

// Marker of the start of a relation's data in the stream: record type, name attribute, length.
constexpr unsigned char kDadosTabela = 8;
constexpr unsigned char kNomeTabela = 1;

std::string doisDigitos(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Stream of one backup: the service, the temporary file, and what to undo when it fails.
class Execucao {
public:
    // Undoes whatever is still held. After a successful concluir the descriptor is -1 and the
    // temporary name is empty, so the finished file is not touched.
    ~Execucao()
    {
        fecharServico();
        if (fd_ >= 0)
            ::close(fd_);
        if (!temporario_.empty())
            ::unlink(temporario_.c_str());
    }

    void criarTemporario(const std::string& destino)
    {
        // mkstemp replaces the six X's in place and needs a writable, zero-terminated buffer. The
        // name extends the destination path, so the later rename stays inside one folder.
        std::vector<char> modelo(destino.begin(), destino.end());
        for (char c : std::string(".XXXXXX"))
            modelo.push_back(c);
        modelo.push_back('\0');
        fd_ = ::mkstemp(modelo.data());
        if (fd_ < 0)
            throw FileError(W("Não foi possível gravar o backup em ") + destino + ": " + erroSistema(errno));
        temporario_ = modelo.data();   // 0600: only its owner reads a copy of the database
        destino_ = destino;
    }

    void gravar(const unsigned char* p, size_t n)
    {
        // write may accept fewer bytes than asked, so the loop advances by what was taken until
        // nothing is left.
        while (n > 0) {
            ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                throw FileError(W("Não foi possível gravar o backup em ") + destino_ + ": " + erroSistema(errno));
            p += w;
            n -= static_cast<size_t>(w);
            // The running total lets executar tell an empty stream from a real backup.
            bytes_ += static_cast<size_t>(w);
        }
    }

    // Flushes, closes and only then renames, so the final name does not appear before the data is
    // on disk. The first error is the one reported, and any error skips the rename.
    void concluir()
    {
        int erro = 0;
        if (::fsync(fd_) != 0)
            erro = errno;
        if (::close(fd_) != 0 && erro == 0)
            erro = errno;
        // Set even when close failed: the descriptor must not be closed a second time by the
        // destructor.
        fd_ = -1;
        if (erro == 0 && std::rename(temporario_.c_str(), destino_.c_str()) != 0)
            erro = errno;
        if (erro != 0)
            throw FileError(W("Não foi possível gravar o backup em ") + destino_ + ": " + erroSistema(erro));
        // Cleared only after the rename; on the error path above the name is kept, so the
        // destructor removes the file.
        temporario_.clear();
    }

    // Needs two parameter blocks: one with the user and password to attach to the services
    // manager, and one with the action, the database and the output to start the backup. The call
    // returns once the service has started; the data is fetched by ler.
    void abrirServico(const std::string& servico, const OrigemBackup& origem, const std::string& banco)
    {
        ThrowStatusWrapper st(master()->getStatus());
        IXpbBuilder* spb = nullptr;
        try {
            IUtil* util = master()->getUtilInterface();
            spb = util->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
            spb->insertString(&st, isc_spb_user_name, origem.usuario.c_str());
            spb->insertString(&st, isc_spb_password, origem.senha.c_str());
            servico_ = master()->getDispatcher()->attachServiceManager(&st, servico.c_str(),
                                                                       spb->getBufferLength(&st), spb->getBuffer(&st));
            spb->dispose();
            spb = util->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
            spb->insertTag(&st, isc_action_svc_backup);
            spb->insertString(&st, isc_spb_dbname, banco.c_str());
            // "stdout": the backup file comes back as the service's output.
            spb->insertString(&st, isc_spb_bkp_file, "stdout");
            servico_->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
            spb->dispose();
        } catch (const FbException& e) {
            if (spb)
                spb->dispose();
            // The error is copied out before the status object that holds it is disposed.
            DbError erro = paraDbError(e.getStatus());
            st.dispose();
            throw erro;
        }
        st.dispose();
    }

    // Next block of the stream into buffer; false at its end.
    bool ler(std::vector<unsigned char>& buffer, size_t& n)
    {
        // Waits at most a second for data, so that the caller can cancel.
        const unsigned char envio[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
        // The request above is a tag, a two-byte length (4) and a four-byte value (1), low bytes
        // first. This one asks for as much output as fits in the reply, without regard to line
        // ends.
        const unsigned char pedido[] = {isc_info_svc_to_eof};
        ThrowStatusWrapper st(master()->getStatus());
        try {
            servico_->query(&st, sizeof envio, envio, sizeof pedido, pedido, static_cast<unsigned>(buffer.size()),
                            buffer.data());
        } catch (const FbException& e) {
            DbError erro = paraDbError(e.getStatus());
            st.dispose();
            throw erro;
        }
        st.dispose();
        n = 0;
        // Becomes true when the reply carries data or says that more may come. A reply with a
        // zero-length block and no such tag leaves it false, which ends the caller's loop.
        bool mais = false;
        const unsigned char* p = buffer.data();
        const unsigned char* fim = p + buffer.size();
        while (p < fim && *p != isc_info_end) {
            const unsigned char tag = *p++;
            if (tag == isc_info_svc_to_eof) {
                if (fim - p < 2)
                    break;
                // The length comes low byte first: the bytes 0 and 16 mean 4096.
                const size_t tamanho = static_cast<size_t>(p[0]) | (static_cast<size_t>(p[1]) << 8);
                p += 2;
                if (tamanho > static_cast<size_t>(fim - p))
                    break;
                // The data is not copied out: the caller finds it in the buffer at inicio(), n
                // bytes long, until the next call overwrites it.
                inicio_ = static_cast<size_t>(p - buffer.data());
                n = tamanho;
                p += tamanho;
                if (tamanho > 0)
                    mais = true;
            } else if (tag == isc_info_truncated || tag == isc_info_svc_timeout || tag == isc_info_data_not_ready) {
                // No data yet is not the end. The caller gets true with n = 0, reports progress
                // and asks again.
                mais = true;
            } else {
                break;
            }
        }
        return mais;
    }
    size_t inicio() const { return inicio_; }
    size_t bytes() const { return bytes_; }

    // Can be called twice, because the pointer is cleared; executar calls it and so does the
    // destructor. Errors are recorded in the status instead of thrown, as a destructor must not
    // throw.
    void fecharServico()
    {
        if (!servico_)
            return;
        CheckStatusWrapper st(master()->getStatus());
        servico_->detach(&st);
        // A successful detach frees the object itself; after a failed one the reference is still
        // ours to release.
        if (st.getState() & IStatus::STATE_ERRORS)
            servico_->release();
        st.dispose();
        servico_ = nullptr;
    }

private:
    // Walks the status vector, a list of a type followed by its value, and collects the error
    // codes. A counted string takes two slots, length and pointer, so it must be skipped by two or
    // the walk would lose its step.
    static DbError paraDbError(IStatus* s)
    {
        std::vector<long> codigos;
        for (const intptr_t* v = s->getErrors(); v && *v != isc_arg_end;) {
            const intptr_t tipo = *v++;
            if (tipo == isc_arg_gds)
                codigos.push_back(static_cast<long>(*v++));
            else if (tipo == isc_arg_cstring)
                v += 2;
            else
                ++v;
        }
        char buf[4096];
        const unsigned n = master()->getUtilInterface()->formatStatus(buf, sizeof buf, s);
        std::vector<std::string> linhas;
        for (const std::string& l : split(std::string(buf, std::min<size_t>(n, sizeof buf - 1)), '\n'))
            if (!trimRight(l).empty())
                linhas.push_back(trimRight(l));
        return DbError(std::move(codigos), std::move(linhas));
    }

    IService* servico_ = nullptr;
    int fd_ = -1;
    std::string temporario_, destino_;
    size_t inicio_ = 0, bytes_ = 0;
};

std::vector<std::string> tabelasComDados(const OrigemBackup& origem)
{
    // This connection lasts only for the query and is closed on return, before the service starts.
    Connection c;
    c.connect(origem.banco, origem.usuario, origem.senha);
    // Leaves out system tables, views, external tables and relations of a type other than 0, so
    // that the total matches tables whose rows go into the stream.
    const Rows r = c.run(
        "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$VIEW_BLR IS NULL AND RDB$EXTERNAL_FILE IS NULL AND COALESCE(RDB$RELATION_TYPE, 0) = 0");
    std::vector<std::string> nomes;
    for (const auto& linha : r.rows)
        nomes.push_back(trimRight(linha[0].asString()));
    return nomes;
}

}  // namespace

std::pair<std::string, std::string> BackupBanco::servico(const std::string& banco)
{
    const size_t doisPontos = banco.find(':');
    // A leading slash or dot marks a local path even if a colon follows. Otherwise the first colon
    // splits, so "srv:C:\\d\\a.fdb" keeps its drive letter and gives "srv:service_mgr" and
    // "C:\\d\\a.fdb".
    if (banco.empty() || banco[0] == '/' || banco[0] == '.' || doisPontos == std::string::npos)
        return {"service_mgr", banco};
    return {banco.substr(0, doisPontos) + ":service_mgr", banco.substr(doisPontos + 1)};
}

std::string BackupBanco::nomeArquivo(const std::string& banco, const DateTime& quando)
{
    std::string nome = servico(banco).second;
    // Both separators count, since the path may be that of a Windows server.
    const size_t barra = nome.find_last_of("/\\");
    if (barra != std::string::npos)
        nome = nome.substr(barra + 1);
    const size_t ponto = nome.rfind('.');
    // Cuts only the last extension, so LOJA.V2.FDB becomes LOJA.V2; a name whose sole dot comes
    // first, like ".fdb", is kept whole.
    if (ponto != std::string::npos && ponto > 0)
        nome = nome.substr(0, ponto);
    // A path that ends in a separator leaves no name.
    if (nome.empty())
        nome = "banco";
    return nome + "_" + std::to_string(quando.year) + doisDigitos(quando.month) + doisDigitos(quando.day) + "_" +
           doisDigitos(quando.hour) + doisDigitos(quando.minute) + doisDigitos(quando.second) + ".fbk";
}

std::string BackupBanco::pastaPadrao(const std::string& dirSistema)
{
    std::string pasta = dirSistema;
    if (!pasta.empty() && pasta.back() != '/')
        pasta += '/';
    return pasta + "backup/";
}

std::string BackupBanco::executar(const OrigemBackup& origem, const std::string& pasta, const Progresso& progresso,
                                  const DateTime& quando)
{
    std::string dir = pasta.empty() ? std::string("./") : pasta;
    if (dir.back() != '/')
        dir += '/';
    // criarPastas gives zero on success and otherwise the system's error number. Mode 0700 keeps
    // the folder to its owner.
    if (const int erro = criarPastas(dir, 0700))
        throw FileError(W("Não foi possível criar a pasta do backup ") + dir + ": " + erroSistema(erro));

    Execucao ex;
    const std::string destino = dir + nomeArquivo(origem.banco, quando);
    ex.criarTemporario(destino);

    // The tables are listed before the service starts, so the first report already has the total.
    MarcasTabelas marcas(tabelasComDados(origem));
    // Without a callback nothing can cancel. A false answer throws, and the unwinding of ex closes
    // the service and removes the temporary file.
    auto informar = [&](const std::string& linha, int feitas) {
        if (progresso && !progresso(ProgressoBackup{linha, feitas, marcas.total()}))
            throw BackupCancelado(W("Backup cancelado pelo usuário."));
    };

    const auto [gerenciador, banco] = servico(origem.banco);
    informar(W("Iniciando o backup de ") + origem.banco, 0);
    ex.abrirServico(gerenciador, origem, banco);

    int feitas = 0;
    std::vector<unsigned char> buffer(65535);   // the most one reply carries (16-bit lengths)
    size_t n = 0;
    for (bool mais = true; mais;) {
        mais = ex.ler(buffer, n);
        const unsigned char* dados = buffer.data() + ex.inicio();
        if (n > 0)
            ex.gravar(dados, n);
        bool novaLinha = false;
        // feitas passed here counts the tables finished before this one: on the third table the
        // text says 3 and feitas is 2. It is raised only after the report.
        for (const std::string& t : marcas.ler(reinterpret_cast<const char*>(dados), n)) {
            informar("Gravando a tabela " + t + " (" + std::to_string(feitas + 1) + " de " +
                         std::to_string(marcas.total()) + ")",
                     feitas);
            ++feitas;
            novaLinha = true;
        }
        // Reports even without a new table, so a cancel is noticed while a large table is written.
        // The latest table is still in progress, hence the minus one; max keeps zero before the
        // first.
        if (!novaLinha)
            informar({}, std::max(0, feitas - 1));
    }
    ex.fecharServico();
    // Checked before concluir, so an empty file does not receive the final name.
    if (ex.bytes() == 0)
        throw FileError(W("O servidor não enviou dados de backup de ") + origem.banco);
    ex.concluir();
    if (progresso)   // complete: a late cancel no longer applies
        progresso(ProgressoBackup{W("Backup concluído: ") + destino, marcas.total(), marcas.total()});
    return destino;
}

// vistas_ runs parallel to tabelas_ and is sized from it after the move; the members are declared
// in that order.
MarcasTabelas::MarcasTabelas(std::vector<std::string> tabelas)
    : tabelas_(std::move(tabelas)), vistas_(tabelas_.size(), false) {}

// Looks for the byte 8, the byte 1, a length, the name and a zero byte. With CAIXA in the list,
// the bytes 8 1 5 C A I X A 0 report it. The unfinished tail of the previous block is put in
// front, so a mark split between blocks is still found.
std::vector<std::string> MarcasTabelas::ler(const char* dados, size_t n)
{
    std::vector<std::string> achadas;
    std::string buf = resto_;
    buf.append(dados, n);
    const size_t tamanho = buf.size();
    size_t i = 0;
    resto_.clear();
    for (;;) {
        const void* p = std::memchr(buf.data() + i, static_cast<char>(kDadosTabela), tamanho - i);
        if (!p)
            break;
        i = static_cast<size_t>(static_cast<const char*>(p) - buf.data());
        // A mark needs its closing zero within the buffer: with a length of 5 that is 9 bytes, so
        // 8 are kept for the next call. The kept tail is at most 258 bytes.
        if (i + 3 > tamanho || i + 3 + static_cast<unsigned char>(buf[i + 2]) >= tamanho) {
            resto_ = buf.substr(i);   // may be completed by the next block
            break;
        }
        const size_t comp = static_cast<unsigned char>(buf[i + 2]);
        if (static_cast<unsigned char>(buf[i + 1]) == kNomeTabela && buf[i + 3 + comp] == '\0') {
            const std::string nome = buf.substr(i + 3, comp);
            // The marker bytes can also occur inside ordinary data, so a match counts only when
            // the name is a listed table not yet reported.
            for (size_t k = 0; k < tabelas_.size(); ++k)
                if (!vistas_[k] && tabelas_[k] == nome) {
                    vistas_[k] = true;
                    achadas.push_back(nome);
                }
        }
        // Advances one byte, not past the whole candidate, because a real mark may begin inside a
        // false one.
        ++i;
    }
    return achadas;
}

}  // namespace mk
