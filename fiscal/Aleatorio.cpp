/*
 * Supplies a Mersenne Twister source seeded from the system, and a shuffle that draws from
 * whichever source the caller passes.
 */
#include "fiscal/Aleatorio.h"

#include <random>
#include <utility>

namespace mk {

namespace {

class FonteMersenne : public FonteAleatoria {
public:
    FonteMersenne() : gerador_(std::random_device{}()) {}
    // n must be at least 1, since n - 1 is unsigned and would wrap at 0.
    unsigned sortear(unsigned n) override {
        return std::uniform_int_distribution<unsigned>(0, n - 1)(gerador_);
    }

private:
    std::mt19937 gerador_;
};

}  // namespace

std::unique_ptr<FonteAleatoria> fonteAleatoriaPadrao() { return std::make_unique<FonteMersenne>(); }

std::string embaralhar(std::string texto, FonteAleatoria& fonte) {
    for (size_t i = texto.size(); i > 1; --i) {
        // The modulo keeps j below i whatever the source returns.
        const unsigned j = fonte.sortear(static_cast<unsigned>(i)) % i;
        std::swap(texto[i - 1], texto[j]);
    }
    return texto;
}

}  // namespace mk
