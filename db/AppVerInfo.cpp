/*
 * Fills the version strings from constants built into the program, or takes a given set;
 * LegalCopyright and Comments are not assigned here and stay empty.
 */
#include "db/AppVerInfo.h"

#include <utility>

namespace mk {

VersionResource VersionResource::program()
{
    VersionResource r;
    r.CompanyName = "Tarvossa";
    r.FileDescription = "Ferramentas do Sistema";
    r.FileVersion = MARROWKITE_VERSION;
    r.OriginalFilename = "Tools";
    return r;
}

TAppVerInfo::TAppVerInfo() : r_(VersionResource::program()) {}

TAppVerInfo::TAppVerInfo(VersionResource resource) : r_(std::move(resource)) {}

}  // namespace mk
