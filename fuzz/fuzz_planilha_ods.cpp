// Fuzz target: the .ods reader. The input is content.xml.
#include "fuzz_planilha_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static const std::string arquivo = fuzz::temporario("/dev/shm/mk_fuzz_ods_XXXXXX");
    // The input becomes the XML itself and is zipped here, so mutations reach the parser instead
    // of breaking the zip structure or its checksums.
    fuzz::gravarZip(arquivo, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                              {"content.xml", std::string(reinterpret_cast<const char*>(dados), tamanho)}});
    fuzz::lerComoOPrograma(arquivo, mk::leitor::lerOds);
    return 0;
}
