#pragma once
// Demonstration and benchmark data: a plausible subscriber base of a small cable-TV and internet
// operator, written as a SQL script (dialect 1, Windows-1252) for a database made from
// db/schema.sql. The same options always give the same script.
#include <cstdint>
#include <ostream>
#include <string>

#include "util/DateTime.h"

namespace mk::demo {

struct Opcoes {
    int assinantes = 300;            // subscribers of both bases
    int percentualParalelos = 20;    // share of the parallel base ("P"), in percent
    int mesesCobranca = 6;           // monthly payment slips per contract, up to the reference month
    uint64_t semente = 20240917;
    mk::DateTime hoje;               // reference date; null: today
    std::string empresa = "TV A CABO VALE DO SOL LTDA";   // Windows-1252
    std::string versao = "2.80";     // SIS_VERSAO.CD_VERSAO
    // Fiscal notes: every subscriber gets CD_IDENTIFICACAO kPrimeiraIdentificacao + its rank in the
    // script (as the synthetic Convênio 115 deliveries number their documents), and every active one
    // a note of the reference month with one to three items whose sums match it (25 % ICMS exact).
    bool notas = false;
};

// What a script holds, counted while it is written.
struct Resumo {
    int assinantesPrincipal = 0;     // TP_CADASTRO "O"
    int assinantesParalelos = 0;     // TP_CADASTRO "P"
    int contratos = 0;
    int reajustes = 0;
    int atendimentos = 0;
    int recebimentos = 0;
    int planos = 0;
    int notas = 0;
    int itensNotas = 0;
};

// Identification code of the first subscriber of a script with notes.
constexpr int kPrimeiraIdentificacao = 100000;

// First identifier of the parallel base (its subscribers have identifiers from here up).
constexpr int kPrimeiroParalelo = 100001;

// Writes the script: SET TERM, blocks of inserts, COMMIT. Throws mk::Error on invalid options.
Resumo escreverScript(std::ostream& out, const Opcoes& opcoes);

// CPF and CNPJ with valid check digits, formatted ("123.456.789-09", "12.345.678/0001-95").
std::string cpfFormatado(uint64_t base9);
std::string cnpjFormatado(uint64_t base12);

}  // namespace mk::demo
