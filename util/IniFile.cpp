/*
 * Keeps an INI file as a list of raw lines and interprets them again on each lookup, so comments
 * and unknown lines survive a rewrite. sectionName and keyValue decide what a line means, findKey
 * combines them to locate an entry, and both reading and writing go through it. writeString
 * changes only the lines in memory; nothing reaches the disk until save, which writes a temporary
 * file and renames it over the target.
 */
#include "util/IniFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk {

namespace {

// Text after the first ']' is ignored: "[A] x" names section "A". A line with '[' but no ']' is
// neither a header nor an entry, so the current section goes on past it.
bool sectionName(const std::string& line, std::string& name) {
    const std::string t = trim(line);
    if (t.empty() || t[0] != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = trim(std::string_view(t).substr(1, close - 1));
    return true;
}

bool isSectionLine(const std::string& line) {
    std::string name;
    return sectionName(line, name);
}

// Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". An empty value is accepted,
// an empty key is not.
bool keyValue(const std::string& line, std::string& key, std::string& value) {
    const std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') return false;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = trim(std::string_view(t).substr(0, eq));
    if (key.empty()) return false;
    value = trim(std::string_view(t).substr(eq + 1));
    return true;
}

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

[[noreturn]] void writeFailed(const std::string& path) {
    throw FileError(W("Não foi possível gravar o arquivo ") + path + ".");
}

}  // namespace

IniFile IniFile::parse(const std::string& content) {
    IniFile ini;
    ini.exists_ = true;
    size_t start = 0;
    // A final line end adds no extra empty line: "a\r\n" gives one line, "a\r\n\r\n" gives two.
    // Empty content gives no lines, yet exists() is true.
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ini.lines_.push_back(std::move(line));
        start = end + 1;
    }
    return ini;
}

IniFile IniFile::load(const std::string& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    // Tested before ec, because a missing file can set ec as well and must not be reported as a
    // read error.
    if (st.type() == std::filesystem::file_type::not_found) return IniFile{};
    const std::string message = W("Não foi possível ler o arquivo ") + path + ".";
    if (ec || std::filesystem::is_directory(st)) throw FileError(message);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError(message);
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) throw FileError(message);
    return parse(buf.str());
}

// Returns the index of the first matching entry, or -1. Entries before any header never match. If
// a section header is repeated, the search goes on in the later blocks of the same name.
long IniFile::findKey(const std::string& section, const std::string& key) const {
    bool inSection = false;
    std::string name, k, v;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (sectionName(lines_[i], name)) {
            inSection = equalsIgnoreCase(name, trim(section));
        } else if (inSection && keyValue(lines_[i], k, v) && equalsIgnoreCase(k, trim(key))) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// An entry "key=" gives an empty string, while an absent key gives nullopt, so readString uses its
// default only when the key is absent.
std::optional<std::string> IniFile::value(const std::string& section, const std::string& key) const {
    const long i = findKey(section, key);
    if (i < 0) return std::nullopt;
    std::string k, v;
    keyValue(lines_[static_cast<size_t>(i)], k, v);
    return v;
}

std::string IniFile::readString(const std::string& section, const std::string& key, const std::string& def) const {
    return value(section, key).value_or(def);
}

long long IniFile::readInteger(const std::string& section, const std::string& key, long long def) const {
    const auto v = value(section, key);
    return v ? StrToInt64Def(*v, def) : def;
}

bool IniFile::hasSection(const std::string& section) const {
    std::string name;
    for (const auto& line : lines_)
        if (sectionName(line, name) && equalsIgnoreCase(name, trim(section))) return true;
    return false;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    // Trimmed first because reading trims too; only line breaks inside the text are then left to
    // refuse.
    const std::string s = trim(section), k = trim(key), v = trim(value);
    // A key starting with ';', '#' or '[' would be read back as a comment or header, and one
    // containing '=' would be split too early.
    if (s.empty() || k.empty() || hasLineBreak(s) || hasLineBreak(k) || hasLineBreak(v) ||
        s.find(']') != std::string::npos || k.find('=') != std::string::npos ||
        k[0] == ';' || k[0] == '#' || k[0] == '[')
        throw Error(W("Nome ou valor inválido para o arquivo INI: [") + section + "] " + key + ".");
    const long found = findKey(s, k);
    if (found >= 0) {
        std::string oldKey, oldValue;
        keyValue(lines_[static_cast<size_t>(found)], oldKey, oldValue);
        // The key keeps the spelling it has in the file, but blanks around '=' are dropped.
        lines_[static_cast<size_t>(found)] = oldKey + "=" + v;
        return;
    }
    std::string name;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (!sectionName(lines_[i], name) || !equalsIgnoreCase(name, s)) continue;
        // After the last non-blank line of the section body.
        size_t insertAt = i + 1;
        // Blank lines that separate this section from the next stay below the new entry. For
        // "[A]", "x=1", "", "[B]" the entry goes in at index 2; in an empty section it directly
        // follows the header.
        for (size_t j = i + 1; j < lines_.size() && !isSectionLine(lines_[j]); ++j)
            if (!trim(lines_[j]).empty()) insertAt = j + 1;
        lines_.insert(lines_.begin() + static_cast<long>(insertAt), k + "=" + v);
        return;
    }
    // Puts one blank line before the new section unless the file is empty or already ends with
    // one.
    if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + s + "]");
    lines_.push_back(k + "=" + v);
}

std::string IniFile::toString() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line;
        out += "\r\n";
    }
    return out;
}

void IniFile::save(const std::string& path) const {
    const std::string content = toString();
    // The temporary file sits beside the target, so the rename stays within one file system and
    // replaces the target in one step. mkstemp writes the actual name into tmpl, which rename and
    // unlink use later.
    std::string tmpl = path + ".XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) writeFailed(path);
    // Keep the mode of the file being replaced, else the usual one for new files.
    struct stat st{};
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // umask can be read only by setting it, so the old mask is put back at once.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0;
    size_t done = 0;
    // write may accept only part of the data, so the loop continues from done and retries when a
    // signal interrupts it.
    while (ok && done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // The data is flushed before the rename, so that a crash does not leave the target name on
    // incomplete content.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        writeFailed(path);
    }
}

}  // namespace mk
