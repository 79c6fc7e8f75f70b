#pragma once
// Writer of the Convênio ICMS 115/03 master, item and recipient files (old layout before
// January 2017, new layout from then). Texts are single-byte Windows-1252.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/Currency.h"
#include "util/DateTime.h"

namespace mk {

// Value holder whose assignment goes through a check or adjustment; reads like a plain field.
// The check throws mk::Error and leaves the previous value in place.
template <class T, T (*Ajustar)(const T&)>
class TPropriedade {
public:
    TPropriedade() = default;
    TPropriedade& operator=(const T& valor) { valor_ = Ajustar(valor); return *this; }
    operator const T&() const { return valor_; }
    const T& get() const { return valor_; }
    friend bool operator==(const TPropriedade& a, const T& b) { return a.valor_ == b; }
private:
    T valor_{};
};

enum TStatusArquivoConv115 { scv115Normal, scv115Substituto };

// Situation of a document or item; written as "N", "S", "R", "C".
enum class TSituacaoConv115 : int { Normal = 0, Cancelado = 1, Substituido = 2, Complementar = 3 };

enum class TTipoUtilizacaoConv115 : int {
    SemClassificacao = 0, Telefonia = 1, ComunicacaoDados = 2, TVAssinatura = 3,
    ProvimentoInternet = 4, Multimidia = 5, Outros = 6
};

// Class of consumption (old layout).
enum class TClasseConsumoConv115 : int {
    SemClassificacao = 0, ComercialIndustrial = 1, PoderPublico = 2, ResidencialPessoaFisica = 3,
    Publico = 4, SemiPublico = 5, Outros = 6
};

// Subscriber type (new layout); value 9 is written "99".
enum class TTipoAssinanteConv115 : int {
    SemClassificacao = 0, Comercial = 1, Industrial = 2, ResidencialPessoaFisica = 3,
    ProdutoRural = 4, OrgaoPublicoEstadual = 5, PrestadorTelecom = 6,
    MissoesDiplomaticas = 7, Igrejas = 8, Outros = 9
};

// Type of exemption or base reduction, 0 to 8; value 8 is written "99".
enum class TTipoIsencaoConv115 : int {
    Tipo0 = 0, Tipo1, Tipo2, Tipo3, Tipo4, Tipo5, Tipo6, Tipo7, Tipo8
};

// Descriptions kept for the values, and the situation code of the records.
std::string Descricao(TSituacaoConv115 v);
std::string Descricao(TTipoUtilizacaoConv115 v);
std::string Descricao(TClasseConsumoConv115 v);
std::string Descricao(TTipoAssinanteConv115 v);
std::string CodigoSituacao(TSituacaoConv115 v);   // "N", "S", "R", "C"
// True for the 91 accepted item classifications ("0101" ... "1199").
bool ClassificacaoValida(const std::string& codigo);

namespace conv115 {
// Checks behind the validated assignments (throw mk::Error with the refusal message).
TTipoUtilizacaoConv115 ChecarTipoUtilizacao(const TTipoUtilizacaoConv115& v);
TTipoAssinanteConv115 ChecarTipoAssinante(const TTipoAssinanteConv115& v);
std::string ChecarCNPJCPF(const std::string& v);
std::string ChecarClassificacao(const std::string& v);
std::string IncluirBarra(const std::string& pasta);
}  // namespace conv115

// Record text and its authentication code (32 upper-case hexadecimal digits). Carriage returns
// and line feeds of the text are written as spaces, so every record stays on one line.
struct TConvenio115AssinaturaMD5 {
    std::string Registro;
    std::string MD5;
    std::string Linha() const { return Registro + MD5; }
};
TConvenio115AssinaturaMD5 AssinarRegistro(std::string registro);

// Document authentication code over the record's formatted fields: CNPJ/CPF (14 digits), number
// (9), total, ICMS base and ICMS (12 each); documents issued from 2017-01-01 on add the issue date
// (yyyymmdd) and the issuer's CNPJ (14 digits), empty for earlier documents.
std::string CodigoAutenticacao(std::string_view cnpjcpf, std::string_view numero, std::string_view total,
                               std::string_view bcicms, std::string_view icms, std::string_view data,
                               std::string_view cnpjEmitente);

struct TConvenio115Responsavel {
    std::string Nome;
    std::string Cargo;
    std::string EMail;
};

struct TConvenio115Destinatario {
    // Refused with "CNPJ/CPF: <valor> inválido" when the check digits fail; stored as given.
    TPropriedade<std::string, conv115::ChecarCNPJCPF> CNPJCPF;
    std::string IE;
    std::string RazaoSocial;
    std::string Logradouro;
    std::string Numero;
    std::string Complemento;
    std::string UF;
    std::string CEP;
    std::string Bairro;
    std::string Municipio;
    std::string Telefone;
    std::string CodigoAssinante;
    std::string CodigoMunicipio;   // seven digits, written unchanged; seven blanks when empty
};

struct TConvenio115Item {
    // Copied at generation.
    std::string CNPJCPF;
    std::string UF;
    DateTime DataEmissao;
    int Modelo = 0;
    std::string Serie;
    int64_t Numero = 0;
    TClasseConsumoConv115 ClasseConsumo = TClasseConsumoConv115::SemClassificacao;
    TTipoUtilizacaoConv115 TipoUtilizacao = TTipoUtilizacaoConv115::SemClassificacao;

    std::string CFOP;
    int Ordem = 0;
    std::string CodigoServico;
    std::string DescricaoServico;
    // Refused with "Classificação do ítem inválida" outside the accepted list.
    TPropriedade<std::string, conv115::ChecarClassificacao> CodigoClassificacao;
    std::string Unidade;
    Currency QuantidadeContratada;
    Currency QuantidadePrestada;
    Currency QuantidadeFaturada;
    Currency Total;
    Currency Desconto;
    Currency Acrescimos;
    Currency BCICMS;
    Currency ICMS;
    Currency OperacoesIsentas;
    Currency OutrosValores;
    Currency AliquotaICMS;
    TSituacaoConv115 Situacao = TSituacaoConv115::Normal;
    std::string AnoMesApuracao;   // four characters (yymm), written unchanged
    std::string NumeroContrato;
    double Tarifa = 0.0;
    Currency AliquotaPIS;
    Currency PIS;
    Currency AliquotaCOFINS;
    Currency COFINS;
    bool DescontoJudicial = false;
    TTipoIsencaoConv115 TipoIsencao = TTipoIsencaoConv115::Tipo0;
};

// Owning list; Add creates, appends and returns a new element.
template <class T>
class TConvenio115Lista {
public:
    TConvenio115Lista() = default;
    TConvenio115Lista(const TConvenio115Lista&) = delete;
    TConvenio115Lista& operator=(const TConvenio115Lista&) = delete;

    T& Add() { itens_.push_back(std::make_unique<T>()); return *itens_.back(); }
    void Clear() { itens_.clear(); }
    int Count() const { return static_cast<int>(itens_.size()); }
    bool empty() const { return itens_.empty(); }
    T& operator[](int i) { return *itens_.at(static_cast<size_t>(i)); }
    const T& operator[](int i) const { return *itens_.at(static_cast<size_t>(i)); }

    struct iterator {
        typename std::vector<std::unique_ptr<T>>::const_iterator it;
        T& operator*() const { return **it; }
        T* operator->() const { return it->get(); }
        iterator& operator++() { ++it; return *this; }
        bool operator==(const iterator& o) const { return it == o.it; }
    };
    iterator begin() const { return {itens_.begin()}; }
    iterator end() const { return {itens_.end()}; }

    // Raw access for reordering.
    std::vector<std::unique_ptr<T>>& itens() { return itens_; }

private:
    std::vector<std::unique_ptr<T>> itens_;
};

using TConvenio115Items = TConvenio115Lista<TConvenio115Item>;

struct TConvenio115Mestre {
    int Modelo = 0;                 // overwritten at generation
    std::string Serie;              // overwritten at generation
    std::string CnpjEmitente;       // overwritten at generation
    TClasseConsumoConv115 ClasseConsumo = TClasseConsumoConv115::SemClassificacao;
    // Refused with "Tipo de utilização inválido!" for 0 (and values outside the list).
    TPropriedade<TTipoUtilizacaoConv115, conv115::ChecarTipoUtilizacao> TipoUtilizacao;
    DateTime DataEmissao;
    int64_t Numero = 0;
    Currency ValorTotal;
    Currency BCICMS;
    Currency ICMS;
    Currency OperacoesIsentas;
    Currency OutrosValores;
    TSituacaoConv115 Situacao = TSituacaoConv115::Normal;
    std::string AnoMesApuracao;     // four characters (yymm), written unchanged
    std::string TerminalTelefonico;
    std::string UFTerminal;
    int64_t ReferenciaItem = 0;     // set at generation
    int TipoDocumento = 0;          // written plus one
    // Refused with "Tipo de assinante inválido!" for 0 (and values outside the list).
    TPropriedade<TTipoAssinanteConv115, conv115::ChecarTipoAssinante> TipoAssinante;
    std::string TerminalPrincipal;
    std::string NumeroFatura;
    std::string InformacoesAdicionais;
    TConvenio115Destinatario Destinatario;
    TConvenio115Items Itens;
};

using TConvenio115Mestres = TConvenio115Lista<TConvenio115Mestre>;

enum class TLayoutConv115 { Antigo, Novo };

class TConvenio115Gravacao;

class TConvenio115 {
public:
    TConvenio115() = default;
    TConvenio115(const TConvenio115&) = delete;
    TConvenio115& operator=(const TConvenio115&) = delete;

    std::string Versao() const { return "0.1.0.0"; }

    // Assigning a folder appends "/" when missing (an empty text stays empty).
    TPropriedade<std::string, conv115::IncluirBarra> SalvarEm;
    std::string UF;
    int Modelo = 0;
    std::string Serie;
    int Ano = 0;
    int Mes = 0;
    std::string CnpjEmitente;
    TStatusArquivoConv115 Status = scv115Normal;
    TConvenio115Responsavel Responsavel;    // carried for callers; not written
    int NumeroArquivoSubstituido = 1;
    bool Ordernar = false;

    TConvenio115Mestres Mestre;

    // Old layout when Ano + Mes ("yyyymm") is below "201701" as text.
    TLayoutConv115 Layout() const;
    // Whether uf is one of the 27 state codes ("AC" ... "TO", upper case).
    static bool UFValida(const std::string& uf);

    // File names ("RJ0011210NM.001" ...), without the folder.
    std::string NomeArquivoMestre() const;
    std::string NomeArquivoItem() const;
    std::string NomeArquivoDestinatario() const;

    // Validates, completes and writes the three files. Throws mk::Error with the validation
    // messages, mk::FileError when the files cannot be written. Either all three files are
    // written or the folder is left as it was.
    void Gerar();

    // The check of one master done by Gerar (mk::Error with its message).
    void ValidarMestre(const TConvenio115Mestre& m) const;
    // The completion of one master done by Gerar: the component's model, series and issuer, the
    // first-item reference taken from proximoItem (advanced by the number of items), and the
    // fields copied into its items.
    void CompletarMestre(TConvenio115Mestre& m, int64_t& proximoItem) const;

    // Record texts (without the code) in the current layout, for the completed documents.
    std::string RegistroMestre(const TConvenio115Mestre& m) const;
    std::string RegistroItem(const TConvenio115Item& i) const;
    std::string RegistroDestinatario(const TConvenio115Mestre& m) const;
    // Document authentication code of a master.
    static std::string AutenticacaoDocumento(const TConvenio115Mestre& m);

private:
    friend class TConvenio115Gravacao;
    class Digest;
    std::string nomeArquivo(char tipo) const;
    void registroMestre(std::string& r, const TConvenio115Mestre& m, bool novo, Digest& md5) const;
    void registroItem(std::string& r, const TConvenio115Item& i, bool novo) const;
    void registroDestinatario(std::string& r, const TConvenio115Mestre& m, bool novo) const;
    static char* autenticacaoDocumento(char* p, const TConvenio115Mestre& m, Digest& md5);
};

// Writes a delivery document by document, so that the caller need not keep the documents: each
// master is validated, completed and its records written as it is given; only the running item
// reference is kept. Concluir puts the three files in place together; a failure, or destroying
// the object before Concluir, leaves the folder as it was. The component must outlive it and its
// delivery parameters must not change meanwhile.
class TConvenio115Gravacao {
public:
    // Fails with "Pasta não informada para gravar os arquivos!" without a folder, with mk::Error
    // when UF is not a state code or the series would put a file elsewhere (nothing is created
    // then), with mk::FileError when the files cannot be created. The files are created with
    // mode 0640 (less the umask).
    explicit TConvenio115Gravacao(const TConvenio115& convenio);
    ~TConvenio115Gravacao();
    TConvenio115Gravacao(const TConvenio115Gravacao&) = delete;
    TConvenio115Gravacao& operator=(const TConvenio115Gravacao&) = delete;

    // Validates (Gerar's messages), completes and writes one document, in the order given
    // (sorting by number needs every document: with Ordernar set, use Gerar).
    void Gravar(TConvenio115Mestre& m);
    // Writes a document already completed, as it stands.
    void Escrever(const TConvenio115Mestre& m);
    // "Nenhum registro Mestre informado!" when no document was written; otherwise the three
    // files are put in place under their names.
    void Concluir();

    int64_t Documentos() const;
    int64_t Itens() const;

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

}  // namespace mk
