#pragma once
// Source of the random choices of the Convênio 115 conversion; tests pin it.
#include <memory>
#include <string>

namespace mk {

class FonteAleatoria {
public:
    virtual ~FonteAleatoria() = default;
    // A number from 0 to n - 1 (n > 0).
    virtual unsigned sortear(unsigned n) = 0;
};

// Default source: a Mersenne Twister seeded from the system's random device.
std::unique_ptr<FonteAleatoria> fonteAleatoriaPadrao();

// The characters of the text in a random order, each used once (Fisher-Yates).
std::string embaralhar(std::string texto, FonteAleatoria& fonte);

}  // namespace mk
