#include "LibraryBinding.h"

#include "Resources.h"

namespace Quilvane
{
std::vector<std::string> RunTimeLibraryCandidates(const std::string& sharedName, const std::string& systemName)
{
    std::vector<std::string> candidates;
    // Without a private copy installed the system's library serves. A library
    // is only ever taken from a known place: a relative answer would depend on
    // the host's current folder.
    const std::string shared = Resources::GetInstance()->FindLibraryIfInstalled(sharedName);
    if (!shared.empty() && shared.front() == '/')
        candidates.push_back(shared);
    candidates.push_back(systemName);
    return candidates;
}
} // namespace Quilvane
