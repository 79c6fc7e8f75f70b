/*
 * Loads the fixed-width master, recipient and item files of a delivery, with a control file if
 * there is one, and writes the delivery anew through TConvenio115. Loading keeps each file's text
 * in memory with the start of every line, plus the item numbers and the outcome of the master
 * rule, so rows are rebuilt on demand. Generation pairs a master with the recipient line at the
 * same position and with the items of the same document number, then makes, checks and writes one
 * document at a time. Loading has to succeed first: botoes_ carries that rule, and the throwing
 * methods test it.
 */
#include "fiscal/ConverterConvenio.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "convenio115/Documentos.h"
#include "db/Settings.h"
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/IniFile.h"
#include "util/Text.h"

namespace mk {

namespace fs = std::filesystem;

// ---- settings ----

std::string DocumentosSubstitutosSettings::cpfSubstituto() const { return trim(settings_.valueOrEmpty(kCpf)); }
// Trimming makes a value of blanks only count as empty, which gerarOuFalhar refuses as not
// configured.
std::string DocumentosSubstitutosSettings::cnpjSubstituto() const { return trim(settings_.valueOrEmpty(kCnpj)); }

// ---- municipalities ----

namespace {

// Keys must be written as procurarMunicipio normalizes its input: no accents, upper case. Two keys
// may lead to the same town, as the two spellings of Nova Friburgo do. The table is built once and
// never changes, so pointers to its entries stay good for the whole run; municipiosVistos_ keeps
// such pointers.
const std::vector<MunicipioConvenio>& municipios() {
    static const std::vector<MunicipioConvenio> tabela = {
        {"COLATINA", "3201506", "Colatina", "27"},
        {"GUARAPARI", "3202405", "Guarapari", "27"},
        {"LINHARES", "3203205", "Linhares", "27"},
        {"NOVA FIRBURGO", "3303401", "Nova Friburgo", "22"},
        {"NOVA FRIBURGO", "3303401", "Nova Friburgo", "22"},
        {"PETROPOLIS", "3303906", W("Petrópolis"), "24"},
        {"SAO MATEUS", "3204906", W("São Mateus"), "27"},
        {"TERESOPOLIS", "3305802", W("Teresópolis"), "21"},
        {"VITORIA", "3205309", W("Vitória"), "27"},
        {"BARRA DE SAO FRANCISCO", "3200904", W("Barra de São Francisco"), "27"},
        {"SERRA", "3205002", "Serra", "27"},
        {"ITAPERUNA", "3302205", "Itaperuna", "22"},
        {"LAURO DE FREITAS", "2919207", "Lauro de Freitas", "71"},
    };
    return tabela;
}

std::string nativoParaTexto(const fs::path& p) { return utf8ToWin1252(p.string()); }

// The progress text "<prefixo><atual>/<total>", made for every row into a reused text.
const std::string& formatar(std::string& texto, std::string_view prefixo, size_t atual, size_t total) {
    // Two 64-bit numbers of at most 20 digits and the slash take 41 characters, so 48 are enough.
    // to_chars writes no terminator, hence the length taken from p.
    char b[48];
    char* p = std::to_chars(b, b + 20, atual).ptr;
    *p++ = '/';
    p = std::to_chars(p, b + sizeof b, total).ptr;
    // assign and append reuse the room texto already has, so a row normally costs no allocation.
    texto.assign(prefixo);
    texto.append(b, static_cast<size_t>(p - b));
    return texto;
}

// Memory of many megabytes filled at once goes in pages of 2 MB where the system offers them, so
// that filling it does not fault on every 4 KB page.
void paginasGrandes(const void* inicio, size_t tamanho) {
    constexpr uintptr_t kPagina = uintptr_t(2) << 20;
    // The start is rounded up and the end down, so only whole pages inside the block are advised.
    // A block from 3 MB to 7 MB gives 4 MB to 6 MB, one page; a block that holds no whole page
    // gives no call. The result is ignored because the advice affects speed, not content.
    const uintptr_t de = (reinterpret_cast<uintptr_t>(inicio) + kPagina - 1) & ~(kPagina - 1);
    const uintptr_t ate = (reinterpret_cast<uintptr_t>(inicio) + tamanho) & ~(kPagina - 1);
    if (ate > de) ::madvise(reinterpret_cast<void*>(de), ate - de, MADV_HUGEPAGE);
}

char* novoTexto(size_t tamanho) {
    // new char[] leaves the bytes unset, so the pages are not touched before the advice is given.
    // The caller owns the block and must release it with delete[], as unique_ptr<char[]> does.
    char* p = new char[tamanho];
    paginasGrandes(p, tamanho);
    return p;
}

// A file read whole, and its lines (LF or CR LF; a last line end adds no line).
class ArquivoLinhas {
public:
    ArquivoLinhas(const fs::path& caminho, const std::string& nome) : caminho_(caminho), nome_(nome) {
        std::error_code ec;
        // With the error_code form a path that cannot be examined gives false instead of a
        // filesystem exception, so it ends in the same message as a missing file.
        if (!fs::is_regular_file(caminho, ec))
            throw FileError(W("Arquivo ") + nome + W(" não encontrado:\r") + nativoParaTexto(caminho));
        ler();
        // The progress bar needs the number of lines first.
        const char* t = texto_.get();
        // "a\nb" has one line end and an open last line, so 2 lines; "a\nb\n" has two line ends
        // and also gives 2. Only a file of zero bytes counts 0 and is refused below, so whoever
        // holds an ArquivoLinhas has at least one line to read.
        for (const char* p = t; (p = static_cast<const char*>(std::memchr(p, '\n', tamanho_ - size_t(p - t)))); ++p)
            ++total_;
        if (tamanho_ > 0 && t[tamanho_ - 1] != '\n') ++total_;
        if (total_ == 0)
            throw FileError(W("O arquivo ") + nome + W(" está vazio:\r") + nativoParaTexto(caminho));
    }

    size_t total() const { return total_; }
    // Start of the text: a line's place in the file is its data() less this.
    const char* inicio() const { return base_; }
    // The text, to be kept by the caller; the lines given by proxima stay where they are.
    std::unique_ptr<char[]> soltar() { return std::move(texto_); }

    // The next line without its end; false after the last one.
    bool proxima(std::string_view& linha) {
        if (pos_ >= tamanho_) return false;
        const char* p = base_ + pos_;
        const void* nl = std::memchr(p, '\n', tamanho_ - pos_);
        const size_t tam = nl ? static_cast<size_t>(static_cast<const char*>(nl) - p) : tamanho_ - pos_;
        // Steps over the line end too. When the last line has none, pos_ ends one past tamanho_,
        // which is why the test above uses >= and not ==.
        pos_ += tam + 1;
        linha = std::string_view(p, tam);
        // Takes off a single CR, so a line measures the same with LF and with CR LF. The buffer
        // itself is not changed.
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        return true;
    }

private:
    // The whole file, in one buffer of its size (a file that grows meanwhile is read to its end).
    void ler() {
        const int fd = ::open(caminho_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) falhaLeitura();
        struct stat st {};
        // The size is only a first guess: when it is unknown or 0 the buffer starts with one byte
        // and the loop below makes it grow.
        size_t capacidade = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
        texto_.reset(novoTexto(capacidade + 1));
        ++capacidade;   // one more byte to see the end of the file in the same read
        for (;;) {
            // Growing has to come before the read: a read of zero bytes returns 0 and would be
            // taken for the end of the file. For a file of 1000 bytes the buffer has 1001, so
            // after the first 1000 there is still room for the read that returns 0, and nothing is
            // copied.
            if (tamanho_ == capacidade) {
                std::unique_ptr<char[]> maior(novoTexto(capacidade * 2));
                std::memcpy(maior.get(), texto_.get(), tamanho_);
                texto_ = std::move(maior);
                capacidade *= 2;
            }
            const ssize_t n = ::read(fd, texto_.get() + tamanho_, capacidade - tamanho_);
            // A read interrupted by a signal took nothing and is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            // The descriptor is a plain int that nothing closes by itself, so it is closed before
            // falhaLeitura throws.
            if (n < 0) {
                ::close(fd);
                falhaLeitura();
            }
            if (n == 0) break;
            tamanho_ += static_cast<size_t>(n);
        }
        ::close(fd);
        // Set only after the loop, because growing replaces the buffer.
        base_ = texto_.get();
    }

    [[noreturn]] void falhaLeitura() const {
        throw FileError(W("Não foi possível ler o arquivo ") + nome_ + ":\r" + nativoParaTexto(caminho_));
    }

    fs::path caminho_;
    std::string nome_;
    std::unique_ptr<char[]> texto_;
    const char* base_ = nullptr;   // the text, also once it was handed over
    size_t tamanho_ = 0, pos_ = 0;
    size_t total_ = 0;
};

// Currency::fromDouble of a loaded quantity, without its decimal text in the common case: a double
// that is exactly the nearest one to a number of thousandths below 10^15 has that number as its
// shortest decimal text, which fromDouble would round to the same four decimals.
Currency quantidade(double v) {
    // 1.234 gives 1234 thousandths, and 1234 / 1000 is the same double, so the raw value is 12340
    // ten-thousandths. 1.2345 does not survive the way back and goes to fromDouble. NaN and
    // infinity fail the comparison with 1e15, which also keeps the cast and the product within
    // int64_t.
    const double milesimos = std::nearbyint(v * 1000.0);
    if (std::fabs(milesimos) < 1e15 && milesimos / 1000.0 == v)
        return Currency::fromRaw(static_cast<int64_t>(milesimos) * 10);
    return Currency::fromDouble(v);
}

[[noreturn]] void erroLinha(const std::string& nome, const fs::path& caminho, size_t linha, const std::exception& e) {
    // Called from a catch block with a line number counted from 1. Whatever was thrown becomes a
    // ConversionError with the original text as its last line, so callers can no longer tell the
    // first type.
    throw ConversionError(W("Erro no arquivo ") + nome + ", linha " + std::to_string(linha) + ":\r" +
                          nativoParaTexto(caminho) + "\r" + e.what());
}

}  // namespace

const MunicipioConvenio* procurarMunicipio(const std::string& municipio) {
    // The comparison is exact after this: a town with accents and small letters, such as São
    // Mateus, becomes "SAO MATEUS" and finds code 3204906, while a different spelling needs a key
    // of its own in the table.
    const std::string chave = trim(upperCase(TirarAcentos(municipio)));
    for (const MunicipioConvenio& m : municipios())
        if (chave == m.chave) return &m;
    return nullptr;
}

ArquivosConvenio ArquivosConvenio::de(const fs::path& mestre) {
    const std::string s = mestre.string();
    ArquivosConvenio a;
    a.mestre = mestre;
    // The names differ only in the letters before the extension: "X/ESNM.001" gives "X/ESND.001",
    // "X/ESNI.001" and "X/ESNC.001". carregarOuFalhar checks the ending NM.001 before calling
    // this.
    a.destinatario = Substituir(s, "NM.", "ND.");
    a.item = Substituir(s, "NM.", "NI.");
    a.controle = Substituir(s, "NM.", "NC.");
    return a;
}

// ---- window logic ----

ConverterConvenio::ConverterConvenio(TelaConverterConvenio& tela, const DocumentosSubstitutos& substitutos,
                                     std::unique_ptr<FonteAleatoria> fonte)
    : tela_(tela), substitutos_(substitutos), fonte_(fonte ? std::move(fonte) : fonteAleatoriaPadrao()) {
    // tela_ and substitutos_ are references, so both objects must outlive the converter; a null
    // fonte is replaced by the default source. Ano and Mes stay 0 until prepararConvenio takes
    // them from the delivery.
    convenio_.Modelo = 21;
    convenio_.Serie = "001";
    convenio_.Ano = 0;
    convenio_.Mes = 0;
    convenio_.Status = scv115Normal;
    convenio_.NumeroArquivoSubstituido = 1;
    convenio_.Ordernar = false;
}

void ConverterConvenio::alterarBotoes(bool gerar, bool identificacao) {
    const EstadoBotoesConvenio novo{true, gerar, identificacao};
    // The window is told only of a real change, and after botoes_ is stored, so that it reads the
    // new state from estadoBotoes().
    if (novo == botoes_) return;
    botoes_ = novo;
    tela_.botoesAlterados();
}

bool ConverterConvenio::carregar(const fs::path& arquivoMestre) {
    try {
        carregarOuFalhar(arquivoMestre);
        return true;
    } catch (const std::exception& e) {
        // A failed load may leave some files already read in memory, but the buttons stay off and
        // generation refuses to start.
        tela_.mensagem(BoxKind::Error, e.what());
        return false;
    }
}

bool ConverterConvenio::gerar() {
    try {
        gerarOuFalhar();
        return true;
    } catch (const std::exception& e) {
        tela_.mensagem(BoxKind::Error, e.what());
        return false;
    }
}

bool ConverterConvenio::gerarIdentificacao(const fs::path& arquivo) {
    try {
        gerarIdentificacaoOuFalhar(arquivo);
        return true;
    } catch (const std::exception& e) {
        tela_.mensagem(BoxKind::Error, e.what());
        return false;
    }
}

void ConverterConvenio::carregarOuFalhar(const fs::path& arquivoMestre) {
    // Turned off before anything can throw and turned on only at the end, so a load that stops
    // halfway cannot be generated from.
    alterarBotoes(false, false);
    const std::string nome = arquivoMestre.filename().string();
    // The length is tested first because size() - 6 would wrap around for a shorter name. The
    // comparison is case-sensitive.
    if (nome.size() < 6 || nome.compare(nome.size() - 6, 6, "NM.001") != 0)
        throw FileError(W("O nome do arquivo Mestre deve terminar em NM.001:\r") + nativoParaTexto(arquivoMestre));
    arquivos_ = ArquivosConvenio::de(fs::absolute(arquivoMestre));

    // All rows go before the first file is read, so rows of two deliveries never mix. Each table
    // also gets its record length here, which Linhas needs to cut its lines. Swapping with an
    // empty vector gives the memory back, which clear() would not do.
    mestres_.limpar(kTamanhoLinhaMestre);
    destinatarios_.limpar(kTamanhoLinhaDestinatario);
    itens_.limpar(kTamanhoLinhaItem);
    std::vector<RegraAplicada>().swap(regras_);
    std::vector<NumerosItem>().swap(numerosItens_);
    carregarMestre(arquivos_.mestre);
    carregarDestinatario(arquivos_.destinatario);
    carregarItem(arquivos_.item);
    std::error_code ec;
    // The control file is optional: its absence is no error and leaves the identification button
    // off.
    const bool temControle = fs::exists(arquivos_.controle, ec);
    if (temControle) carregarControle(arquivos_.controle);

    alterarBotoes(true, temControle);
    tela_.progresso("Arquivos carregados com sucesso!");
    tela_.repintar();
}

template <class Ler>
void ConverterConvenio::carregarLinhas(Linhas& t, const fs::path& caminho, const char* nome, Ler&& ler) {
    ArquivoLinhas a(caminho, nome);
    const size_t total = a.total();
    tela_.barraMaximo(static_cast<int>(total));
    // The table takes the buffer before the lines are walked; a goes on reading through its plain
    // pointer into the same memory. This also reserves t.inicio, whose capacity the ler of masters
    // and items uses to size its own vector.
    t.adotar(a.soltar(), total);
    paginasGrandes(t.inicio.data(), t.inicio.capacity() * sizeof(size_t));
    const std::string prefixo = std::string("Carregando arquivo ") + nome + " - ";
    std::string_view linha;
    for (size_t n = 0; n < total && a.proxima(linha); ++n) {
        try {
            ler(linha, n);
        } catch (const std::exception& e) {
            erroLinha(nome, caminho, n + 1, e);
        }
        // Only the start is kept, and only after ler accepted the line, so size() counts checked
        // rows. With lines of 100 characters and CR LF the starts are 0, 102, 204. Linhas cuts
        // every row at the fixed tamanho, so ler must refuse a line of another length.
        t.inicio.push_back(static_cast<size_t>(linha.data() - a.inicio()));
        tela_.progresso(formatar(textoProgresso_, prefixo, n + 1, total));
        tela_.barraPosicao(static_cast<int>(n + 1));
        tela_.repintar();
    }
}

void ConverterConvenio::carregarMestre(const fs::path& caminho) {
    carregarLinhas(mestres_, caminho, "Mestre", [this](std::string_view linha, size_t n) {
        // Done inside the first call because the number of lines is not known before
        // carregarLinhas has opened the file. The advice on large pages only helps before the
        // vector is filled.
        if (n == 0) {   // room for every line
            regras_.reserve(mestres_.inicio.capacity());
            paginasGrandes(regras_.data(), regras_.capacity() * sizeof(regras_[0]));
        }
        MestreAntigo m;
        lerLinhaMestre(linha, m);
        m.ID = static_cast<int>(n + 1);
        // The rule gets the random source, so it runs once per master, here, and its outcome is
        // stored. Running it again on each reading could give the same document different data.
        aplicarRegraMestre(m, *fonte_);
        regras_.push_back({std::move(m.CNPJCPF), std::move(m.IE), m.TipoAssinante});
    });
}

void ConverterConvenio::carregarDestinatario(const fs::path& caminho) {
    carregarLinhas(destinatarios_, caminho, "Destinatario", [](std::string_view linha, size_t) {
        // Read only to check the line, then dropped; lerDestinatario reads it again when the row
        // is needed.
        DestinatarioAntigo d;
        lerLinhaDestinatario(linha, d);
    });
}

void ConverterConvenio::carregarItem(const fs::path& caminho) {
    carregarLinhas(itens_, caminho, "Item", [this](std::string_view linha, size_t n) {
        if (n == 0) {   // room for every line
            numerosItens_.reserve(itens_.inicio.capacity());
            paginasGrandes(numerosItens_.data(), numerosItens_.capacity() * sizeof(NumerosItem));
        }
        ItemAntigo i;   // only the numbers are read here: the texts are read again when generating
        lerNumerosLinhaItem(linha, i);
        // The values follow the order in which NumerosItem declares its fields. Many neighbours
        // share a type, so a swapped pair would compile and silently mix up the numbers. A new
        // field needs its place here, in the struct and in lerItem.
        numerosItens_.push_back({i.TipoAssinante, i.TipoUtilizacao, i.GrupoTensao, i.CFOP, i.Item,
                                 i.CodigoClassificacao, i.Emissao, i.Numero, i.QuantidadeContratada,
                                 i.QuantidadePrestada, i.Total, i.Desconto, i.Acrescimos, i.BCICMS, i.ICMS,
                                 i.OperacoesIsentas, i.OutrosValores, i.AliquotaICMS});
    });
}

// ---- loaded rows ----

MestreAntigo ConverterConvenio::mestre(size_t k) const {
    MestreAntigo m;
    lerMestre(k, m);
    return m;
}

void ConverterConvenio::lerMestre(size_t k, MestreAntigo& m) const {
    // The line is read first because it fills the three fields with the values of the file, which
    // the stored outcome of the rule then replaces. k counts from 0 and must be below
    // mestres_.size(): Linhas does not check it.
    lerLinhaMestre(mestres_[k], m);
    // The line number counted from 1; preencherDestinatario uses it to find the recipient line.
    m.ID = static_cast<int>(k + 1);
    const RegraAplicada& r = regras_.at(k);
    m.CNPJCPF = r.CNPJCPF;
    m.IE = r.IE;
    m.TipoAssinante = r.TipoAssinante;
}

DestinatarioAntigo ConverterConvenio::destinatario(size_t k) const {
    DestinatarioAntigo d;
    lerDestinatario(k, d);
    return d;
}

void ConverterConvenio::lerDestinatario(size_t k, DestinatarioAntigo& d) const {
    lerLinhaDestinatario(destinatarios_[k], d);
    d.Mestre = static_cast<int>(k + 1);
}

ItemAntigo ConverterConvenio::item(size_t k) const {
    ItemAntigo i;
    lerItem(k, i);
    return i;
}

void ConverterConvenio::lerItem(size_t k, ItemAntigo& i) const {
    // Texts come from the line and numbers from numerosItens_. The caller reuses i from row to
    // row, so a number not assigned below would keep the value of the previous item.
    lerTextosLinhaItem(itens_[k], i);
    // This is the item's own line number. Items are matched to masters by Numero, in
    // gerarOuFalhar.
    i.Mestre = static_cast<int>(k + 1);
    const NumerosItem& n = numerosItens_.at(k);
    i.TipoAssinante = n.TipoAssinante;
    i.TipoUtilizacao = n.TipoUtilizacao;
    i.GrupoTensao = n.GrupoTensao;
    i.Emissao = n.Emissao;
    i.Numero = n.Numero;
    i.CFOP = n.CFOP;
    i.Item = n.Item;
    i.CodigoClassificacao = n.CodigoClassificacao;
    i.QuantidadeContratada = n.QuantidadeContratada;
    i.QuantidadePrestada = n.QuantidadePrestada;
    i.Total = n.Total;
    i.Desconto = n.Desconto;
    i.Acrescimos = n.Acrescimos;
    i.BCICMS = n.BCICMS;
    i.ICMS = n.ICMS;
    i.OperacoesIsentas = n.OperacoesIsentas;
    i.OutrosValores = n.OutrosValores;
    i.AliquotaICMS = n.AliquotaICMS;
}

TabelaCarregada<MestreAntigo> ConverterConvenio::mestres() const {
    // The function captures this and builds a new row at each access, while the size is fixed now.
    // Such a table must not be used after the converter is gone or after another load; the same
    // holds for the two below.
    return {mestres_.size(), [this](size_t k) { return mestre(k); }};
}

TabelaCarregada<DestinatarioAntigo> ConverterConvenio::destinatarios() const {
    return {destinatarios_.size(), [this](size_t k) { return destinatario(k); }};
}

TabelaCarregada<ItemAntigo> ConverterConvenio::itens() const {
    return {itens_.size(), [this](size_t k) { return item(k); }};
}

void ConverterConvenio::carregarControle(const fs::path& caminho) {
    // Emptied first, and filled only once the line was read in full, so a failure here leaves no
    // control data behind.
    controle_.reset();
    ArquivoLinhas a(caminho, "Controle");
    std::string_view primeira;
    // Only the first line counts, and the constructor has already refused a file without one.
    a.proxima(primeira);
    ControleAntigo c;
    try {
        lerLinhaControle(primeira, c);
    } catch (const std::exception& e) {
        erroLinha("Controle", caminho, 1, e);
    }
    controle_ = std::move(c);
}

// ---- generation ----

void ConverterConvenio::prepararConvenio() {
    convenio_.Mestre.Clear();
    convenio_.SalvarEm = pastaMestre().string();
    convenio_.CnpjEmitente = controle_ ? SoNumeros(controle_->CNPJ) : std::string();
    convenio_.Modelo = 21;
    convenio_.Serie = "001";
    if (controle_) {
        convenio_.UF = controle_->UF;
        convenio_.Ano = AnoData(controle_->DataEmissao);
        convenio_.Mes = MesData(controle_->DataEmissao);
    } else {
        // Without control data the state is the first two characters of the master's file name:
        // "ES...NM.001" gives "ES". Year and month then come from the first master, so this needs
        // at least one loaded row, which gerarOuFalhar checks beforehand.
        convenio_.UF = nativoParaTexto(arquivos_.mestre.filename()).substr(0, 2);
        const MestreAntigo primeiro = mestre(0);
        convenio_.Ano = AnoData(primeiro.DataEmissao);
        convenio_.Mes = MesData(primeiro.DataEmissao);
    }
}

void ConverterConvenio::preencherDestinatario(const MestreAntigo& m, TConvenio115Mestre& nota, std::string& ddd) {
    TConvenio115Destinatario& dest = nota.Destinatario;
    // A function and not a string, so the text is built only for documents that need a note.
    const auto notaTexto = [&m] {
        return W("Nota Fiscal ") + std::to_string(m.Numero) + " (linha " + std::to_string(m.ID) + ")";
    };
    if (ValidarCNPJCPF(m.CNPJCPF)) {
        dest.CNPJCPF = m.CNPJCPF;
    } else {
        // The length tells which kind the refused document was meant to be: 11 characters get the
        // CPF, 14 the CNPJ, and an empty one the CPF.
        const std::string& substituto = m.CNPJCPF.size() < 12 ? cpfSubstituto_ : cnpjSubstituto_;
        tela_.registrar(notaTexto() + ": CNPJ/CPF '" + m.CNPJCPF + W("' inválido, substituído por ") + substituto);
        dest.CNPJCPF = substituto;
    }
    dest.IE = m.IE;

    // The recipient of a master is the recipient line of the same number; without it the fields
    // stay empty, and the phone rule still gives a number.
    const size_t linha = static_cast<size_t>(m.ID);
    std::string contato;
    // Zero is excluded because linha - 1 would wrap around; lerMestre numbers from 1.
    if (linha == 0 || linha > destinatarios_.size()) {
        tela_.registrar(notaTexto() + W(": sem linha no arquivo Destinatario"));
    } else {
        DestinatarioAntigo& d = destinatarioLido_;   // reused from one document to the next
        lerDestinatario(linha - 1, d);
        dest.RazaoSocial = trim(d.RazaoSocial);
        dest.Logradouro = trim(d.Logradouro);
        dest.Numero = std::to_string(d.Numero);
        dest.Complemento = trim(d.Complemento);
        dest.CEP = std::to_string(d.CEP);
        dest.Bairro = trim(d.Bairro);
        dest.UF = trim(d.UF);
        dest.CodigoAssinante = d.CodigoAssinante;
        contato = d.TelefoneContato;

        // Few towns, many recipients: each text of the file is looked up once.
        auto visto = municipiosVistos_.find(d.Municipio);
        if (visto == municipiosVistos_.end())
            visto = municipiosVistos_.emplace(d.Municipio, procurarMunicipio(d.Municipio)).first;
        if (const MunicipioConvenio* mun = visto->second) {
            dest.CodigoMunicipio = mun->codigo;
            dest.Municipio = mun->nome;
            // ddd belongs to the caller and is set only here, so it keeps the last area code found
            // while the towns that follow are not in the table.
            ddd = mun->ddd;
        } else {
            tela_.registrar(notaTexto() + W(": destinatário ") + trim(d.CodigoAssinante) + "/" + dest.RazaoSocial +
                            W(", município '") + trim(d.Municipio) +
                            W("' fora da tabela (corrija o município e converta de novo)"));
        }
    }

    std::string telefone = SoNumeros(contato);
    // An empty or all-zero phone is replaced before the length test, so the number made here can
    // get its area code too. With ddd "27", "33334444" becomes "2733334444", while a number that
    // already has 10 digits is left alone.
    if (ieVaziaOuZeros(telefone)) telefone = embaralhar("12345678", *fonte_);
    if (telefone.size() < 10) telefone = ddd + telefone;
    dest.Telefone = telefone;
}

void ConverterConvenio::gerarOuFalhar() {
    // The button state also serves as the proof that every file was loaded to its end.
    if (!botoes_.gerar || mestres_.size() == 0)
        throw Error(W("Carregue os arquivos antes de gerar."));

    // The replacement documents are checked before anything is built.
    cpfSubstituto_ = substitutos_.cpfSubstituto();
    cnpjSubstituto_ = substitutos_.cnpjSubstituto();
    if (cpfSubstituto_.empty() || cnpjSubstituto_.empty())
        throw Error(W("CPF e CNPJ substitutos não configurados (") + DocumentosSubstitutosSettings::kCpf + ", " +
                    DocumentosSubstitutosSettings::kCnpj + ").");
    // The digits are counted apart from the check, without punctuation, so that each setting
    // really holds its own kind: 11 for a CPF, 14 for a CNPJ.
    if (!ValidarCPF(cpfSubstituto_) || SoNumeros(cpfSubstituto_).size() != 11)
        throw Error(W("CPF substituto inválido nas configurações.\rCNPJ/CPF: ") + cpfSubstituto_ + W(" inválido"));
    if (!ValidarCNPJ(cnpjSubstituto_) || SoNumeros(cnpjSubstituto_).size() != 14)
        throw Error(W("CNPJ substituto inválido nas configurações.\rCNPJ/CPF: ") + cnpjSubstituto_ + W(" inválido"));

    const size_t total = mestres_.size();
    documentosGerados_ = 0;
    tela_.barraPosicao(0);
    tela_.barraMaximo(static_cast<int>(total));
    prepararConvenio();

    // Items of each document number, in file order: one pass to count, one to place.
    std::unordered_map<int64_t, std::pair<uint32_t, uint32_t>> faixa;   // number -> (start, count)
    faixa.reserve(total * 2);
    for (const NumerosItem& i : numerosItens_) ++faixa[i.Numero].second;
    uint32_t inicio = 0;
    // Turns the counts into starts and sets them back to zero, so the next pass can use each count
    // as its filling position and ends with the full count again. For items numbered 7, 9, 7 with
    // 7 visited first, the starts are 0 and 2 and ordem becomes 0, 2, 1. The order of the map does
    // not matter, since each number has its own range.
    for (auto& [numero, f] : faixa) {
        f.first = inicio;
        inicio += f.second;
        f.second = 0;
    }
    std::vector<uint32_t> ordem(numerosItens_.size());
    for (uint32_t k = 0; k < numerosItens_.size(); ++k) {
        auto& f = faixa[numerosItens_[k].Numero];
        ordem[f.first + f.second++] = k;
    }

    // Each document is written as soon as it is made. A refused assignment stops at once; the
    // writer's own checks report the first document that fails them once every document was made.
    TConvenio115Gravacao gravacao(convenio_);
    // Holds the first failed check. From then on nothing more is checked or written, but the
    // remaining documents are still made, so their notes appear and a refused assignment in one of
    // them still stops the run with its own message.
    std::optional<std::string> falhaValidacao;
    std::string ddd;
    ItemAntigo i;     // rows reused: their texts keep their room from one line to the next
    MestreAntigo m;
    municipiosVistos_.clear();
    for (size_t n = 0; n < total; ++n) {
        lerMestre(n, m);
        // A new object per document, so fields left unset, such as those of a missing recipient,
        // do not carry over from the previous one.
        TConvenio115Mestre nota;
        try {
            nota.DataEmissao = m.DataEmissao;
            nota.Numero = m.Numero;
            std::string anoMes = std::to_string(m.AnoMes);
            // Reading it as a number dropped the leading zeros: 905 becomes "0905".
            if (anoMes.size() < 4) anoMes.insert(0, 4 - anoMes.size(), '0');
            nota.AnoMesApuracao = anoMes;
            nota.ValorTotal = m.ValorTotal;
            nota.BCICMS = m.BCICMS;
            nota.ICMS = m.ICMS;
            nota.OutrosValores = m.OutrosValores;
            nota.Modelo = m.Modelo;
            nota.Serie = "001";
            // Worked out from total and base: 100.00 with a base of 60.00 gives 40.00. The items
            // below follow the same formula and do not use the value loaded for them.
            nota.OperacoesIsentas = m.ValorTotal - m.BCICMS;
            nota.TipoUtilizacao = static_cast<TTipoUtilizacaoConv115>(m.TipoUtilizacao);
            nota.TipoAssinante = static_cast<TTipoAssinanteConv115>(m.TipoAssinante);
            // Uses the subscriber type left by the master rule, which may differ from the one in
            // the line.
            nota.TipoDocumento = m.TipoAssinante == 3 ? 1 : 0;

            preencherDestinatario(m, nota, ddd);

            const auto f = faixa.find(m.Numero);
            if (f != faixa.end()) {
                // Depends on the master's utilization type alone. For types other than 3 and 4 the
                // item's classification is not assigned at all.
                const std::string classificacao =
                    m.TipoUtilizacao == 3 ? "0103" : m.TipoUtilizacao == 4 ? "0104" : "";
                for (uint32_t k = 0; k < f->second.second; ++k) {
                    lerItem(ordem[f->second.first + k], i);
                    TConvenio115Item& it = nota.Itens.Add();
                    it.CFOP = std::to_string(i.CFOP);
                    // Items are numbered again from 1 within the document, in file order; the
                    // number in the item line is not used.
                    it.Ordem = static_cast<int>(k + 1);
                    it.CodigoServico = i.CodigoServico;
                    it.Unidade = i.Unidade;
                    it.QuantidadeContratada = quantidade(i.QuantidadeContratada);
                    it.QuantidadePrestada = quantidade(i.QuantidadePrestada);
                    it.Total = i.Total;
                    it.Desconto = i.Desconto;
                    it.Acrescimos = i.Acrescimos;
                    it.BCICMS = i.BCICMS;
                    it.ICMS = i.ICMS;
                    it.AliquotaICMS = i.AliquotaICMS;
                    it.OutrosValores = i.OutrosValores;
                    it.AnoMesApuracao = i.AnoMesApuracao;
                    it.DescricaoServico = i.DescricaoServico;
                    it.NumeroContrato.clear();
                    it.OperacoesIsentas = i.Total - i.BCICMS;
                    it.TipoUtilizacao = static_cast<TTipoUtilizacaoConv115>(m.TipoUtilizacao);
                    if (!classificacao.empty()) it.CodigoClassificacao = classificacao;
                }
            }
        } catch (const Error& e) {
            // Adds which document and master line failed. Only Error is caught, so other
            // exceptions pass on unchanged.
            throw Error(std::string(e.what()) + W("\rNota Fiscal: ") + std::to_string(m.Numero) +
                        " (linha " + std::to_string(m.ID) + " do arquivo Mestre)");
        }
        if (!falhaValidacao) {
            try {
                convenio_.ValidarMestre(nota);
            } catch (const Error& e) {
                falhaValidacao = e.what();
            }
        }
        if (!falhaValidacao) gravacao.Gravar(nota);
        tela_.progresso(formatar(textoProgresso_, "Gerando Convenio ", n + 1, total));
        tela_.barraPosicao(static_cast<int>(n + 1));
        tela_.repintar();
    }

    tela_.progresso(W("Gerando Arquivos..."));
    tela_.repintar();
    // Thrown before Concluir, so a delivery with a refused document is never concluded and
    // documentosGerados_ stays 0.
    if (falhaValidacao) throw Error(*falhaValidacao);
    gravacao.Concluir();
    documentosGerados_ = total;
    tela_.progresso(W("Arquivos gerados com sucesso!"));
    tela_.repintar();
}

std::vector<fs::path> ConverterConvenio::arquivosGerados() const {
    // The paths are worked out from the present parameters of convenio_ and not recorded while
    // writing, so they mean something only after a generation; whether the files exist is not
    // checked.
    const fs::path pasta = convenio_.SalvarEm.get();
    return {pasta / convenio_.NomeArquivoMestre(), pasta / convenio_.NomeArquivoItem(),
            pasta / convenio_.NomeArquivoDestinatario()};
}

// ---- identification file ----

void ConverterConvenio::gerarIdentificacaoOuFalhar(const fs::path& arquivo) {
    if (!botoes_.identificacao || !controle_)
        throw Error(W("Nenhum arquivo de controle carregado."));
    const ControleAntigo& c = *controle_;
    IniFile ini = IniFile::load(arquivo.string());
    // The values go in as the control record holds them; the CNPJ is not reduced to digits as it
    // is in prepararConvenio.
    ini.writeString("IDENTIFICACAO", "RAZAO SOCIAL", c.RazaoSocial);
    ini.writeString("IDENTIFICACAO", "IE", c.IE);
    ini.writeString("IDENTIFICACAO", "CNPJ", c.CNPJ);
    ini.writeString("ENDERECO", "ENDERECO", c.Endereco);
    ini.writeString("ENDERECO", "BAIRRO", c.Bairro);
    ini.writeString("ENDERECO", "MUNICIPIO", c.Municipio);
    ini.writeString("ENDERECO", "CEP", c.CEP);
    ini.writeString("ENDERECO", "UF", c.UF);
    ini.writeString("RESPONSAVEL", "NOME", c.Responsavel);
    ini.writeString("RESPONSAVEL", "CARGO", c.Cargo);
    ini.writeString("RESPONSAVEL", "TELEFONE", c.Telefone);
    ini.writeString("RESPONSAVEL", "EMAIL", c.EMail);
    ini.save(arquivo.string());
    tela_.progresso(W("Identificação gerada com sucesso!"));
    tela_.repintar();
}

}  // namespace mk
