// One manual, two forms: the --ajuda text and the manual page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ajuda/Manual.h"
#include "ajuda/Programas.h"

using namespace mk::ajuda;

namespace {

// Table-driven check of quebrar(text, width, indent), which returns the wrapped lines. The checks
// are EXPECTs, so one wrong row doesn't hide the rows after it, and nome says which row failed.
TEST(Manual, Quebrar)
{
    struct Caso {
        const char* nome;
        std::string texto;
        size_t largura, recuo;
        std::vector<std::string> linhas;
    };
    // Width is inclusive: "um dois" has 7 characters and fits a width of 7. With an indent of 2
    // the same line needs 9. "ação ação" is 9 characters but 13 bytes in UTF-8, so counting bytes
    // would break it wrongly at 9. Blank text gives no lines at all, not one empty line.
    const std::vector<Caso> casos = {
        {"fits", "um dois", 20, 0, {"um dois"}},
        {"breaks at the last space that fits", "um dois tres", 7, 0, {"um dois", "tres"}},
        {"indent counts in the width", "um dois tres", 9, 2, {"  um dois", "  tres"}},
        {"a long word stays whole", "abcdefghij x", 4, 0, {"abcdefghij", "x"}},
        {"accented letters count once", "ação ação", 9, 0, {"ação ação"}},
        {"runs of spaces and line breaks collapse", "a  b\nc", 80, 0, {"a b c"}},
        {"nothing", "   ", 10, 0, {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(quebrar(c.texto, c.largura, c.recuo), c.linhas) << c.nome;
}

// Covers what roff would take for its own syntax: hyphens and backslashes anywhere, and a dot or
// an apostrophe at the start of a line.
TEST(Manual, EscaparRoff)
{
    struct Caso {
        std::string texto, roff;
    };
    // A leading dot or apostrophe marks a roff request, so the text would vanish from the page;
    // "\&" prints nothing and moves the character off the line start. The rule holds after a line
    // break inside the text too, while the dot ending "fim." stays bare.
    const std::vector<Caso> casos = {
        {"--dir PASTA", "\\-\\-dir PASTA"},
        {"c:\\quintavelor.ini", "c:\\equintavelor.ini"},
        {".fbk na pasta", "\\&.fbk na pasta"},
        {"'aspas' no início", "\\&'aspas' no início"},
        {"linha\n.segunda", "linha\n\\&.segunda"},
        {"fim.", "fim."},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(escaparRoff(c.texto), c.roff) << c.texto;
}

// Shared by the help text test and the manual page test, so both forms are checked against the
// same content. A change here must be carried into the expected text of both.
Manual exemplo()
{
    Manual m;
    m.programa = "prog";
    m.resumo = "faz coisas";
    m.sinopse = {"prog [--a] COMANDO", "prog --ajuda"};
    m.descricao = {"Primeiro parágrafo.", "Segundo."};
    Secao s{"Opções", {"Antes dos itens."}, {}};
    // Three layouts: a term that fits its column, one too long for it, and an item with a nested
    // item of its own.
    s.itens = {{"--a", "Texto curto.", {}},
               {"um-termo-bem-mais-comprido-que-a-coluna", "Texto na linha seguinte.", {}},
               {"cmd ARG", "Resumo.", {{"--x N", "Opção do comando.", {}}}}};
    m.secoes = {s};
    return m;
}

TEST(Manual, TextoDeAjuda)
{
    // The whole text is compared, so spacing counts. Terms start at column 2 and their text at
    // column 26; the nested item shifts both by four, to 6 and 30. The term that overruns its
    // column pushes its text to the next line, still at 26.
    const std::string esperado =
        "Uso: prog [--a] COMANDO\n"
        "     prog --ajuda\n"
        "\n"
        "Primeiro parágrafo.\n"
        "\n"
        "Segundo.\n"
        "\n"
        "Opções:\n"
        "  Antes dos itens.\n"
        "  --a                     Texto curto.\n"
        "  um-termo-bem-mais-comprido-que-a-coluna\n"
        "                          Texto na linha seguinte.\n"
        "  cmd ARG                 Resumo.\n"
        "      --x N                   Opção do comando.\n";
    EXPECT_EQ(texto(exemplo()), esperado);
}

TEST(Manual, TextoQuebraNaLargura)
{
    Manual m;
    m.sinopse = {"p"};
    // At a width of 60 the first word ends at 26 + 30 = 56 and fits; both words would need 26 + 61
    // = 87, so the break falls on the space between them.
    Secao s{"Itens", {}, {{"--a", std::string(30, 'x') + " " + std::string(30, 'y'), {}}}};
    m.secoes = {s};
    const std::string t = texto(m, 60);
    // The line break right after the last x also proves that no blank is left at the end of the
    // wrapped line.
    EXPECT_NE(t.find("  --a                     " + std::string(30, 'x') + "\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\n" + std::string(26, ' ') + std::string(30, 'y') + "\n"), std::string::npos) << t;
}

TEST(Manual, PaginaDeManual)
{
    const std::string r = roff(exemplo(), "1.2.3");
    // Fragments are searched one by one, so the page may hold other text between them. They fix
    // the capitals of the headings, accents included ("Opções" becomes "OPÇÕES"), the .nf/.fi pair
    // that keeps the synopsis lines apart, and the .RS/.RE pair around the nested item.
    const std::vector<std::string> partes = {
        ".\\\" -*- coding: UTF-8 -*-\n.TH PROG 1 \"\" \"Marrowkite 1.2.3\"",
        ".SH NOME\nprog \\- faz coisas\n",
        ".SH SINOPSE\n.nf\nprog [\\-\\-a] COMANDO\nprog \\-\\-ajuda\n.fi\n",
        ".SH DESCRIÇÃO\nPrimeiro parágrafo.\n.PP\nSegundo.\n",
        ".SH OPÇÕES\nAntes dos itens.\n.TP\n\\fB\\-\\-a\\fR\nTexto curto.\n",
        ".TP\n\\fBcmd ARG\\fR\nResumo.\n.RS\n.TP\n\\fB\\-\\-x N\\fR\nOpção do comando.\n.RE\n",
    };
    for (const auto& p : partes)
        EXPECT_NE(r.find(p), std::string::npos) << p << "\n--- in ---\n" << r;
}

// Both programs' manuals name the installed configuration and every variable the settings read.
TEST(Manual, ArquivosEAmbiente)
{
    const std::string t = texto(manualMarrowkite());
    for (const char* s : {"marrowkite/sistema.ini", "marrowkite/marrowkite.conf", "/etc/quintavelor.ini",
                          "MARROWKITE_CONF", "MARROWKITE_SUITE_INI", "MARROWKITE_DB_PASSWORD",
                          "MARROWKITE_ADMIN_PASSWORD", "MARROWKITE_CODIGO_ACESSO_1", "MARROWKITE_CODIGO_ACESSO_2",
                          "MARROWKITE_DATA_DIR", "MARROWKITE_NAO_AJUSTAR_RELOGIO", "MARROWKITE_AUTOTESTE",
                          "--versao", "BD=XYZ", "Status de saída:"})
        EXPECT_NE(t.find(s), std::string::npos) << s;
    // Each program's own variables only in its manual.
    auto nomes = [](const Secao& s) {
        // The line break after each term lets the searches below ask for the end of a name, so a
        // longer variable that merely starts with "MARROWKITE_SENHA" doesn't count as a match.
        std::string t;
        for (const auto& i : s.itens)
            t += i.termo + "\n";
        return t;
    };
    const std::string janelas = nomes(secaoAmbiente(false)), linha = nomes(secaoAmbiente(true));
    EXPECT_EQ(janelas.find("MARROWKITE_SENHA\n"), std::string::npos);
    EXPECT_NE(linha.find("MARROWKITE_SENHA\n"), std::string::npos);
    EXPECT_NE(janelas.find("MARROWKITE_AUTOTESTE\n"), std::string::npos);
    EXPECT_EQ(linha.find("MARROWKITE_AUTOTESTE\n"), std::string::npos);
}

}  // namespace
