// The processor library's own translation unit. The engine comes as a static
// library, from which the linker takes only the objects something refers to:
// this reference makes it take the library entry (and, through it, the
// factory and the engine).

#include "processor/ProcessorEntry.h"

namespace
{
[[maybe_unused]] __attribute__((used)) constexpr auto kLibraryEntry = &GetProcessorFactory;
} // namespace
