#pragma once
// Which host the plug-in runs in: a host code 0 to 47 from the host
// application's name, the fixed table of display names of those codes, and
// the controller's coarse host kind derived from a code.

#include <cstdint>
#include <string>
#include <string_view>

namespace Quilvane::WrapperLib::HostDetection
{
/** Number of host codes. */
inline constexpr std::int32_t kHostCodeCount = 48;

/** Codes the controller tests by number. */
enum HostCode : std::int32_t
{
    kUnknownHost = 0,
    kStandaloneQuilvane = 9,
    kBitwigStudio = 10,
    kDigitalPerformer = 14,
    kReaper = 21
};

/** Coarse host kinds of the controller (`mHostKind`). */
enum HostKind : std::int32_t
{
    kKindOther = 0,
    kKindLive = 1,
    kKindLogic = 2,
    kKindFruityLoops = 3,
    kKindCubase = 4,
    kKindSonar = 5,
    kKindStudioOne = 6,
    kKindProTools = 7,
    kKindMainStage = 8,
    kKindGarageBand = 9,
    kKindReaper = 10,
    kKindDigitalPerformer = 11
};

/** The host code of a host application name, by case-insensitive containment
    tests from the most specific name to the most general; 0 when none matches. */
std::int32_t GetHostType(std::string_view hostName);

/** Case-insensitive substring test (upper-casing through the global locale);
    an empty pattern matches any non-empty text. */
bool ContainsNoCase(std::string_view text, std::string_view pattern);

/** The host code of a host executable from its full path and file name: the
    fixed pattern list, each pattern searched in the path or in the name, the
    first match deciding; 0 when none matches. */
std::int32_t GetHostTypeOf(std::string_view path, std::string_view name);

/** The host code of the executable that loaded the plug-in (detected again on
    every call). */
std::int32_t GetHostType();

/** The display name of a code ("Unknown Host" for 0); empty outside 0 to 47. */
const char* GetHostDisplayName(std::int32_t code);

/** The controller's host kind of a host code. */
std::int32_t HostKindFromCode(std::int32_t code);
} // namespace Quilvane::WrapperLib::HostDetection
