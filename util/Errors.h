#pragma once
#include <stdexcept>
#include <string>

namespace mk {

// Base of the program's own exceptions; what() is a Portuguese text (Windows-1252) for the user.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A text that is not a number or date where one is expected ("'abc' não é um valor inteiro válido").
struct ConversionError : Error {
    using Error::Error;
};

// A file that cannot be read or written.
struct FileError : Error {
    using Error::Error;
};

}  // namespace mk
