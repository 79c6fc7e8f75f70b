#pragma once
// Conversion of an old-layout Convênio 115 delivery (master, recipient, item and control files)
// into the layout in force from January 2017, and the delivery's identification INI file.
// No database and no GUI: the window and the command line talk to it through TelaConverterConvenio.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "convenio115/Convenio115.h"
#include "db/FrontEnd.h"
#include "fiscal/Aleatorio.h"
#include "fiscal/ConvenioAntigo.h"

namespace mk {

class Settings;

// What the conversion asks of its window (texts in Windows-1252).
class TelaConverterConvenio {
public:
    virtual ~TelaConverterConvenio() = default;
    virtual void progresso(const std::string& texto) = 0;        // lblProgresso
    virtual void barraMaximo(int maximo) = 0;                    // ProgressBar
    virtual void barraPosicao(int posicao) = 0;
    virtual void registrar(const std::string& linha) = 0;         // notes on the data (log line)
    virtual void mensagem(BoxKind tipo, const std::string& texto) = 0;
    virtual void repintar() = 0;                                  // let the window process pending messages
    virtual void botoesAlterados() = 0;                           // estadoBotoes() changed
};

// Enabled state of the window's buttons.
struct EstadoBotoesConvenio {
    bool carregar = true;        // btnCarregar
    bool gerar = false;          // btnGerar
    bool identificacao = false;  // btnIdentificacao
    bool operator==(const EstadoBotoesConvenio&) const = default;
};

// The replacement CPF and CNPJ for recipients whose document fails the check digits.
class DocumentosSubstitutos {
public:
    virtual ~DocumentosSubstitutos() = default;
    virtual std::string cpfSubstituto() const = 0;
    virtual std::string cnpjSubstituto() const = 0;
};

// Fixed values (command line, tests).
class DocumentosSubstitutosFixos : public DocumentosSubstitutos {
public:
    DocumentosSubstitutosFixos(std::string cpf, std::string cnpj) : cpf_(std::move(cpf)), cnpj_(std::move(cnpj)) {}
    std::string cpfSubstituto() const override { return cpf_; }
    std::string cnpjSubstituto() const override { return cnpj_; }

private:
    std::string cpf_, cnpj_;
};

// The values of the program's settings "cpf_substituto" and "cnpj_substituto"
// (environment MARROWKITE_CPF_SUBSTITUTO / MARROWKITE_CNPJ_SUBSTITUTO first).
class DocumentosSubstitutosSettings : public DocumentosSubstitutos {
public:
    static constexpr const char* kCpf = "cpf_substituto";
    static constexpr const char* kCnpj = "cnpj_substituto";
    explicit DocumentosSubstitutosSettings(const Settings& settings) : settings_(settings) {}
    std::string cpfSubstituto() const override;
    std::string cnpjSubstituto() const override;

private:
    const Settings& settings_;
};

// One entry of the municipality table.
struct MunicipioConvenio {
    const char* chave;     // accents removed, upper case
    const char* codigo;    // seven-digit municipality code
    std::string nome;      // name written (Windows-1252)
    const char* ddd;       // area code
};
// Looks the loaded town up (accents removed, upper-cased, trimmed); nullptr outside the table.
const MunicipioConvenio* procurarMunicipio(const std::string& municipio);

// Paths of the files of a delivery, from the chosen master file ("...NM.001").
struct ArquivosConvenio {
    std::filesystem::path mestre, destinatario, item, controle;
    static ArquivosConvenio de(const std::filesystem::path& mestre);
};

// Rows of a loaded file. The rows are kept as their fixed-width lines and read again when asked
// for (with the row number, and for masters what the master rule changed).
template <class Linha>
class TabelaCarregada {
public:
    TabelaCarregada(size_t n, std::function<Linha(size_t)> ler) : n_(n), ler_(std::move(ler)) {}
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    Linha operator[](size_t k) const { return ler_(k); }

private:
    size_t n_;
    std::function<Linha(size_t)> ler_;
};

class ConverterConvenio {
public:
    ConverterConvenio(TelaConverterConvenio& tela, const DocumentosSubstitutos& substitutos,
                      std::unique_ptr<FonteAleatoria> fonte = nullptr);

    // btnCarregarClick after the file was chosen. False (message shown) when loading stopped.
    bool carregar(const std::filesystem::path& arquivoMestre);
    // btnGerarClick. False (message shown) when nothing was written.
    bool gerar();
    // btnIdentificacaoClick after the file was chosen.
    bool gerarIdentificacao(const std::filesystem::path& arquivo);

    // Throwing forms of the above (mk::Error with the Portuguese message).
    void carregarOuFalhar(const std::filesystem::path& arquivoMestre);
    void gerarOuFalhar();
    void gerarIdentificacaoOuFalhar(const std::filesystem::path& arquivo);

    const EstadoBotoesConvenio& estadoBotoes() const { return botoes_; }
    // Folder of the chosen master file (initial folder of the save dialog).
    std::filesystem::path pastaMestre() const { return arquivos_.mestre.parent_path(); }
    static constexpr const char* kNomeIdentificacao = "identifica\xE7\xE3o.ini";

    TabelaCarregada<MestreAntigo> mestres() const;
    TabelaCarregada<DestinatarioAntigo> destinatarios() const;
    TabelaCarregada<ItemAntigo> itens() const;
    const std::optional<ControleAntigo>& controle() const { return controle_; }
    // The writer with the delivery parameters of the last generation. The documents are written
    // as they are made and not kept: its list of masters stays empty.
    const TConvenio115& convenio() const { return convenio_; }
    // Documents written by the last generation (0 when it failed).
    size_t documentosGerados() const { return documentosGerados_; }
    // Paths of the files written by the last generation.
    std::vector<std::filesystem::path> arquivosGerados() const;

private:
    struct Linhas;
    // Reads a file into t, showing the progress: each line that ler(linha, n) accepts is kept, and
    // what ler throws stops the loading with the file, line and reason.
    template <class Ler>
    void carregarLinhas(Linhas& t, const std::filesystem::path& caminho, const char* nome, Ler&& ler);
    void carregarMestre(const std::filesystem::path& caminho);
    void carregarDestinatario(const std::filesystem::path& caminho);
    void carregarItem(const std::filesystem::path& caminho);
    void carregarControle(const std::filesystem::path& caminho);
    void prepararConvenio();
    void preencherDestinatario(const MestreAntigo& m, TConvenio115Mestre& nota, std::string& ddd);
    void alterarBotoes(bool gerar, bool identificacao);
    MestreAntigo mestre(size_t k) const;
    DestinatarioAntigo destinatario(size_t k) const;
    ItemAntigo item(size_t k) const;
    void lerItem(size_t k, ItemAntigo& i) const;
    void lerMestre(size_t k, MestreAntigo& m) const;
    void lerDestinatario(size_t k, DestinatarioAntigo& d) const;

    // Lines of one file, all of the same length: the file as read, and where each line checked
    // so far starts.
    struct Linhas {
        size_t tamanho = 1;
        std::unique_ptr<char[]> texto;
        std::vector<size_t> inicio;
        size_t size() const { return inicio.size(); }
        std::string_view operator[](size_t k) const { return std::string_view(texto.get() + inicio[k], tamanho); }
        void limpar(size_t novoTamanho) {
            tamanho = novoTamanho;
            texto.reset();
            std::vector<size_t>().swap(inicio);
        }
        void adotar(std::unique_ptr<char[]> t, size_t linhas) {
            texto = std::move(t);
            inicio.reserve(linhas);
        }
    };
    // The numbers of an item line, read once at loading (every field of ItemAntigo that is not a text).
    struct NumerosItem {
        int TipoAssinante = 0, TipoUtilizacao = 0, GrupoTensao = 0, CFOP = 0, Item = 0, CodigoClassificacao = 0;
        DateTime Emissao;
        int64_t Numero = 0;
        double QuantidadeContratada = 0, QuantidadePrestada = 0;
        Currency Total, Desconto, Acrescimos, BCICMS, ICMS, OperacoesIsentas, OutrosValores, AliquotaICMS;
    };
    // What the master rule changed in a master row.
    struct RegraAplicada {
        std::string CNPJCPF, IE;
        int TipoAssinante = 0;
    };

    TelaConverterConvenio& tela_;
    const DocumentosSubstitutos& substitutos_;
    std::unique_ptr<FonteAleatoria> fonte_;
    EstadoBotoesConvenio botoes_;
    ArquivosConvenio arquivos_;
    Linhas mestres_, destinatarios_, itens_;
    std::vector<RegraAplicada> regras_;
    std::vector<NumerosItem> numerosItens_;
    size_t documentosGerados_ = 0;
    std::string textoProgresso_;          // progress text of the current row
    DestinatarioAntigo destinatarioLido_;  // recipient row of the document being made
    std::unordered_map<std::string, const MunicipioConvenio*> municipiosVistos_;   // of this generation
    std::optional<ControleAntigo> controle_;
    std::string cpfSubstituto_, cnpjSubstituto_;
    TConvenio115 convenio_;
};

}  // namespace mk
