#include "convenio115/Convenio115.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convenio115/Campos.h"
#include "convenio115/Documentos.h"
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Md5.h"
#include "util/Text.h"

namespace mk {

using namespace conv115;

// ---------------------------------------------------------------- values

std::string Descricao(TSituacaoConv115 v)
{
    switch (v) {
    case TSituacaoConv115::Normal: return "Normal";
    case TSituacaoConv115::Cancelado: return "Cancelado";
    case TSituacaoConv115::Substituido: return W("Substituído");
    case TSituacaoConv115::Complementar: return "Complementar";
    }
    return {};
}

std::string Descricao(TTipoUtilizacaoConv115 v)
{
    static const char* const d[] = {
        "Sem Classificação", "Telefonia", "Comunicação de dados", "TV por Assinatura",
        "Provimento de acesso à Internet", "Multimídia", "Outros"};
    int i = static_cast<int>(v);
    return i >= 0 && i < 7 ? W(d[i]) : std::string();
}

std::string Descricao(TClasseConsumoConv115 v)
{
    static const char* const d[] = {
        "Sem Classificação", "Comercial / Industrial", "Poder Público", "Residencial / Pessoa Física",
        "Público", "Semi-Público", "Outros"};
    int i = static_cast<int>(v);
    return i >= 0 && i < 7 ? W(d[i]) : std::string();
}

std::string Descricao(TTipoAssinanteConv115 v)
{
    static const char* const d[] = {
        "Sem Classificação",
        "Comercial",
        "Industrial",
        "Residencial / Pessoa Física",
        "Produto Rural",
        "Orgão público estadual (Conv.ICMS 107/95)",
        "Prest.Serviço Telecom. responsábel recol. Imposto (Conv.ICMS 17/13)",
        "Missões diplomáticas, e afins (Conv.ICMS 158/94)",
        "Igrejas e Tempos de qualquer natureza",
        "Outros"};
    int i = static_cast<int>(v);
    return i >= 0 && i < 10 ? W(d[i]) : std::string();
}

std::string CodigoSituacao(TSituacaoConv115 v)
{
    switch (v) {
    case TSituacaoConv115::Normal: return "N";
    case TSituacaoConv115::Cancelado: return "S";
    case TSituacaoConv115::Substituido: return "R";
    case TSituacaoConv115::Complementar: return "C";
    }
    throw Error(W("Situação do documento inválida: ") + std::to_string(static_cast<int>(v)));
}

bool ClassificacaoValida(const std::string& codigo)
{
    static const int ultimo[] = {5, 5, 15, 7, 2, 10, 9, 8, 7, 5, 7};
    if (codigo.size() != 4 || SoNumeros(codigo) != codigo)
        return false;
    int grupo = std::stoi(codigo.substr(0, 2));
    int item = std::stoi(codigo.substr(2, 2));
    if (grupo < 1 || grupo > 11)
        return false;
    return (item >= 1 && item <= ultimo[grupo - 1]) || item == 99;
}

namespace conv115 {

TTipoUtilizacaoConv115 ChecarTipoUtilizacao(const TTipoUtilizacaoConv115& v)
{
    int i = static_cast<int>(v);
    if (i <= 0 || i > 6)
        throw Error(W("Tipo de utilização inválido!"));
    return v;
}

TTipoAssinanteConv115 ChecarTipoAssinante(const TTipoAssinanteConv115& v)
{
    int i = static_cast<int>(v);
    if (i <= 0 || i > 9)
        throw Error(W("Tipo de assinante inválido!"));
    return v;
}

std::string ChecarCNPJCPF(const std::string& v)
{
    if (!ValidarCNPJCPF(v))
        throw Error("CNPJ/CPF: " + v + W(" inválido"));
    return v;
}

std::string ChecarClassificacao(const std::string& v)
{
    if (!ClassificacaoValida(v))
        throw Error(W("Classificação do ítem inválida"));
    return v;
}

std::string IncluirBarra(const std::string& pasta)
{
    if (pasta.empty() || pasta.back() == '/')
        return pasta;
    return pasta + '/';
}

}  // namespace conv115

TConvenio115AssinaturaMD5 AssinarRegistro(std::string registro)
{
    // A line break inside a field would split the record in two lines.
    std::replace(registro.begin(), registro.end(), '\r', ' ');
    std::replace(registro.begin(), registro.end(), '\n', ' ');
    TConvenio115AssinaturaMD5 a;
    a.MD5 = upperCase(md5Hex(registro));
    a.Registro = std::move(registro);
    return a;
}

// ---------------------------------------------------------------- layout and names

namespace {

std::string inteiro(int64_t v) { return std::to_string(v); }

std::string enumInteiro(int v, int maximo, const char* campo)
{
    if (v < 0 || v > maximo)
        throw Error(W(campo) + std::to_string(v));
    return std::to_string(v);
}

// "99" for the last value of the list, otherwise two digits.
std::string codigo99(int v, int ultimo, const char* campo)
{
    enumInteiro(v, ultimo, campo);
    return v == ultimo ? "99" : PadEsquerda(std::to_string(v), 2, '0');
}

std::string inscricao(const std::string& ie)
{
    std::string d = SoNumeros(ie);
    return PadDireita(d.empty() ? "ISENTO" : d, 14, ' ');
}

bool aPartirDe2017(const DateTime& d)
{
    return !d.isNull() && d.date() >= DateTime::ofDate(2017, 1, 1);
}

}  // namespace

TLayoutConv115 TConvenio115::Layout() const
{
    std::string periodo = inteiro(Ano) + PadEsquerda(inteiro(Mes), 2, '0');
    return periodo < "201701" ? TLayoutConv115::Antigo : TLayoutConv115::Novo;
}

std::string TConvenio115::nomeArquivo(char tipo) const
{
    std::string ano = inteiro(Ano);
    std::string aa = ano.size() > 2 ? ano.substr(2, 2) : std::string();
    std::string mm = PadEsquerda(inteiro(Mes), 2, '0');
    std::string s = Status == scv115Normal ? "N" : "S";
    std::string nome;
    if (Layout() == TLayoutConv115::Antigo)
        nome = UF + PadEsquerda(Serie, 3, '0') + aa + mm + s + tipo;
    else
        nome = UF + PadEsquerda(SoNumeros(CnpjEmitente), 14, '0') + PadEsquerda(inteiro(Modelo), 2, '0') +
               PadEsquerda(Serie, 3, '0') + aa + mm + s +
               PadEsquerda(inteiro(NumeroArquivoSubstituido), 2, '0') + tipo;
    return nome + ".001";
}

std::string TConvenio115::NomeArquivoMestre() const { return nomeArquivo('M'); }
std::string TConvenio115::NomeArquivoItem() const { return nomeArquivo('I'); }
std::string TConvenio115::NomeArquivoDestinatario() const { return nomeArquivo('D'); }

// ---------------------------------------------------------------- records

std::string TConvenio115::AutenticacaoDocumento(const TConvenio115Mestre& m)
{
    std::string t = PadEsquerda(SoNumeros(m.Destinatario.CNPJCPF), 14, '0') +
                    PadEsquerda(inteiro(m.Numero), 9, '0') + Valor(m.ValorTotal, 2, 12) +
                    Valor(m.BCICMS, 2, 12) + Valor(m.ICMS, 2, 12);
    if (aPartirDe2017(m.DataEmissao))
        t += Data(m.DataEmissao) + PadEsquerda(SoNumeros(m.CnpjEmitente), 14, '0');
    return upperCase(md5Hex(t));
}

std::string TConvenio115::RegistroMestre(const TConvenio115Mestre& m) const
{
    const bool novo = Layout() == TLayoutConv115::Novo;
    const TConvenio115Destinatario& d = m.Destinatario;
    std::string r;
    r += PadEsquerda(SoNumeros(d.CNPJCPF), 14, '0');
    r += inscricao(d.IE);
    r += PadDireita(TextoPlano(d.RazaoSocial), 35, ' ');
    r += PadDireita(Maiusculas(d.UF), 2, ' ');
    r += novo ? "0" : enumInteiro(static_cast<int>(m.ClasseConsumo), 6, "Classe de consumo inválida: ");
    r += enumInteiro(static_cast<int>(m.TipoUtilizacao.get()), 6, "Tipo de utilização inválido: ");
    r += "00";
    r += PadDireita(d.CodigoAssinante, 12, ' ');
    r += Data(m.DataEmissao);
    r += PadEsquerda(inteiro(m.Modelo), 2, '0');
    r += PadEsquerda(m.Serie, 3, ' ');
    r += PadEsquerda(inteiro(m.Numero), 9, '0');
    r += AutenticacaoDocumento(m);
    r += Valor(m.ValorTotal, 2, 12);
    r += Valor(m.BCICMS, 2, 12);
    r += Valor(m.ICMS, 2, 12);
    r += Valor(m.OperacoesIsentas, 2, 12);
    r += Valor(m.OutrosValores, 2, 12);
    r += CodigoSituacao(m.Situacao);
    r += m.AnoMesApuracao;
    r += PadEsquerda(inteiro(m.ReferenciaItem), 9, '0');
    r += PadDireita(m.TerminalTelefonico, 12, ' ');
    if (!novo) {
        r += std::string(5, ' ');
        return r;
    }
    r += inteiro(m.TipoDocumento + 1);
    r += codigo99(static_cast<int>(m.TipoAssinante.get()), 9, "Tipo de assinante inválido: ");
    r += "00";
    r += PadEsquerda(m.TerminalPrincipal, 12, ' ');
    r += PadEsquerda(SoNumeros(m.CnpjEmitente), 14, '0');
    r += PadDireita(m.NumeroFatura, 20, ' ');
    r += Valor(m.OutrosValores, 2, 12);
    r += "00000000";
    r += "00000000";
    r += std::string(50, ' ');
    r += "00000000";
    r += PadDireita(m.InformacoesAdicionais, 30, ' ');
    r += std::string(5, ' ');
    return r;
}

std::string TConvenio115::RegistroItem(const TConvenio115Item& i) const
{
    const bool novo = Layout() == TLayoutConv115::Novo;
    const int quantidade = novo ? 12 : 11;
    std::string r;
    r += PadEsquerda(SoNumeros(i.CNPJCPF), 14, '0');
    r += PadDireita(Maiusculas(i.UF), 2, ' ');
    r += novo ? "0" : enumInteiro(static_cast<int>(i.ClasseConsumo), 6, "Classe de consumo inválida: ");
    r += enumInteiro(static_cast<int>(i.TipoUtilizacao), 6, "Tipo de utilização inválido: ");
    r += "00";
    r += Data(i.DataEmissao);
    r += PadEsquerda(inteiro(i.Modelo), 2, '0');
    r += PadEsquerda(i.Serie, 3, ' ');
    r += PadEsquerda(inteiro(i.Numero), 9, '0');
    r += PadEsquerda(i.CFOP, 4, '0');
    r += PadEsquerda(inteiro(i.Ordem), 3, '0');
    r += PadDireita(i.CodigoServico, 10, ' ');
    r += PadDireita(TextoPlano(i.DescricaoServico), 40, ' ');
    r += PadEsquerda(i.CodigoClassificacao, 4, '0');
    r += PadDireita(i.Unidade, 6, ' ');
    r += Valor(i.QuantidadeContratada, 3, quantidade);
    r += Valor(i.QuantidadePrestada, 3, quantidade);
    r += Valor(i.Total, 2, 11);
    r += Valor(i.Desconto, 2, 11);
    r += Valor(i.Acrescimos, 2, 11);
    r += Valor(i.BCICMS, 2, 11);
    r += Valor(i.ICMS, 2, 11);
    r += Valor(i.OperacoesIsentas, 2, 11);
    r += Valor(i.OutrosValores, 2, 11);
    r += Valor(i.AliquotaICMS, 2, 4);
    r += CodigoSituacao(i.Situacao);
    r += i.AnoMesApuracao;
    if (!novo) {
        r += std::string(5, ' ');
        return r;
    }
    r += PadEsquerda(i.NumeroContrato, 15, ' ');
    r += Valor(i.QuantidadeFaturada, 3, 12);
    r += Valor(i.Tarifa, 6, 11);
    r += Valor(i.AliquotaPIS, 4, 6);
    r += Valor(i.PIS, 4, 11);
    r += Valor(i.AliquotaCOFINS, 4, 6);
    r += Valor(i.COFINS, 4, 11);
    r += i.DescontoJudicial ? "J" : " ";
    r += codigo99(static_cast<int>(i.TipoIsencao), 8, "Tipo de isenção inválido: ");
    r += std::string(5, ' ');
    return r;
}

std::string TConvenio115::RegistroDestinatario(const TConvenio115Mestre& m) const
{
    const bool novo = Layout() == TLayoutConv115::Novo;
    const TConvenio115Destinatario& d = m.Destinatario;
    std::string r;
    r += PadEsquerda(SoNumeros(d.CNPJCPF), 14, '0');
    r += inscricao(d.IE);
    r += PadDireita(TextoPlano(d.RazaoSocial), 35, ' ');
    r += PadDireita(TextoPlano(d.Logradouro), 45, ' ');
    r += PadEsquerda(SoNumeros(d.Numero), 5, '0');
    r += PadDireita(TextoPlano(d.Complemento), 15, ' ');
    r += PadEsquerda(SoNumeros(d.CEP), 8, '0');
    r += PadDireita(TextoPlano(d.Bairro), 15, ' ');
    r += PadDireita(d.Municipio, 30, ' ');
    r += PadDireita(Maiusculas(d.UF), 2, ' ');
    r += PadDireita(SoNumeros(d.Telefone), 12, ' ');
    r += PadDireita(d.CodigoAssinante, 12, ' ');
    r += PadDireita(m.TerminalTelefonico, 12, ' ');
    r += PadDireita(Maiusculas(m.UFTerminal), 2, ' ');
    if (!novo) {
        r += std::string(5, ' ');
        return r;
    }
    r += Data(m.DataEmissao);
    r += PadEsquerda(inteiro(Modelo), 2, '0');
    r += PadEsquerda(Serie, 3, '0');
    r += PadEsquerda(inteiro(m.Numero), 9, '0');
    // An empty code would shorten the record; other values are the caller's seven characters.
    r += d.CodigoMunicipio.empty() ? std::string(7, ' ') : d.CodigoMunicipio;
    r += std::string(5, ' ');
    return r;
}

// ---------------------------------------------------------------- writing

namespace {

std::string erroArquivo(const std::string& caminho, int erro)
{
    return W("Não foi possível gravar o arquivo ") + caminho + ": " + std::strerror(erro);
}

// The three files of a delivery are written beside their final names and put in place together;
// any failure removes what this generation created and puts back the files it displaced.
class Entrega {
public:
    struct Arquivo {
        std::string destino;
        std::string conteudo;
        std::string temporario;
        std::string reserva;      // previous file with the same name, moved aside
        bool colocado = false;
    };

    explicit Entrega(std::vector<Arquivo> arquivos) : arquivos_(std::move(arquivos)) {}
    ~Entrega() { desfazer(); }

    void gravar()
    {
        for (Arquivo& a : arquivos_)
            escreverTemporario(a);
        for (Arquivo& a : arquivos_)
            afastarAnterior(a);
        for (Arquivo& a : arquivos_) {
            if (std::rename(a.temporario.c_str(), a.destino.c_str()) != 0)
                throw FileError(erroArquivo(a.destino, errno));
            a.temporario.clear();
            a.colocado = true;
        }
        for (Arquivo& a : arquivos_) {
            if (!a.reserva.empty())
                ::unlink(a.reserva.c_str());
            a.reserva.clear();
            a.colocado = false;
        }
    }

private:
    std::vector<Arquivo> arquivos_;

    static std::string reservarNome(const std::string& destino, int& fd)
    {
        size_t barra = destino.rfind('/');
        std::string pasta = barra == std::string::npos ? std::string() : destino.substr(0, barra + 1);
        std::string nome = barra == std::string::npos ? destino : destino.substr(barra + 1);
        std::string modelo = pasta + "." + nome + ".XXXXXX";
        std::vector<char> buf(modelo.begin(), modelo.end());
        buf.push_back('\0');
        fd = ::mkstemp(buf.data());
        if (fd < 0)
            throw FileError(erroArquivo(destino, errno));
        return std::string(buf.data());
    }

    static void escreverTemporario(Arquivo& a)
    {
        int fd = -1;
        a.temporario = reservarNome(a.destino, fd);
        mode_t mascara = ::umask(0);
        ::umask(mascara);
        bool ok = ::fchmod(fd, 0666 & ~mascara) == 0;
        const char* p = a.conteudo.data();
        size_t falta = a.conteudo.size();
        while (ok && falta > 0) {
            ssize_t n = ::write(fd, p, falta);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            p += n;
            falta -= static_cast<size_t>(n);
        }
        if (ok)
            ok = ::fsync(fd) == 0;
        int erro = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            erro = errno;
        }
        if (!ok)
            throw FileError(erroArquivo(a.destino, erro));
    }

    static void afastarAnterior(Arquivo& a)
    {
        struct stat st {};
        if (::lstat(a.destino.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            return;
        int fd = -1;
        a.reserva = reservarNome(a.destino, fd);
        ::close(fd);
        if (std::rename(a.destino.c_str(), a.reserva.c_str()) != 0) {
            int erro = errno;
            ::unlink(a.reserva.c_str());
            a.reserva.clear();
            throw FileError(erroArquivo(a.destino, erro));
        }
    }

    void desfazer() noexcept
    {
        for (Arquivo& a : arquivos_) {
            if (a.colocado)
                ::unlink(a.destino.c_str());
            if (!a.reserva.empty())
                std::rename(a.reserva.c_str(), a.destino.c_str());
            if (!a.temporario.empty())
                ::unlink(a.temporario.c_str());
        }
    }
};

std::string juntar(const std::vector<TConvenio115AssinaturaMD5>& linhas)
{
    std::string r;
    for (const auto& l : linhas)
        r += l.Linha() + "\r\n";
    return r;
}

}  // namespace

void TConvenio115::Gerar()
{
    if (SalvarEm.get().empty())
        throw Error(W("Pasta não informada para gravar os arquivos!"));
    if (Mestre.empty())
        throw Error(W("Nenhum registro Mestre informado!"));

    for (const TConvenio115Mestre& m : Mestre) {
        auto falha = [&](const char* texto) {
            return Error(W(texto) + inteiro(m.Numero) + " - Cliente: " + m.Destinatario.CodigoAssinante +
                         "/" + m.Destinatario.RazaoSocial);
        };
        if (m.Itens.empty())
            throw falha("Detalhe não informado para a Nota Fiscal: ");
        if (Ano < 2017) {
            if (m.ClasseConsumo == TClasseConsumoConv115::SemClassificacao)
                throw falha("Tipo de assinante inválido para a Nota Fiscal: ");
            if (m.TipoAssinante.get() == TTipoAssinanteConv115::SemClassificacao)
                throw falha("Tipo de assinante inválido para a Nota Fiscal: ");
        }
        if (m.TipoUtilizacao.get() == TTipoUtilizacaoConv115::SemClassificacao)
            throw falha("Tipo de utilização inválido para a Nota Fiscal: ");
    }

    int64_t contador = 1;
    for (TConvenio115Mestre& m : Mestre) {
        m.Modelo = Modelo;
        m.Serie = Serie;
        m.CnpjEmitente = CnpjEmitente;
        m.ReferenciaItem = contador;
        for (TConvenio115Item& i : m.Itens) {
            i.ClasseConsumo = m.ClasseConsumo;
            i.TipoUtilizacao = m.TipoUtilizacao;
            i.DataEmissao = m.DataEmissao;
            i.Numero = m.Numero;
            i.CNPJCPF = m.Destinatario.CNPJCPF;
            i.UF = m.Destinatario.UF;
            i.Modelo = Modelo;
            i.Serie = Serie;
            ++contador;
        }
    }

    if (Ordernar) {
        auto& v = Mestre.itens();
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a->Numero < b->Numero; });
    }

    std::vector<TConvenio115AssinaturaMD5> mestres, itens, destinatarios;
    for (const TConvenio115Mestre& m : Mestre) {
        mestres.push_back(AssinarRegistro(RegistroMestre(m)));
        for (const TConvenio115Item& i : m.Itens)
            itens.push_back(AssinarRegistro(RegistroItem(i)));
        destinatarios.push_back(AssinarRegistro(RegistroDestinatario(m)));
    }

    const std::string& pasta = SalvarEm.get();
    std::vector<Entrega::Arquivo> arquivos(3);
    arquivos[0].destino = pasta + NomeArquivoMestre();
    arquivos[0].conteudo = juntar(mestres);
    arquivos[1].destino = pasta + NomeArquivoItem();
    arquivos[1].conteudo = juntar(itens);
    arquivos[2].destino = pasta + NomeArquivoDestinatario();
    arquivos[2].conteudo = juntar(destinatarios);
    Entrega(std::move(arquivos)).gravar();
}

}  // namespace mk
