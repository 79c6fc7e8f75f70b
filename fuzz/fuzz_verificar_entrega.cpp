// Fuzz target of the Convênio 115 delivery checker over whole files: the line reader, the
// master, recipient and item checks, the totals and the order of the problems.
// The first byte chooses the layout; the rest is the master, item and recipient files, in that
// order, separated by "\n--\n" (a missing part is a missing file). Seeds: fuzz/run.sh.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>

#include "convenio115/Verificador.h"
#include "util/Errors.h"

using namespace mk;
using namespace mk::conv115;

namespace {

void verificar(bool condicao)
{
    if (!condicao)
        std::abort();
}

// The folder is made on first use and serves all inputs of the process, with /tmp as the fallback
// when /dev/shm cannot be used. The path ends in "/" because callers append the file name
// directly.
const std::string& pasta()
{
    static const std::string p = [] {
        char nome[] = "/dev/shm/mk_fuzz_entrega_XXXXXX";
        if (!::mkdtemp(nome)) {
            char outro[] = "/tmp/mk_fuzz_entrega_XXXXXX";
            verificar(::mkdtemp(outro) != nullptr);
            return std::string(outro) + "/";
        }
        return std::string(nome) + "/";
    }();
    return p;
}

// The old file is removed first; otherwise a part absent from this input would be found as the
// previous input left it. An absent file and an empty one are different cases, hence the separate
// flag.
void escrever(const std::string& caminho, std::string_view bytes, bool existe)
{
    ::unlink(caminho.c_str());
    if (!existe)
        return;
    std::FILE* f = std::fopen(caminho.c_str(), "wb");
    verificar(f != nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    if (tamanho < 1)
        return 0;
    const bool novo = dados[0] & 1;
    const std::string nomeMestre = novo ? "RJ11222333000181210011701N01M.001" : "RJ0011612NM.001";
    TLayoutConv115 layout;
    std::string nomeItem, nomeDestinatario;
    // Fills layout and the other two names from the master's name, so it must run before any of
    // them is used.
    verificar(NomesDaEntrega(nomeMestre, layout, nomeItem, nomeDestinatario));

    std::string_view resto(reinterpret_cast<const char*>(dados + 1), tamanho - 1);
    std::string_view partes[3];
    int n = 0;
    // On leaving the loop, n is the number of parts present: "M\n--\nI" gives "M", "I" and n = 2,
    // so no recipient file is written. The third part takes all that remains, further separators
    // included.
    for (; n < 3; ++n) {
        const size_t sep = n < 2 ? resto.find("\n--\n") : std::string_view::npos;
        partes[n] = resto.substr(0, sep);
        if (sep == std::string_view::npos) {
            ++n;
            break;
        }
        resto.remove_prefix(sep + 4);
    }
    escrever(pasta() + nomeMestre, partes[0], true);
    escrever(pasta() + nomeItem, partes[1], n > 1);
    escrever(pasta() + nomeDestinatario, partes[2], n > 2);

    ResultadoVerificacao r;
    try {
        r = VerificarEntrega(pasta() + nomeMestre);
    } catch (const FileError&) {
        return 0;   // an empty delivery
    }
    verificar(r.layout == layout);
    verificar(r.documentos > 0);
    verificar(r.problemas.size() <= kLimiteProblemas);
    // Problems may be left out only once the list is full.
    verificar(r.problemasOmitidos == 0 || r.problemas.size() == kLimiteProblemas);
    verificar(!ResumoVerificacao(r).empty());
    // Mirrors the expected order of the files: master, item, recipient. Any other name would also
    // give 2, but the check on p.arquivo stops it before the comparison.
    auto ordem = [&](const std::string& a) { return a == nomeMestre ? 0 : a == nomeItem ? 1 : 2; };
    for (size_t i = 0; i < r.problemas.size(); ++i) {
        const Problema& p = r.problemas[i];
        verificar(p.arquivo == nomeMestre || p.arquivo == nomeItem || p.arquivo == nomeDestinatario);
        verificar(p.linha >= 0 && p.coluna >= 0 && !p.mensagem.empty());
        verificar(p.linha > 0 || p.coluna == 0);
        if (p.arquivo == nomeMestre)
            verificar(p.linha <= r.documentos);
        if (i > 0) {
            const Problema& a = r.problemas[i - 1];
            // Equal positions are allowed, since one field can have several problems.
            verificar(std::make_tuple(ordem(a.arquivo), a.linha, a.coluna) <=
                      std::make_tuple(ordem(p.arquivo), p.linha, p.coluna));
        }
    }
    return 0;
}
