#pragma once
// Declaration of a dataset of a data module: its statement, its key and counter, the defaults of a
// new row, its master, its document number, its stamps and its derived fields. The engine of
// ModuloDados runs the common record rules from these declarations.
#include <string>
#include <vector>
#include "db/Value.h"

namespace mk {

// Columns written by the stamp rule just before a row is stored.
enum class Carimbos {
    Ambos,      // ID_USUARIO and DT_ATUALIZACAO
    SoData,     // DT_ATUALIZACAO only
    Nenhum
};

// Document-number rule of a new row.
enum class Numeracao {
    Nenhuma,
    SeVazio,    // written only when the code column is still empty (a typed code wins)
    Sempre      // replaces a typed code
};

// A default of a new row, set by the new-row rule right after the key.
struct Padrao {
    enum class Tipo {
        Valor,              // a fixed value
        Hoje,               // today, no time
        Agora,              // now
        AgoraSemSegundos,   // now with seconds set to zero
        HoraMinuto,         // the current time as "hh:mm"
        Usuario,            // IdUsuario
        Configuracao,       // a column of the module's configuration row, rounded to cents
        Corrente            // a column of the current row of another dataset ("tblX.COLUNA" or "dtmY.tblX.COLUNA")
    };
    std::string coluna;
    Tipo tipo = Tipo::Valor;
    Value valor;
    std::string origem;     // Configuracao / Corrente
};

inline Padrao valor(std::string coluna, Value v) { return {std::move(coluna), Padrao::Tipo::Valor, std::move(v), {}}; }
inline Padrao hoje(std::string coluna) { return {std::move(coluna), Padrao::Tipo::Hoje, {}, {}}; }
inline Padrao agora(std::string coluna) { return {std::move(coluna), Padrao::Tipo::Agora, {}, {}}; }
inline Padrao agoraSemSegundos(std::string coluna) { return {std::move(coluna), Padrao::Tipo::AgoraSemSegundos, {}, {}}; }
inline Padrao horaMinuto(std::string coluna) { return {std::move(coluna), Padrao::Tipo::HoraMinuto, {}, {}}; }
inline Padrao usuario(std::string coluna) { return {std::move(coluna), Padrao::Tipo::Usuario, {}, {}}; }
inline Padrao configuracao(std::string coluna, std::string origem) {
    return {std::move(coluna), Padrao::Tipo::Configuracao, {}, std::move(origem)};
}
inline Padrao corrente(std::string coluna, std::string origem) {
    return {std::move(coluna), Padrao::Tipo::Corrente, {}, std::move(origem)};
}

// Lookup field: `resultado` of the row of `dataset` whose `chaveOrigem` equals this row's `chaveLocal`.
struct Lookup {
    std::string campo;
    int tamanho = 0;
    std::string dataset;        // "tblPlanos", or "dtmCustomer.tblSegmentos" in another module
    std::string chaveOrigem;
    std::string resultado;
    std::string chaveLocal;
};

// Calculated field, filled by the dataset's own rule.
struct Calculado {
    enum class Tipo { Texto, Inteiro, Numero };
    std::string campo;
    Tipo tipo = Tipo::Texto;
    int tamanho = 0;            // texts are cut to this size
};

struct DefinicaoDataset {
    std::string nome;           // "tblContratos"
    std::string tabela;         // table written by posts
    std::string select;         // statement: select part ...
    std::string where;          // ... its WHERE lines ...
    std::string order;          // ... and its ORDER BY lines

    std::string chave;          // key column
    std::string contador;       // counter of the next-identifier service; empty: no key drawn
    std::vector<Padrao> padroes;

    std::string mestre;         // master dataset ("tblClientes", "dtmController.tblClientes")
    std::string parametro;      // the detail's parameters ("A" or "A,B"), taken from the master's columns of the same names
    std::string vinculo;        // column of a new row that takes the master's value (empty: none)
    bool mestrePrimeiro = false;

    Numeracao numeracao = Numeracao::Nenhuma;
    std::string colunaNumero;
    std::string contadorNumero;

    Carimbos carimbos = Carimbos::Ambos;
    std::vector<std::string> obrigatorios;   // required columns besides the key
    bool somenteLeitura = false;

    std::vector<Lookup> lookups;
    std::vector<Calculado> calculados;

    std::string sql() const;    // select, where and order joined by line breaks
    std::vector<std::string> parametros() const;
};

}  // namespace mk
