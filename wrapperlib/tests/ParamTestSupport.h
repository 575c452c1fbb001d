#pragma once
// Helpers of the parameter-model tests: fresh instrument indexes in the
// process-wide registry, descriptors built in one line, XML parsed from text,
// and the foundation's scratch-folder and log-capture helpers.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Params/ParameterDescriptors.h"

#include "ParsedXmlDocument.h"

#include <atomic>
#include <memory>
#include <string>

namespace paramtest
{
using namespace Quilvane::WrapperLib;

/** An instrument index no other test of this process uses, with an empty set. */
inline std::uint32_t FreshInstrument()
{
    static std::atomic<std::uint32_t> next{200};
    const std::uint32_t index = next++;
    InstrumentParamDescArray::GetInstance()->EnsureDescriptorSet(index);
    return index;
}

inline ParameterDescriptors& SetOf(std::uint32_t instrument)
{
    return InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(instrument);
}

/** A descriptor with a name and flags (defaults otherwise). */
inline ParameterDescriptor Descriptor(const std::string& name, std::uint64_t flags = ParameterDescriptor::kDefaultFlags)
{
    ParameterDescriptor descriptor;
    descriptor.mName = name;
    descriptor.mFlags = flags;
    return descriptor;
}

/** Appends a VST parameter; returns its slot-free id. */
inline std::uint32_t AddVst(ParameterDescriptors& set, ParameterDescriptor descriptor)
{
    const auto id = static_cast<std::uint32_t>(set.GetVstParamCount());
    set.AddDescriptor(ParameterDescriptors::TargetList::kVst, std::move(descriptor), id);
    return id;
}

/** Appends an internal parameter; returns its slot-free id (top bit set). */
inline std::uint32_t AddInternal(ParameterDescriptors& set, ParameterDescriptor descriptor)
{
    const auto id = static_cast<std::uint32_t>(set.GetInternalParamCount()) | kInternalParamFlag;
    set.AddDescriptor(ParameterDescriptors::TargetList::kInternal, std::move(descriptor), id);
    return id;
}

/** A parsed XML text; FirstNode() is its top element. */
inline std::unique_ptr<Quilvane::ParsedXmlDocument> ParseXml(const std::string& text)
{
    return std::make_unique<Quilvane::ParsedXmlDocument>(std::string(text), false, "test");
}
} // namespace paramtest
