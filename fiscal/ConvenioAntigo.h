#pragma once
// Rows of an old-layout Convênio 115 delivery (master, recipient, item and control files)
// and the readers of their fixed-width lines. Texts are Windows-1252.
#include <cstdint>
#include <string>
#include <string_view>

#include "util/Currency.h"
#include "fiscal/Aleatorio.h"
#include "util/DateTime.h"

namespace mk {

// One line of the master file (tblMestre).
struct MestreAntigo {
    int ID = 0;                              // line number, from 1
    std::string CNPJCPF;                     // digits of 1-14
    std::string IE;                          // 15-28
    std::string RazaoSocial;                 // 29-63
    std::string UF;                          // 64-65
    int TipoAssinante = 0;                   // 66
    int TipoUtilizacao = 0;                  // 67
    int GrupoTensao = 0;                     // 68-69
    std::string IdentificacaoAssinante;      // 70-81
    DateTime DataEmissao;                    // 82-89 (yyyymmdd)
    int Modelo = 0;                          // 90-91
    std::string Serie;                       // 92-94
    int64_t Numero = 0;                      // 95-103
    std::string AutenticacaoDigitalDocumento;// 104-135
    Currency ValorTotal, BCICMS, ICMS, OperacoesIsentas, OutrosValores;  // 136-195, in cents
    std::string SituacaoDocumento;           // 196
    int AnoMes = 0;                          // 197-200
    int64_t ItemNF = 0;                      // 201-209
    std::string TerminalTelefonico;          // 210-221
    std::string AutenticacaoDigital;         // 227-258
};

// One line of the recipient file (tblDestinatario).
struct DestinatarioAntigo {
    int Mestre = 0;                          // line number, from 1
    std::string CNPJCPF;                     // 1-14
    std::string IE;                          // 15-28
    std::string RazaoSocial;                 // 29-63
    std::string Logradouro;                  // 64-108
    int64_t Numero = 0;                      // 109-113; 0 when not a number
    std::string Complemento;                 // 114-128
    int64_t CEP = 0;                         // 129-136
    std::string Bairro;                      // 137-151
    std::string Municipio;                   // 152-181
    std::string UF;                          // 182-183
    std::string TelefoneContato;             // 184-195, the integer as text; empty when blank
    std::string CodigoAssinante;             // 196-207
    std::string TerminalTelefonico;          // 208-219
    std::string UFHabilitacao;               // 220-221
    std::string AutenticacaoDigital;         // 227-258
};

// One line of the item file (tblItem).
struct ItemAntigo {
    int Mestre = 0;                          // line number, from 1
    std::string CNPJCPF;                     // 1-14
    std::string UF;                          // 15-16
    int TipoAssinante = 0;                   // 17
    int TipoUtilizacao = 0;                  // 18
    int GrupoTensao = 0;                     // 19-20
    DateTime Emissao;                        // 21-28 (yyyymmdd)
    std::string Modelo;                      // 29-30
    std::string Serie;                       // 31-33
    int64_t Numero = 0;                      // 34-42
    int CFOP = 0;                            // 43-46
    int Item = 0;                            // 47-49
    std::string CodigoServico;               // 50-59
    std::string DescricaoServico;            // 60-99
    int CodigoClassificacao = 0;             // 100-103
    std::string Unidade;                     // 104-109
    double QuantidadeContratada = 0;         // 110-120, in thousandths
    double QuantidadePrestada = 0;           // 121-131, in thousandths
    Currency Total, Desconto, Acrescimos, BCICMS, ICMS, OperacoesIsentas, OutrosValores;  // 132-208, in cents
    Currency AliquotaICMS;                   // 209-212, in hundredths
    std::string Situacao;                    // 213
    std::string AnoMesApuracao;              // 214-217
    std::string AutenticacaoDigital;         // 223-254
};

// First line of the control file (tblControle).
struct ControleAntigo {
    std::string CNPJ;                        // 1-18
    std::string IE;                          // 19-33
    std::string RazaoSocial;                 // 34-83
    std::string Endereco;                    // 84-133
    std::string CEP;                         // 134-142
    std::string Bairro;                      // 143-172
    std::string Municipio;                   // 173-202
    std::string UF;                          // 203-204
    std::string Responsavel;                 // 205-234
    std::string Cargo;                       // 235-254
    std::string Telefone;                    // 255-266
    std::string EMail;                       // 267-306
    DateTime DataEmissao;                    // 321-328 (yyyymmdd)
    std::string AutenticacaoDigital;         // 766-797
};

// Lengths of the old-layout lines; a shorter line is incomplete, a longer one is another layout.
inline constexpr size_t kTamanhoLinhaMestre = 258;
inline constexpr size_t kTamanhoLinhaDestinatario = 258;
inline constexpr size_t kTamanhoLinhaItem = 254;
// The control line must reach its date of issue; the later text fields may be short.
inline constexpr size_t kTamanhoMinimoLinhaControle = 328;

// Readers of one line (without its line end). They fill every field and throw ConversionError
// with a Portuguese text naming the field and its positions when the line is incomplete or an
// integer or date field does not convert. The row number fields (ID, Mestre) are the caller's.
void lerLinhaMestre(std::string_view linha, MestreAntigo& m);
void lerLinhaDestinatario(std::string_view linha, DestinatarioAntigo& d);
void lerLinhaItem(std::string_view linha, ItemAntigo& i);
void lerLinhaControle(std::string_view linha, ControleAntigo& c);
// The two halves of lerLinhaItem, for callers that keep the numbers of a line apart: the text
// fields (only the line length can fail) and the integer, date and amount fields.
void lerTextosLinhaItem(std::string_view linha, ItemAntigo& i);
void lerNumerosLinhaItem(std::string_view linha, ItemAntigo& i);

// The master rule applied to every loaded master row: a 14-character CNPJCPF that begins with
// "000" holds a CPF (kept as its last 11 digits, IE cleared, subscriber type 3); otherwise a CNPJ
// (subscriber type 1) whose empty or all-zero IE gets the digits 1 to 9 in a random order; any
// other IE, a blank one included, stays as it stands.
void aplicarRegraMestre(MestreAntigo& m, FonteAleatoria& fonte);
// True when the IE is empty or only "0" characters (taken as it stands: a blank is not a zero).
bool ieVaziaOuZeros(const std::string& ie);

// Writers of old-layout lines (record text plus its MD5 code), the inverse of the readers.
// The synthetic deliveries of the tests and of the benchmark are made with them.
std::string linhaMestreAntigo(const MestreAntigo& m);
std::string linhaDestinatarioAntigo(const DestinatarioAntigo& d);
std::string linhaItemAntigo(const ItemAntigo& i);
std::string linhaControleAntigo(const ControleAntigo& c);

}  // namespace mk
