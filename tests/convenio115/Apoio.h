#pragma once
// Helpers of the Convênio 115 tests: temporary folders, file reading, an MD5 of our own.
#include <filesystem>
#include <string>
#include <vector>

#include "convenio115/Convenio115.h"

namespace mk::teste {

// Fresh folder under the system temporary folder, removed with everything in it.
class PastaTemporaria {
public:
    PastaTemporaria();
    ~PastaTemporaria();
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
    const std::filesystem::path& caminho() const { return caminho_; }
    std::string str() const { return caminho_.string(); }
    // Names of everything in the folder, sorted (hidden entries included).
    std::vector<std::string> conteudo() const;

private:
    std::filesystem::path caminho_;
};

std::string lerArquivo(const std::filesystem::path& p);
void gravarArquivo(const std::filesystem::path& p, const std::string& bytes);
// Lines of a file in which every line ends with CR LF; fails the test otherwise.
std::vector<std::string> linhasCRLF(const std::string& bytes);
// Upper-case hexadecimal MD5 straight from OpenSSL's one-shot digest call.
std::string md5Referencia(const std::string& bytes);
// Text padded with spaces on the right to n (cut when longer).
std::string pd(const std::string& s, size_t n);
// Text padded with c on the left to n.
std::string pe(const std::string& s, size_t n, char c);

// A delivery with one company CNPJ and state RJ, model 21, series "1".
void prepararComponente(TConvenio115& c, const std::string& pasta, int ano, int mes);
// A valid document with the given number and number of items; without types, the type of use
// and the subscriber type keep their initial (refused) value 0.
TConvenio115Mestre& novaNota(TConvenio115& c, int64_t numero, int itens, bool comTipos = true);

}  // namespace mk::teste
