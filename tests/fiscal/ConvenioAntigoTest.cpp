// Readers of the old-layout lines and the master rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ConvenioTestes.h"
#include "convenio115/Documentos.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk {
namespace {

using teste::FonteSequencia;

// Reads one master line whose parts are joined in position order, so a part of the wrong width
// would shift all the later ones. The fields then come back in two ways: text keeps its padding
// blanks, while numbers, dates and amounts are converted.
TEST(ConvenioAntigo, MasterLineFieldsByPosition) {
    // Built by hand from the positions, not by the fixture writer.
    std::string l;
    l += "00012345678909";                       // 1-14
    l += "ISENTO        ";                       // 15-28
    // W turns the UTF-8 literal into Windows-1252, one byte per character. "José da Silva" is then
    // 13 bytes, and 13 + 22 gives the 35 of the field; left in UTF-8, the accent would take two
    // bytes and push the rest one position to the right.
    l += mk::W("José da Silva") + std::string(22, ' ');   // 29-63
    l += "ES";                                   // 64-65
    l += "3";                                    // 66
    l += "4";                                    // 67
    // This group and the blanks at 222-226 are here to hold the width; none of the expectations
    // below looks at them.
    l += "00";                                   // 68-69
    l += "CLI000000042";                         // 70-81
    l += "20170131";                             // 82-89
    l += "21";                                   // 90-91
    l += "  1";                                  // 92-94
    l += "000012345";                            // 95-103
    l += std::string(32, 'D');                   // 104-135
    l += "000000012345";                         // 136-147 -> 123,45
    l += "000000010000";                         // 148-159
    l += "000000002500";                         // 160-171
    l += "000000000100";                         // 172-183
    // The smallest amount the field can hold: the last two digits are cents, so a final 1 reads as
    // 0,01.
    l += "000000000001";                         // 184-195
    l += "N";                                    // 196
    l += "1701";                                 // 197-200
    l += "000000007";                            // 201-209
    l += "2733221100  ";                         // 210-221
    l += "     ";                                // 222-226
    l += std::string(32, 'F');                   // 227-258
    // A fatal check, because reading a line of the wrong total length would fail with an error
    // that hides which part above is wrong.
    ASSERT_EQ(l.size(), kTamanhoLinhaMestre);

    MestreAntigo m;
    lerLinhaMestre(l, m);
    EXPECT_EQ(m.CNPJCPF, "00012345678909");
    EXPECT_EQ(m.IE, "ISENTO        ");
    // The 22 blanks are part of the expected value: the reader cuts text fields but does not trim
    // them, so trimming is left to whoever uses the row.
    EXPECT_EQ(m.RazaoSocial, mk::W("José da Silva") + std::string(22, ' '));
    EXPECT_EQ(m.UF, "ES");
    EXPECT_EQ(m.TipoAssinante, 3);
    EXPECT_EQ(m.TipoUtilizacao, 4);
    EXPECT_EQ(m.IdentificacaoAssinante, "CLI000000042");
    EXPECT_EQ(m.DataEmissao, DateTime::ofDate(2017, 1, 31));
    // The model is a number in the master row; the item row holds the same "21" as text.
    EXPECT_EQ(m.Modelo, 21);
    EXPECT_EQ(m.Serie, "  1");
    EXPECT_EQ(m.Numero, 12345);
    EXPECT_EQ(m.AutenticacaoDigitalDocumento, std::string(32, 'D'));
    // The amount has no separator in the line: "000000012345" is 12345 cents, which is 123,45.
    EXPECT_EQ(m.ValorTotal, Currency::parse("123,45"));
    EXPECT_EQ(m.BCICMS, Currency::fromInt(100));
    EXPECT_EQ(m.ICMS, Currency::fromInt(25));
    EXPECT_EQ(m.OperacoesIsentas, Currency::fromInt(1));
    EXPECT_EQ(m.OutrosValores, Currency::parse("0,01"));
    EXPECT_EQ(m.SituacaoDocumento, "N");
    // Year and month stay together as one integer, so "1701" is January 2017 and not a date value.
    EXPECT_EQ(m.AnoMes, 1701);
    EXPECT_EQ(m.ItemNF, 7);
    EXPECT_EQ(m.TerminalTelefonico, "2733221100  ");
    EXPECT_EQ(m.AutenticacaoDigital, std::string(32, 'F'));
}

// A fixed-width line built by hand, field by field from the layout table: each field starts
// where the previous one ended and has the width of its positions.
class LinhaManual {
public:
    // Appends one field and checks it against the 1-based positions of the layout. After campo(1,
    // 14, ...) the line has 14 characters, so the next field must start at 15; a field from 15 to
    // 28 must bring 28 - 15 + 1 = 14 characters.
    LinhaManual& campo(size_t inicio, size_t fim, const std::string& texto) {
        // EXPECT and not ASSERT: a fatal check returns without a value, which a method returning a
        // reference cannot do. The position in the message tells which field of the chain failed.
        EXPECT_EQ(inicio, l_.size() + 1) << "field " << inicio << "-" << fim;
        EXPECT_EQ(texto.size(), fim - inicio + 1) << "field " << inicio << "-" << fim;
        // The text is added even when its width is wrong, so the start check of the following
        // field fails as well.
        l_ += texto;
        return *this;
    }
    // Gives a reference into this object. The tests call it on a temporary, so they must copy the
    // result into their own string before the statement ends.
    const std::string& str() const { return l_; }

private:
    std::string l_;
};
// Pads with blanks on the right up to n bytes. s must not be longer than n, since the subtraction
// is unsigned and would wrap to a huge count. Accented text has to go through W first, or its
// UTF-8 bytes would be counted and the field would come out short of characters.
std::string preencher(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

// Reads a recipient line whose positions were each checked while it was built. Neighbouring fields
// hold different values, so a reader that is off by one position gives a visible difference.
TEST(ConvenioAntigo, RecipientLineFieldsByPosition) {
    const std::string l = LinhaManual()
                              .campo(1, 14, "12345678000195")
                              .campo(15, 28, "ISENTO        ")
                              .campo(29, 63, preencher(W("José da Conceição"), 35))
                              .campo(64, 108, preencher(W("Rua São João"), 45))
                              .campo(109, 113, "00012")
                              .campo(114, 128, preencher(W("Apto Ç"), 15))
                              .campo(129, 136, "29055130")
                              .campo(137, 151, preencher("Centro", 15))
                              .campo(152, 181, preencher(W("Vitória"), 30))
                              .campo(182, 183, "ES")
                              .campo(184, 195, "002733221100")
                              .campo(196, 207, "000123      ")
                              .campo(208, 219, "2733445566  ")
                              .campo(220, 221, "RJ")
                              .campo(222, 226, "     ")
                              .campo(227, 258, std::string(32, 'E'))
                              .str();
    ASSERT_EQ(l.size(), kTamanhoLinhaDestinatario);
    DestinatarioAntigo d;
    lerLinhaDestinatario(l, d);
    EXPECT_EQ(d.CNPJCPF, "12345678000195");
    EXPECT_EQ(d.IE, "ISENTO        ");
    EXPECT_EQ(d.RazaoSocial, preencher(W("José da Conceição"), 35));
    EXPECT_EQ(d.Logradouro, preencher(W("Rua São João"), 45));
    // The house number is numeric and loses its zeros: "00012" gives 12.
    EXPECT_EQ(d.Numero, 12);
    EXPECT_EQ(d.Complemento, preencher(W("Apto Ç"), 15));
    // Here the postal code is eight digits read as an integer; in the control line it is text with
    // a dash.
    EXPECT_EQ(d.CEP, 29055130);
    EXPECT_EQ(d.Bairro, preencher("Centro", 15));
    EXPECT_EQ(d.Municipio, preencher(W("Vitória"), 30));
    EXPECT_EQ(d.UF, "ES");
    // The contact phone is filled with zeros on the left, and the reader drops them:
    // "002733221100" becomes "2733221100". The terminal phone two fields later is plain text and
    // keeps its trailing blanks.
    EXPECT_EQ(d.TelefoneContato, "2733221100");
    EXPECT_EQ(d.CodigoAssinante, "000123      ");
    EXPECT_EQ(d.TerminalTelefonico, "2733445566  ");
    EXPECT_EQ(d.UFHabilitacao, "RJ");
    EXPECT_EQ(d.AutenticacaoDigital, std::string(32, 'E'));
}

// Reads an item line and pins the scale of its numbers: three implied decimals for quantities, two
// for amounts and for the tax rate.
TEST(ConvenioAntigo, ItemLineFieldsByPosition) {
    const std::string l = LinhaManual()
                              .campo(1, 14, "12345678000195")
                              .campo(15, 16, "ES")
                              .campo(17, 17, "1")
                              .campo(18, 18, "4")
                              .campo(19, 20, "02")
                              .campo(21, 28, "20170115")
                              .campo(29, 30, "21")
                              .campo(31, 33, "  1")
                              .campo(34, 42, "000000077")
                              .campo(43, 46, "5307")
                              .campo(47, 49, "009")
                              .campo(50, 59, "S9        ")
                              .campo(60, 99, preencher(W("Serviço 9"), 40))
                              .campo(100, 103, "0104")
                              .campo(104, 109, "UN    ")
                              .campo(110, 120, "00000001500")
                              .campo(121, 131, "00000002250")
                              .campo(132, 142, "00000123456")
                              .campo(143, 153, "00000000100")
                              .campo(154, 164, "00000000200")
                              .campo(165, 175, "00000074074")
                              .campo(176, 186, "00000018519")
                              .campo(187, 197, "00000000300")
                              .campo(198, 208, "00000000400")
                              .campo(209, 212, "2500")
                              .campo(213, 213, "C")
                              .campo(214, 217, "1612")
                              .campo(218, 222, "     ")
                              .campo(223, 254, std::string(32, 'C'))
                              .str();
    ASSERT_EQ(l.size(), kTamanhoLinhaItem);
    ItemAntigo i;
    lerLinhaItem(l, i);
    EXPECT_EQ(i.CNPJCPF, "12345678000195");
    EXPECT_EQ(i.UF, "ES");
    EXPECT_EQ(i.TipoAssinante, 1);
    EXPECT_EQ(i.TipoUtilizacao, 4);
    EXPECT_EQ(i.GrupoTensao, 2);
    EXPECT_EQ(i.Emissao, DateTime::ofDate(2017, 1, 15));
    // Text here, although the master row holds the model as an integer.
    EXPECT_EQ(i.Modelo, "21");
    EXPECT_EQ(i.Serie, "  1");
    EXPECT_EQ(i.Numero, 77);
    EXPECT_EQ(i.CFOP, 5307);
    EXPECT_EQ(i.Item, 9);
    EXPECT_EQ(i.CodigoServico, "S9        ");
    EXPECT_EQ(i.DescricaoServico, preencher(W("Serviço 9"), 40));
    EXPECT_EQ(i.CodigoClassificacao, 104);
    EXPECT_EQ(i.Unidade, "UN    ");
    // Quantities are in thousandths: "00000001500" is 1500 / 1000 = 1.5, and "00000002250" is
    // 2.25.
    EXPECT_DOUBLE_EQ(i.QuantidadeContratada, 1.5);
    EXPECT_DOUBLE_EQ(i.QuantidadePrestada, 2.25);
    // Amounts in item lines have 11 digits, one less than in the master line, with the same two
    // decimals: "00000123456" is 1234,56.
    EXPECT_EQ(i.Total, Currency::parse("1234,56"));
    EXPECT_EQ(i.Desconto, Currency::fromInt(1));
    EXPECT_EQ(i.Acrescimos, Currency::fromInt(2));
    EXPECT_EQ(i.BCICMS, Currency::parse("740,74"));
    // The figures agree with each other: 25% of 740,74 is 185,185, rounded to 185,19.
    EXPECT_EQ(i.ICMS, Currency::parse("185,19"));
    EXPECT_EQ(i.OperacoesIsentas, Currency::fromInt(3));
    EXPECT_EQ(i.OutrosValores, Currency::fromInt(4));
    // The rate has two implied decimals too, so "2500" is 25 and not 2500.
    EXPECT_EQ(i.AliquotaICMS, Currency::fromInt(25));
    EXPECT_EQ(i.Situacao, "C");
    // Kept as text. December 2016 differs on purpose from the emission date in January 2017, so a
    // reference derived from that date would be noticed.
    EXPECT_EQ(i.AnoMesApuracao, "1612");
    EXPECT_EQ(i.AutenticacaoDigital, std::string(32, 'C'));
}

// Reads a complete control line of 797 characters. The document, postal code and phone stay as
// text with their punctuation and blanks; the emission date at 321-328 is the one field that is
// converted.
TEST(ConvenioAntigo, ControlLineFieldsByPosition) {
    const std::string l = LinhaManual()
                              .campo(1, 18, "11.222.333/0001-81")
                              .campo(19, 33, "082345679      ")
                              .campo(34, 83, preencher(W("Televisão a Cabo Ltda"), 50))
                              .campo(84, 133, preencher(W("Avenida Vitória, 100"), 50))
                              .campo(134, 142, "29055-130")
                              .campo(143, 172, preencher("Centro", 30))
                              .campo(173, 202, preencher(W("Vitória"), 30))
                              .campo(203, 204, "RJ")
                              .campo(205, 234, preencher(W("Fábio Gonçalves"), 30))
                              .campo(235, 254, preencher("Contador", 20))
                              .campo(255, 266, "2733334444  ")
                              .campo(267, 306, preencher("fiscal@example.com.br", 40))
                              .campo(307, 320, "20991231235959")   // not read: a date here must not be taken
                              .campo(321, 328, "20170305")
                              .campo(329, 765, std::string(437, ' '))
                              .campo(766, 797, std::string(32, 'A'))
                              .str();
    // 765 characters up to the end of the blank stretch, plus 32 for the code at 766-797.
    ASSERT_EQ(l.size(), 797u);
    ControleAntigo c;
    lerLinhaControle(l, c);
    EXPECT_EQ(c.CNPJ, "11.222.333/0001-81");
    EXPECT_EQ(c.IE, "082345679      ");
    EXPECT_EQ(c.RazaoSocial, preencher(W("Televisão a Cabo Ltda"), 50));
    EXPECT_EQ(c.Endereco, preencher(W("Avenida Vitória, 100"), 50));
    EXPECT_EQ(c.CEP, "29055-130");
    EXPECT_EQ(c.Bairro, preencher("Centro", 30));
    EXPECT_EQ(c.Municipio, preencher(W("Vitória"), 30));
    EXPECT_EQ(c.UF, "RJ");
    EXPECT_EQ(c.Responsavel, preencher(W("Fábio Gonçalves"), 30));
    EXPECT_EQ(c.Cargo, preencher("Contador", 20));
    EXPECT_EQ(c.Telefone, "2733334444  ");
    EXPECT_EQ(c.EMail, preencher("fiscal@example.com.br", 40));
    // Must be the date at 321-328. The 14 digits just before it begin with a valid date of 2099,
    // so a reader that starts too early gives a wrong year and not an error.
    EXPECT_EQ(c.DataEmissao, DateTime::ofDate(2017, 3, 5));
    EXPECT_EQ(c.AutenticacaoDigital, std::string(32, 'A'));
}

// The writers of the fixtures, read back by the readers checked above.
TEST(ConvenioAntigo, RecipientItemAndControlRoundTrip) {
    // The fixture supplies the row; the document and the complement are replaced so that they can
    // be told from its default values.
    DestinatarioAntigo d = teste::destinatarioFixo(W("Vitória"), "2733221100");
    d.CNPJCPF = "12345678000195";
    d.Complemento = W("Apto Ç");
    DestinatarioAntigo d2;
    const std::string ld = linhaDestinatarioAntigo(d);
    ASSERT_EQ(ld.size(), kTamanhoLinhaDestinatario);
    lerLinhaDestinatario(ld, d2);
    EXPECT_EQ(d2.CNPJCPF, "12345678000195");
    // The writer pads the street to its 45 positions, so the value is trimmed before it is
    // compared with the unpadded original.
    EXPECT_EQ(trim(d2.Logradouro), W("Rua São João"));
    EXPECT_EQ(d2.Numero, 12);
    EXPECT_EQ(trim(d2.Complemento), W("Apto Ç"));
    EXPECT_EQ(d2.CEP, 29055130);
    EXPECT_EQ(trim(d2.Municipio), W("Vitória"));
    // Seven bytes of the name and 23 blanks: the padding survives the reading, and the accented
    // letter counts as one.
    EXPECT_EQ(d2.Municipio.size(), 30u);
    EXPECT_EQ(d2.TelefoneContato, "2733221100");
    EXPECT_EQ(d2.CodigoAssinante, "000123      ");
    // Compared with the line itself, so the test needs no fixed code. Offset 226 is position 227,
    // as substr counts from 0 and the layout from 1.
    EXPECT_EQ(d2.AutenticacaoDigital, ld.substr(226, 32));

    // The recipient's number is 0 when not a number; a blank phone is empty.
    std::string semNumero = ld;
    // Offset 108 is position 109, the house number, and offset 183 below is position 184, the
    // contact phone. Both replacements keep the width, so the other fields stay in place.
    semNumero.replace(108, 5, "S/N  ");
    semNumero.replace(183, 12, std::string(12, ' '));
    lerLinhaDestinatario(semNumero, d2);
    // d2 still held 12 and a phone from the first reading, so the reader has to overwrite both
    // fields and not just skip what it cannot use.
    EXPECT_EQ(d2.Numero, 0);
    EXPECT_EQ(d2.TelefoneContato, "");

    // Document 77, item 9 and a total of 123456 cents, which must come back as 1234,56.
    ItemAntigo i = teste::itemFixo(77, 9, 123456);
    ItemAntigo i2;
    const std::string li = linhaItemAntigo(i);
    ASSERT_EQ(li.size(), kTamanhoLinhaItem);
    lerLinhaItem(li, i2);
    EXPECT_EQ(i2.Numero, 77);
    EXPECT_EQ(i2.Item, 9);
    EXPECT_EQ(i2.CFOP, 5307);
    EXPECT_EQ(i2.Emissao, DateTime::ofDate(2017, 1, 15));
    EXPECT_EQ(i2.Modelo, "21");
    EXPECT_EQ(i2.Total, Currency::parse("1234,56"));
    EXPECT_EQ(i2.AliquotaICMS, Currency::fromInt(25));
    EXPECT_DOUBLE_EQ(i2.QuantidadeContratada, 1.5);
    EXPECT_DOUBLE_EQ(i2.QuantidadePrestada, 2.25);
    EXPECT_EQ(i2.CodigoClassificacao, 104);
    EXPECT_EQ(i2.AnoMesApuracao, "1701");
    // Checks the line without the reader, so that a writer and a reader that are wrong in the same
    // way cannot hide each other.
    EXPECT_EQ(li.substr(212, 5), "N1701");   // situation and reference at 213-217

    const ControleAntigo c = teste::controleFixo(2017, 3);
    const std::string lc = linhaControleAntigo(c);
    ASSERT_EQ(lc.size(), 797u);
    // The fixture takes day 5 of the month given, here March 2017.
    EXPECT_EQ(lc.substr(320, 8), "20170305");
    ControleAntigo c2;
    lerLinhaControle(lc, c2);
    EXPECT_EQ(c2.CNPJ, "11.222.333/0001-81");
    EXPECT_EQ(c2.UF, "RJ");
    EXPECT_EQ(trim(c2.Responsavel), W("Fábio Gonçalves"));
    EXPECT_EQ(trim(c2.EMail), "fiscal@example.com.br");
    EXPECT_EQ(c2.DataEmissao, DateTime::ofDate(2017, 3, 5));
    EXPECT_EQ(c2.AutenticacaoDigital, lc.substr(765, 32));
    // A control line that stops after its date still loads.
    lerLinhaControle(lc.substr(0, 328), c2);
    EXPECT_EQ(c2.DataEmissao, DateTime::ofDate(2017, 3, 5));
    // The line ends at 328, before the code at 766. c2 still held the 32 characters of the full
    // line, so an empty value shows that the reader cleared the field.
    EXPECT_EQ(c2.AutenticacaoDigital, "");
}

// Takes one valid line of each kind, spoils one thing per case, and expects a ConversionError that
// tells the field and its 1-based positions, or the length found and the length expected.
TEST(ConvenioAntigo, BadLinesNameTheFieldAndPositions) {
    const std::string mestre = linhaMestreAntigo(teste::mestreFixo(5, "12345678000195"));
    const std::string item = linhaItemAntigo(teste::itemFixo(5));
    const std::string destinatario = linhaDestinatarioAntigo(teste::destinatarioFixo());
    const std::string controle = linhaControleAntigo(teste::controleFixo());
    // Overwrites from a 1-based position with a text of the same length as the part removed. The
    // line keeps its width, so it passes the length check and the error comes from the field. The
    // line is taken by value, leaving the valid original for the next case.
    auto trocar = [](std::string l, size_t pos, const std::string& por) { return l.replace(pos - 1, por.size(), por); };

    struct Caso {
        const char* nome;
        char tipo;   // M, D, I, C
        std::string linha;
        // Written in UTF-8 and converted when it is compared, because the messages themselves are
        // in Windows-1252.
        std::string trecho;   // expected in the message
    };
    // Lengths are refused in both directions: 258 + 167 = 425 is a new-layout record, and 254 + 1
    // + 254 = 509 is two items joined by a lone CR. A control line needs 328 characters, up to the
    // end of its date, and not 797. "20170231" has eight digits but is no day of the calendar. A
    // blank voltage group is an error, unlike the recipient's house number.
    const std::vector<Caso> casos = {
        {"master short", 'M', mestre.substr(0, 200), "Linha incompleta: 200 caracteres, esperados 258."},
        {"master empty", 'M', "", "Linha incompleta: 0 caracteres, esperados 258."},
        {"master number", 'M', trocar(mestre, 95, "00001234X"), "Campo Numero (posições 95 a 103): '00001234X'"},
        {"master date", 'M', trocar(mestre, 82, "20170231"), "Campo DataEmissao (posições 82 a 89): '20170231' não é uma data válida."},
        {"master date text", 'M', trocar(mestre, 82, "2017-1-1"), "DataEmissao"},
        {"master type", 'M', trocar(mestre, 67, "X"), "Campo TipoUtilizacao (posições 67 a 67): 'X' não é um valor inteiro válido."},
        {"master amount", 'M', trocar(mestre, 136, "       1,00 "), "Campo ValorTotal (posições 136 a 147)"},
        {"master blank group", 'M', trocar(mestre, 68, "  "), "Campo GrupoTensao"},
        {"master of the new layout", 'M', mestre + std::string(167, ' '), "Linha com 425 caracteres, esperados 258: o arquivo não está no leiaute antigo."},
        {"two items without a line end", 'I', item + "\r" + item, "Linha com 509 caracteres, esperados 254"},
        {"recipient short", 'D', destinatario.substr(0, 257), "esperados 258"},
        {"recipient CEP", 'D', trocar(destinatario, 129, "29.055-1"), "Campo CEP (posições 129 a 136)"},
        {"recipient phone", 'D', trocar(destinatario, 184, "(27)3322-110"), "Campo TelefoneContato (posições 184 a 195)"},
        {"item short", 'I', item.substr(0, 253), "esperados 254"},
        {"item CFOP", 'I', trocar(item, 43, "53O7"), "Campo CFOP (posições 43 a 46): '53O7'"},
        {"item quantity", 'I', trocar(item, 110, "-----------"), "Campo QuantidadeContratada (posições 110 a 120)"},
        {"item rate", 'I', trocar(item, 209, "25,0"), "Campo AliquotaICMS (posições 209 a 212)"},
        {"item date", 'I', trocar(item, 21, "20161301"), "Campo Emissao (posições 21 a 28)"},
        {"control short", 'C', controle.substr(0, 327), "esperados 328"},
        {"control date", 'C', trocar(controle, 321, "2017AB01"), "Campo DataEmissao (posições 321 a 328)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            MestreAntigo m;
            DestinatarioAntigo d;
            ItemAntigo i;
            ControleAntigo r;
            // One fresh row of each kind is declared above, and the letter picks the reader; the
            // default branch serves 'C'.
            switch (c.tipo) {
                case 'M': lerLinhaMestre(c.linha, m); break;
                case 'D': lerLinhaDestinatario(c.linha, d); break;
                case 'I': lerLinhaItem(c.linha, i); break;
                default: lerLinhaControle(c.linha, r); break;
            }
            // Reached when the reader throws nothing. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "accepted";
        } catch (const ConversionError& e) {
            // The fragment goes to Windows-1252 for the search, and the whole message back to
            // UTF-8 for the output, so that accents are readable in the test log.
            EXPECT_NE(std::string(e.what()).find(W(c.trecho)), std::string::npos) << win1252ToUtf8(e.what());
        }
    }
}

// Numbers may have blanks on the left, and an amount may carry a minus sign in its first position.
TEST(ConvenioAntigo, SignsAndBlanksAroundNumbers) {
    std::string l = linhaMestreAntigo(teste::mestreFixo(5, "12345678000195"));
    // Offset 94 is position 95, the number. Nine characters replace nine, and the three leading
    // blanks are ignored.
    l.replace(94, 9, "   000042");
    // The sign uses one of the 12 positions and leaves 11 digits: 1000 cents with a minus is
    // -10,00.
    l.replace(135, 12, "-00000001000");
    MestreAntigo m;
    lerLinhaMestre(l, m);
    EXPECT_EQ(m.Numero, 42);
    EXPECT_EQ(m.ValorTotal, Currency::fromInt(-10));
}

// Pins what happens to document, state registration and subscriber type after a master line is
// read. In these cases a CPF stored in 14 positions loses its three zeros, its registration is
// emptied and the type becomes 3. A CNPJ sets the type to 1, and its registration is replaced when
// it is empty or 14 zeros. A document of another length changes nothing.
TEST(ConvenioAntigo, MasterRule) {
    const std::string cpf = teste::cpfValido(1);
    const std::string cnpj = teste::cnpjValido(1);
    struct Caso {
        const char* nome;
        std::string documento, ie;
        // In the CPF and CNPJ cases the type read differs from the one expected, so leaving it
        // untouched cannot pass.
        int tipoLido;
        std::string documentoEsperado, ieEsperada;
        int tipoEsperado;
    };
    // FonteSequencia{0} arranges "123456789" as "234567891".
    const std::vector<Caso> casos = {
        {"CPF held as 000 + 11 digits", "000" + cpf, "ISENTO        ", 1, cpf, "", 3},
        {"CNPJ with 14 zeros IE", cnpj, "00000000000000", 3, cnpj, "234567891", 1},
        {"CNPJ with empty IE", cnpj, "", 3, cnpj, "234567891", 1},
        {"CNPJ with blank IE keeps it", cnpj, "              ", 3, cnpj, "              ", 1},
        {"CNPJ with a zero and blanks keeps it", cnpj, "0             ", 0, cnpj, "0             ", 1},
        {"CNPJ with ISENTO keeps it", cnpj, "ISENTO        ", 3, cnpj, "ISENTO        ", 1},
        {"CNPJ with an IE keeps it", cnpj, "0823456790    ", 3, cnpj, "0823456790    ", 1},
        {"short document keeps the type", cpf, "ISENTO", 4, cpf, "ISENTO", 4},
        {"empty document keeps the type", "", "", 0, "", "", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MestreAntigo m;
        m.CNPJCPF = c.documento;
        m.IE = c.ie;
        m.TipoAssinante = c.tipoLido;
        // With the single value 0 each draw gives 0, so the arrangement is the same in each case
        // and can be written in the table.
        FonteSequencia fonte({0});
        aplicarRegraMestre(m, fonte);
        EXPECT_EQ(m.CNPJCPF, c.documentoEsperado);
        EXPECT_EQ(m.IE, c.ieEsperada);
        EXPECT_EQ(m.TipoAssinante, c.tipoEsperado);
    }
}

// The order of the digits is free, but each of 1 to 9 must appear once.
TEST(ConvenioAntigo, RandomIeIsAnArrangementOfOneToNine) {
    for (unsigned semente : {1u, 2u, 7u, 100u}) {
        // Three values per seed, used in turn: seed 2 gives 2, 7 and 19, each reduced to the range
        // asked for. This runs the shuffle through different swaps while staying repeatable.
        FonteSequencia fonte({semente, semente * 3 + 1, semente * 7 + 5});
        const std::string ie = embaralhar("123456789", fonte);
        std::string ordenada = ie;
        std::sort(ordenada.begin(), ordenada.end());
        // Sorting undoes any arrangement. A repeated or lost digit would leave a different string.
        EXPECT_EQ(ordenada, "123456789") << ie;
    }
    // The default source cannot be predicted, so the test asks just for more than one result in
    // 20. Nine digits have 362880 arrangements, so 20 equal ones would point to a source that does
    // not vary.
    auto padrao = fonteAleatoriaPadrao();
    std::set<std::string> vistas;
    for (int k = 0; k < 20; ++k) vistas.insert(embaralhar("123456789", *padrao));
    EXPECT_GT(vistas.size(), 1u);
}

// Other tests expect valid documents to pass unchanged and invalid ones to be replaced, so a
// fixture with wrong check digits would make them fail for the wrong reason.
TEST(ConvenioAntigo, FixtureDocumentsAreValid) {
    // The fixtures' check digits agree with the writer's validator.
    for (int n = 0; n < 50; ++n) {
        EXPECT_TRUE(ValidarCPF(teste::cpfValido(n))) << n;
        EXPECT_TRUE(ValidarCNPJ(teste::cnpjValido(n))) << n;
    }
    // The two replacement documents must be valid as well, since the conversion checks them before
    // it writes.
    EXPECT_TRUE(ValidarCPF(teste::kCpfSubstituto));
    EXPECT_TRUE(ValidarCNPJ(teste::kCnpjSubstituto));
}

}  // namespace
}  // namespace mk
