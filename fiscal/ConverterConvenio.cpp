#include "fiscal/ConverterConvenio.h"

#include <cstdio>
#include <fstream>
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
std::string DocumentosSubstitutosSettings::cnpjSubstituto() const { return trim(settings_.valueOrEmpty(kCnpj)); }

// ---- municipalities ----

namespace {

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

std::string formatar(const char* modelo, size_t atual, size_t total) {
    char b[128];
    std::snprintf(b, sizeof b, modelo, static_cast<int>(atual), static_cast<int>(total));
    return b;
}

// Whole file split into lines (LF or CR LF; a last line end adds no line).
struct ArquivoTexto {
    std::string conteudo;
    std::vector<std::string_view> linhas;
};

ArquivoTexto lerArquivo(const fs::path& caminho, const std::string& nome) {
    std::error_code ec;
    if (!fs::is_regular_file(caminho, ec))
        throw FileError(W("Arquivo ") + nome + W(" não encontrado:\r") + nativoParaTexto(caminho));
    ArquivoTexto a;
    std::ifstream in(caminho, std::ios::binary | std::ios::ate);
    const std::streamoff tamanho = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (tamanho >= 0) {
        a.conteudo.resize(static_cast<size_t>(tamanho));
        in.seekg(0);
        in.read(a.conteudo.data(), tamanho);
    }
    if (tamanho < 0 || !in)
        throw FileError(W("Não foi possível ler o arquivo ") + nome + ":\r" + nativoParaTexto(caminho));
    std::string_view resto(a.conteudo);
    while (!resto.empty()) {
        const size_t fim = resto.find('\n');
        std::string_view linha = resto.substr(0, fim);
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        a.linhas.push_back(linha);
        if (fim == std::string_view::npos) break;
        resto.remove_prefix(fim + 1);
    }
    if (a.linhas.empty())
        throw FileError(W("O arquivo ") + nome + W(" está vazio:\r") + nativoParaTexto(caminho));
    return a;
}

[[noreturn]] void erroLinha(const std::string& nome, const fs::path& caminho, size_t linha, const std::exception& e) {
    throw ConversionError(W("Erro no arquivo ") + nome + ", linha " + std::to_string(linha) + ":\r" +
                          nativoParaTexto(caminho) + "\r" + e.what());
}

}  // namespace

const MunicipioConvenio* procurarMunicipio(const std::string& municipio) {
    const std::string chave = trim(upperCase(TirarAcentos(municipio)));
    for (const MunicipioConvenio& m : municipios())
        if (chave == m.chave) return &m;
    return nullptr;
}

ArquivosConvenio ArquivosConvenio::de(const fs::path& mestre) {
    const std::string s = mestre.string();
    ArquivosConvenio a;
    a.mestre = mestre;
    a.destinatario = Substituir(s, "NM.", "ND.");
    a.item = Substituir(s, "NM.", "NI.");
    a.controle = Substituir(s, "NM.", "NC.");
    return a;
}

// ---- window logic ----

ConverterConvenio::ConverterConvenio(TelaConverterConvenio& tela, const DocumentosSubstitutos& substitutos,
                                     std::unique_ptr<FonteAleatoria> fonte)
    : tela_(tela), substitutos_(substitutos), fonte_(fonte ? std::move(fonte) : fonteAleatoriaPadrao()) {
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
    if (novo == botoes_) return;
    botoes_ = novo;
    tela_.botoesAlterados();
}

bool ConverterConvenio::carregar(const fs::path& arquivoMestre) {
    try {
        carregarOuFalhar(arquivoMestre);
        return true;
    } catch (const std::exception& e) {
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
    alterarBotoes(false, false);
    const std::string nome = arquivoMestre.filename().string();
    if (nome.size() < 6 || nome.compare(nome.size() - 6, 6, "NM.001") != 0)
        throw FileError(W("O nome do arquivo Mestre deve terminar em NM.001:\r") + nativoParaTexto(arquivoMestre));
    arquivos_ = ArquivosConvenio::de(fs::absolute(arquivoMestre));

    mestres_.clear();
    destinatarios_.clear();
    itens_.clear();
    carregarMestre(arquivos_.mestre);
    carregarDestinatario(arquivos_.destinatario);
    carregarItem(arquivos_.item);
    std::error_code ec;
    const bool temControle = fs::exists(arquivos_.controle, ec);
    if (temControle) carregarControle(arquivos_.controle);

    alterarBotoes(true, temControle);
    tela_.progresso("Arquivos carregados com sucesso!");
    tela_.repintar();
}

void ConverterConvenio::carregarMestre(const fs::path& caminho) {
    const ArquivoTexto a = lerArquivo(caminho, "Mestre");
    const size_t total = a.linhas.size();
    tela_.barraMaximo(static_cast<int>(total));
    mestres_.reserve(total);
    for (size_t n = 0; n < total; ++n) {
        MestreAntigo m;
        try {
            lerLinhaMestre(a.linhas[n], m);
        } catch (const std::exception& e) {
            erroLinha("Mestre", caminho, n + 1, e);
        }
        m.ID = static_cast<int>(n + 1);
        aplicarRegraMestre(m, *fonte_);
        mestres_.push_back(std::move(m));
        tela_.progresso(formatar("Carregando arquivo Mestre - %d/%d", n + 1, total));
        tela_.barraPosicao(static_cast<int>(n + 1));
        tela_.repintar();
    }
}

void ConverterConvenio::carregarDestinatario(const fs::path& caminho) {
    const ArquivoTexto a = lerArquivo(caminho, "Destinatario");
    const size_t total = a.linhas.size();
    tela_.barraMaximo(static_cast<int>(total));
    destinatarios_.reserve(total);
    for (size_t n = 0; n < total; ++n) {
        DestinatarioAntigo d;
        try {
            lerLinhaDestinatario(a.linhas[n], d);
        } catch (const std::exception& e) {
            erroLinha("Destinatario", caminho, n + 1, e);
        }
        d.Mestre = static_cast<int>(n + 1);
        destinatarios_.push_back(std::move(d));
        tela_.progresso(formatar("Carregando arquivo Destinatario - %d/%d", n + 1, total));
        tela_.barraPosicao(static_cast<int>(n + 1));
        tela_.repintar();
    }
}

void ConverterConvenio::carregarItem(const fs::path& caminho) {
    const ArquivoTexto a = lerArquivo(caminho, "Item");
    const size_t total = a.linhas.size();
    tela_.barraMaximo(static_cast<int>(total));
    itens_.reserve(total);
    for (size_t n = 0; n < total; ++n) {
        ItemAntigo i;
        try {
            lerLinhaItem(a.linhas[n], i);
        } catch (const std::exception& e) {
            erroLinha("Item", caminho, n + 1, e);
        }
        i.Mestre = static_cast<int>(n + 1);
        itens_.push_back(std::move(i));
        tela_.progresso(formatar("Carregando arquivo Item - %d/%d", n + 1, total));
        tela_.barraPosicao(static_cast<int>(n + 1));
        tela_.repintar();
    }
}

void ConverterConvenio::carregarControle(const fs::path& caminho) {
    controle_.reset();
    const ArquivoTexto a = lerArquivo(caminho, "Controle");
    ControleAntigo c;
    try {
        lerLinhaControle(a.linhas.front(), c);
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
        convenio_.UF = nativoParaTexto(arquivos_.mestre.filename()).substr(0, 2);
        convenio_.Ano = AnoData(mestres_.front().DataEmissao);
        convenio_.Mes = MesData(mestres_.front().DataEmissao);
    }
}

void ConverterConvenio::preencherDestinatario(const MestreAntigo& m, TConvenio115Mestre& nota, std::string& ddd) {
    TConvenio115Destinatario& dest = nota.Destinatario;
    const std::string notaTexto = W("Nota Fiscal ") + std::to_string(m.Numero) + " (linha " + std::to_string(m.ID) + ")";
    if (ValidarCNPJCPF(m.CNPJCPF)) {
        dest.CNPJCPF = m.CNPJCPF;
    } else {
        const std::string& substituto = m.CNPJCPF.size() < 12 ? cpfSubstituto_ : cnpjSubstituto_;
        tela_.registrar(notaTexto + ": CNPJ/CPF '" + m.CNPJCPF + W("' inválido, substituído por ") + substituto);
        dest.CNPJCPF = substituto;
    }
    dest.IE = m.IE;

    // The recipient of a master is the recipient line of the same number; without it the fields
    // stay empty, and the phone rule still gives a number.
    const size_t linha = static_cast<size_t>(m.ID);
    std::string contato;
    if (linha == 0 || linha > destinatarios_.size()) {
        tela_.registrar(notaTexto + W(": sem linha no arquivo Destinatario"));
    } else {
        const DestinatarioAntigo& d = destinatarios_[linha - 1];
        dest.RazaoSocial = trim(d.RazaoSocial);
        dest.Logradouro = trim(d.Logradouro);
        dest.Numero = std::to_string(d.Numero);
        dest.Complemento = trim(d.Complemento);
        dest.CEP = std::to_string(d.CEP);
        dest.Bairro = trim(d.Bairro);
        dest.UF = trim(d.UF);
        dest.CodigoAssinante = d.CodigoAssinante;
        contato = d.TelefoneContato;

        if (const MunicipioConvenio* mun = procurarMunicipio(d.Municipio)) {
            dest.CodigoMunicipio = mun->codigo;
            dest.Municipio = mun->nome;
            ddd = mun->ddd;
        } else {
            tela_.registrar(notaTexto + W(": destinatário ") + trim(d.CodigoAssinante) + "/" + dest.RazaoSocial +
                            W(", município '") + trim(d.Municipio) +
                            W("' fora da tabela (corrija o município e converta de novo)"));
        }
    }

    std::string telefone = SoNumeros(contato);
    if (ieVaziaOuZeros(telefone)) telefone = embaralhar("12345678", *fonte_);
    if (telefone.size() < 10) telefone = ddd + telefone;
    dest.Telefone = telefone;
}

void ConverterConvenio::gerarOuFalhar() {
    if (!botoes_.gerar || mestres_.empty())
        throw Error(W("Carregue os arquivos antes de gerar."));

    // The replacement documents are checked before anything is built.
    cpfSubstituto_ = substitutos_.cpfSubstituto();
    cnpjSubstituto_ = substitutos_.cnpjSubstituto();
    if (cpfSubstituto_.empty() || cnpjSubstituto_.empty())
        throw Error(W("CPF e CNPJ substitutos não configurados (") + DocumentosSubstitutosSettings::kCpf + ", " +
                    DocumentosSubstitutosSettings::kCnpj + ").");
    if (!ValidarCPF(cpfSubstituto_) || SoNumeros(cpfSubstituto_).size() != 11)
        throw Error(W("CPF substituto inválido nas configurações.\rCNPJ/CPF: ") + cpfSubstituto_ + W(" inválido"));
    if (!ValidarCNPJ(cnpjSubstituto_) || SoNumeros(cnpjSubstituto_).size() != 14)
        throw Error(W("CNPJ substituto inválido nas configurações.\rCNPJ/CPF: ") + cnpjSubstituto_ + W(" inválido"));

    const size_t total = mestres_.size();
    tela_.barraPosicao(0);
    tela_.barraMaximo(static_cast<int>(total));
    prepararConvenio();

    // Items of each document number, in file order: one pass to count, one to place.
    std::unordered_map<int64_t, std::pair<uint32_t, uint32_t>> faixa;   // number -> (start, count)
    faixa.reserve(total * 2);
    for (const ItemAntigo& i : itens_) ++faixa[i.Numero].second;
    uint32_t inicio = 0;
    for (auto& [numero, f] : faixa) {
        f.first = inicio;
        inicio += f.second;
        f.second = 0;
    }
    std::vector<uint32_t> ordem(itens_.size());
    for (uint32_t k = 0; k < itens_.size(); ++k) {
        auto& f = faixa[itens_[k].Numero];
        ordem[f.first + f.second++] = k;
    }

    std::string ddd;
    for (size_t n = 0; n < total; ++n) {
        const MestreAntigo& m = mestres_[n];
        try {
            TConvenio115Mestre& nota = convenio_.Mestre.Add();
            nota.DataEmissao = m.DataEmissao;
            nota.Numero = m.Numero;
            std::string anoMes = std::to_string(m.AnoMes);
            if (anoMes.size() < 4) anoMes.insert(0, 4 - anoMes.size(), '0');
            nota.AnoMesApuracao = anoMes;
            nota.ValorTotal = m.ValorTotal;
            nota.BCICMS = m.BCICMS;
            nota.ICMS = m.ICMS;
            nota.OutrosValores = m.OutrosValores;
            nota.Modelo = m.Modelo;
            nota.Serie = "001";
            nota.OperacoesIsentas = m.ValorTotal - m.BCICMS;
            nota.TipoUtilizacao = static_cast<TTipoUtilizacaoConv115>(m.TipoUtilizacao);
            nota.TipoAssinante = static_cast<TTipoAssinanteConv115>(m.TipoAssinante);
            nota.TipoDocumento = m.TipoAssinante == 3 ? 1 : 0;

            preencherDestinatario(m, nota, ddd);

            const auto f = faixa.find(m.Numero);
            if (f != faixa.end()) {
                const std::string classificacao =
                    m.TipoUtilizacao == 3 ? "0103" : m.TipoUtilizacao == 4 ? "0104" : "";
                for (uint32_t k = 0; k < f->second.second; ++k) {
                    const ItemAntigo& i = itens_[ordem[f->second.first + k]];
                    TConvenio115Item& item = nota.Itens.Add();
                    item.CFOP = std::to_string(i.CFOP);
                    item.Ordem = static_cast<int>(k + 1);
                    item.CodigoServico = i.CodigoServico;
                    item.Unidade = i.Unidade;
                    item.QuantidadeContratada = Currency::fromDouble(i.QuantidadeContratada);
                    item.QuantidadePrestada = Currency::fromDouble(i.QuantidadePrestada);
                    item.Total = i.Total;
                    item.Desconto = i.Desconto;
                    item.Acrescimos = i.Acrescimos;
                    item.BCICMS = i.BCICMS;
                    item.ICMS = i.ICMS;
                    item.AliquotaICMS = i.AliquotaICMS;
                    item.OutrosValores = i.OutrosValores;
                    item.AnoMesApuracao = i.AnoMesApuracao;
                    item.DescricaoServico = i.DescricaoServico;
                    item.NumeroContrato.clear();
                    item.OperacoesIsentas = i.Total - i.BCICMS;
                    item.TipoUtilizacao = static_cast<TTipoUtilizacaoConv115>(m.TipoUtilizacao);
                    if (!classificacao.empty()) item.CodigoClassificacao = classificacao;
                }
            }
        } catch (const Error& e) {
            throw Error(std::string(e.what()) + W("\rNota Fiscal: ") + std::to_string(m.Numero) +
                        " (linha " + std::to_string(m.ID) + " do arquivo Mestre)");
        }
        tela_.progresso(formatar("Gerando Convenio %d/%d", n + 1, total));
        tela_.barraPosicao(static_cast<int>(n + 1));
        tela_.repintar();
    }

    tela_.progresso(W("Gerando Arquivos..."));
    tela_.repintar();
    convenio_.Gerar();
    tela_.progresso(W("Arquivos gerados com sucesso!"));
    tela_.repintar();
}

std::vector<fs::path> ConverterConvenio::arquivosGerados() const {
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
