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
    // Integer value (optional sign and digits, blanks around allowed); any other text gives the default.
    long long readInteger(const std::string& section, const std::string& key, long long def) const;
    bool hasSection(const std::string& section) const;

    // Replaces the first entry of the key or adds it at the end of its section (a missing section is
    // added at the end of the file). Throws mk::Error for names or values that would break the file
    // (line breaks, '=' in a key, ']' in a section name, empty names).
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    std::string toString() const;                 // CR LF line ends
    void save(const std::string& path) const;     // atomic replace; throws FileError

private:
    std::vector<std::string> lines_;               // lines of the file without their line ends
    long findKey(const std::string& section, const std::string& key) const;
    bool exists_ = false;
};

}  // namespace mk
