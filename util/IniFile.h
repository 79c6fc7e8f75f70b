#pragma once
// Windows INI files: section and key names compared without regard to case (Windows-1252),
// values taken literally (backslashes and ';' inside a value kept), CR LF or LF line ends.
// Writing keeps every other section, key, comment and the order of the file.
#include <optional>
#include <string>
#include <vector>

namespace mk {

class IniFile {
public:
    IniFile() = default;
    // Reads the file; a missing file gives an empty IniFile and exists() false. Throws FileError
    // when the file exists but cannot be read.
    static IniFile load(const std::string& path);
    static IniFile parse(const std::string& content);

    bool exists() const { return exists_; }
    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
    // Integer value; text that is not an integer gives the default.
    long long readInteger(const std::string& section, const std::string& key, long long def) const;
    bool hasSection(const std::string& section) const;

    void writeString(const std::string& section, const std::string& key, const std::string& value);
    std::string toString() const;                 // CR LF line ends
    void save(const std::string& path) const;     // atomic replace; throws FileError

private:
    struct Line { std::string text; };
    std::vector<std::string> lines_;
    bool exists_ = false;
};

}  // namespace mk
