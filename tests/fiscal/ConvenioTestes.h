#pragma once
// Shared pieces of the Convênio 115 conversion tests: a recording window, pinned random
// sources, temporary folders and fixture lines.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fiscal/ConverterConvenio.h"
#include "fiscal/ConvenioAntigo.h"
#include "fiscal/ConvenioSintetico.h"

namespace mk::teste {

// Records what the logic shows.
class TelaGravada : public TelaConverterConvenio {
public:
    void progresso(const std::string& t) override { textos.push_back(t); }
    void barraMaximo(int m) override { maximo = m; }
    void barraPosicao(int p) override { posicao = p; }
    void registrar(const std::string& l) override { notas.push_back(l); }
    void mensagem(BoxKind k, const std::string& t) override { mensagens.push_back({k, t}); }
    void repintar() override { ++repinturas; }
    void botoesAlterados() override { ++mudancasBotoes; }

    struct Mensagem { BoxKind tipo; std::string texto; };
    std::vector<std::string> textos, notas;
    std::vector<Mensagem> mensagens;
    int maximo = -1, posicao = -1, repinturas = 0, mudancasBotoes = 0;
    std::string ultimoTexto() const { return textos.empty() ? std::string() : textos.back(); }
};

// Returns the given values in turn (each taken modulo n).
class FonteSequencia : public FonteAleatoria {
public:
    explicit FonteSequencia(std::vector<unsigned> v) : v_(std::move(v)) {}
    unsigned sortear(unsigned n) override { return v_[k_++ % v_.size()] % n; }

private:
    std::vector<unsigned> v_;
    size_t k_ = 0;
};

// A fresh folder under the system's temporary folder, removed at the end.
class PastaTemporaria {
public:
    PastaTemporaria();
    ~PastaTemporaria();
    const std::filesystem::path& caminho() const { return caminho_; }
    std::filesystem::path operator/(const std::string& nome) const { return caminho_ / nome; }

private:
    std::filesystem::path caminho_;
};

std::string lerTudo(const std::filesystem::path& p);
void gravarTudo(const std::filesystem::path& p, const std::string& conteudo);
std::vector<std::string> linhasCrLf(const std::filesystem::path& p);   // fails the test on a bare LF

// Valid documents used by the fixtures.
std::string cpfValido(int n);       // distinct valid CPFs
std::string cnpjValido(int n);      // distinct valid CNPJs
inline const char* kCpfSubstituto = "11144477735";
inline const char* kCnpjSubstituto = "11222333000181";

// Fixture rows with sensible values for every field.
MestreAntigo mestreFixo(int64_t numero, const std::string& documento14, int tipoUso = 4, int ano = 2017);
DestinatarioAntigo destinatarioFixo(const std::string& municipio = "VITORIA", const std::string& telefone = "2733221100");
ItemAntigo itemFixo(int64_t numero, int item = 1, int64_t totalCentavos = 10000, int ano = 2017);
ControleAntigo controleFixo(int ano = 2017, int mes = 1);

// Writes a delivery "ES0011701N?.001" from rows (the control file only when given).
struct Entrega {
    std::filesystem::path mestre;
};
Entrega gravarEntrega(const std::filesystem::path& pasta, const std::vector<MestreAntigo>& mestres,
                      const std::vector<DestinatarioAntigo>& destinatarios, const std::vector<ItemAntigo>& itens,
                      const ControleAntigo* controle, const std::string& nome = "ES0011701NM.001");

}  // namespace mk::teste
