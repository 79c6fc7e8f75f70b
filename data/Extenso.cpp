/*
 * Spells an amount held as text in words: it is cut into a thousands group, a units group and two
 * decimals, and each is looked up digit by digit in word tables. Every setter ends in calcular,
 * which combines the number with the four currency names, so a name can change after the amount
 * and the words follow. Digit tests guard the lookups, because the characters themselves become
 * table indexes.
 */
#include "data/Extenso.h"

#include <algorithm>

namespace mk {

namespace {

// Words carry their own trailing space, so pieces join without separators. Index 0 is empty here
// and in the tens and hundreds, so a zero digit adds nothing.
const char* const kUnidades[10] = {"", "um ", "dois ", "tr\xEAs ", "quatro ",
                                   "cinco ", "seis ", "sete ", "oito ", "nove "};
// The literal is split after \xFC because the hex escape would otherwise take the following "e" as
// another digit.
const char* const kDezenas[10] = {"", "dez ", "vinte ", "trinta ", "quarenta ",
                                  "cinq\xFC" "enta ", "sessenta ", "setenta ", "oitenta ", "noventa "};
const char* const kCentenas[10] = {"", "cem ", "duzentos ", "trezentos ", "quatrocentos ",
                                   "quinhentos ", "seiscentos ", "setecentos ", "oitocentos ", "novecentos "};
const char* const kDezADezenove[10] = {"dez ", "onze ", "doze ", "treze ", "quatorze ",
                                       "quinze ", "dezesseis ", "dezessete ", "dezoito ", "dezenove "};

// True for an empty text too, which lets ",50" through with a whole part of zero.
bool soDigitos(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int digito(char c) { return c - '0'; }

// Two digits td.
std::string dezena(char t, char d) {
    const int dt = digito(t), du = digito(d);
    if (dt == 1) return kDezADezenove[du];
    if (du == 0) return kDezenas[dt];
    if (dt == 0) return kUnidades[du];
    return std::string(kDezenas[dt]) + "e " + kUnidades[du];
}

bool zeros(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
}

}  // namespace

TExtenso::TExtenso()
    : numero_("0,00"), moeda_("Real"), pluralMoeda_("Reais"), fracao_("centavo"), pluralFracao_("centavos") {}

TExtenso TExtenso::instanciaFinanceiro() {
    TExtenso e;
    e.setMoeda("real");
    e.setPluralMoeda("reais");
    e.setFracao("centavo");
    e.setPluralFracao("centavos");
    // Set last: while the number is still "0,00" the name setters produce no words.
    e.setNumero("1,00");
    return e;
}

std::string TExtenso::grupo(std::string_view g) {
    if (g.empty() || g.size() > 3 || !soDigitos(g)) return {};
    if (g.size() == 1) return kUnidades[digito(g[0])];
    if (g.size() == 2) return dezena(g[0], g[1]);
    const int h = digito(g[0]);
    // "cem" stands only for exactly 100; "101" gives "cento e um ".
    if (g[1] == '0' && g[2] == '0') return kCentenas[h];
    if (h == 1) return "cento e " + dezena(g[1], g[2]);
    return std::string(kCentenas[h]) + "e " + dezena(g[1], g[2]);
}

void TExtenso::setNumero(std::string_view valor) { calcular(valor); }

void TExtenso::setMoeda(std::string_view nome) {
    moeda_ = nome;
    calcular(numero_);
}

void TExtenso::setPluralMoeda(std::string_view nome) {
    pluralMoeda_ = nome;
    calcular(numero_);
}

void TExtenso::setFracao(std::string_view nome) {
    fracao_ = nome;
    calcular(numero_);
}

void TExtenso::setPluralFracao(std::string_view nome) {
    pluralFracao_ = nome;
    calcular(numero_);
}

// valor may be a view of numero_ itself, so it is copied before numero_ is assigned.
void TExtenso::calcular(std::string_view valor) {
    // Exactly two decimals after the first comma; extra decimals are dropped, not rounded.
    std::string v(valor);
    const auto virgula = v.find(',');
    if (virgula == std::string::npos) {
        v += ",00";
    } else {
        std::string decimais = v.substr(virgula + 1, 2);
        // One decimal means tenths: "12,5" becomes "12,50", and "12," becomes "12,00".
        decimais.append(2 - decimais.size(), '0');
        v = v.substr(0, virgula + 1) + decimais;
    }
    if (v == "0,00") {
        extenso_.clear();
        return;
    }

    const auto pos = v.find(',');
    const std::string w = v.substr(0, pos);
    const std::string c = v.substr(pos + 1);

    // Amounts of a million or more, and whole parts that are not plain digits, keep their own text.
    std::string texto;
    const bool palavras = soDigitos(w) && w.size() <= 6;
    if (!palavras) {
        texto = v;
    } else if (w.size() <= 3) {
        texto = grupo(w);
    } else {
        const std::string_view inicio = std::string_view(w).substr(0, w.size() - 3);
        const std::string_view fim = std::string_view(w).substr(w.size() - 3);
        // "1234" splits into "1" and "234", giving "um mil duzentos e trinta e quatro ".
        texto = zeros(inicio) ? grupo(fim) : grupo(inicio) + "mil " + grupo(fim);
    }

    // An empty whole part counts as zero.
    const bool inteiroZero = palavras && zeros(w);
    const bool inteiroUm = palavras && !w.empty() && zeros(std::string_view(w).substr(0, w.size() - 1)) && w.back() == '1';
    texto += (inteiroZero || inteiroUm) ? moeda_ : pluralMoeda_;
    texto += ' ';

    if (c != "00" && soDigitos(c)) {
        const std::string centavos = (c == "01") ? "um " + fracao_ : dezena(c[0], c[1]) + pluralFracao_;
        // Below one unit only the cents are spelled: "0,50" gives "cinqüenta centavos", "2,50"
        // gives "dois Reais e cinqüenta centavos".
        texto = inteiroZero ? centavos : texto + "e " + centavos;
    }

    extenso_ = texto;
    numero_ = v;
}

}  // namespace mk
