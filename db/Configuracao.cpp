/*
 * Reads the start-up settings from two ini files and passes them to the program's system values.
 * lerConfiguracao only gathers them; carregarConfiguracao stores them and ends the program when an
 * update is running or no database is configured. A file that cannot be loaded acts as an empty
 * one, so its settings take their defaults.
 */
#include "db/Configuracao.h"

#include <sys/stat.h>

#include "util/Errors.h"
#include "util/IniFile.h"
#include "util/Text.h"

namespace mk {

namespace {

IniFile carregarOuVazio(const std::string& caminho)
{
    try {
        return IniFile::load(caminho);
    } catch (const FileError&) {
        return IniFile{};
    }
}

}  // namespace

std::string caminhoIniSuite(const Ambiente& ambiente)
{
    return ambiente.valor("MARROWKITE_SUITE_INI").value_or("/etc/quintavelor.ini");
}

std::string avisoIniSuite(const std::string& iniSuite)
{
    struct stat st {};
    // Looks at the permission for other users only, not the group's; a file that cannot be
    // examined gives no warning.
    if (::stat(iniSuite.c_str(), &st) != 0 || !(st.st_mode & S_IROTH))
        return {};
    if (carregarOuVazio(iniSuite).readString("Sistema", "Senha", "").empty())
        return {};
    return W("Aviso: o arquivo ") + iniSuite +
           W(" guarda o código de acesso e pode ser lido por todos os usuários do computador. Corrija com: chmod o-r ") +
           iniSuite;
}

std::optional<std::string> chaveBancoDados(const std::optional<std::string>& primeiroArgumento)
{
    // An argument shorter than three characters simply compares unequal, so substr below starts at
    // most at the end of the string. "BD=001X" gives "001", and "BD=" gives an empty key.
    if (!primeiroArgumento || primeiroArgumento->compare(0, 3, "BD=") != 0)
        return std::nullopt;
    return primeiroArgumento->substr(3, 3);
}

Configuracao lerConfiguracao(const std::string& dirSistema,
                             const std::optional<std::string>& primeiroArgumento,
                             const std::string& iniSuite)
{
    Configuracao c;

    const IniFile suite = carregarOuVazio(iniSuite);
    if (suite.exists())
        c.senhaSistema = suite.readString("Sistema", "Senha", "");

    const IniFile ini = carregarOuVazio(dirSistema + "sistema.ini");
    c.atualizando = ini.readString(W("Atualização"), W("Situação"), "N") == "S";

    // Key 001 reads the entry Dir001. A key without an entry leaves the connection string empty
    // and does not fall back to the Dados section, so the start-up stops instead of opening
    // another database.
    if (const auto chave = chaveBancoDados(primeiroArgumento))
        c.bancoDados = ini.readString("Bancos", "Dir" + *chave, "");
    else
        c.bancoDados = ini.readString("Dados", "Dir", "");

    // A missing entry counts as 1, so the adjustment is on unless the file holds 0.
    c.ajustarDataHora = ini.readInteger("Sistema", "AjustarDataHora", 1) != 0;
    return c;
}

std::string mensagemAtualizacao()
{
    return W("O Quintavelor está sendo atualizado no momento.") + "\r\r" +
           "Por favor, aguarde alguns instantes para tentar novamente.";
}

std::string mensagemConfiguracao()
{
    return W("Não foi encontrado o arquivo de configuração SISTEMA.INI.") + "\r\r" +
           W("Por favor verifique o diretório do executável ou as propriedades do atalho.");
}

void carregarConfiguracao(SystemValues& valores, const std::string& dirSistema,
                          const std::optional<std::string>& primeiroArgumento, FrontEnd& fe,
                          const std::string& iniSuite)
{
    const Configuracao c = lerConfiguracao(dirSistema, primeiroArgumento, iniSuite);
    valores.SenhaSistema = c.senhaSistema;
    valores.DirSistema = dirSistema;
    // Tested before the connection string, so during an update the user sees the update warning
    // first.
    if (c.atualizando) {
        fe.showMessage(BoxKind::Warning, mensagemAtualizacao(), "Aviso");
        fe.endProgram(kSaidaErro);
    }
    valores.BancoDados = c.bancoDados;
    if (valores.BancoDados.empty()) {
        fe.showMessage(BoxKind::Error, mensagemConfiguracao(), "Erro");
        fe.endProgram(kSaidaErro);
    }
    valores.AjustarDataHora = c.ajustarDataHora;
}

}  // namespace mk
