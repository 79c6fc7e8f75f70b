// Fuzz target: the .xlsx reader. Input parts: sheet, shared strings, styles, workbook.
#include "fuzz_planilha_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static const std::string arquivo = fuzz::temporario("/dev/shm/mk_fuzz_xlsx_XXXXXX");
    // The result has exactly four strings, empty where the input had no such part, so the indexes
    // below are valid for any input.
    const auto p = fuzz::partes(dados, tamanho, 4);
    // With no workbook part, a minimal one is used. Its rId1 leads through the fixed relationships
    // to worksheets/sheet1.xml, so an input holding just a sheet still makes a linked package.
    fuzz::gravarZip(arquivo,
                    {{"[Content_Types].xml", "<Types/>"},
                     {"xl/workbook.xml", p[3].empty() ? "<workbook><sheets><sheet r:id=\"rId1\" xmlns:r=\"r\"/></sheets></workbook>"
                                                      : p[3]},
                     {"xl/_rels/workbook.xml.rels",
                      "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                      "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                      "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>"},
                     {"xl/worksheets/sheet1.xml", p[0]},
                     {"xl/sharedStrings.xml", p[1]},
                     {"xl/styles.xml", p[2]}});
    fuzz::lerComoOPrograma(arquivo, mk::leitor::lerXlsx);
    return 0;
}
