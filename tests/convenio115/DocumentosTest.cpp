/*
 * Runs one table of documents through three validators: CPF, CNPJ and either of the two. Each row
 * states the expected answer of every validator, so a valid CPF must also fail as a CNPJ, and the
 * reverse. The failing rows cover a wrong check digit, a wrong length, equal digits, blanks, a
 * letter and empty text.
 */
#include <gtest/gtest.h>

#include "convenio115/Documentos.h"

using namespace mk;

TEST(Documentos, CpfCnpjCheckDigits)
{
    struct Caso { const char* doc; bool cpf; bool cnpj; bool qualquer; };
    // In each row qualquer is true exactly when cpf or cnpj is true; a new row should keep that
    // relation.
    const Caso casos[] = {
        {"529.982.247-25", true, false, true},
        {"52998224725", true, false, true},
        {"111.444.777-35", true, false, true},
        {"529.982.247-24", false, false, false},   // second check digit wrong
        {"529.982.247-15", false, false, false},   // first check digit wrong
        {"111.111.111-11", false, false, false},   // all digits equal
        {"000.000.000-00", false, false, false},
        {"5299822472", false, false, false},       // ten digits
        {"529 982 247 25", false, false, false},   // blanks are not removed
        {"", false, false, false},
        {"11.222.333/0001-81", false, true, true},
        {"11222333000181", false, true, true},
        {"11.444.777/0001-61", false, true, true},
        {"00.000.000/0001-91", false, true, true}, // leading zeros are fine
        {"11.222.333/0001-82", false, false, false},
        {"11.222.333/0001-71", false, false, false},
        {"00.000.000/0000-00", false, false, false},
        {"1122233300018", false, false, false},    // thirteen digits: checked as a CNPJ
        {"11.222.333/0001-8A", false, false, false},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(ValidarCPF(c.doc), c.cpf) << c.doc;
        EXPECT_EQ(ValidarCNPJ(c.doc), c.cnpj) << c.doc;
        EXPECT_EQ(ValidarCNPJCPF(c.doc), c.qualquer) << c.doc;
    }
}
