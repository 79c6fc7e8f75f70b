/*
 * Reads, serves, changes and rewrites a small file of name=value settings, and makes and checks
 * the salted hashes that stand in for access codes. Loading fills two records: linhas_ with the
 * raw lines and valores_ with one value per name. Lookups try the environment first and then
 * valores_. set changes valores_ alone, so a change reaches the disk only through save, which
 * merges both records into a new file. Values are held in UTF-8 and converted to or from
 * Windows-1252 in value and set.
 */
#include "db/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "util/ErroSistema.h"
#include "util/Text.h"

namespace mk {

namespace {

constexpr const char* kPrefixoHash = "pbkdf2-sha256$";
constexpr int kTamanhoSal = 16;
constexpr int kTamanhoHash = 32;
// Upper bound for both writing and reading a hash. It limits how long one check can take, since
// the cost of the derivation grows with the count found in the stored text.
constexpr long kMaxIteracoes = 10'000'000;

std::string paraHex(const unsigned char* p, size_t n)
{
    static const char* digitos = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += digitos[p[i] >> 4];
        s += digitos[p[i] & 15];
    }
    return s;
}

// Reverse of paraHex, also accepting upper case: "4f" gives 4 * 16 + 15 = 79. Empty text, an odd
// length or a character that is no hex digit gives false. On a bad digit `out` keeps the bytes
// decoded so far, so callers must drop it when the result is false.
bool deHex(const std::string& s, std::vector<unsigned char>& out)
{
    if (s.empty() || s.size() % 2)
        return false;
    auto valor = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        const int a = valor(s[i]), b = valor(s[i + 1]);
        if (a < 0 || b < 0)
            return false;
        out.push_back(static_cast<unsigned char>(a * 16 + b));
    }
    return true;
}

// The one derivation shared by hashCodigoAcesso and conferirCodigoAcesso. Both must use the same
// digest and output size, or hashes already stored would stop matching.
bool derivar(const std::string& codigo, const std::vector<unsigned char>& sal, int iteracoes,
             unsigned char* saida, size_t tamanho)
{
    return PKCS5_PBKDF2_HMAC(codigo.data(), static_cast<int>(codigo.size()), sal.data(),
                             static_cast<int>(sal.size()), iteracoes, EVP_sha256(),
                             static_cast<int>(tamanho), saida) == 1;
}

// rfind with position 0 can match only at the start of the text, so this is a prefix test that
// does not search the rest.
bool ehHash(const std::string& valor) { return valor.rfind(kPrefixoHash, 0) == 0; }

// Parts of a stored hash. Once lerHash hands one out, iteracoes is between 1 and kMaxIteracoes,
// sal is not empty and hash has exactly kTamanhoHash bytes.
struct HashLido {
    int iteracoes = 0;
    std::vector<unsigned char> sal, hash;
};

// Strict parser of the text made by hashCodigoAcesso; any deviation gives nullopt. It does not
// apply kMinimoIteracoes, so that load can tell a weak hash from text that is no hash at all.
std::optional<HashLido> lerHash(const std::string& texto)
{
    if (!ehHash(texto))
        return std::nullopt;
    const auto partes = split(std::string_view(texto).substr(std::strlen(kPrefixoHash)), '$');
    // After the prefix come iterations, salt and hash. At most 8 digits are taken, so the largest
    // number strtol can meet is 99999999, which fits a long; the range test below then cuts it to
    // kMaxIteracoes.
    if (partes.size() != 3 || partes[0].empty() || partes[0].size() > 8)
        return std::nullopt;
    // strtol alone would accept a sign, leading blanks or trailing text, so only plain digits may
    // reach it.
    for (char c : partes[0])
        if (c < '0' || c > '9')
            return std::nullopt;
    HashLido h;
    const long it = std::strtol(partes[0].c_str(), nullptr, 10);
    if (it < 1 || it > kMaxIteracoes)
        return std::nullopt;
    h.iteracoes = static_cast<int>(it);
    // The hash length must be exact because conferirCodigoAcesso compares kTamanhoHash bytes
    // without looking at the vector's size. The salt may have any length above zero.
    if (!deHex(partes[1], h.sal) || !deHex(partes[2], h.hash) || h.hash.size() != kTamanhoHash)
        return std::nullopt;
    return h;
}

// Equality of two texts through their SHA-256 digests, in constant time.
bool iguaisTempoConstante(const std::string& a, const std::string& b)
{
    // CRYPTO_memcmp needs two buffers of equal length, and the texts may differ in size. Comparing
    // the fixed-size digests solves that.
    unsigned char da[SHA256_DIGEST_LENGTH], db[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(a.data()), a.size(), da);
    SHA256(reinterpret_cast<const unsigned char*>(b.data()), b.size(), db);
    return CRYPTO_memcmp(da, db, sizeof da) == 0;
}

// For message text only; the file calls use the path as it was given.
std::string caminhoMensagem(const std::string& caminho) { return utf8ToWin1252(caminho); }

// Any number other than 1 means the second code, so callers must pass 1 or 2. The loops here do,
// and setCodigoAcesso checks its argument first.
std::string nomeCodigo(int numero)
{
    return numero == 1 ? Settings::kCodigoAcesso1 : Settings::kCodigoAcesso2;
}

}  // namespace

std::string hashCodigoAcesso(const std::string& codigo, int iteracoes)
{
    // The same limits that conferirCodigoAcesso applies, so a hash written here is not refused
    // later for its count.
    if (iteracoes < Settings::kMinimoIteracoes || iteracoes > kMaxIteracoes)
        throw SettingsError(W("Número de iterações inválido para o código de acesso."));
    std::vector<unsigned char> sal(kTamanhoSal);
    // A fresh salt per call makes the same code give a different text each time; two hashes
    // therefore cannot be compared as strings, only through conferirCodigoAcesso.
    if (RAND_bytes(sal.data(), kTamanhoSal) != 1)
        throw SettingsError(W("Não foi possível gerar o sal do código de acesso."));
    unsigned char hash[kTamanhoHash];
    if (!derivar(codigo, sal, iteracoes, hash, sizeof hash))
        throw SettingsError(W("Não foi possível calcular o hash do código de acesso."));
    // With 600000 iterations the text has 14 + 6 + 1 + 32 + 1 + 64 = 118 characters: prefix,
    // count, separator, 16 salt bytes in hex, separator, 32 hash bytes in hex.
    return std::string(kPrefixoHash) + std::to_string(iteracoes) + "$" + paraHex(sal.data(), sal.size()) +
           "$" + paraHex(hash, sizeof hash);
}

// Derives again with the salt and count read from the stored text, so hashes made with different
// counts keep working side by side. A failed derivation counts as no match.
bool conferirCodigoAcesso(const std::string& codigo, const std::string& hash)
{
    const auto h = lerHash(hash);
    if (!h || h->iteracoes < Settings::kMinimoIteracoes)
        return false;
    unsigned char calculado[kTamanhoHash];
    if (!derivar(codigo, h->sal, h->iteracoes, calculado, sizeof calculado))
        return false;
    return CRYPTO_memcmp(calculado, h->hash.data(), kTamanhoHash) == 0;
}

// The folder and file name are simply joined, which is why dirSistema must end in '/'.
std::string Settings::caminhoPadrao(const std::string& dirSistema, const Ambiente& ambiente)
{
    if (auto env = ambiente.valor("MARROWKITE_CONF"))
        return *env;
    return dirSistema + "marrowkite.conf";
}

// "db_password" gives MARROWKITE_DB_PASSWORD. Different names can share one variable: "a.b" and
// "a-b" both end in A_B. Working on bytes with plain ASCII ranges keeps the result independent of
// the locale; an accented letter in UTF-8 becomes one '_' per byte.
std::string Settings::variavelAmbiente(const std::string& nome)
{
    std::string v = "MARROWKITE_";
    for (unsigned char c : nome) {
        if (c >= 'a' && c <= 'z')
            v += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            v += static_cast<char>(c);
        else
            v += '_';
    }
    return v;
}

Settings Settings::load(const std::string& caminho, Ambiente ambiente)
{
    return load(caminho, std::move(ambiente), ::geteuid());
}

// Every check is made on the open descriptor, not on the path, so the file that was checked is the
// one that is read. Parsing starts only after the whole content is in memory, and the access codes
// are validated last.
Settings Settings::load(const std::string& caminho, Ambiente ambiente, uid_t dono)
{
    Settings s(std::move(ambiente));
    auto erroLeitura = [&](int erro) {
        return SettingsError(W("Não foi possível ler o arquivo de configurações ") + caminhoMensagem(caminho) + ": " +
                             erroSistema(erro));
    };
    // Opened once, never through a link, and checked on what was opened.
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // No file is a normal state: the result has no file values, but the environment still
        // answers through value.
        if (errno == ENOENT)
            return s;
        if (errno == ELOOP)
            throw SettingsError(W("O arquivo de configurações ") + caminhoMensagem(caminho) +
                                W(" é um link simbólico; por segurança não é lido."));
        throw erroLeitura(errno);
    }
    std::string conteudo;
    {
        // Closes the descriptor on every way out of this block, including the throws below.
        struct Fechar {
            int fd;
            ~Fechar() { ::close(fd); }
        } fechar{fd};
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            throw erroLeitura(errno);
        // O_NONBLOCK lets the open of a FIFO return instead of waiting for a writer; this test
        // then refuses it.
        if (!S_ISREG(st.st_mode))
            throw SettingsError(W("O arquivo de configurações ") + caminhoMensagem(caminho) +
                                W(" não é um arquivo comum."));
        if (st.st_uid != dono)
            throw SettingsError(W("O arquivo de configurações ") + caminhoMensagem(caminho) +
                                W(" pertence a outro usuário (uid ") + std::to_string(st.st_uid) +
                                W("); só o usuário que executa o programa pode ser o dono dele."));
        // Any permission bit for group or others refuses the file: 0640 & 077 leaves 040, while
        // 0600 and 0400 leave 0.
        if (st.st_mode & 077)
            throw SettingsError(W("O arquivo de configurações ") + caminhoMensagem(caminho) +
                                W(" pode ser acessado por outros usuários. Corrija com: chmod 600 ") +
                                caminhoMensagem(caminho));
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw erroLeitura(errno);
            if (n == 0)
                break;
            conteudo.append(buf, static_cast<size_t>(n));
        }
    }
    std::istringstream in(conteudo);
    std::string linha;
    while (std::getline(in, linha)) {
        // getline removes only the '\n', so files with CRLF line ends would otherwise keep a '\r'
        // at the end of each value.
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        // Every line is kept, also the ones skipped below, because save rebuilds the file from
        // them.
        s.linhas_.push_back(linha);
        const std::string t = trim(linha);
        if (t.empty() || t[0] == '#')
            continue;
        // Split at the first '=', so a value may contain more of them. The name is trimmed but the
        // value is not: blanks around a password are part of it.
        const auto igual = linha.find('=');
        if (igual == std::string::npos)
            continue;
        const std::string nome = trim(linha.substr(0, igual));
        const std::string valor = linha.substr(igual + 1);
        bool achou = false;
        // When a name is repeated the last value wins, in the position of the first.
        for (auto& [n, v] : s.valores_)
            if (n == nome) {
                v = valor;
                achou = true;
            }
        if (!achou)
            s.valores_.emplace_back(nome, valor);
    }
    // Runs after all lines are read, so only the value that won is checked. Empty means no code
    // and passes. Codes from the environment are not examined here; codigoAceito deals with them.
    for (int n = 1; n <= 2; ++n) {
        for (const auto& [nome, valor] : s.valores_)
            if (nome == nomeCodigo(n) && !valor.empty()) {
                const auto h = lerHash(valor);
                if (!h)
                    throw SettingsError(W("O código de acesso ") + std::to_string(n) + W(" do arquivo ") +
                                        caminhoMensagem(caminho) +
                                        W(" não está gravado como hash; grave-o com \"marrowkite-cli configurar\"."));
                if (h->iteracoes < kMinimoIteracoes)
                    throw SettingsError(W("O código de acesso ") + std::to_string(n) + W(" do arquivo ") +
                                        caminhoMensagem(caminho) +
                                        W(" foi gravado com um hash fraco; grave-o de novo com \"marrowkite-cli configurar\"."));
            }
    }
    return s;
}

std::optional<std::string> Settings::value(const std::string& nome) const
{
    if (const auto env = ambiente_.valor(variavelAmbiente(nome)))
        return utf8ToWin1252(*env);
    for (const auto& [n, v] : valores_)
        if (n == nome)
            return utf8ToWin1252(v);
    return std::nullopt;
}

std::string Settings::valueOrEmpty(const std::string& nome) const
{
    return value(nome).value_or(std::string{});
}

bool Settings::temCodigosAcesso() const
{
    return !valueOrEmpty(kCodigoAcesso1).empty() || !valueOrEmpty(kCodigoAcesso2).empty();
}

// Both codes are tried even after a match, so the time taken does not tell which one matched.
bool Settings::codigoAceito(const std::string& texto) const
{
    bool aceito = false;
    for (int n = 1; n <= 2; ++n) {
        const std::string guardado = valueOrEmpty(nomeCodigo(n));
        // Without this skip, an empty text would equal a code that is not configured.
        if (guardado.empty())
            continue;
        // The environment may hold the code itself instead of its hash.
        const bool igual = ehHash(guardado) ? conferirCodigoAcesso(texto, guardado)
                                            : iguaisTempoConstante(texto, guardado);
        aceito = aceito || igual;
    }
    return aceito;
}

void Settings::set(const std::string& nome, const std::string& valor)
{
    // These names would not come back from load as written: '=' would end the name early, '#' at
    // the start would make a comment, and outer blanks would be trimmed.
    if (nome.empty() || nome.find_first_of("=\r\n#") != std::string::npos || trim(nome) != nome)
        throw SettingsError(W("Nome de configuração inválido: ") + nome);
    // A line break would let one value add further lines, read back as settings of their own.
    if (valor.find_first_of("\r\n") != std::string::npos)
        throw SettingsError(W("O valor da configuração ") + nome + W(" não pode ter quebras de linha."));
    const std::string utf8 = win1252ToUtf8(valor);
    for (auto& [n, v] : valores_)
        if (n == nome) {
            v = utf8;
            return;
        }
    valores_.emplace_back(nome, utf8);
}

// An empty code clears the entry: it is kept with an empty value, which codigoAceito skips and
// load accepts.
void Settings::setCodigoAcesso(int numero, const std::string& codigo, int iteracoes)
{
    if (numero != 1 && numero != 2)
        throw SettingsError(W("Só existem os códigos de acesso 1 e 2."));
    if (codigo.empty()) {
        set(nomeCodigo(numero), "");
        return;
    }
    set(nomeCodigo(numero), hashCodigoAcesso(codigo, iteracoes));
}

// Looks only at the file's values, ignoring the environment, and counts an empty value as absent.
bool Settings::hasFileValue(const std::string& nome) const
{
    for (const auto& [n, v] : valores_)
        if (n == nome)
            return !v.empty();
    return false;
}

void Settings::save(const std::string& caminho) const
{
    // Existing lines keep their place; changed values are rewritten, new ones appended.
    std::string texto;
    // Names already written, which serves both to drop repeated lines and to find the values still
    // to be appended.
    std::vector<std::string> escritos;
    auto valorDe = [&](const std::string& nome) -> const std::string* {
        for (const auto& [n, v] : valores_)
            if (n == nome)
                return &v;
        return nullptr;
    };
    // Only when no lines were loaded. The literal is split after \xB5 because the following 'e'
    // would otherwise be read as one more hex digit of the escape.
    if (linhas_.empty())
        texto += "# Marrowkite: configura\xC3\xA7\xC3\xB5" "es locais (senhas). Permiss\xC3\xA3o 600.\n";
    for (const std::string& linha : linhas_) {
        const std::string t = trim(linha);
        const auto igual = linha.find('=');
        if (t.empty() || t[0] == '#' || igual == std::string::npos) {
            texto += linha + "\n";
            continue;
        }
        const std::string nome = trim(linha.substr(0, igual));
        bool repetido = false;
        for (const auto& e : escritos)
            repetido = repetido || e == nome;
        if (repetido)
            continue;
        // The first line of a name gets the current value and later ones are dropped. Lines "a=1"
        // and "a=2" load as a = 2 and are saved as the single line "a=2".
        if (const std::string* v = valorDe(nome)) {
            texto += nome + "=" + *v + "\n";
            escritos.push_back(nome);
        }
    }
    for (const auto& [n, v] : valores_) {
        bool feito = false;
        for (const auto& e : escritos)
            feito = feito || e == n;
        if (!feito)
            texto += n + "=" + v + "\n";
    }

    // Kept in the same folder so that the rename stays within one file system. A leftover from an
    // interrupted save is removed first, since O_EXCL refuses an existing name.
    const std::string temporario = caminho + ".tmp";
    ::unlink(temporario.c_str());
    const int fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Must be called right after the failing call and before close, because it reads errno. The
    // error text is taken before unlink, which may change errno too.
    auto falha = [&](const std::string& acao) {
        const std::string erro = erroSistema(errno);
        ::unlink(temporario.c_str());
        return SettingsError(W("Não foi possível ") + W(acao) + W(" o arquivo de configurações ") +
                             caminhoMensagem(caminho) + ": " + erro);
    };
    if (fd < 0)
        throw falha("criar");
    // The umask can take bits away from the mode given to open; this sets exactly 0600.
    if (::fchmod(fd, 0600) != 0) {
        const auto e = falha("proteger");
        ::close(fd);
        throw e;
    }
    size_t feito = 0;
    // write may accept only part of the data, so the loop continues from the bytes already
    // written.
    while (feito < texto.size()) {
        const ssize_t n = ::write(fd, texto.data() + feito, texto.size() - feito);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const auto e = falha("gravar");
            ::close(fd);
            throw e;
        }
        feito += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    if (::fsync(fd) != 0) {
        const auto e = falha("gravar");
        ::close(fd);
        throw e;
    }
    ::close(fd);
    // Up to this point the old file is untouched, so any earlier failure leaves the previous
    // settings in place.
    if (::rename(temporario.c_str(), caminho.c_str()) != 0)
        throw falha("gravar");
}

}  // namespace mk
