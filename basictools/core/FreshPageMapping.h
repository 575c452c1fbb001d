#pragma once
// Fresh anonymous pages straight from the system: they read as zeros and come
// into memory one page at a time, when first written, so that storage sized
// for the most it could ever hold costs only the part really used. Where the
// system may make huge pages unasked, they ask for small pages, so that a
// first write costs one small page. The system's settings are read once, at
// the first mapping: a system switched to "always" after that gets mappings
// that do not ask, and there a first write may fault in a whole huge page.

#include <cstddef>
#include <string>

namespace Quilvane
{
/** `bytes` of fresh zero pages (a whole page for none), page-aligned; throws
    std::bad_alloc when the system has none left. Never waits for the list of
    kept mappings' lock; not for the audio thread. */
void* MapFreshPages(std::size_t bytes);
/** Gives back pages of MapFreshPages, with `bytes` as asked for there; null is
    ignored. The mapping may be kept, its pages returned to the system, for a
    later request of as many pages. Never waits for the list's lock; not for
    the audio thread (the system's calls may wait for other threads' changes
    to the process's mappings). */
void UnmapFreshPages(void* pages, std::size_t bytes) noexcept;
/** The bytes of the whole pages that `bytes` take: what a mapping of
    MapFreshPages(bytes) holds. */
std::size_t WholePages(std::size_t bytes) noexcept;
/** Whether the system's transparent huge pages, as the settings in `folder`
    (the system's /sys/kernel/mm/transparent_hugepage) have them, may back a
    mapping that did not ask for them: then fresh pages ask for small pages
    (the settings are read once, at the first mapping). True where a setting
    cannot be read. */
bool SystemMakesHugePagesUnasked(const std::string& folder);
} // namespace Quilvane
