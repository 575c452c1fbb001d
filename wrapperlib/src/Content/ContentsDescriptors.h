#pragma once
// The parameters an instrument's contents file describes, read on their own,
// outside a controller (the factory bank's writer and its benchmark need
// them).

#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
class ParameterDescriptors;

/** Reads the contents file into the descriptor set of `instrumentIndex` (the bundle's
    resources are the file's folder while it is read, and the process-wide stores the
    reading touches are put back); throws std::runtime_error when it cannot be read, or
    when this process read it before into another set. */
const ParameterDescriptors& LoadContentsDescriptors(const std::string& contentsPath, std::uint32_t instrumentIndex);
} // namespace Quilvane::WrapperLib
