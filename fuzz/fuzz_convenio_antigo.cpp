// Fuzz target: the old-layout Convênio 115 line readers, the master rule and the INI reader.
// The first byte chooses the reader; the rest is the line or the INI text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fiscal/Aleatorio.h"
#include "fiscal/ConvenioAntigo.h"
#include "fiscal/ConverterConvenio.h"
#include "util/Errors.h"
#include "util/IniFile.h"

namespace {

class FonteZero : public mk::FonteAleatoria {
public:
    unsigned sortear(unsigned) override { return 0; }
};

void ini(const std::string& texto) {
    mk::IniFile f = mk::IniFile::parse(texto);
    (void)f.value("IDENTIFICACAO", "CNPJ");
    (void)f.readInteger("ENDERECO", "CEP", 0);
    (void)f.hasSection("RESPONSAVEL");
    try {
        f.writeString("IDENTIFICACAO", "RAZAO SOCIAL", texto.substr(0, 40));
    } catch (const mk::Error&) {
        // values with line breaks are refused
    }
    const std::string saida = f.toString();
    mk::IniFile::parse(saida);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho == 0) return 0;
    const std::string_view linha(reinterpret_cast<const char*>(dados) + 1, tamanho - 1);
    try {
        switch (dados[0] % 5) {
            case 0: {
                mk::MestreAntigo m;
                mk::lerLinhaMestre(linha, m);
                FonteZero fonte;
                mk::aplicarRegraMestre(m, fonte);
                break;
            }
            case 1: {
                mk::DestinatarioAntigo d;
                mk::lerLinhaDestinatario(linha, d);
                (void)mk::procurarMunicipio(d.Municipio);
                break;
            }
            case 2: {
                mk::ItemAntigo i;
                mk::lerLinhaItem(linha, i);
                break;
            }
            case 3: {
                mk::ControleAntigo c;
                mk::lerLinhaControle(linha, c);
                break;
            }
            default:
                ini(std::string(linha));
                break;
        }
    } catch (const mk::ConversionError&) {
        // a refused line is the expected outcome for most inputs
    }
    return 0;
}
