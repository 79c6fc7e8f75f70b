#pragma once
// Synthetic old-layout Convênio 115 deliveries for tests and benchmarks: persons and companies,
// accented names, invalid documents, towns inside and outside the municipality table, blank and
// short phone numbers, several items per document.
#include <cstddef>
#include <filesystem>
#include <string>

namespace mk {

struct OpcoesEntregaSintetica {
    size_t documentos = 10;
    size_t itensPorDocumento = 3;
    unsigned semente = 1;
    int ano = 2017;               // reference period of the documents and of the control file
    int mes = 1;
    std::string uf = "ES";
    bool controle = true;         // write the control file ("...NC.001")
    bool icmsExato = false;       // item totals multiples of 0,04, so that their 25 % ICMS is exact in cents
};

struct EntregaSintetica {
    std::filesystem::path mestre, destinatario, item, controle;
    size_t documentos = 0;
    size_t itens = 0;
};

// Writes the delivery into the folder (created when missing); names as "ES0011701NM.001".
EntregaSintetica gerarEntregaSintetica(const std::filesystem::path& pasta, const OpcoesEntregaSintetica& opcoes);

// Valid documents with check digits computed from the base digits (9 for a CPF, 12 for a CNPJ).
std::string cpfComDigitos(const std::string& base9);
std::string cnpjComDigitos(const std::string& base12);

}  // namespace mk
