/*
 * Keeps the tables of global options and per-command help, and derives from them both the manual
 * and the bash completion script. The two generators join these tables with commands(), which
 * supplies the command names and, for the manual, the summaries. The join is by name, so an entry
 * here must be spelled exactly like its command. The kind given to an option or positional
 * argument does not show in the manual, but it decides what the completion offers and which words
 * it skips.
 */
#include "cli/Ajuda.h"

#include <sstream>

#include "ajuda/Programas.h"
#include "cli/Commands.h"

namespace mk::cli {

namespace {

using A = Argumento;

// Gives the form shown in the manual: "--dir PASTA" for an option with a value, and "--sim" alone,
// without a trailing space, for one without.
std::string nomeOpcao(const OpcaoAjuda& o)
{
    return o.valor.empty() ? o.nome : o.nome + " " + o.valor;
}

}  // namespace

// Each row holds the name, the placeholder of the value, its kind and the help text. The kind must
// agree with the placeholder: an option marked as taking nothing, when it does take a value, would
// make the completion script mistake that value for the command.
const std::vector<OpcaoAjuda>& opcoesGlobais()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<OpcaoAjuda> o = {
        {"--dir", "PASTA", A::Pasta, "Pasta do sistema.ini e do marrowkite.conf (padrão: a pasta do sistema, veja ARQUIVOS)."},
        {"--senha", "-|@ARQUIVO", A::Valor,
         "Código de acesso digitado sem eco (ou lido da entrada padrão) com -, ou lido de ARQUIVO com @ARQUIVO "
         "(sem --senha: MARROWKITE_SENHA, senão a Senha do arquivo da suíte)."},
        {"--sim", "", A::Nenhum, "Responde Sim a toda pergunta."},
        {"--simular", "", A::Nenhum,
         "Executa um comando que grava e desfaz tudo no fim (mostra o que seria alterado)."},
        {"--backup", "", A::Nenhum,
         "Faz um backup do banco antes de um comando que grava (sem backup, o comando não roda)."},
        {"--ajuda", "", A::Nenhum, "Mostra este texto e encerra (também --help e -h; depois de um comando, a ajuda dele)."},
        {"--versao", "", A::Nenhum, "Mostra a versão do programa e encerra (também --version)."},
    };
    return o;
}

// Each row holds the command name, its argument summary, the fixed words it accepts, the kind of
// its positional argument and its options. The argument summary is only printed; completion works
// from the other fields, so a new option has to be added to both the summary and the option list.
const std::vector<ComandoAjuda>& ajudaComandos()
{
    // Shared by the two address commands. The static table below copies it when first built, so it
    // need not outlive the call.
    const std::vector<OpcaoAjuda> intervalo = {
        {"--inicial", "N", A::Valor, "Primeiro identificador do intervalo."},
        {"--final", "N", A::Valor, "Último identificador do intervalo."},
    };
    static const std::vector<ComandoAjuda> c = {
        {"acertar-datas-atendimentos", "", {}, A::Nenhum, {}},
        {"acertar-orvik", "--fase N", {}, A::Nenhum, {{"--fase", "N", A::Valor, "Fase a executar, de 1 a 5."}}},
        {"ajustar-enderecos", "--inicial N --final N", {}, A::Nenhum, intervalo},
        {"apagar-paralelos", "", {}, A::Nenhum, {}},
        {"apagar-protocolo", "PROTOCOLO", {}, A::Valor, {}},
        {"backup", "[--pasta PASTA]", {}, A::Nenhum,
         {{"--pasta", "PASTA", A::Pasta, "Pasta do arquivo .fbk (padrão: backup na pasta do sistema)."}}},
        {"configurar", "[--senha-banco VALOR] [--senha-administrador VALOR] [--codigo-acesso-1 VALOR] "
                       "[--codigo-acesso-2 VALOR] [--valor NOME=VALOR]...",
         {}, A::Nenhum,
         {{"--senha-banco", "VALOR", A::Valor, "Senha do banco de dados (usuário SYSDBA)."},
          {"--senha-administrador", "VALOR", A::Valor, "Senha inicial do administrador (MASTER), até 20 caracteres."},
          {"--codigo-acesso-1", "VALOR", A::Valor, "Código de acesso 1 (8 dígitos)."},
          {"--codigo-acesso-2", "VALOR", A::Valor, "Código de acesso 2."},
          {"--valor", "NOME=VALOR", A::Valor,
           "Outra configuração pelo nome (por exemplo cpf_substituto). Um VALOR - é lido da entrada padrão; "
           "sem opções, pergunta cada senha no terminal."}}},
        {"converter-convenio", "MESTRE [--identificacao ARQUIVO.ini]", {}, A::Arquivo,
         {{"--identificacao", "ARQUIVO.ini", A::Arquivo,
           "Grava também o arquivo de identificação da entrega (precisa do arquivo de controle NC)."}}},
        {"desfazer-reajuste", "--plano CD_PLANO --data dd/mm/aaaa", {}, A::Nenhum,
         {{"--plano", "CD_PLANO", A::Valor, "Código do plano."},
          {"--data", "dd/mm/aaaa", A::Valor, "Data do reajuste."}}},
        {"importar-atendimentos", "ARQUIVO.xls", {}, A::Arquivo, {}},
        {"importar-notas", "MESTRE ITENS", {}, A::Arquivo, {}},
        {"importar-planilha", "--sql \"SELECT ...\" [--chave CAMPO[;CAMPO]] [--adicionar] [--atualizar] ARQUIVO",
         {}, A::Arquivo,
         {{"--sql", "SELECT", A::Valor, "Consulta cujo resultado recebe as linhas."},
          {"--chave", "CAMPO[;CAMPO]", A::Valor, "Campos que identificam uma linha existente."},
          {"--adicionar", "", A::Nenhum, "Acrescenta as linhas novas."},
          {"--atualizar", "", A::Nenhum, "Atualiza as linhas que já existem."}}},
        {"info", "", {}, A::Nenhum, {}},
        {"inicializar-cable", "[--sem-verificar]", {}, A::Nenhum,
         {{"--sem-verificar", "", A::Nenhum, "Cria o plano de contas mesmo que já exista."}}},
        {"migrar-assinantes", "", {}, A::Nenhum, {}},
        {"mudar-plano", "--origem CD_PLANO --destino CD_PLANO", {}, A::Nenhum,
         {{"--origem", "CD_PLANO", A::Valor, "Plano de que os contratos saem."},
          {"--destino", "CD_PLANO", A::Valor, "Plano para o qual os contratos vão."}}},
        {"nota-chave", "ID_NOTA", {}, A::Valor, {}},
        {"renumerar-assinantes", "abrir|renumerar|efetivar", {"abrir", "renumerar", "efetivar"}, A::Nenhum, {}},
        {"renumerar-novos", "abrir|renumerar --id-inicial N [--codigo N]", {"abrir", "renumerar"}, A::Nenhum,
         {{"--id-inicial", "N", A::Valor, "Código interno a partir do qual os assinantes são renumerados."},
          {"--codigo", "N", A::Valor, "Primeiro código novo (obrigatório para renumerar)."}}},
        {"renumerar-paralelos", "abrir|renumerar|efetivar", {"abrir", "renumerar", "efetivar"}, A::Nenhum, {}},
        {"renumerar-protocolos", "--inicial dd/mm/aaaa --final dd/mm/aaaa", {}, A::Nenhum,
         {{"--inicial", "dd/mm/aaaa", A::Valor, "Primeiro dia."}, {"--final", "dd/mm/aaaa", A::Valor, "Último dia."}}},
        {"renumerar-unibanco20", "", {}, A::Nenhum, {}},
        {"verificar-convenio", "MESTRE", {}, A::Arquivo, {}},
        {"verificar-enderecos", "--inicial N --final N", {}, A::Nenhum, intervalo},
        {"verificar-notas", "[--codigo CD_CLIENTE]", {}, A::Nenhum,
         {{"--codigo", "CD_CLIENTE", A::Valor, "Código do assinante em que a verificação começa (padrão 100001)."}}},
    };
    return c;
}

// Returns the manual as structured data rather than formatted text. The option and command
// sections come from the tables, while the synopsis, description and exit statuses are written by
// hand here and must be kept in step with the program.
ajuda::Manual manualCli()
{
    ajuda::Manual m;
    m.programa = "marrowkite-cli";
    m.resumo = "as ferramentas de manutenção do Marrowkite pela linha de comando";
    m.sinopse = {"marrowkite-cli [BD=XYZ] [--dir PASTA] [--senha -|@ARQUIVO] [--sim] [--simular] [--backup] COMANDO [argumentos]",
                 "marrowkite-cli COMANDO --ajuda", "marrowkite-cli --ajuda | --versao"};
    m.descricao = {
        "marrowkite-cli executa as ferramentas de marrowkite(1) sem janelas, para scripts. Os comandos que usam "
        "o banco de dados fazem antes a mesma partida do programa: configuração, conexão, verificação da "
        "versão do banco e do código de acesso. As perguntas são feitas no terminal; --sim responde Sim a "
        "todas.",
        "As opções globais podem vir antes ou depois do comando; os demais argumentos são do comando. Um "
        "primeiro argumento BD=XYZ usa a chave DirXYZ da seção [Bancos] do sistema.ini.",
    };

    ajuda::Secao opcoes{"Opções", {}, {}};
    // Added by hand because it is not a dashed option and has no row in the global table. For the
    // same reason the completion script recognises it by a pattern of its own.
    opcoes.itens.push_back({"BD=XYZ", "Primeiro argumento: usa a chave DirXYZ da seção [Bancos] do sistema.ini.", {}});
    for (const auto& o : opcoesGlobais())
        opcoes.itens.push_back({nomeOpcao(o), o.texto, {}});

    ajuda::Secao comandos{"Comandos", {}, {}};
    // The order and the summaries come from commands(). A command without a help entry is still
    // listed, with its name and summary alone, while a help entry that matches no command is
    // silently left out.
    for (const Command& c : commands()) {
        ajuda::Item item{c.name, c.summary, {}};
        for (const auto& a : ajudaComandos()) {
            if (a.nome != c.name)
                continue;
            // "backup" becomes "backup [--pasta PASTA]", while "info" stays as it is, without a
            // trailing space.
            if (!a.argumentos.empty())
                item.termo += " " + a.argumentos;
            for (const auto& o : a.opcoes)
                item.subitens.push_back({nomeOpcao(o), o.texto, {}});
        }
        comandos.itens.push_back(item);
    }

    ajuda::Secao saida{"Status de saída", {}, {}};
    // The last status is taken from its constant, so the manual follows a change to it; 0, 1 and 2
    // are literals and would not.
    saida.itens = {
        {"0", "O comando terminou.", {}},
        {"1", "Terminou num erro: partida (configuração, conexão, versão do banco), código de acesso recusado, "
              "um erro que parou o comando ou nada feito. verificar-convenio: a entrega tem problemas.", {}},
        {"2", "Uso errado (comando ou opção desconhecida, argumento faltando). verificar-convenio: a entrega "
              "não pôde ser lida ou o código foi recusado.", {}},
        {std::to_string(kSaidaFalhas),
         "O comando foi até o fim, mas operações do banco de dados falharam (a quantidade vai para a saída de "
         "erros; veja o log). verificar-notas: a verificação parou numa nota com problema.", {}},
    };

    // The sections appear in the manual in this order.
    m.secoes = {opcoes, comandos, saida, ajuda::secaoArquivos(), ajuda::secaoAmbiente(true),
                ajuda::Secao{"Veja também", {"marrowkite(1)"}, {}}};
    return m;
}

// Builds the script in three parts: what to offer right after an option that takes a value, a scan
// that finds the command already typed, and a case with one branch per command that sets the
// candidates for the final choice.
std::string completacaoBash()
{
    // Joins with spaces because compgen -W splits its word list on white space; a name or fixed
    // word containing a space would break into two candidates.
    auto lista = [](const std::vector<std::string>& v) {
        std::string s;
        for (const auto& p : v)
            s += (s.empty() ? "" : " ") + p;
        return s;
    };
    std::vector<std::string> nomes, globais, comValor, comArquivo, comPasta;
    for (const Command& c : commands())
        nomes.push_back(c.name);
    // Sorts options by what follows them; those that take nothing enter no list. The script looks
    // only at the option name, not at the command it belongs to, so a name used by several
    // commands needs the same kind in all of them. A repeated name such as --inicial just appears
    // twice in the pattern, which bash accepts.
    auto classificar = [&](const OpcaoAjuda& o) {
        if (o.tipo == A::Valor) comValor.push_back(o.nome);
        if (o.tipo == A::Arquivo) comArquivo.push_back(o.nome);
        if (o.tipo == A::Pasta) comPasta.push_back(o.nome);
    };
    for (const auto& o : opcoesGlobais()) {
        classificar(o);
        // These two are left out of the shared list because the script adds them itself: both
        // while no command has been typed, and only --ajuda after one.
        if (o.nome != "--ajuda" && o.nome != "--versao")
            globais.push_back(o.nome);
    }
    for (const auto& a : ajudaComandos())
        for (const auto& o : a.opcoes)
            classificar(o);
    auto padrao = [&](std::vector<std::string> v) {
        std::string s;
        for (const auto& p : v)
            s += (s.empty() ? "" : "|") + p;
        return s.empty() ? std::string("--") : s;   // a pattern that matches nothing a user types alone
    };

    std::ostringstream out;
    // The first case looks at the word before the cursor and returns at once: folders after --dir,
    // files after --identificacao, nothing after --senha. The loop then looks for the command,
    // stepping over each option value. In "--dir /x backup --pa" it skips /x and stops at backup
    // with i equal to 3. The variable i must keep that position, because the last part of the
    // script measures from it. With no command found, command names and global options are
    // offered.
    out << "# bash completion for marrowkite-cli\n"
           "_marrowkite_cli()\n{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
           "    (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    COMPREPLY=()\n"
           "    case $prev in\n"
        << "        " << padrao(comPasta) << ") COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n"
        << "        " << padrao(comArquivo) << ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
        << "        " << padrao(comValor) << ") return ;;\n"
        << "    esac\n"
           "    local i cmd= w\n"
           "    for (( i = 1; i < COMP_CWORD; i++ )); do\n"
           "        w=${COMP_WORDS[i]}\n"
           "        case $w in\n"
        << "            " << padrao(comValor) << "|" << padrao(comArquivo) << "|" << padrao(comPasta)
        << ") (( i++ )) ;;\n"
           "            -*|[Bb][Dd]=*) ;;\n"
           "            *) cmd=$w; break ;;\n"
           "        esac\n"
           "    done\n"
        << "    local globais=\"" << lista(globais) << "\"\n"
        << "    if [[ -z $cmd ]]; then\n"
           "        COMPREPLY=($(compgen -W \""
        << lista(nomes) << " $globais --ajuda --versao\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    local opcoes= palavras= arquivos=\n"
           "    case $cmd in\n";
    // Writes lines such as: backup) opcoes="--pasta" palavras="" ;; and adds arquivos=1 when the
    // positional argument is a file. A command without an entry gets no branch, so the three
    // variables stay empty and only the global options and --ajuda are offered.
    for (const auto& a : ajudaComandos()) {
        std::vector<std::string> opcoes;
        for (const auto& o : a.opcoes)
            opcoes.push_back(o.nome);
        out << "        " << a.nome << ") opcoes=\"" << lista(opcoes) << "\" palavras=\"" << lista(a.palavras)
            << "\"" << (a.posicional == A::Arquivo ? " arquivos=1" : "") << " ;;\n";
    }
    // A word starting with a dash gets options, including the global ones, which are accepted
    // after the command too. Fixed words are offered only directly after the command: in
    // "renumerar-assinantes a" the distance from i is 1, so abrir is proposed, but not one word
    // later. File names come last. The filenames setting makes bash treat candidates as paths, for
    // instance by adding a slash to folders.
    out << "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$opcoes $globais --ajuda\" -- \"$cur\"))\n"
           "    elif [[ -n $palavras && $(( COMP_CWORD - i )) -eq 1 ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$palavras\" -- \"$cur\"))\n"
           "    elif [[ -n $arquivos ]]; then\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _marrowkite_cli marrowkite-cli\n";
    return out.str();
}

}  // namespace mk::cli
