/*
 * Builds a one-sheet BIFF8 .xls workbook in memory, byte by byte, and writes it to disk. gerarXls
 * collects the shared strings, has planilha write the sheet's records, puts the workbook-wide
 * records in front and passes the joined stream to composto, which wraps it in a Compound File.
 * Records are assembled as strings with the little-endian helpers and framed by registro. Three
 * things must agree across functions: the order of the XF records with the kXf constants, the
 * sheet's offset with the length of the globals, and the sector numbers with the order in which
 * composto appends its parts.
 */
#include "support/Xls.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace mk::test {

namespace {

void u8(std::string& b, unsigned v) { b += char(v & 0xFF); }
// Low byte first, as in the other helpers: 0x0809 is stored as 09 08. Higher bits are silently cut
// off.
void u16(std::string& b, unsigned v) { u8(b, v); u8(b, v >> 8); }
void u32(std::string& b, uint32_t v) { u16(b, v & 0xFFFF); u16(b, v >> 16); }
void f64(std::string& b, double v) {
    uint64_t x;
    std::memcpy(&x, &v, 8);
    u32(b, uint32_t(x));
    u32(b, uint32_t(x >> 32));
}
// Overwrites four bytes that must already exist in b, unlike the appending helpers above.
void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void registro(std::string& s, unsigned tipo, const std::string& dados) {
    // Longer data would have to be split into CONTINUE records, which this writer does not
    // produce; this also limits the whole shared string table to 8224 bytes.
    if (dados.size() > 8224) throw std::runtime_error("BIFF record too long");
    u16(s, tipo);
    u16(s, unsigned(dados.size()));
    s += dados;
}

// UTF-8 to UTF-16 code units (BMP only).
std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        unsigned cp;
        int n;
        // The lead byte gives the length and the top bits: C3 A9 starts with cp 3, then (3 << 6) |
        // 0x29 gives 0xE9. Each byte of a four-byte sequence becomes its own '?'.
        if (c < 0x80) cp = c, n = 1;
        else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
        else cp = '?', n = 1;
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out += char16_t(cp);
        i += n;
    }
    return out;
}

// Unicode string body: flags byte then characters (compressed when every unit fits in a byte).
void corpoTexto(std::string& b, const std::u16string& t) {
    // One wide character makes the whole string wide: "ç" (0xE7) fits in a byte, "€" (0x20AC) does
    // not. The character count is written by the caller, because its width differs between
    // records.
    bool largo = false;
    for (char16_t c : t) largo = largo || c > 0xFF;
    u8(b, largo ? 1 : 0);
    for (char16_t c : t) {
        if (largo) u16(b, c);
        else u8(b, c);
    }
}

std::string bof(unsigned tipo) {
    std::string d;
    u16(d, 0x0600);
    u16(d, tipo);
    u16(d, 0x0DBB);
    u16(d, 0x07CC);
    u32(d, 0);
    u32(d, 0x06);
    return d;
}

std::string xf(unsigned formato, bool estilo) {
    std::string d;
    u16(d, 0);                               // font
    u16(d, formato);                         // number format
    u16(d, estilo ? 0xFFF5 : 0x0001);        // style XF / cell XF locked, parent 0
    u16(d, 0x0020);                          // alignment
    u16(d, 0);
    u32(d, 0);
    u32(d, 0);
    u16(d, 0x20C0);
    return d;
}

// Positions of the cell formats among the XF records of gerarXls, where 15 style records (0 to 14)
// come first. Adding or moving an XF record there changes these numbers.
constexpr unsigned kXfGeral = 15, kXfData = 16, kXfDataHora = 17;
constexpr unsigned kFormatoDataHora = 164;

double serial(const DateTime& d) {
    // Whole days plus the fraction of the day: 18:00:00 adds 64800 / 86400 = 0.75.
    return double(d.dayNumber()) + (d.hour * 3600.0 + d.minute * 60.0 + d.second) / 86400.0;
}

// indices must have the same shape as linhas; it holds the shared string number of each TextoSst
// cell and -1 elsewhere.
std::string planilha(const std::vector<std::vector<XlsCelula>>& linhas, const std::vector<std::u16string>& sst,
                     const std::vector<std::vector<int>>& indices) {
    std::string s;
    registro(s, 0x0809, bof(0x0010));
    size_t colunas = 0;
    for (const auto& l : linhas) colunas = std::max(colunas, l.size());
    std::string dim;
    u32(dim, 0);
    // The bounds are one past the last row and column, so the widest row decides the column count.
    u32(dim, uint32_t(linhas.size()));
    u16(dim, 0);
    u16(dim, unsigned(colunas));
    u16(dim, 0);
    registro(s, 0x0200, dim);
    (void)sst;
    for (size_t r = 0; r < linhas.size(); ++r) {
        for (size_t c = 0; c < linhas[r].size(); ++c) {
            const XlsCelula& cel = linhas[r][c];
            std::string d;
            u16(d, unsigned(r));
            u16(d, unsigned(c));
            switch (cel.tipo) {
            // The continue belongs to the cell loop: no record is written at all, whereas Branco
            // writes an empty cell that has a format.
            case XlsCelula::Tipo::Nada: continue;
            case XlsCelula::Tipo::Branco: u16(d, kXfGeral); registro(s, 0x0201, d); break;
            case XlsCelula::Tipo::Texto: {
                u16(d, kXfGeral);
                const std::u16string t = utf16(cel.texto);
                u16(d, unsigned(t.size()));
                corpoTexto(d, t);
                registro(s, 0x0204, d);
                break;
            }
            case XlsCelula::Tipo::TextoSst:
                u16(d, kXfGeral);
                u32(d, uint32_t(indices[r][c]));
                registro(s, 0x00FD, d);
                break;
            case XlsCelula::Tipo::Numero: u16(d, kXfGeral); f64(d, cel.numero); registro(s, 0x0203, d); break;
            case XlsCelula::Tipo::Rk:
                u16(d, kXfGeral);
                // The low two bits are flags, leaving 30 bits for a signed integer: 5 becomes (5
                // << 2) | 2 = 22.
                u32(d, (uint32_t(int32_t(cel.numero)) << 2) | 0x2);   // integer, not divided by 100
                registro(s, 0x027E, d);
                break;
            case XlsCelula::Tipo::Data:
            case XlsCelula::Tipo::DataHora:
                // A date is an ordinary number record; only the format index tells a reader to
                // treat it as a date.
                u16(d, cel.tipo == XlsCelula::Tipo::Data ? kXfData : kXfDataHora);
                f64(d, serial(cel.data));
                registro(s, 0x0203, d);
                break;
            }
        }
    }
    registro(s, 0x000A, {});
    return s;
}

// The Compound File around one stream named "Workbook" (512-byte sectors, no mini stream: the
// stream is at least 4096 bytes long).
std::string composto(const std::string& fluxo) {
    constexpr uint32_t kLivre = 0xFFFFFFFF, kFim = 0xFFFFFFFE, kFat = 0xFFFFFFFD, kDifat = 0xFFFFFFFC;
    const uint32_t n = uint32_t((fluxo.size() + 511) / 512);
    uint32_t f = 1, d = 0;
    // The FAT must also describe its own sectors and the DIFAT's, so f grows until everything
    // fits. With n = 127, one FAT sector holds 128 entries but 129 are needed, so f becomes 2.
    while (true) {
        d = f > 109 ? (f - 109 + 126) / 127 : 0;
        const uint32_t total = n + 1 + f + d;
        if (f * 128 >= total) break;
        ++f;
    }
    // Sector order after the header: stream, directory, FAT, DIFAT. The appends below must follow
    // it, since these numbers are stored as links.
    const uint32_t dir = n, primeiroFat = n + 1, primeiroDifat = n + 1 + f;
    std::vector<uint32_t> fat(size_t(f) * 128, kLivre);
    // Each stream sector points to the next one and the last holds the end mark; entries past the
    // used sectors stay free.
    for (uint32_t i = 0; i < n; ++i) fat[i] = i + 1 < n ? i + 1 : kFim;
    fat[dir] = kFim;
    for (uint32_t i = 0; i < f; ++i) fat[primeiroFat + i] = kFat;
    for (uint32_t i = 0; i < d; ++i) fat[primeiroDifat + i] = kDifat;

    std::string h;
    h += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h += std::string(16, '\0');
    u16(h, 0x003E);
    u16(h, 0x0003);
    u16(h, 0xFFFE);
    u16(h, 9);
    u16(h, 6);
    h += std::string(6, '\0');
    u32(h, 0);
    u32(h, f);
    u32(h, dir);
    u32(h, 0);
    // Streams shorter than this are looked up in the mini stream, which is absent here; that is
    // why gerarXls pads short workbooks.
    u32(h, 4096);
    u32(h, kFim);
    u32(h, 0);
    u32(h, d ? primeiroDifat : kFim);
    u32(h, d);
    // The header has room for 109 FAT sector numbers; the DIFAT sectors written at the end carry
    // the rest.
    for (uint32_t i = 0; i < 109; ++i) u32(h, i < f ? primeiroFat + i : kLivre);

    std::string out = h;
    out += fluxo;
    // Pads the stream to whole sectors, so that the directory really starts at sector n.
    out.resize(512 + size_t(n) * 512, '\0');

    std::string ent(512, '\0');
    auto entrada = [&](size_t at, const std::u16string& nome, unsigned tipo, uint32_t filho, uint32_t inicio, uint32_t tam) {
        for (size_t i = 0; i < nome.size(); ++i) {
            ent[at + 2 * i] = char(nome[i] & 0xFF);
            ent[at + 2 * i + 1] = char(nome[i] >> 8);
        }
        // Length in bytes including the terminating null: "Workbook" gives (8 + 1) * 2 = 18.
        // Unused entries have 0.
        ent[at + 64] = char(nome.empty() ? 0 : (nome.size() + 1) * 2);
        ent[at + 66] = char(tipo);
        ent[at + 67] = char(1);
        put32(ent, at + 68, kLivre);
        put32(ent, at + 72, kLivre);
        put32(ent, at + 76, filho);
        put32(ent, at + 116, inicio);
        put32(ent, at + 120, tam);
    };
    entrada(0, u"Root Entry", 5, 1, kFim, 0);
    // Entry 1, the child named by the root; its data starts at sector 0 and its exact size
    // excludes the padding.
    entrada(128, u"Workbook", 2, kLivre, 0, uint32_t(fluxo.size()));
    entrada(256, u"", 0, kLivre, 0, 0);
    entrada(384, u"", 0, kLivre, 0, 0);
    out += ent;
    for (uint32_t v : fat) u32(out, v);
    for (uint32_t k = 0; k < d; ++k) {
        for (uint32_t i = 0; i < 127; ++i) {
            const uint32_t idx = 109 + k * 127 + i;
            u32(out, idx < f ? primeiroFat + idx : kLivre);
        }
        // The 128th number of each DIFAT sector links to the next one, or ends the chain.
        u32(out, k + 1 < d ? primeiroDifat + k + 1 : kFim);
    }
    return out;
}

}  // namespace

XlsCelula xlsTexto(std::string t, bool compartilhado) {
    XlsCelula c;
    c.tipo = compartilhado ? XlsCelula::Tipo::TextoSst : XlsCelula::Tipo::Texto;
    c.texto = std::move(t);
    return c;
}
XlsCelula xlsNumero(double n) { XlsCelula c; c.tipo = XlsCelula::Tipo::Numero; c.numero = n; return c; }
// numero holds the integer exactly, and planilha casts it back.
XlsCelula xlsRk(int n) { XlsCelula c; c.tipo = XlsCelula::Tipo::Rk; c.numero = n; return c; }
XlsCelula xlsData(const DateTime& d) { XlsCelula c; c.tipo = XlsCelula::Tipo::Data; c.data = d; return c; }
XlsCelula xlsDataHora(const DateTime& d) { XlsCelula c; c.tipo = XlsCelula::Tipo::DataHora; c.data = d; return c; }
XlsCelula xlsBranco() { XlsCelula c; c.tipo = XlsCelula::Tipo::Branco; return c; }

std::string gerarXls(const std::vector<std::vector<XlsCelula>>& linhas, const XlsOpcoes& opcoes) {
    // shared strings, in order of first use
    std::vector<std::u16string> sst;
    std::vector<std::vector<int>> indices(linhas.size());
    for (size_t r = 0; r < linhas.size(); ++r) {
        indices[r].assign(linhas[r].size(), -1);
        for (size_t c = 0; c < linhas[r].size(); ++c)
            if (linhas[r][c].tipo == XlsCelula::Tipo::TextoSst) {
                // Each cell gets its own entry, even for equal texts, so the total and unique
                // counts written later are the same.
                indices[r][c] = int(sst.size());
                sst.push_back(utf16(linhas[r][c].texto));
            }
    }
    const std::string folha = planilha(linhas, sst, indices);

    // Called up to three times. The offset has a fixed width, so the length depends only on the
    // filler and can be measured before the real offset is known.
    auto globais = [&](uint32_t posicaoFolha, size_t enchimento) {
        std::string g;
        registro(g, 0x0809, bof(0x0005));
        // Only this record is added; the records after it are still written unencrypted.
        if (opcoes.criptografado) {
            std::string fp;
            u16(fp, 1);   // RC4
            u16(fp, 1);
            u16(fp, 1);
            fp += std::string(48, '\x5A');
            registro(g, 0x002F, fp);
        }
        std::string cp;
        u16(cp, 0x04B0);
        registro(g, 0x0042, cp);
        std::string dm;
        u16(dm, 0);
        registro(g, 0x0022, dm);
        std::string fonte;
        u16(fonte, 200);
        u16(fonte, 0);
        u16(fonte, 0x7FFF);
        u16(fonte, 400);
        u16(fonte, 0);
        u8(fonte, 0);
        u8(fonte, 0);
        u8(fonte, 0);
        u8(fonte, 0);
        u8(fonte, 5);
        corpoTexto(fonte, u"Arial");
        registro(g, 0x0031, fonte);
        std::string fmt;
        u16(fmt, kFormatoDataHora);
        const std::u16string mascara = u"dd/mm/yyyy hh:mm:ss";
        u16(fmt, unsigned(mascara.size()));
        corpoTexto(fmt, mascara);
        registro(g, 0x041E, fmt);
        for (unsigned i = 0; i < 15; ++i) registro(g, 0x00E0, xf(0, true));
        registro(g, 0x00E0, xf(0, false));                  // 15: general
        registro(g, 0x00E0, xf(14, false));                 // 16: built-in date
        registro(g, 0x00E0, xf(kFormatoDataHora, false));   // 17: date and time
        // Each full step is 8000 bytes of data plus the 4-byte record header, which keeps every
        // piece under registro's limit.
        for (size_t feito = 0; feito < enchimento; feito += 8004)
            registro(g, 0x00E1, std::string(std::min<size_t>(8000, enchimento - feito), '\0'));   // filler
        std::string bs;
        u32(bs, posicaoFolha);
        u8(bs, 0);
        u8(bs, 0);
        const std::u16string nome = u"Plan1";
        u8(bs, unsigned(nome.size()));
        corpoTexto(bs, nome);
        registro(g, 0x0085, bs);
        if (!sst.empty()) {
            std::string d;
            u32(d, uint32_t(sst.size()));
            u32(d, uint32_t(sst.size()));
            for (const auto& t : sst) {
                u16(d, unsigned(t.size()));
                corpoTexto(d, t);
            }
            registro(g, 0x00FC, d);
        }
        registro(g, 0x000A, {});
        return g;
    };
    std::string g = globais(0, 0);
    size_t enchimento = 0;
    // Keeps the stream above composto's 4096-byte minimum: with 600 bytes of globals and 100 of
    // sheet, 3500 bytes of filler plus a 4-byte header give 4204.
    if (g.size() + folha.size() < 4200) {
        enchimento = 4200 - g.size() - folha.size();
        g = globais(0, enchimento);
    }
    // The sheet follows the globals directly, so their length is the offset of its first record.
    g = globais(uint32_t(g.size()), enchimento);
    return composto(g + folha);
}

void gravarXls(const std::string& arquivo, const std::vector<std::vector<XlsCelula>>& linhas, const XlsOpcoes& opcoes) {
    // Opening truncates the file before the workbook is generated, so an exception from gerarXls
    // leaves it empty.
    std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
    const std::string b = gerarXls(linhas, opcoes);
    out.write(b.data(), std::streamsize(b.size()));
    if (!out) throw std::runtime_error("cannot write " + arquivo);
}

}  // namespace mk::test
