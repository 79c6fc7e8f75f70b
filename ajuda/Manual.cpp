/*
 * Turns one Manual value into two outputs: plain text wrapped to a width, and roff source for a
 * manual page. Both walk synopsis, description and sections in the same order and recurse into
 * sub-items, writing to a local stream, so calls share no state. The plain path measures and wraps
 * words itself; the roff path leaves line filling to the formatter and escapes the texts it is
 * given.
 */
#include "ajuda/Manual.h"

#include <sstream>

namespace mk::ajuda {

namespace {

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é" takes two bytes and
// counts as 1.
size_t largura(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// Upper case of a title: ASCII and the accented letters of Latin-1 (two UTF-8 bytes).
std::string maiusculas(const std::string& s)
{
    std::string r = s;
    for (size_t i = 0; i < r.size(); ++i) {
        const auto c = static_cast<unsigned char>(r[i]);
        if (c >= 'a' && c <= 'z') {
            r[i] = static_cast<char>(c - 'a' + 'A');
        } else if (c == 0xC3 && i + 1 < r.size()) {
            const auto d = static_cast<unsigned char>(r[i + 1]);
            // In this block a small letter sits 0x20 above its capital, so ç (C3 A7) becomes Ç (C3
            // 87). B7 is the division sign and BF (ÿ) has its capital elsewhere; both stay as they
            // are.
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7)
                r[i + 1] = static_cast<char>(d - 0x20);
            ++i;
        }
    }
    return r;
}

void escreverItem(std::ostringstream& out, const Item& item, size_t recuo, size_t coluna, size_t larguraTotal)
{
    const std::string margem(recuo, ' ');
    const auto linhas = quebrar(item.texto, larguraTotal, coluna);
    // The term shares the first text line only with two spaces to spare: at indent 2 and column 26
    // it may have 22 characters. The test also keeps the unsigned subtraction below from wrapping
    // around. An item without text takes the other branch and prints its term alone.
    if (recuo + largura(item.termo) + 2 <= coluna && !linhas.empty()) {
        out << margem << item.termo << std::string(coluna - recuo - largura(item.termo), ' ')
            << linhas.front().substr(coluna) << '\n';
        for (size_t i = 1; i < linhas.size(); ++i)
            out << linhas[i] << '\n';
    } else {
        out << margem << item.termo << '\n';
        for (const auto& l : linhas)
            out << l << '\n';
    }
    for (const auto& sub : item.subitens)
        escreverItem(out, sub, recuo + 4, coluna + 4, larguraTotal);
}

void escreverItemRoff(std::ostringstream& out, const Item& item)
{
    out << ".TP\n\\fB" << escaparRoff(item.termo) << "\\fR\n" << escaparRoff(item.texto) << '\n';
    if (!item.subitens.empty()) {
        // Nested .TP entries need this .RS and .RE pair to be indented under their parent; the two
        // must stay balanced.
        out << ".RS\n";
        for (const auto& sub : item.subitens)
            escreverItemRoff(out, sub);
        out << ".RE\n";
    }
}

}  // namespace

std::vector<std::string> quebrar(const std::string& texto, size_t larguraMaxima, size_t recuo)
{
    std::vector<std::string> linhas;
    std::string linha;
    size_t tamanho = 0;
    std::istringstream palavras(texto);
    std::string p;
    while (palavras >> p) {
        const size_t n = largura(p);
        // The 1 is the joining space: with width 10 and indent 2, "abcd efg" fits exactly
        // (2+4+1+3). Testing tamanho first lets an overlong word through without an empty line
        // before it.
        if (tamanho > 0 && recuo + tamanho + 1 + n > larguraMaxima) {
            linhas.push_back(std::string(recuo, ' ') + linha);
            linha.clear();
            tamanho = 0;
        }
        if (tamanho > 0) {
            linha += ' ';
            ++tamanho;
        }
        linha += p;
        tamanho += n;
    }
    if (tamanho > 0)
        linhas.push_back(std::string(recuo, ' ') + linha);
    return linhas;
}

std::string escaparRoff(const std::string& texto)
{
    std::string r;
    bool inicioLinha = true;
    for (char c : texto) {
        // The zero-width \& keeps the formatter from reading a text line that starts with a dot or
        // apostrophe as a request.
        if (inicioLinha && (c == '.' || c == '\''))
            r += "\\&";
        inicioLinha = c == '\n';
        if (c == '\\')
            r += "\\e";
        else if (c == '-')
            r += "\\-";
        else
            r += c;
    }
    return r;
}

std::string texto(const Manual& manual, size_t larguraTotal)
{
    std::ostringstream out;
    for (size_t i = 0; i < manual.sinopse.size(); ++i)
        out << (i == 0 ? "Uso: " : "     ") << manual.sinopse[i] << '\n';
    for (const auto& p : manual.descricao) {
        out << '\n';
        for (const auto& l : quebrar(p, larguraTotal))
            out << l << '\n';
    }
    for (const auto& secao : manual.secoes) {
        out << '\n' << secao.titulo << ":\n";
        for (const auto& p : secao.paragrafos)
            for (const auto& l : quebrar(p, larguraTotal, 2))
                out << l << '\n';
        for (const auto& item : secao.itens)
            escreverItem(out, item, 2, 26, larguraTotal);
    }
    return out.str();
}

std::string roff(const Manual& manual, const std::string& versao)
{
    std::ostringstream out;
    out << ".\\\" -*- coding: UTF-8 -*-\n";
    // Upper-casing comes before escaping; the other way round it would turn an inserted \e into
    // \E.
    out << ".TH " << escaparRoff(maiusculas(manual.programa)) << " 1 \"\" \"Marrowkite " << escaparRoff(versao)
        << "\" \"Comandos do usu\xC3\xA1rio\"\n";
    out << ".nh\n";   // no hyphenation: the patterns are English ones
    out << ".SH NOME\n" << escaparRoff(manual.programa) << " \\- " << escaparRoff(manual.resumo) << '\n';
    out << ".SH SINOPSE\n.nf\n";
    for (const auto& s : manual.sinopse)
        out << escaparRoff(s) << '\n';
    out << ".fi\n";
    if (!manual.descricao.empty()) {
        out << ".SH DESCRI\xC3\x87\xC3\x83O\n";
        // .PP goes between paragraphs only, since .SH already starts the first one.
        for (size_t i = 0; i < manual.descricao.size(); ++i)
            out << (i ? ".PP\n" : "") << escaparRoff(manual.descricao[i]) << '\n';
    }
    for (const auto& secao : manual.secoes) {
        out << ".SH " << escaparRoff(maiusculas(secao.titulo)) << '\n';
        for (size_t i = 0; i < secao.paragrafos.size(); ++i)
            out << (i ? ".PP\n" : "") << escaparRoff(secao.paragrafos[i]) << '\n';
        for (const auto& item : secao.itens)
            escreverItemRoff(out, item);
    }
    return out.str();
}

}  // namespace mk::ajuda
