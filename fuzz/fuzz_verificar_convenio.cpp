// Fuzz target of the line checks of the Convênio 115 delivery checker: any bytes, as lines of
// any file and layout, give problems that point inside the line, a width verdict that matches
// the layout, and no record-code problem once the record is signed again.
//   CXX=clang++ cmake -S . -B build-fuzz -DMARROWKITE_FUZZ=ON -DMARROWKITE_GUI=OFF -DMARROWKITE_TESTS=OFF
//   cmake --build build-fuzz --target fuzz_verificar_convenio && build-fuzz/fuzz/fuzz_verificar_convenio -max_total_time=60
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convenio115/Convenio115.h"
#include "convenio115/Verificador.h"
#include "util/Text.h"

using namespace mk;
using namespace mk::conv115;

namespace {

void verificar(bool condicao)
{
    if (!condicao)
        std::abort();
}

void umaLinha(std::string_view linha, bool crlf, TLayoutConv115 layout, TipoArquivo tipo)
{
    std::vector<Problema> problemas;
    const bool legivel = VerificarLinha(linha, crlf, layout, tipo, "A", 7, problemas);
    const size_t largura = static_cast<size_t>(TamanhoLinha(layout, tipo));
    verificar(legivel == (linha.size() == largura));
    for (const Problema& p : problemas) {
        verificar(p.arquivo == "A" && p.linha == 7);
        verificar(p.coluna >= 1 && static_cast<size_t>(p.coluna) <= linha.size() + 1);
        verificar(!p.mensagem.empty());
    }
    if (!legivel)
        return;
    // Signed again, the record code matches.
    const std::string assinada = AssinarRegistro(std::string(linha.substr(0, largura - 32))).Linha();
    problemas.clear();
    VerificarLinha(assinada, true, layout, tipo, "A", 7, problemas);
    const std::string md5 = W("Código MD5");
    for (const Problema& p : problemas)
        verificar(p.mensagem.compare(0, md5.size(), md5) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    if (tamanho < 1)
        return 0;
    // First byte: layout, file kind and whether the line ended with CR LF; then the line.
    const unsigned escolha = dados[0];
    const TLayoutConv115 layout = escolha & 1 ? TLayoutConv115::Novo : TLayoutConv115::Antigo;
    const TipoArquivo tipo = static_cast<TipoArquivo>((escolha >> 1) % 3);
    const bool crlf = (escolha & 8) != 0;
    std::string_view linha(reinterpret_cast<const char*>(dados + 1), tamanho - 1);
    // Short inputs are widened with spaces to the layout's width, so that the field checks run.
    std::string larga;
    const size_t largura = static_cast<size_t>(TamanhoLinha(layout, tipo));
    if ((escolha & 16) && linha.size() < largura) {
        larga = std::string(linha) + std::string(largura - linha.size(), ' ');
        linha = larga;
    }
    umaLinha(linha, crlf, layout, tipo);
    return 0;
}
