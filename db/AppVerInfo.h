#pragma once
// Version information of the running program (the strings of its version resource).
#include <string>

namespace mk {

// The strings a version resource holds; on this platform they are built into the program.
struct VersionResource {
    std::string CompanyName;
    std::string FileDescription;
    std::string FileVersion;
    std::string LegalCopyright;
    std::string OriginalFilename;
    std::string Comments;

    static VersionResource program();   // "Tarvossa", "Ferramentas do Sistema", MARROWKITE_VERSION, "Tools"
};

class TAppVerInfo {
public:
    TAppVerInfo();                                   // reads the program's own resource
    explicit TAppVerInfo(VersionResource resource);  // a given resource (an empty one: every property empty)

    const std::string& CompanyName() const { return r_.CompanyName; }
    const std::string& FileDescription() const { return r_.FileDescription; }
    const std::string& FileVersion() const { return r_.FileVersion; }
    const std::string& LegalCopyright() const { return r_.LegalCopyright; }
    const std::string& OriginalFilename() const { return r_.OriginalFilename; }
    const std::string& Comments() const { return r_.Comments; }

private:
    VersionResource r_;
};

}  // namespace mk
