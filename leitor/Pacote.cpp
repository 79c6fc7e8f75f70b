/*
 * Opens a zip package with libzip, inflates named parts under size limits and feeds XML parts to
 * expat. inflar makes the checks and hands out blocks, which ler collects in a string and analisar
 * passes to Xml::dados until the handler has stopped the parser. Expat's C callbacks reach the
 * virtual inicio, fim and texto through protegido, which keeps an exception until dados can throw
 * it again.
 */
#include "leitor/Pacote.h"

#include <expat.h>
#include <zip.h>

#include <cstring>

#include "leitor/Leitores.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::leitor {

namespace {
// A part may inflate to this many times its compressed size (after the first megabyte).
constexpr uint64_t kRazaoMaxima = 200;
constexpr uint64_t kLivreDeRazao = 1 << 20;
}  // namespace

Pacote::Pacote(const std::string& arquivo) : arquivo_(arquivo) {
    int erro = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's headers with each other, so an inconsistent
    // package already fails on opening.
    z_ = zip_open(arquivo.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &erro);
    if (!z_) {
        if (erro == ZIP_ER_OPEN || erro == ZIP_ER_NOENT || erro == ZIP_ER_READ)
            throw FileError(W("O arquivo ") + nomeArquivo(arquivo) + W(" não foi encontrado ou não pode ser lido."));
        danificado(arquivo, "o arquivo compactado está incompleto ou corrompido");
    }
}

Pacote::~Pacote() {
    // zip_discard closes the archive without writing anything back.
    if (z_) zip_discard(z_);
}

bool Pacote::tem(const std::string& parte) const { return zip_name_locate(z_, parte.c_str(), 0) >= 0; }

template <class F>
void Pacote::inflar(const std::string& parte, uint64_t limite, F&& bloco) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z_, parte.c_str(), 0, &st) != 0) danificado(arquivo_, "falta a parte " + parte + " do arquivo");
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw FileError(W("O arquivo ") + nomeArquivo(arquivo_) +
                        W(" está protegido por senha (criptografado) e não pode ser lido."));
    // An unknown compressed size counts as 0, so such a part is refused once it passes the free
    // first megabyte.
    const uint64_t compactado = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    // Refuses by the declared size before inflating. That size may be wrong or absent, so the loop
    // also counts the bytes that really come out.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limite)
        danificado(arquivo_, "a parte " + parte + " excede o tamanho aceito");
    zip_file_t* f = zip_fopen(z_, parte.c_str(), 0);
    if (!f) danificado(arquivo_, "a parte " + parte + " não pode ser descompactada");
    // Closes the part on each way out, including a throw from danificado or from bloco.
    struct Fecha {
        zip_file_t* f;
        ~Fecha() { zip_fclose(f); }
    } fecha{f};
    char buf[65536];
    uint64_t total = 0;
    while (true) {
        const zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) danificado(arquivo_, "a parte " + parte + " está corrompida");
        total += uint64_t(n);
        if (total > limite) danificado(arquivo_, "a parte " + parte + " excede o tamanho aceito");
        // A part of 10,000 compressed bytes may grow to 2,000,000. One of 1,000 may still reach
        // 1,048,576, though 200 times its size is just 200,000.
        if (total > kLivreDeRazao && total > kRazaoMaxima * compactado)
            danificado(arquivo_, "a parte " + parte + " tem uma compactação suspeita (bomba de compactação)");
        // bloco is also called with the final empty block: expat needs it to know that the
        // document is complete and to report unclosed elements.
        if (!bloco(buf, size_t(n), n == 0)) break;
        if (n == 0) break;
    }
}

std::string Pacote::ler(const std::string& parte, uint64_t limite) const {
    std::string s;
    inflar(parte, limite, [&](const char* p, size_t n, bool) {
        s.append(p, n);
        return true;
    });
    return s;
}

void Pacote::analisar(const std::string& parte, Xml& xml, uint64_t limite) const {
    inflar(parte, limite, [&](const char* p, size_t n, bool ultimo) {
        xml.dados(p, n, ultimo, arquivo_);
        return !xml.parado();
    });
}

// The parser does no namespace processing, so "table:table-row" is cut to "table-row" here. Equal
// names under different prefixes cannot be told apart.
const char* local(const char* nome) {
    const char* s = std::strrchr(nome, ':');
    return s ? s + 1 : nome;
}

Xml::Xml() {
    XML_Parser p = XML_ParserCreate(nullptr);   // names compared without their prefix
    if (!p) throw std::bad_alloc();
    p_ = p;
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &Xml::cbInicio, &Xml::cbFim);
    XML_SetCharacterDataHandler(p, &Xml::cbTexto);
    XML_SetStartDoctypeDeclHandler(p, &Xml::cbDtd);
    XML_SetEntityDeclHandler(p, &Xml::cbEntidade);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
}

Xml::~Xml() { XML_ParserFree(static_cast<XML_Parser>(p_)); }

void Xml::parar() {
    // XML_FALSE stops for good, with no resuming. The flag keeps a second call from stopping the
    // parser again.
    if (!parado_) XML_StopParser(static_cast<XML_Parser>(p_), XML_FALSE);
    parado_ = true;
}

void Xml::dados(const char* p, size_t n, bool ultimo, const std::string& arquivo) {
    if (parado_) return;
    const XML_Status st = XML_Parse(static_cast<XML_Parser>(p_), p, int(n), ultimo);
    // A kept exception comes first, as it is the real cause of the stop. A stop made by parar also
    // returns XML_STATUS_ERROR, so parado_ must rule it out before the XML is called invalid.
    if (erro_) std::rethrow_exception(erro_);
    if (dtd_) danificado(arquivo, "o XML traz uma declaração de tipo de documento (DTD), que não é aceita");
    if (st == XML_STATUS_ERROR && !parado_) {
        const XML_Error e = XML_GetErrorCode(static_cast<XML_Parser>(p_));
        danificado(arquivo, std::string("XML inválido (") + XML_ErrorString(e) + ", linha " +
                                std::to_string(XML_GetCurrentLineNumber(static_cast<XML_Parser>(p_))) + ")");
    }
}

// atts holds names and values in turn, ended by null. The result belongs to expat and lasts as
// long as the callback, so a caller that needs it later must copy it.
const char* Xml::atributo(const char** atts, const char* nome) {
    for (; *atts; atts += 2)
        if (std::strcmp(local(atts[0]), nome) == 0) return atts[1];
    return nullptr;
}

// No exception crosses expat: it is kept, the parser stopped, and thrown again by dados().
template <class F>
void Xml::protegido(void* u, F&& f) {
    auto* x = static_cast<Xml*>(u);
    // Expat may still deliver some events after being stopped; they must not reach the handler.
    if (x->parado_) return;
    try {
        f(*x);
    } catch (...) {
        x->erro_ = std::current_exception();
        x->parar();
    }
}
void Xml::cbInicio(void* u, const char* nome, const char** atts) {
    protegido(u, [&](Xml& x) { x.inicio(local(nome), atts); });
}
void Xml::cbFim(void* u, const char* nome) {
    protegido(u, [&](Xml& x) { x.fim(local(nome)); });
}
void Xml::cbTexto(void* u, const char* s, int n) {
    protegido(u, [&](Xml& x) { x.texto(s, n); });
}
// Stops at the DOCTYPE itself, before entities declared in it can be expanded. The error is thrown
// by dados, once expat has returned.
void Xml::cbDtd(void* u, const char*, const char*, const char*, int) {
    auto* x = static_cast<Xml*>(u);
    x->dtd_ = true;
    x->parar();
}
void Xml::cbEntidade(void* u, const char*, int, const char*, int, const char*, const char*, const char*, const char*) {
    cbDtd(u, nullptr, nullptr, nullptr, 0);
}

}  // namespace mk::leitor
