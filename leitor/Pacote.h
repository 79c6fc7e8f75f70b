#pragma once
// The zip container of .xlsx and .ods workbooks (libzip) and the streaming XML reader of their
// parts (expat). A part is inflated block by block into the parser, never whole; a part that
// inflates beyond its limit or far beyond its compressed size (a zip bomb), a broken archive and
// XML with a document type declaration (DTD, entities) are refused as a damaged workbook.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

struct zip;
typedef struct zip zip_t;

namespace mk::leitor {

class Pacote {
public:
    explicit Pacote(const std::string& arquivo);
    ~Pacote();
    Pacote(const Pacote&) = delete;
    Pacote& operator=(const Pacote&) = delete;

    bool tem(const std::string& parte) const;
    // The part whole (small parts only: up to `limite` bytes).
    std::string ler(const std::string& parte, uint64_t limite) const;

    // Feeds the part to `xml` in blocks of at most `limite` bytes in all.
    void analisar(const std::string& parte, class Xml& xml, uint64_t limite) const;
    const std::string& arquivo() const { return arquivo_; }

private:
    template <class F>
    void inflar(const std::string& parte, uint64_t limite, F&& bloco) const;
    std::string arquivo_;
    zip_t* z_ = nullptr;
};

// Streaming XML parser over expat. Names come without their prefix (local names).
class Xml {
public:
    Xml();
    virtual ~Xml();
    Xml(const Xml&) = delete;
    Xml& operator=(const Xml&) = delete;

    // Feeds a block; `ultimo` at the end. A syntax error or a DTD throws mk::FileError.
    void dados(const char* p, size_t n, bool ultimo, const std::string& arquivo);
    // Stops the reading once what is wanted was read (from inside a handler).
    void parar();
    bool parado() const { return parado_; }

    static const char* atributo(const char** atts, const char* nome);   // local name

protected:
    virtual void inicio(const char* nome, const char** atts) = 0;
    virtual void fim(const char* nome) = 0;
    virtual void texto(const char*, int) {}

private:
    static void cbInicio(void* u, const char* nome, const char** atts);
    static void cbFim(void* u, const char* nome);
    static void cbTexto(void* u, const char* s, int n);
    static void cbDtd(void* u, const char*, const char*, const char*, int);
    static void cbEntidade(void* u, const char*, int, const char*, int, const char*, const char*, const char*, const char*);
    template <class F>
    static void protegido(void* u, F&& f);
    void* p_;
    std::exception_ptr erro_;
    bool parado_ = false, dtd_ = false;
};

const char* local(const char* nome);

}  // namespace mk::leitor
