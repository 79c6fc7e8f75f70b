/*
 * Encodes worksheet rows as marked binary records and decodes them again, checking each value on
 * the way in. Escritor gathers records in a buffer; rows and row errors pass it on once it reaches
 * 64 KiB, but the total, refusal and end marks stay there until descarregar is called, so that
 * call must come last. LeitorCanal reads one record per call of ler and throws FileError when a
 * mark, count or value breaks the format. Both sides must agree on the order and size of the
 * fields, so a change in one needs the same change in the other.
 */
#include "importacao/Canal.h"

#include <cmath>
#include <cstring>

#include "util/Errors.h"

namespace mk::importacao::canal {

namespace {
// These values are written to the stream as the kind byte of each cell; the reader refuses any
// other.
enum TipoCelula : uint8_t { kVazia = 0, kTexto = 1, kNumero = 2, kData = 3 };
}

void Escritor::u32(uint32_t v) { buf_.append(reinterpret_cast<const char*>(&v), 4); }

void Escritor::texto(const std::string& t) {
    // Cut to the limit in bytes that LeitorCanal::texto accepts, so a very long cell does not make
    // the whole stream unreadable.
    const std::string_view s(t.data(), std::min<size_t>(t.size(), kMaxTexto));
    u32(uint32_t(s.size()));
    buf_.append(s);
}

void Escritor::linha(uint32_t numero, const std::vector<Celula>& celulas) {
    // The cells "A", empty, 5, empty are sent as three, the inner gap keeping its place as kVazia.
    // A row with no filled cell sends no record, which is why the reader treats a count of 0 as
    // damage.
    size_t n = celulas.size();
    while (n > 0 && celulas[n - 1].vazia()) --n;
    if (n == 0) return;
    buf_ += char(kLinha);
    u32(numero);
    u32(uint32_t(n));
    for (size_t i = 0; i < n; ++i) {
        const Celula& c = celulas[i];
        if (c.vazia()) {
            buf_ += char(kVazia);
        } else if (c.tipo == Celula::Tipo::Texto) {
            buf_ += char(kTexto);
            texto(c.texto);
        } else if (c.tipo == Celula::Tipo::Numero) {
            buf_ += char(kNumero);
            buf_.append(reinterpret_cast<const char*>(&c.numero), sizeof(double));
        } else {
            buf_ += char(kData);
            // The sixth byte is filler that the reader consumes and ignores.
            const uint8_t p[6] = {uint8_t(c.data.month), uint8_t(c.data.day), uint8_t(c.data.hour),
                                  uint8_t(c.data.minute), uint8_t(c.data.second), 0};
            u32(uint32_t(c.data.year));
            buf_.append(reinterpret_cast<const char*>(p), 6);
        }
    }
    talvezDescarregar();
}

void Escritor::erroLinha(uint32_t numero, const std::string& mensagem) {
    buf_ += char(kErroLinha);
    u32(numero);
    texto(mensagem);
    talvezDescarregar();
}

void Escritor::total(uint32_t linhas) {
    buf_ += char(kTotal);
    u32(linhas);
}

void Escritor::falha(const std::string& mensagem) {
    buf_ += char(kFalha);
    texto(mensagem);
}

void Escritor::fim() { buf_ += char(kFim); }

void Escritor::descarregar() {
    if (buf_.empty()) return;
    // The view points into buf_, so the receiver must use or copy the bytes before returning.
    despejar_(buf_);
    buf_.clear();
}

void LeitorCanal::quebrado() const { throw FileError(danificado_); }

void LeitorCanal::bytes(void* p, size_t n) {
    if (n && ::fread_unlocked(p, 1, n, f_) != n) quebrado();   // one reader of the stream
}

uint32_t LeitorCanal::u32() {
    uint32_t v;
    bytes(&v, 4);
    return v;
}

std::string LeitorCanal::texto() {
    const uint32_t n = u32();
    // Checked before the string is allocated, since a damaged length could ask for almost 4 GiB.
    if (n > kMaxTexto) quebrado();
    std::string t(n, '\0');
    bytes(t.data(), n);
    return t;
}

bool LeitorCanal::ler(Registro& r) {
    // Bytes ending here, between records, give false; ending inside a record throws. False does
    // not mean that kFim arrived, because that mark is returned as a record of its own.
    const int m = ::getc_unlocked(f_);
    if (m == EOF) return false;
    r.marca = Marca(m);
    switch (r.marca) {
    case kLinha: {
        r.numero = u32();
        const uint32_t n = u32();
        if (r.numero == 0 || r.numero > kMaxLinhas || n == 0 || n > kMaxColunas) quebrado();
        // Each cell kept from an earlier row is overwritten below. Fields that the current mark
        // does not use keep their old contents, so callers must go by r.marca.
        r.celulas.resize(n);
        for (Celula& c : r.celulas) {
            const int t = ::getc_unlocked(f_);
            switch (t) {
            case kVazia: c = Celula(); break;
            case kTexto: c = Celula::deTexto(texto()); break;
            case kNumero: {
                double d;
                bytes(&d, sizeof d);
                if (!std::isfinite(d)) quebrado();
                c = Celula::deNumero(d);
                break;
            }
            case kData: {
                const uint32_t ano = u32();
                uint8_t p[6];
                bytes(p, 6);
                // The year is tested while unsigned: a year of -1 arrives as 4294967295 and is
                // refused before the conversion to int.
                if (ano < 1 || ano > 9999 || !DateTime::isValidDate(int(ano), p[0], p[1]) || p[2] > 23 || p[3] > 59 ||
                    p[4] > 59)
                    quebrado();
                c = Celula::deData(DateTime::ofDate(int(ano), p[0], p[1], p[2], p[3], p[4]));
                break;
            }
            default: quebrado();
            }
        }
        return true;
    }
    case kErroLinha:
        r.numero = u32();
        if (r.numero == 0 || r.numero > kMaxLinhas) quebrado();
        r.texto = texto();
        return true;
    case kTotal:
        r.numero = u32();
        // Zero is valid here, for a sheet with no data rows, whereas row numbers start at 1.
        if (r.numero > kMaxLinhas) quebrado();
        return true;
    case kFalha: r.texto = texto(); return true;
    case kFim: return true;
    }
    quebrado();
}

}  // namespace mk::importacao::canal
