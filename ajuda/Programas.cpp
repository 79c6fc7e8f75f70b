/*
 * Builds the window program's manual as a Manual value, which the text and roff writers can then
 * render. manualMarrowkite assembles its own options and exit statuses with the files and
 * environment sections, which are separate functions so that another manual can include them too.
 * The folder paths come from two build macros and are spliced into the Portuguese texts. Each call
 * builds a new value, so a caller may change what it receives.
 */
#include "ajuda/Programas.h"

namespace mk::ajuda {

namespace {

// These strings are constructed during static initialisation, whose order across source files is
// not fixed, so the functions below must not be called from another file's static initialiser.
const std::string kPastaConf = MARROWKITE_PASTA_CONF;   // installed configuration folder, ending in '/'
const std::string kPastaBin = MARROWKITE_PASTA_BIN;     // installed programs' folder, ending in '/'

}  // namespace

std::string textoPastaSistema()
{
    // Taking size() - 1 characters drops the final slash for display: "/etc/marrowkite/" would
    // read "/etc/marrowkite". A macro defined without that slash would lose a letter instead.
    return "Os arquivos sistema.ini e marrowkite.conf ficam na pasta do sistema: a pasta do executável quando o "
           "programa roda da sua própria pasta; " + kPastaConf.substr(0, kPastaConf.size() - 1) +
           " quando é o programa instalado em " + kPastaBin.substr(0, kPastaBin.size() - 1) +
           ". A opção --dir de marrowkite-cli aponta outra pasta.";
}

Secao secaoArquivos()
{
    // The braces fill title, paragraphs and items in that order; the folder text becomes the one
    // paragraph printed ahead of the items.
    Secao s{"Arquivos", {textoPastaSistema()}, {}};
    // The order here is the order printed. File names are appended directly to kPastaConf, which
    // is why it has to end in a slash. The closing {} of an entry is its empty list of sub-items.
    s.itens = {
        {kPastaConf + "sistema.ini",
         "Configuração do programa instalado (Windows-1252; seções e chaves sem distinção de maiúsculas): "
         "[Dados] Dir=servidor:caminho é o banco de dados; com BD=XYZ, vale [Bancos] DirXYZ=. "
         "[Sistema] AjustarDataHora=0 não acerta o relógio do computador pelo servidor. "
         "[Atualização] Situação=S avisa que o sistema está em atualização e encerra. "
         "O programa só lê este arquivo; o pacote instala um exemplo comentado.",
         {}},
        {kPastaConf + "marrowkite.conf",
         "Configurações secretas do programa, uma NOME=VALOR por linha (UTF-8): db_password (senha do usuário "
         "SYSDBA), admin_password (senha do primeiro usuário MASTER), codigo_acesso_1 e codigo_acesso_2 "
         "(códigos de acesso) e outras das ferramentas. O arquivo precisa ter permissão 600 (só o dono lê e "
         "grava); um arquivo que outros podem ler é recusado. Grave-o com marrowkite-cli configurar.",
         {}},
        {"PASTA/sistema.ini, PASTA/marrowkite.conf",
         "Os mesmos arquivos, ao lado do executável, quando o programa roda da sua própria pasta.", {}},
        {"/etc/quintavelor.ini",
         "Arquivo da suíte (só lido): [Sistema] Senha= preenche o código de acesso.", {}},
        {"log/log_aaaammdd.txt",
         "Log diário dos erros do banco de dados, na pasta log ao lado do sistema.ini (programa instalado: "
         "na pasta de arquivos do programa, veja MARROWKITE_DATA_DIR).",
         {}},
        {"backup/",
         "Backups do banco de dados (.fbk), na pasta backup ao lado do sistema.ini (programa instalado: na "
         "pasta de arquivos do programa).",
         {}},
    };
    return s;
}

// Either value of linhaDeComando yields six entries: five are common, and the sixth is
// MARROWKITE_SENHA for the command line or MARROWKITE_AUTOTESTE for the window program.
Secao secaoAmbiente(bool linhaDeComando)
{
    Secao s{"Ambiente", {}, {}};
    // One entry may cover several variables by listing them in its term. Such a term is wider than
    // the 22 characters the plain text allows beside the description, so it gets a line of its
    // own.
    s.itens = {
        {"MARROWKITE_CONF", "Arquivo de configurações secretas usado em vez de marrowkite.conf.", {}},
        {"MARROWKITE_SUITE_INI", "Arquivo da suíte usado em vez de /etc/quintavelor.ini.", {}},
        {"MARROWKITE_DB_PASSWORD, MARROWKITE_ADMIN_PASSWORD, MARROWKITE_CODIGO_ACESSO_1, "
         "MARROWKITE_CODIGO_ACESSO_2",
         "Cada configuração de marrowkite.conf pode vir do ambiente, em MARROWKITE_ seguido do nome em "
         "maiúsculas (também MARROWKITE_CPF_SUBSTITUTO e MARROWKITE_CNPJ_SUBSTITUTO do conversor); o "
         "ambiente vale mais que o arquivo. Um código de acesso pode ser o próprio código ou o seu hash "
         "pbkdf2-sha256.",
         {}},
    };
    // Entries print in the order they are pushed, so this one lands between the access code
    // variables and the data folder; moving the block moves the entry in the output.
    if (linhaDeComando)
        s.itens.push_back({"MARROWKITE_SENHA",
                           "Código de acesso quando --senha não é dada (senão, a Senha do arquivo da suíte).", {}});
    s.itens.push_back({"MARROWKITE_DATA_DIR",
                       "Pasta de arquivos do programa (renumerações preparadas; log e backups do programa "
                       "instalado). Sem ela: $XDG_DATA_HOME/marrowkite, senão $HOME/.local/share/marrowkite.",
                       {}});
    s.itens.push_back({"MARROWKITE_NAO_AJUSTAR_RELOGIO",
                       "Não vazia: o relógio do computador nunca é acertado pelo servidor.", {}});
    if (!linhaDeComando)
        s.itens.push_back({"MARROWKITE_AUTOTESTE",
                           "1: verificação do programa instalado; confirma o código de acesso sozinho, mostra o "
                           "título e o status da janela principal no terminal e encerra.",
                           {}});
    return s;
}

Manual manualMarrowkite()
{
    Manual m;
    // The name goes unchanged into NOME and upper-cased into the page's .TH line.
    m.programa = "marrowkite";
    m.resumo = "ferramentas de manutenção do banco de dados do sistema Quintavelor";
    m.sinopse = {"marrowkite [BD=XYZ]", "marrowkite --ajuda | --versao"};
    // Adjacent literals join into one paragraph and a comma ends it. Losing the comma would merge
    // two paragraphs, and a piece without its trailing space would run two words together.
    m.descricao = {
        "Marrowkite (Ferramentas do Sistema) faz no banco de dados Firebird do sistema Quintavelor as "
        "correções em lote que as telas do sistema não oferecem: renumerar assinantes, contratos, protocolos "
        "e boletos, apagar a base paralela, desfazer reajustes, mudar planos, acertar endereços de cobrança, "
        "importar atendimentos, planilhas e notas fiscais, verificar notas e converter arquivos do Convênio "
        "ICMS 115/03 para o leiaute de 2017.",
        "O programa lê a configuração, conecta ao banco de dados e pede o código de acesso; cada item do "
        "menu abre uma janela de ferramenta. marrowkite-cli(1) executa as mesmas ferramentas pela linha de "
        "comando.",
    };
    Secao opcoes{"Opções", {"Só o primeiro argumento é examinado; os demais são ignorados."}, {}};
    opcoes.itens = {
        {"BD=XYZ", "Usa o banco de dados da chave DirXYZ da seção [Bancos] do sistema.ini em vez de [Dados] Dir.", {}},
        {"--ajuda, --help", "Mostra este texto e encerra.", {}},
        {"--versao, --version", "Mostra a versão do programa e encerra.", {}},
    };
    // By this text a refused access code also ends with 0, so a calling script cannot tell it from
    // a normal close; 1 is for a failed start.
    Secao saida{"Status de saída", {}, {}};
    saida.itens = {
        {"0", "O programa foi fechado (também quando o código de acesso é recusado).", {}},
        {"1", "A partida terminou num erro: configuração ausente, sistema em atualização, banco de dados "
              "inacessível ou de outra versão, configurações secretas recusadas.", {}},
    };
    // Sections appear in this order in both outputs. Passing false selects the window program's
    // variables. The last section has a paragraph and no items, so it prints as plain text under
    // its heading.
    m.secoes = {opcoes, saida, secaoArquivos(), secaoAmbiente(false),
                Secao{"Veja também", {"marrowkite-cli(1)"}, {}}};
    return m;
}

}  // namespace mk::ajuda
