#pragma once
// TExtenso: a money amount written in Portuguese words (cheques, receipts, payment slips).
// Text is Windows-1252.
#include <string>
#include <string_view>

namespace mk {

class TExtenso {
public:
    TExtenso();  // Numero "0,00", Moeda "Real", PluralMoeda "Reais", Fracao "centavo", PluralFracao "centavos"

    // The instance of the financial data module: lower-case currency names, Numero "1,00".
    static TExtenso instanciaFinanceiro();

    // Amount with "," before the decimals and no thousand separators ("1234,50").
    // Setting it computes extenso() at once; "0,00" empties extenso() and keeps the previous Numero.
    void setNumero(std::string_view valor);
    void setMoeda(std::string_view nome);
    void setPluralMoeda(std::string_view nome);
    void setFracao(std::string_view nome);
    void setPluralFracao(std::string_view nome);

    const std::string& numero() const { return numero_; }
    const std::string& moeda() const { return moeda_; }
    const std::string& pluralMoeda() const { return pluralMoeda_; }
    const std::string& fracao() const { return fracao_; }
    const std::string& pluralFracao() const { return pluralFracao_; }
    const std::string& extenso() const { return extenso_; }

    // Words of a group of one to three digits ("250" -> "duzentos e cinqüenta ").
    static std::string grupo(std::string_view digitos);

private:
    void calcular(std::string_view valor);

    std::string numero_;
    std::string moeda_;
    std::string pluralMoeda_;
    std::string fracao_;
    std::string pluralFracao_;
    std::string extenso_;
};

}  // namespace mk
