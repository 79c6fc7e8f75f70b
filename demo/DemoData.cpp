/*
 * Writes an SQL script that fills an empty database with invented subscribers and their contracts,
 * payment slips, service calls and optional notes. escreverScript() checks the options, draws the
 * data from one seeded Rng, builds INSERTs with Row and hands them to Blocks, which packs them
 * into EXECUTE BLOCKs. A subscriber's own rows are written at once, but the calls are collected
 * first and written after sorting, because their protocols depend on the opening order. The key
 * counters come last, when the final keys are known. Adding, removing or moving a draw changes the
 * random data that follows it.
 */
#include "demo/DemoData.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <vector>

#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk::demo {

namespace {

// Deterministic generator (splitmix64): the same seed gives the same data on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    // The state moves by a fixed odd step and only a copy of it is mixed, so it runs through all
    // 2^64 values before repeating and a seed of 0 works like any other. Unsigned arithmetic wraps
    // by definition.
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included and hi must not be below lo: between(8, 17) takes the draw modulo 10
    // and adds 8. One draw is used even when the range holds a single value.
    int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    // 0 never succeeds and 100 always does; both still use up one draw.
    bool chance(int percent) { return static_cast<int>(next() % 100) < percent; }
    template <class T, size_t N>
    const T& pick(const T (&items)[N]) { return items[next() % N]; }
    // Index by weights.
    template <size_t N>
    int weighted(const int (&weights)[N]) {
        // The weights need not add up to 100, but their sum must be positive. With {70, 22, 8} and
        // r = 75, the first weight leaves 5, which is below 22, so the index is 1.
        int total = 0;
        for (int w : weights) total += w;
        int r = between(0, total - 1);
        for (size_t i = 0; i < N; ++i) {
            if (r < weights[i]) return static_cast<int>(i);
            r -= weights[i];
        }
        // With non-negative weights r always falls inside one of them, so this return just
        // completes the function.
        return static_cast<int>(N) - 1;
    }

private:
    uint64_t s_;
};

// ---- SQL text ---------------------------------------------------------------------------------

std::string quoted(std::string_view text) {
    // An apostrophe inside the text is doubled, as SQL requires; otherwise it would end the
    // literal early.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string timestamp(const DateTime& d) {
    // The quotes are part of the result, so Row::date() passes it on as a finished literal,
    // without quoted().
    char b[40];
    std::snprintf(b, sizeof b, "'%04d-%02d-%02d %02d:%02d:%02d'", d.year, d.month, d.day, d.hour, d.minute,
                  d.second);
    return b;
}

// Amount in cents as a SQL literal with a point ("89.90"), independent of the C locale.
std::string cents(int64_t v) {
    // The sign is kept apart because the whole part can be zero: -5 gives "-0.05", while -5 / 100
    // alone would lose the minus.
    std::string sign = v < 0 ? "-" : "";
    if (v < 0) v = -v;
    return sign + std::to_string(v / 100) + "." + two(static_cast<int>(v % 100));
}

// Columns and values of one INSERT.
class Row {
public:
    // The setters return the row itself so that calls can be chained. They differ in how they form
    // the literal; add() then inserts it untouched, so quoting has to happen here.
    Row& text(const char* column, const std::string& value) { return add(column, quoted(value)); }
    // An empty string becomes NULL here, whereas text() would store ''.
    Row& textOrNull(const char* column, const std::string& value) {
        return add(column, value.empty() ? "NULL" : quoted(value));
    }
    Row& integer(const char* column, int64_t value) { return add(column, std::to_string(value)); }
    Row& money(const char* column, int64_t centsValue) { return add(column, cents(centsValue)); }
    // The literal goes into the statement unquoted, so it must be a valid SQL number with a point,
    // such as "4.62".
    Row& decimal(const char* column, const char* literal) { return add(column, literal); }
    // A null date is written as NULL, which lets callers pass DateTime() for an event that has not
    // happened.
    Row& date(const char* column, const DateTime& value) {
        return add(column, value.isNull() ? "NULL" : timestamp(value));
    }
    // Leaves the row unchanged and needs at least one column, since empty lists would not be valid
    // SQL.
    std::string insertInto(const char* table) const {
        return std::string("INSERT INTO ") + table + " (" + columns_ + ") VALUES (" + values_ + ")";
    }

private:
    Row& add(const char* column, const std::string& literal) {
        // Both lists grow together, so testing the column list is enough to know whether the two
        // need a comma.
        if (!columns_.empty()) {
            columns_ += ", ";
            values_ += ", ";
        }
        columns_ += column;
        values_ += literal;
        return *this;
    }
    std::string columns_, values_;
};

// Statements grouped in EXECUTE BLOCKs below the statement size limit of the server.
class Blocks {
public:
    // Only a reference is kept, so the stream must outlive this object.
    explicit Blocks(std::ostream& out) : out_(out) {}
    // Writes the last, partly filled block. Text that belongs after the blocks must therefore wait
    // until this object is gone.
    ~Blocks() { flush(); }
    void add(const std::string& statement) {
        // The size is tested before appending, so a statement is never split between two blocks.
        // One longer than the limit would get a block of its own.
        if (buffer_.size() + statement.size() > 48000) flush();
        buffer_ += "  ";
        buffer_ += statement;
        buffer_ += ";\n";
    }
    void flush() {
        // Prevents an empty block, both when add() meets an oversized first statement and when the
        // destructor finds nothing left.
        if (buffer_.empty()) return;
        // The statements inside end in ";", the block itself in "^", the terminator that the
        // script header sets beforehand.
        out_ << "EXECUTE BLOCK AS\nBEGIN\n" << buffer_ << "END^\n";
        buffer_.clear();
        // Commit now and then: one transaction over a large base grows its undo log without end.
        if (++blocks_ % 40 == 0) out_ << "COMMIT^\n";
    }

private:
    std::ostream& out_;
    std::string buffer_;
    long blocks_ = 0;
};

// ---- catalogue --------------------------------------------------------------------------------

struct Plano {
    const char* descricao;
    const char* tipo;      // TP_INSTALACAO: C TV, I internet, M combo
    // Prices are whole cents, which keeps the adjustments and sums below in exact integer
    // arithmetic.
    int64_t preco;         // cents
    int64_t adicional;     // per additional outlet
    int64_t adesao;
    int canais;
    int megas;
    int peso;              // share of the contracts
};

// A plan's position plus one is its ID_PLANO, both here and in the contracts, so reordering the
// rows renumbers the plans.
const Plano kPlanos[] = {
    {"TV BÁSICO", "C", 6990, 1500, 5000, 60, 0, 20},
    {"TV FAMÍLIA", "C", 9990, 1500, 5000, 110, 0, 20},
    {"TV PREMIUM HD", "C", 14990, 2000, 0, 180, 0, 8},
    {"INTERNET 100 MEGA", "I", 8990, 0, 10000, 0, 100, 20},
    {"INTERNET 300 MEGA", "I", 11990, 0, 0, 0, 300, 10},
    {"COMBO TV FAMÍLIA + 100 MEGA", "M", 15990, 1500, 0, 110, 100, 22},
};

struct TipoAtendimento {
    const char* descricao;
    const char* codigo;
    // The number is also the ID_AREA, that is, the position in kAreas counted from 1; the two must
    // stay in step.
    int area;              // 1 técnico, 2 financeiro, 3 comercial
    const char* chamado;   // TP_CHAMADO
    const char* texto;     // TL_DESCRICAO
    int peso;
};

// The position plus one becomes ID_TIPOATENDIMENTO. The codes "PA" and "ME" are tested again when
// the calls are written, to decide whether a visit is needed.
const TipoAtendimento kTipos[] = {
    {"SEM SINAL", "SS", 1, "R", "Assinante informa que está sem sinal em todos os canais.", 18},
    {"IMAGEM COM CHUVISCO", "IC", 1, "R", "Imagem com chuvisco nos canais abertos desde ontem.", 10},
    {"INTERNET LENTA", "IL", 1, "R", "Conexão lenta no período da noite; modem já reiniciado.", 16},
    {"SEM CONEXÃO", "SC", 1, "R", "Modem sem conexão, luz de sinal apagada.", 12},
    {"SEGUNDA VIA DE BOLETO", "2V", 2, "S", "Solicita a segunda via do boleto do mês.", 14},
    {"RECLAMAÇÃO DE COBRANÇA", "RC", 2, "R", "Questiona o valor cobrado na última mensalidade.", 6},
    {"MUDANÇA DE ENDEREÇO", "ME", 3, "S", "Solicita a transferência do ponto para o novo endereço.", 5},
    {"PONTO ADICIONAL", "PA", 3, "S", "Solicita a instalação de mais um ponto.", 6},
    {"INFORMAÇÃO SOBRE PLANOS", "IP", 3, "I", "Pede informações sobre os planos de internet.", 8},
    {"CANCELAMENTO", "CA", 3, "S", "Solicita o cancelamento do contrato.", 5},
};

// Order matters: the first entry gets key 1, the number kTipos uses for technical calls.
const char* const kAreas[] = {"SUPORTE TÉCNICO", "FINANCEIRO", "COMERCIAL"};

// pick() takes the draw modulo the length of a list, so adding a name changes which names come
// out, though not the number of draws or the data decided by them.
const char* const kNomesMasculinos[] = {
    "JOÃO", "JOSÉ", "ANTÔNIO", "FRANCISCO", "CARLOS", "PAULO", "PEDRO", "LUCAS", "LUIZ", "MARCOS",
    "RAFAEL", "SÉRGIO", "FÁBIO", "MÁRCIO", "JÚLIO", "ANDRÉ", "ROGÉRIO", "VINÍCIUS", "CAIO", "OTÁVIO"};
const char* const kNomesFemininos[] = {
    "MARIA", "ANA", "FRANCISCA", "ANTÔNIA", "ADRIANA", "JULIANA", "MÁRCIA", "FERNANDA", "PATRÍCIA", "ALINE",
    "CONCEIÇÃO", "LÚCIA", "MÔNICA", "TÂNIA", "CLÁUDIA", "BEATRIZ", "LETÍCIA", "SÔNIA", "DÉBORA", "INÊS"};
const char* const kSobrenomes[] = {
    "SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA", "ALVES", "PEREIRA", "LIMA", "GOMES",
    "RIBEIRO", "CARVALHO", "ARAÚJO", "GONÇALVES", "MAGALHÃES", "SIMÕES", "BRANDÃO", "FALCÃO", "CONCEIÇÃO",
    "ASSUNÇÃO", "MACHADO", "BARBOSA", "ROCHA", "DIAS", "MOREIRA", "NASCIMENTO", "MENDES", "FREITAS"};
const char* const kPreposicoes[] = {"DA", "DOS", "DE"};
const char* const kEmpresas[] = {
    "MERCADINHO SÃO JORGE", "PADARIA PÃO DOURADO", "FARMÁCIA BOA SAÚDE", "AUTO PEÇAS IRMÃOS ROCHA",
    "ESCRITÓRIO CONTÁBIL PRECISÃO", "RESTAURANTE SABOR DE MINAS", "POUSADA RECANTO DO VALE",
    "CLÍNICA ODONTOLÓGICA SORRISO", "LOJA DE CONSTRUÇÃO ALICERCE", "HOTEL ESTÂNCIA DO SOL"};
const char* const kSufixosEmpresa[] = {"LTDA", "ME", "EIRELI", "LTDA ME"};

const char* const kRuas[] = {
    "RUA DAS ACÁCIAS", "AVENIDA BRASIL", "RUA SÃO PEDRO", "TRAVESSA DO COMÉRCIO", "RUA DOM PEDRO II",
    "AVENIDA GETÚLIO VARGAS", "RUA JOSÉ BONIFÁCIO", "RUA MARECHAL DEODORO", "RUA TIRADENTES",
    "RUA SETE DE SETEMBRO", "RUA DOS IPÊS", "RUA CORONEL JOAQUIM DE ALMEIDA", "PRAÇA DA MATRIZ",
    "RUA JOÃO PESSOA", "AVENIDA DAS INDÚSTRIAS", "RUA PADRE ANCHIETA", "ALAMEDA DOS SABIÁS",
    "RUA SANTA CATARINA", "RUA PARANÁ", "ESTRADA MUNICIPAL DO AÇUDE"};
// The longest has 51 characters; with ", 2500" behind it the line has 57 and still passes the cut
// at 60 in the subscriber row.
const char* const kRuasLongas[] = {
    "AVENIDA PRESIDENTE JUSCELINO KUBITSCHEK DE OLIVEIRA", "RUA DESEMBARGADOR JOAQUIM FERREIRA DE ALBUQUERQUE",
    "AVENIDA GOVERNADOR BENEDITO VALADARES RIBEIRO", "RUA PROFESSORA MARIA APARECIDA DE ASSUNÇÃO"};
const char* const kComplementos[] = {"CASA 2", "APTO 101", "APTO 302", "FUNDOS", "BLOCO B APTO 12", "LOJA 1",
                                     "SALA 5", "CASA A", "SOBRADO", "APTO 24"};
const char* const kBairros[] = {"CENTRO", "JARDIM AMÉRICA", "VILA NOVA", "SÃO JOSÉ", "BOA VISTA",
                                "SANTA TEREZINHA", "JARDIM DAS PAINEIRAS", "NOSSA SENHORA APARECIDA",
                                "PARQUE INDUSTRIAL", "VILA SÃO JOÃO"};
struct Cidade {
    const char* nome;
    // Three more digits are drawn per subscriber, giving for instance "37550-042".
    const char* cep;   // first five digits
    const char* ddd;
};
const Cidade kCidades[] = {{"SÃO JOÃO DO VALE", "37550", "35"}, {"SANTA LUZIA DO SOL", "37560", "35"}};
const char* const kProvedores[] = {"gmail.com", "hotmail.com", "yahoo.com.br", "uol.com.br", "bol.com.br"};

// ---- dates ------------------------------------------------------------------------------------

DateTime withTime(const DateTime& day, int h, int m, int s) {
    // Takes only the calendar date from its first argument; the time it carried is dropped.
    return DateTime::ofDate(day.year, day.month, day.day, h, m, s);
}

// The day of d is ignored and the given one used instead. From 15 January, months = -1 and day =
// 25 give 25 December of the year before.
DateTime addMonths(const DateTime& d, int months, int day) {
    int y = d.year, m = d.month + months;
    while (m > 12) { m -= 12; ++y; }
    while (m < 1) { m += 12; --y; }
    // A day the month lacks falls back to its last one: 31 in April becomes 30.
    return DateTime::ofDate(y, m, std::min(day, DateTime::daysInMonth(y, m)));
}

// Working day at or after d.
DateTime workingDay(DateTime d) {
    while (d.dayOfWeek() == 1) d = d.addDays(1);
    // A single day of the week is stepped over, so the result is at most one day after the
    // argument. Callers that must not pass the reference date have to allow for that day.
    return d;
}

DateTime addHours(const DateTime& d, int hours) {
    // hours must not be negative. Starting at 20:15, 30 hours make 50, which is two days later at
    // 02:15.
    int total = d.hour + hours;
    const int days = total / 24;
    DateTime r = d.addDays(days);
    r.hour = total % 24;
    r.minute = d.minute;
    r.second = d.second;
    return r;
}

// ---- payment slips ----------------------------------------------------------------------------

// Document number of a slip: 14 characters in the current layout; 18 in the old UNIBANCO 20 layout
// ("409", account, "0001", document), which now and then came with blanks in place of the
// agency digits or was typed one character short or long. Derived from the key alone, so the
// random sequence of the other data is not disturbed.
std::string numeroBoleto(int recebimentoId, const std::string& conta, const std::string& numeroDoc,
                         bool layoutAntigo) {
    // The lengths hold only if conta has 6 characters and numeroDoc 5: 6 + 3 + 5 = 14 here, and 3
    // + 6 + 4 + 5 = 18 in the old layout.
    if (!layoutAntigo) return conta + "000" + numeroDoc;
    // The tests run in order and the first match wins: slip 1757 leaves 7 modulo 50 and 11 modulo
    // 97, and gets the blanks.
    if (recebimentoId % 50 == 7) return "409" + conta + "    " + numeroDoc;         // 18, with blanks
    // Dropping the first digit of the document gives 3 + 6 + 4 + 4 = 17.
    if (recebimentoId % 97 == 11) return "409" + conta + "0001" + numeroDoc.substr(1);   // 17
    if (recebimentoId % 97 == 13) return "409" + conta + "00001" + numeroDoc;            // 19
    return "409" + conta + "0001" + numeroDoc;
}

// ---- people -----------------------------------------------------------------------------------

int digitoCpf(const std::vector<int>& d, int pesoInicial) {
    // The weights fall by one per digit and end at 2: from 10 for nine digits, from 11 for ten.
    // The digits 111444777 give 162, remainder 8, check digit 3.
    int soma = 0;
    for (size_t i = 0; i < d.size(); ++i) soma += d[i] * (pesoInicial - static_cast<int>(i));
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
    return resto < 2 ? 0 : 11 - resto;
}

int digitoCnpj(const std::vector<int>& d) {
    static const int pesos13[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // Twelve digits start at the second weight and thirteen at the first, so that the last digit
    // has weight 2 in both rounds.
    const int* pesos = d.size() == 12 ? pesos13 + 1 : pesos13;
    int soma = 0;
    for (size_t i = 0; i < d.size(); ++i) soma += d[i] * pesos[i];
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

std::vector<int> digits(uint64_t v, int n) {
    // Filled from the right, with zeros in front: 42 in four places is 0, 0, 4, 2. Digits beyond
    // the n lowest are dropped.
    std::vector<int> d(n);
    for (int i = n - 1; i >= 0; --i) {
        d[i] = static_cast<int>(v % 10);
        v /= 10;
    }
    return d;
}

std::string onlyAscii(const std::string& w1252) {
    return lowerCase(TirarAcentos(w1252));
}

// What the contracts and calls of a subscriber need to know about it while its rows are being
// written.
struct Assinante {
    int id = 0;
    bool paralelo = false;
    DateTime cadastro;
    std::string nome;
    // Replaced by the type of the first contract's plan, which the calls then repeat.
    std::string tipoInstalacao = "C";
};

// A call waiting to be sorted. tipo is an index into kTipos counted from 0, and historico2008
// marks a call that must come out as closed.
struct Chamado {
    int cliente;
    bool paralelo;
    DateTime inicio;
    int tipo;
    std::string instalacao;
    bool historico2008;
};

}  // namespace

std::string cpfFormatado(uint64_t base9) {
    // The modulo lets callers pass a full 64-bit draw; the nine lowest decimal digits are used.
    std::vector<int> d = digits(base9 % 1000000000ull, 9);
    d.push_back(digitoCpf(d, 10));
    // The second check digit also covers the first, so it can be computed only after that one has
    // been appended.
    d.push_back(digitoCpf(d, 11));
    std::string s;
    for (int i = 0; i < 11; ++i) {
        // Separators go in front of the digits at positions 3, 6 and 9, giving the shape
        // 000.000.000-00.
        if (i == 3 || i == 6) s += '.';
        if (i == 9) s += '-';
        s += static_cast<char>('0' + d[i]);
    }
    return s;
}

std::string cnpjFormatado(uint64_t base12) {
    std::vector<int> d = digits(base12 % 1000000000000ull, 12);
    // Both calls look alike, but the first sees 12 digits and the second 13; digitoCnpj() chooses
    // its weights by that length.
    d.push_back(digitoCnpj(d));
    d.push_back(digitoCnpj(d));
    std::string s;
    for (int i = 0; i < 14; ++i) {
        // The shape is 00.000.000/0000-00, with 18 characters.
        if (i == 2 || i == 5) s += '.';
        if (i == 8) s += '/';
        if (i == 12) s += '-';
        s += static_cast<char>('0' + d[i]);
    }
    return s;
}

namespace {

// ---- pieces for the adjustment undo and the billing-address tools -----------------------------

// Under a contract adjusted in each of the last three years, the history row of the adjustment
// before the previous one (the tool undoes one adjustment at a time, newest first). Draws nothing
// from the random generator.
Row historicoMaisAntigo(int idItem, int idContrato, int plano, const DateTime& reajusteAnterior, int64_t preco,
                        int64_t adicional, int64_t desconto) {
    // The adjustment that produced these older values, one year before the one that replaced them.
    // The latter goes into DT_REFERENCIA.
    const DateTime antes = DateTime::ofDate(reajusteAnterior.year - 1, 3, 1);
    Row h;
    // Undoes a rise of 5.79 % by dividing by 1.0579, the rate stored in the following history row.
    // Adding 5289, half the divisor, rounds to the nearest cent: 6990 gives 69905289 / 10579 =
    // 6607. The discount was not adjusted and stays as it is.
    h.integer("ID_ITEM", idItem)
        .integer("ID_CONTRATO", idContrato)
        .integer("ID_PLANO", plano)
        .date("DT_BASE", antes)
        .date("DT_REAJUSTE", antes)
        .money("VL_MENSALIDADE", (preco * 10000 + 5289) / 10579)
        .money("VL_ADICIONAL", (adicional * 10000 + 5289) / 10579)
        .money("VL_DESCONTO", desconto)
        .decimal("PR_REAJUSTE", "6.10")
        .decimal("PR_DESCONTO", "0")
        .date("DT_REFERENCIA", reajusteAnterior)
        .text("TP_SITUACAO", "A")
        .integer("ID_USUARIO", 0)
        .date("DT_ATUALIZACAO", withTime(reajusteAnterior, 9, 0, 0));
    return h;
}

// A billing line holding the whole address, typed in other letter case by one subscriber in eight
// (the address adjustment lists it instead of setting the flag).
std::string digitadoEmOutraCaixa(const std::string& linha, int idCliente) {
    // The choice depends on the key and not on a draw, so the random sequence stays where it was.
    return idCliente % 8 == 0 ? lowerCase(linha) : linha;
}

}  // namespace

Resumo escreverScript(std::ostream& out, const Opcoes& o) {
    // The options are checked before the first write, so a refused value leaves the stream
    // untouched.
    if (o.assinantes < 1 || o.assinantes > 400000)
        throw mk::Error(W("O número de assinantes deve estar entre 1 e 400000."));
    if (o.percentualParalelos < 0 || o.percentualParalelos > 100)
        throw mk::Error(W("O percentual de paralelos deve estar entre 0 e 100."));
    if (o.mesesCobranca < 0 || o.mesesCobranca > 60)
        throw mk::Error(W("Os meses de cobrança devem estar entre 0 e 60."));

    // The time of day is removed, because the date comparisons below expect midnight. With a null
    // date the script depends on the day it is made, so repeating one needs the date as well as
    // the seed.
    const DateTime hoje = o.hoje.isNull() ? DateTime::today() : o.hoje.date();
    Rng rng(o.semente);
    Resumo resumo;
    // The division rounds down and the main base gets the remainder: 15 % of 999 gives 149
    // parallel subscribers and 850 others.
    const int nParalelos = static_cast<int>(static_cast<int64_t>(o.assinantes) * o.percentualParalelos / 100);
    const int nPrincipal = o.assinantes - nParalelos;
    // Parallel keys start at their usual number, or just after the main base if that has grown
    // past it, so the two ranges cannot overlap.
    const int primeiroParalelo = std::max(kPrimeiroParalelo, nPrincipal + 1);
    const DateTime carimbo = withTime(hoje, 8, 0, 0);   // DT_ATUALIZACAO of every row

    // The terminator must change before the first block; otherwise the ";" after a statement
    // inside it would end the block.
    out << "-- Marrowkite demonstration data: " << o.assinantes << " subscribers (" << nParalelos
        << " of the parallel base), seed " << o.semente << ", reference date " << formatDate(hoje) << ".\n"
        << "-- Dialect 1, Windows-1252. Load into a database made from db/schema.sql.\n"
        << "SET TERM ^ ;\n";
    {
        // Lives in a scope of its own, so that its destructor writes the last block before the
        // closing lines after the scope.
        Blocks sql(out);

        // Company and database version.
        sql.add(Row()
                    .integer("ID_EMPRESA", 1)
                    .text("TX_NOME", o.empresa)
                    .text("TX_CNPJ", cnpjFormatado(rng.next()))
                    .text("TX_EMAIL_CONTA", "atendimento@valedosol.tv.br")
                    .text("TX_EMAIL_USUARIO", "atendimento")
                    .text("TX_EMAIL_SMTP", "smtp.valedosol.tv.br")
                    .text("TX_EMAIL_POP", "pop.valedosol.tv.br")
                    .integer("ID_USUARIO", 0)
                    .date("DT_ATUALIZACAO", carimbo)
                    .insertInto("SIS_EMPRESA"));
        sql.add(Row().text("CD_VERSAO", o.versao).date("DT_ATUALIZACAO", carimbo).insertInto("SIS_VERSAO"));

        // Plans, call types and areas.
        const DateTime referenciaPlanos = DateTime::ofDate(hoje.year - 1, 1, 1);
        // Keys are counted from 1 in table order, which is what lets the contracts use the index
        // plus one.
        int planoId = 0;
        for (const Plano& p : kPlanos) {
            ++planoId;
            Row r;
            r.integer("ID_PLANO", planoId)
                .text("CD_PLANO", two(planoId))
                .text("TX_DESCRICAO", W(p.descricao))
                .money("VL_PLANO", p.preco)
                .money("VL_ADICIONAL", p.adicional)
                .money("VL_DESCONTO", 0)
                .money("VL_ADESAO", p.adesao)
                .text("TP_INSTALACAO", p.tipo)
                .text("TP_PROPORCIONAL", "S")
                .text("TP_SITUACAO", "A")
                .integer("NR_CANAIS", p.canais)
                .integer("NR_VELOCIDADE", p.megas)
                .date("DT_REFERENCIA", referenciaPlanos)
                .integer("ID_USUARIO", 0)
                .date("DT_ATUALIZACAO", carimbo);
            sql.add(r.insertInto("CAB_PLANOS"));
        }
        resumo.planos = planoId;
        int areaId = 0;
        for (const char* a : kAreas) {
            ++areaId;
            sql.add(Row()
                        .integer("ID_AREA", areaId)
                        .text("TX_DESCRICAO", W(a))
                        .integer("ID_USUARIO", 0)
                        .date("DT_ATUALIZACAO", carimbo)
                        .insertInto("CAB_AREAS"));
        }
        int tipoId = 0;
        for (const TipoAtendimento& t : kTipos) {
            ++tipoId;
            // Calls of the technical area get deadlines of 2 and 4, the others 5 and 10.
            sql.add(Row()
                        .integer("ID_TIPOATENDIMENTO", tipoId)
                        .text("CD_TIPOATENDIMENTO", t.codigo)
                        .text("TX_DESCRICAO", W(t.descricao))
                        .integer("NR_PRAZO_AREA", t.area == 1 ? 2 : 5)
                        .integer("NR_PRAZO_SUPERVISOR", t.area == 1 ? 4 : 10)
                        .integer("ID_USUARIO", 0)
                        .date("DT_ATUALIZACAO", carimbo)
                        .insertInto("CAB_TIPOSATENDIMENTO"));
        }

        // weighted() takes a plain array of ints whose length is known at compile time, so the
        // weights are copied out of the tables once.
        int pesosPlanos[std::size(kPlanos)];
        for (size_t i = 0; i < std::size(kPlanos); ++i) pesosPlanos[i] = kPlanos[i].peso;
        int pesosTipos[std::size(kTipos)];
        for (size_t i = 0; i < std::size(kTipos); ++i) pesosTipos[i] = kTipos[i].peso;

        // The yearly price adjustment of 1 March.
        DateTime reajuste = DateTime::ofDate(hoje.year, 3, 1);
        // The latest 1 March that is not after the reference date: on 10 February 2024 it is that
        // of 2023, and on 1 March 2024 it is that same day.
        if (reajuste > hoje) reajuste = DateTime::ofDate(hoje.year - 1, 3, 1);
        const DateTime reajusteAnterior = DateTime::ofDate(reajuste.year - 1, 3, 1);
        // The factor is in ten-thousandths and must agree with the "4.62" written to PR_REAJUSTE.
        const int64_t fatorReajuste = 10462;      // 4,62 %
        const DateTime layoutNovo = hoje.addDays(-90);   // slips due from here carry 14-character numbers

        // A second generator, derived from the same seed. Drawing the note items from rng instead
        // would shift the data of the subscribers that follow.
        Rng rngNotas(o.semente ^ 0x4E4F544153ull);
        const DateTime emissaoNotas = DateTime::ofDate(hoje.year, hoje.month, 1);
        int notaId = 0, itemNotaId = 0;
        // Counters are advanced before use, so the parallel one starts one below its first code.
        // The two bases are numbered independently.
        int codigoPrincipal = 0, codigoParalelo = kPrimeiroParalelo - 1;
        int contratoPrincipal = 0, contratoParalelo = 200000;
        // The keys start at 0 and are also raised before use, so at the end they hold the last key
        // written, as the counter rows need.
        int contratoId = 0, reajusteId = 0, recebimentoId = 0, documento = 10000;
        std::vector<Chamado> chamados;

        for (int i = 0; i < o.assinantes; ++i) {
            Assinante a;
            // The first nPrincipal rounds make the main base and the rest the parallel one; keys
            // are consecutive within each.
            a.paralelo = i >= nPrincipal;
            a.id = a.paralelo ? primeiroParalelo + (i - nPrincipal) : i + 1;
            // Older identifiers signed up earlier; the parallel base is mostly from 2006 to 2009.
            if (a.paralelo) {
                // 1400 days from 2 January 2006 reach early November 2009. The remaining fifth
                // signed up between 30 and 1500 days before the reference date.
                a.cadastro = rng.chance(80) ? DateTime::ofDate(2006, 1, 2).addDays(rng.between(0, 1400))
                                            : hoje.addDays(-rng.between(30, 1500));
            } else {
                const int64_t span = 12 * 365;
                // Spreads the main base over twelve years of 365 days: number 500 of 1000 lies
                // 2190 days back, plus up to 20. Even the last one lies at least a day back, so
                // workingDay() cannot carry it past the reference date.
                a.cadastro = hoje.addDays(-(span - span * i / std::max(1, nPrincipal)) - rng.between(0, 20));
            }
            a.cadastro = withTime(workingDay(a.cadastro), rng.between(8, 17), rng.between(0, 59), rng.between(0, 59));

            // Codes: consecutive with the gaps of subscribers deleted long ago.
            int& contador = a.paralelo ? codigoParalelo : codigoPrincipal;
            // Six times in a hundred the code jumps by 2 to 30. The reference makes the step land
            // in the counter of the subscriber's own base.
            contador += rng.chance(6) ? rng.between(2, 30) : 1;
            const std::string codigo = FormatarZeros(contador, 6);

            const bool empresa = rng.chance(6);
            const Cidade& cidade = rng.pick(kCidades);
            std::string nome, fantasia, documentoPessoa, email;
            // Stays null for companies, which therefore get NULL as date of birth.
            DateTime nascimento;
            if (empresa) {
                fantasia = W(rng.pick(kEmpresas));
                nome = fantasia + " " + rng.pick(kSufixosEmpresa);
                documentoPessoa = cnpjFormatado(rng.next());
                email = "contato@" + Substituir(onlyAscii(W(rng.pick(kEmpresas))), " ", "") + ".com.br";
            } else {
                const bool mulher = rng.chance(52);
                const std::string primeiro = W(mulher ? rng.pick(kNomesFemininos) : rng.pick(kNomesMasculinos));
                const std::string meio = W(rng.pick(kSobrenomes));
                const std::string ultimo = W(rng.pick(kSobrenomes));
                // When both draws give the same surname it is written once, avoiding names such as
                // "SILVA SILVA".
                nome = primeiro + " " + (rng.chance(30) ? std::string(rng.pick(kPreposicoes)) + " " : "") + meio +
                       (meio != ultimo ? " " + ultimo : "");
                documentoPessoa = cpfFormatado(rng.next());
                // Stopping at day 28 makes the date valid in February too.
                nascimento = DateTime::ofDate(rng.between(1940, 2004), rng.between(1, 12), rng.between(1, 28));
                // The others keep an empty address, which is stored as NULL.
                if (rng.chance(70))
                    email = onlyAscii(primeiro) + "." + onlyAscii(ultimo) + std::to_string(rng.between(1, 99)) + "@" +
                            rng.pick(kProvedores);
            }
            a.nome = nome;

            // Main address.
            const std::string rua = W(rng.pick(kRuas));
            const int numero = rng.between(1, 2500);
            std::string complemento = rng.chance(45) ? W(rng.pick(kComplementos)) : "";
            const std::string bairro = W(rng.pick(kBairros));
            const std::string cep = std::string(cidade.cep) + "-" + FormatarZeros(rng.between(0, 999), 3);

            // Billing address: mostly the main one; the legacy shapes the address tools correct.
            std::string cobPrincipal = "S", cobEndereco = rua, cobComplemento = complemento;
            int64_t cobNumero = numero;
            // The limits split 100 values into shares of 78, 8, 5, 4, 3 and 2 percent.
            const int caso = rng.between(0, 99);
            if (caso < 78) {
                // copy of the main address
            } else if (caso < 86) {   // whole address typed on the street line
                cobPrincipal = "N";
                cobEndereco = digitadoEmOutraCaixa(rua + ", " + std::to_string(numero) + " " + complemento, a.id);
                // -1 means that there is no number: the column is then left out of the INSERT.
                cobNumero = -1;
                cobComplemento.clear();
            } else if (caso < 91) {   // a different billing address
                // Street, number and complement are drawn anew; district, city and postal code
                // remain those of the main address.
                cobPrincipal = "N";
                cobEndereco = W(rng.pick(kRuas));
                cobNumero = rng.between(1, 2500);
                cobComplemento = rng.chance(50) ? W(rng.pick(kComplementos)) : "";
            } else if (caso < 95) {   // too long for the payment slip, without number or complement
                cobPrincipal = "N";
                // The number is part of the street text, so the separate number stays unset.
                cobEndereco = W(rng.pick(kRuasLongas)) + ", " + std::to_string(rng.between(1, 2500));
                cobNumero = -1;
                cobComplemento.clear();
            } else if (caso < 98) {   // street line ending in " 0" (empty number of an old import)
                cobPrincipal = "N";
                cobEndereco = rua + ", " + std::to_string(numero) + " 0";
                cobNumero = -1;
                cobComplemento.clear();
            } else {                  // complement ending in " 0"
                // Both addresses get the same complement and the flag stays "S", so billing still
                // matches the main address.
                complemento = "CASA 0";
                cobComplemento = complemento;
            }

            const std::string ddd = cidade.ddd;
            // Builds numbers such as (35) 3421-0042; FormatarZeros() pads the last group to four
            // digits.
            const std::string telefone = "(" + ddd + ") 3" + std::to_string(rng.between(400, 499)) + "-" +
                                         FormatarZeros(rng.between(0, 9999), 4);
            const std::string celular = "(" + ddd + ") 9" + std::to_string(rng.between(8000, 9999)) + "-" +
                                        FormatarZeros(rng.between(0, 9999), 4);
            // No due day lies beyond 25, so each exists in every month and addMonths() never has
            // to shorten it.
            const int vencimento = rng.pick({5, 10, 15, 20, 25});
            // An inactive subscriber gets no note, and its contracts are ended and produce no
            // slips.
            const bool inativo = rng.chance(a.paralelo ? 15 : 6);

            // The subscriber's own account in the chart of accounts (its key is the subscriber's).
            sql.add(Row()
                        .integer("ID_PLANOCONTA", a.id)
                        .text("TX_TITULO", nome.substr(0, 60))
                        .text("CD_PLANOCONTA", codigo)
                        .text("CD_CLASSIFICACAO", "1.1.03")
                        .text("TP_CONTA", "A")
                        .text("TP_GRUPO", "A")
                        .text("TP_ACESSO", "U")
                        .text("TP_CONTACORRENTE", "N")
                        .text("TP_CONTABILIZAR", "N")
                        .text("TP_SITUACAO", "A")
                        .text("TP_CUSTO", "D")
                        .text("TP_APROPRIACAO", "D")
                        .integer("ID_USUARIO", 0)
                        .date("DT_ATUALIZACAO", carimbo)
                        .insertInto("CTR_PLANOCONTAS"));

            Row c;
            // The name and the billing street are cut at 60 bytes and the e-mail at 40. Cutting an
            // empty e-mail leaves it empty, so it still turns into NULL. The row stays open,
            // because some of the columns below depend on conditions.
            c.integer("ID_CLIENTE", a.id)
                .text("CD_CLIENTE", codigo)
                .text("TP_CADASTRO", a.paralelo ? "P" : "O")
                .text("TP_CLIENTE", empresa ? "J" : "F")
                .text("TP_SITUACAO", inativo ? "I" : "A")
                .date("DT_CADASTRO", a.cadastro)
                .integer("ID_PLANOCONTA", a.id)
                .text("TX_NOME", nome.substr(0, 60))
                .textOrNull("TX_FANTASIA", fantasia)
                .text("TX_ENDERECO", rua)
                .integer("NR_NUMERO", numero)
                .textOrNull("TX_COMPLEMENTO", complemento)
                .text("TX_BAIRRO", bairro)
                .text("TX_CIDADE", W(cidade.nome))
                .text("TX_ESTADO", "MG")
                .text("TX_PAIS", "BRASIL")
                .text("TX_CEP", cep)
                .text("TX_TELEFONE", telefone)
                .text("TX_CELULAR", celular)
                .textOrNull("TX_EMAIL", email.substr(0, 40))
                .text("TP_COB_PRINCIPAL", cobPrincipal)
                .text("TX_COB_ENDERECO", cobEndereco.substr(0, 60));
            if (cobNumero >= 0) c.integer("NR_COB_NUMERO", cobNumero);
            // The document goes to TX_CNPJ or TX_CPF depending on the kind of person; the other
            // column is not named in the INSERT.
            c.textOrNull("TX_COB_COMPLEMENTO", cobComplemento)
                .text("TX_COB_BAIRRO", bairro)
                .text("TX_COB_CIDADE", W(cidade.nome))
                .text("TX_COB_ESTADO", "MG")
                .text("TX_COB_CEP", cep)
                .text(empresa ? "TX_CNPJ" : "TX_CPF", documentoPessoa)
                .date("DT_NASCIMENTO", nascimento)
                .integer("NR_VENCIMENTO_1", vencimento)
                .text("TP_CORRESPONDENCIA", "S")
                .text("TP_SPC", "N")
                .integer("ID_USUARIO", 0)
                .date("DT_ATUALIZACAO", carimbo);
            // Numbered by the loop index, so the identifications run on from the main base into
            // the parallel one without a gap.
            if (o.notas) c.text("CD_IDENTIFICACAO", std::to_string(kPrimeiraIdentificacao + i));
            sql.add(c.insertInto("CTR_CLIENTES"));
            // The conditional yields the counter itself, so the increment reaches the total of the
            // right base.
            ++(a.paralelo ? resumo.assinantesParalelos : resumo.assinantesPrincipal);

            // The note of the reference month (its own random sequence: the rest of the script
            // stays the same with or without notes).
            if (o.notas && !inativo) {
                static const char* const servicos[] = {"TV", "INTERNET", "TELEFONE"};
                ++notaId;
                sql.add(Row()
                            .integer("ID_NOTA", notaId)
                            .integer("ID_CLIENTE", a.id)
                            .text("CD_NOTA", FormatarZeros(notaId, 9))
                            .date("DT_EMISSAO", emissaoNotas)
                            .insertInto("CAB_NOTAS"));
                ++resumo.notas;
                // The three weights give one to three items. The count must not exceed the entries
                // in servicos, which k indexes below.
                const int nItens = 1 + rngNotas.weighted({60, 30, 10});
                // The bases range from 4 * 250 to 4 * 3000 cents, or 10.00 to 120.00. A base of
                // 1004 cents has exactly 251 cents as its 25 %.
                for (int k = 0; k < nItens; ++k) {
                    // bases in multiples of 4 cents: 25 % of each is exact in cents
                    const int64_t base = 4 * rngNotas.between(250, 3000);
                    ++itemNotaId;
                    sql.add(Row()
                                .integer("ID_ITEM", itemNotaId)
                                .integer("ID_NOTA", notaId)
                                .text("TX_SERVICO", servicos[k])
                                .decimal("PR_ICMS", "25")
                                .money("VL_SERVICO", base)
                                .money("VL_BASECALCULO", base)
                                .insertInto("CAB_NOTAS_ITENS"));
                    ++resumo.itensNotas;
                }
            }

            // Contracts.
            const int nContratos = 1 + rng.weighted({84, 13, 3});
            // There is at least one contract; 13 subscribers in a hundred have two and 3 have
            // three.
            for (int k = 0; k < nContratos; ++k) {
                const int plano = rng.weighted(pesosPlanos);
                const Plano& p = kPlanos[plano];
                // The first contract decides the installation type recorded in the subscriber's
                // calls.
                if (k == 0) a.tipoInstalacao = p.tipo;
                ++contratoId;
                int& numeroContrato = a.paralelo ? contratoParalelo : contratoPrincipal;
                // The code has gaps and a separate sequence for each base, whereas contratoId runs
                // over both without gaps.
                numeroContrato += rng.chance(5) ? rng.between(2, 10) : 1;
                const DateTime dataContrato = k == 0 ? a.cadastro : a.cadastro.addDays(rng.between(30, 900));
                // A later contract is dated 30 to 900 days after the registration; if that lies in
                // the future, the registration date is used instead.
                const DateTime contrato = dataContrato > hoje ? a.cadastro : dataContrato;
                std::string situacao = "A";
                DateTime encerramento;
                if (inativo) {
                    situacao = "X";
                    encerramento = contrato.addDays(rng.between(60, 1500));
                    // An end date still to come is replaced by one between 1 and 30 days before
                    // the reference date.
                    if (encerramento > hoje) encerramento = hoje.addDays(-rng.between(1, 30));
                } else if (contrato > hoje.addDays(-20) && rng.chance(60)) {
                    // Pending contracts come only from the last 20 days. They get no connection
                    // date and no slips.
                    situacao = "P";
                } else {
                    // One letter is drawn from twenty: index 18 is "C", 19 is "I" and the rest are
                    // "A", which makes 5, 5 and 90 percent. The upper bound must follow the length
                    // of the string.
                    situacao = std::string(1, "AAAAAAAAAAAAAAAAAACI"[rng.between(0, 19)]);
                }
                const bool tv = std::string(p.tipo) != "I";
                // Plans with TV, combos included, have one to three outlets; a pure internet plan
                // has one.
                const int pontos = tv ? 1 + rng.weighted({70, 22, 8}) : 1;
                const int64_t desconto = rng.chance(12) ? 1000 : 0;
                // The contract must be more than 365 days older than the adjustment; a newer one
                // keeps the catalogue price.
                const bool reajustado = contrato < reajuste.addDays(-365) && situacao != "P";
                // Adding 5000 rounds to the nearest cent: 6990 * 10462 + 5000, divided by 10000,
                // gives 7313, so 69.90 becomes 73.13.
                const int64_t mensalidade = reajustado ? (p.preco * fatorReajuste + 5000) / 10000 : p.preco;
                const int64_t adicional = reajustado ? (p.adicional * fatorReajuste + 5000) / 10000 : p.adicional;

                Row r;
                // Without an adjustment DT_BASE is the contract's own date and DT_REAJUSTE is
                // NULL. NR_PONTOS includes the main outlet, hence the subtraction for
                // NR_ADICIONAIS.
                r.integer("ID_CONTRATO", contratoId)
                    .text("CD_CONTRATO", FormatarZeros(numeroContrato, 6))
                    .integer("ID_CLIENTE", a.id)
                    .integer("ID_PLANO", plano + 1)
                    .date("DT_CONTRATO", contrato)
                    .date("DT_ADESAO", contrato)
                    .date("DT_CONEXAO", situacao == "P" ? DateTime() : workingDay(contrato.addDays(rng.between(1, 5))))
                    .date("DT_ENCERRAMENTO", encerramento)
                    .date("DT_DESCONEXAO", encerramento)
                    .text("TP_SITUACAO", situacao)
                    .integer("NR_PONTOS", pontos)
                    .integer("NR_ADICIONAIS", pontos - 1)
                    .integer("NR_CORTESIA", 0)
                    .integer("NR_VENCIMENTO", vencimento)
                    .money("VL_MENSALIDADE", mensalidade)
                    .money("VL_ADICIONAL", adicional)
                    .money("VL_DESCONTO", desconto)
                    .money("VL_ADESAO", p.adesao)
                    .date("DT_BASE", reajustado ? reajuste : contrato.date())
                    .date("DT_REAJUSTE", reajustado ? reajuste : DateTime());
                if (reajustado) r.decimal("PR_REAJUSTE", "4.62");
                r.decimal("PR_DESCONTO", "0").integer("ID_USUARIO", 0).date("DT_ATUALIZACAO", carimbo);
                sql.add(r.insertInto("CAB_CONTRATOS"));
                ++resumo.contratos;

                // The contract as it was before this year's adjustment.
                if (reajustado) {
                    // With the latest adjustment on 1 March 2023, contracts from before 1 March
                    // 2022 have one history row, those from before 1 March 2021 show an earlier
                    // adjustment in it, and those from before 1 March 2020 get a second row.
                    const bool anterior = contrato < reajusteAnterior.addDays(-365);
                    ++reajusteId;
                    Row h;
                    // Keeps the values that the adjustment replaced, here the catalogue prices.
                    // DT_REFERENCIA names that adjustment, while DT_REAJUSTE names the one before
                    // it, or is NULL if there was none.
                    h.integer("ID_ITEM", reajusteId)
                        .integer("ID_CONTRATO", contratoId)
                        .integer("ID_PLANO", plano + 1)
                        .date("DT_BASE", anterior ? reajusteAnterior : contrato.date())
                        .date("DT_REAJUSTE", anterior ? reajusteAnterior : DateTime())
                        .money("VL_MENSALIDADE", p.preco)
                        .money("VL_ADICIONAL", p.adicional)
                        .money("VL_DESCONTO", desconto);
                    if (anterior) h.decimal("PR_REAJUSTE", "5.79");
                    h.decimal("PR_DESCONTO", "0")
                        .date("DT_REFERENCIA", reajuste)
                        .text("TP_SITUACAO", "A")
                        .integer("ID_USUARIO", 0)
                        .date("DT_ATUALIZACAO", withTime(reajuste, 9, 0, 0));
                    sql.add(h.insertInto("CAB_CONTRATOS_REAJUSTES"));
                    ++resumo.reajustes;
                    // Both history rows take their keys from the same counter, so it is raised
                    // again here.
                    if (contrato < reajusteAnterior.addDays(-730))
                        sql.add(historicoMaisAntigo(++reajusteId, contratoId, plano + 1, reajusteAnterior, p.preco,
                                                    p.adicional, desconto)
                                    .insertInto("CAB_CONTRATOS_REAJUSTES"));
                }

                // Monthly payment slips of the last months.
                if (situacao != "A" && situacao != "C") continue;
                // Three outlets at 73.13 with 15.69 for each additional one and a discount of
                // 10.00 make 7313 + 2 * 1569 - 1000 = 9451 cents.
                const int64_t valor = mensalidade + adicional * (pontos - 1) - desconto;
                // Runs from the oldest month to the current one, so a contract's slip keys rise
                // with the due date. With 0 months nothing is written.
                for (int m = o.mesesCobranca - 1; m >= 0; --m) {
                    const DateTime vence = addMonths(hoje, -m, vencimento);
                    // No slip falls due in the first 20 days of a contract. This test and the next
                    // come before the counters are raised, so skipped months leave no gaps.
                    if (vence < contrato.date().addDays(20)) continue;
                    const DateTime emissao = vence.addDays(-10);
                    if (emissao > hoje) continue;
                    ++recebimentoId;
                    ++documento;
                    // Only slips more than two days overdue can be paid, and of those 92 %. The
                    // others stop at the first condition and use no draw.
                    bool pago = vence < hoje.addDays(-2) && rng.chance(92);
                    // Leaves the slips of the current and the two previous months open. It comes
                    // after the draw, so the random sequence does not depend on it.
                    if (situacao == "C" && m < 3) pago = false;
                    DateTime recebido;
                    if (pago) {
                        recebido = vence.addDays(rng.between(-4, 12));
                        // A payment may fall up to 12 days after the due date, so it is held back
                        // to the reference date.
                        if (recebido > hoje) recebido = hoje;
                        recebido = withTime(recebido, rng.between(9, 16), rng.between(0, 59), 0);
                    }
                    // The two remainders keep the account at six digits and the document at five,
                    // the lengths numeroBoleto() counts on.
                    const std::string conta = FormatarZeros(a.id % 1000000, 6);
                    const std::string numeroDoc = FormatarZeros(documento % 100000, 5);
                    const std::string cdCredito = numeroBoleto(recebimentoId, conta, numeroDoc, vence < layoutNovo);
                    const std::string referencia = two(vence.month) + "/" + std::to_string(vence.year);
                    Row b;
                    // The debit account is the subscriber's key, which is also the key of its own
                    // account in CTR_PLANOCONTAS.
                    b.integer("ID_RECEBIMENTO", recebimentoId)
                        .integer("ID_CONTA_DEBITO", a.id)
                        .text("CD_CREDITO", cdCredito)
                        .date("DT_VENCIMENTO", vence)
                        .money("VL_DOCUMENTO", valor)
                        .text("TX_DESCRICAO", "MENSALIDADE " + referencia + " - " + W(p.descricao))
                        .text("TP_RECEBIMENTO", "R")
                        .text("TP_LANCAMENTO", "CTR")
                        .integer("ID_LANCAMENTO", recebimentoId)
                        .text("TX_REFERENCIA", referencia)
                        .date("DT_LANCAMENTO", emissao)
                        .date("DT_EMISSAO", emissao)
                        .integer("NR_PARCELA", 1)
                        .integer("NR_PARCELAS", 1)
                        .date("DT_RECEBIMENTO", recebido);
                    // An open slip leaves these columns out; a paid one is settled at its face
                    // value, even when it was paid late.
                    if (pago) b.money("VL_RECEBIMENTO", valor).money("VL_MULTA", 0).money("VL_JUROS", 0);
                    b.money("VL_DESCONTO", 0)
                        .text("TP_SITUACAO", pago ? "B" : "A")
                        .text("TP_CONFERIDO", "N")
                        .text("TP_CONTABILIZAR", "N")
                        .text("TP_CUSTO", "N")
                        .integer("ID_USUARIO", 0)
                        .date("DT_ATUALIZACAO", carimbo);
                    sql.add(b.insertInto("CTR_RECEBIMENTOS"));
                    ++resumo.recebimentos;
                }
            }

            // Service calls of the last eighteen months; old parallel subscribers also have
            // calls finished at the end of 2008.
            const int nChamados = rng.weighted({40, 30, 18, 8, 4});
            for (int k = 0; k < nChamados; ++k) {
                DateTime dia = hoje.addDays(-rng.between(0, 540));
                // A call may not come before the registration, so it is moved to within 30 days
                // after it. If that passes the reference date, the call is dropped.
                if (dia < a.cadastro.date()) dia = a.cadastro.date().addDays(rng.between(0, 30));
                if (dia > hoje) continue;
                dia = workingDay(dia);
                // workingDay() can step one day past the reference date; the call is then brought
                // back to it.
                if (dia > hoje) dia = hoje;
                chamados.push_back({a.id, a.paralelo,
                                    withTime(dia, rng.between(8, 18), rng.between(0, 59), rng.between(0, 59)),
                                    rng.weighted(pesosTipos), a.tipoInstalacao, false});
            }
            if (a.paralelo && a.cadastro.year <= 2008 && rng.chance(30)) {
                // The draw covers 1 November to 26 December 2008, so the year stays 2008 even
                // after a step to the next working day.
                const DateTime dia = workingDay(DateTime::ofDate(2008, 11, 1).addDays(rng.between(0, 55)));
                chamados.push_back({a.id, true, withTime(dia, rng.between(8, 17), rng.between(0, 59), 0),
                                    rng.weighted(pesosTipos), a.tipoInstalacao, true});
            }
        }

        // Service calls in the order they were opened; protocols: the opening day and the rank
        // within it. Calls older than six months still carry the numbers of the old system.
        std::stable_sort(chamados.begin(), chamados.end(),
                         [](const Chamado& x, const Chamado& y) { return x.inicio < y.inicio; });
        // The null day and year 0 match no call, so the first one starts both kinds of numbering.
        // The resets below work because the calls are sorted: a day or year, once left, does not
        // return.
        DateTime diaAtual;
        int rankPrincipal = 0, rankParalelo = 0, legado = 0, anoLegado = 0;
        const DateTime corteLegado = hoje.addDays(-180);
        int atendimentoId = 0;
        for (const Chamado& ch : chamados) {
            if (ch.inicio.date() != diaAtual) {
                diaAtual = ch.inicio.date();
                rankPrincipal = rankParalelo = 0;
            }
            if (ch.inicio.year != anoLegado) {
                anoLegado = ch.inicio.year;
                legado = 0;
            }
            // Parallel calls count from 5001 within the day and the others from 1, which keeps the
            // protocols of the two bases apart as long as the main base has no more than 5000
            // calls a day.
            const int rank = ch.paralelo ? 5000 + ++rankParalelo : ++rankPrincipal;
            ++legado;
            // An old call has the year and six digits, such as 2023000017. A new one opened on 5
            // March 2024 has 050320240001, or 050320245001 in the parallel base.
            const std::string protocolo = ch.inicio < corteLegado
                                              ? std::to_string(ch.inicio.year) + FormatarZeros(legado, 6)
                                              : formatDateCompact(ch.inicio, "ddmmyyyy") + FormatarZeros(rank, 4);
            const TipoAtendimento& t = kTipos[ch.tipo];
            // Calls older than three days are closed without a draw; newer ones are closed in 40
            // of 100 cases.
            const bool fechado = ch.historico2008 || ch.inicio < hoje.addDays(-3) || rng.chance(40);
            const DateTime termino = fechado ? addHours(ch.inicio, rng.between(1, 72)) : DateTime();
            // An end after the reference day is replaced by 23:00 on that day. Calls open before
            // 19:00, so the end still follows the start.
            const DateTime terminoReal = !termino.isNull() && termino > withTime(hoje, 23, 59, 59)
                                             ? withTime(hoje, 23, 0, 0)
                                             : termino;
            // Technical calls, additional outlets and address changes need a visit; these calls
            // get a scheduled time on the following day and TP_ORDEM "S".
            const bool visita = t.area == 1 || std::string(t.codigo) == "PA" || std::string(t.codigo) == "ME";
            ++atendimentoId;
            Row r;
            // The index becomes a key by adding one, as when the types were written. One closed
            // call in ten has an end but no DT_ATENDIMENTO.
            r.integer("ID_ATENDIMENTO", atendimentoId)
                .text("CD_PROTOCOLO", protocolo)
                .text("TP_CHAMADO", t.chamado)
                .text("TP_INSTALACAO", ch.instalacao)
                .date("DT_INICIO", ch.inicio)
                .date("DT_TERMINO", terminoReal)
                .date("DT_AGENDAMENTO", visita ? withTime(ch.inicio.addDays(1), 8 + rng.between(0, 9), 0, 0) : DateTime())
                .date("DT_ATENDIMENTO", fechado && rng.chance(90) ? terminoReal : DateTime())
                .integer("ID_CLIENTE", ch.cliente)
                .integer("ID_TIPOATENDIMENTO", ch.tipo + 1)
                .integer("ID_AREA", t.area)
                .text("TL_DESCRICAO", W(t.texto))
                .text("TP_ORDEM", visita ? "S" : "N")
                .text("TP_SITUACAO", fechado ? "E" : "A")
                .integer("NR_ESPERA", rng.between(0, 25))
                .integer("ID_USUARIO_ABERTURA", 0)
                .integer("ID_USUARIO", 0)
                .date("DT_ATUALIZACAO", carimbo);
            // The column is left out for open calls, because 0 is itself a user number here.
            if (fechado) r.integer("ID_USUARIO_ENCERRAMENTO", 0);
            sql.add(r.insertInto("CAB_ATENDIMENTOS"));
            ++resumo.atendimentos;
        }

        // Identifier counters: the next key of each table follows the rows above.
        const int ultimoCliente = nParalelos > 0 ? primeiroParalelo + nParalelos - 1 : nPrincipal;
        // Holds the last key used, not the next one. Parallel keys are the higher ones, so they
        // decide the subscriber counter whenever that base has rows; the accounts share its value
        // because they share the keys.
        const std::pair<const char*, int> contadores[] = {
            {"CTR_CLIENTES", ultimoCliente},        {"CTR_PLANOCONTAS", ultimoCliente},
            {"CAB_CONTRATOS", contratoId},          {"CAB_CONTRATOS_REAJUSTES", reajusteId},
            {"CAB_ATENDIMENTOS", atendimentoId},    {"CTR_RECEBIMENTOS", recebimentoId},
            {"CAB_PLANOS", planoId},                {"CAB_AREAS", areaId},
            {"CAB_TIPOSATENDIMENTO", tipoId},
        };
        for (const auto& [tabela, valor] : contadores)
            sql.add(Row()
                        .text("TX_TABELA", tabela)
                        .integer("ID_CODIGO", valor)
                        .date("DT_ATUALIZACAO", carimbo)
                        .insertInto("SIS_CODIGOS"));
        const std::pair<const char*, int> contadoresNotas[] = {{"CAB_NOTAS", notaId}, {"CAB_NOTAS_ITENS", itemNotaId}};
        // Without notes these two tables get no counter row at all, rather than one holding 0.
        if (o.notas)
            for (const auto& [tabela, valor] : contadoresNotas)
                sql.add(Row()
                            .text("TX_TABELA", tabela)
                            .integer("ID_CODIGO", valor)
                            .date("DT_ATUALIZACAO", carimbo)
                            .insertInto("SIS_CODIGOS"));
    }
    // Comes after the scope of Blocks, so the last block is already out. It restores the usual
    // terminator and commits the blocks written since the last COMMIT.
    out << "SET TERM ; ^\nCOMMIT;\n";
    return resumo;
}

}  // namespace mk::demo
