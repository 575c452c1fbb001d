// The console's parameter commands: set and get by name in the main slot or a
// part, as mapped, normalised, discrete or data values, and their completers.

#include "Remote/RemoteController.h"

#include "NumberText.h"
#include "Params/BaseParameter.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/IControllerFace.h"

#include "CLog.h"
#include "StlJoin.h"
#include "stlutils.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace Quilvane::WrapperLib
{
namespace
{
/** Six digits after the decimal point. */
std::string Number(double value)
{
    return Quilvane::FormatFixed(value);
}

const ParameterDescriptor& EmptyDescriptor()
{
    static const ParameterDescriptor empty;
    return empty;
}

std::size_t ValueCount(const ParameterDescriptor& descriptor)
{
    return descriptor.GetItemCount();
}

bool IsDiscrete(const ParameterDescriptor& descriptor)
{
    return descriptor.IsList();
}

/** The shown value of a float parameter at normalised position p: an index for
    a discrete one, else the mapped value. */
double ShownValue(const ParameterDescriptor& descriptor, float p)
{
    if (IsDiscrete(descriptor))
    {
        const auto count = static_cast<long>(ValueCount(descriptor));
        if (count == 0)
            return 0.0;
        const long index = std::min(count - 1, static_cast<long>(p * static_cast<float>(count)));
        return static_cast<double>(std::max(0L, index));
    }
    return descriptor.mMapping.GetValue(p);
}
} // namespace

int RemoteController::SlotOfCommand(const std::string& name)
{
    if (name == "set1" || name == "get1" || name == "load1")
        return 1;
    if (name == "set2" || name == "get2" || name == "load2")
        return 2;
    return 0;
}

bool RemoteController::FindParam(int slot, const std::string& name, FoundParam& found) const
{
    const InstrumentParamDescArray* registry = InstrumentParamDescArray::GetInstance();
    const auto instrument = static_cast<std::uint32_t>(mFace->GetSlotInstrumentId(static_cast<std::uint32_t>(slot)));
    InstrumentParamDescArray::Lookup lookup{0, false};
    if (slot == 0)
        lookup = registry->GetParamIdFromString(instrument, name);
    else
    {
        lookup = registry->FindParamIdByName(instrument, name);
        lookup.first = ParamIdInSlot(lookup.first, static_cast<std::uint32_t>(slot));
    }
    if (!lookup.second)
        return false;
    found.id = lookup.first;
    const std::uint32_t idSlot = SlotOfParamId(found.id);
    if (idSlot >= static_cast<std::uint32_t>(IControllerFace::kSlotCount))
    {
        CLog::LogParts("internal", CLog::kError, "out of range param id ", found.id, ". Deduced slot id :", idSlot);
        found.descriptor = &EmptyDescriptor();
        return true;
    }
    const auto idInstrument = static_cast<std::uint32_t>(mFace->GetSlotInstrumentId(idSlot));
    const ParameterDescriptors* set = registry->FindDescriptorSet(idInstrument);
    found.descriptor = set != nullptr ? &set->GetDescriptor(SlotFreeParamId(found.id)) : &EmptyDescriptor();
    return true;
}

std::string RemoteController::SetOneParam(int slot, const std::string& name, const std::string& value)
{
    if (name.empty() || value.empty())
        return "Error: empty argument.\n";
    FoundParam found;
    if (!FindParam(slot, name, found))
        return "Error: invalid parameter name: " + name + "\n";
    const ParameterDescriptor& descriptor = *found.descriptor;
    const std::string echo = "\"" + name + "\" -> ";

    if (descriptor.IsData())
    {
        std::string bytes = value;
        if (!descriptor.IsVariableSize())
        {
            const std::size_t size = descriptor.GetDataSize();
            if (bytes.size() > size)
                return "Error: data is too big for this parameter. Expected Data Size: " + std::to_string(size) + "\n";
            bytes.resize(size, '\0');
        }
        mFace->SetParamData(2, found.id, ParamValue(bytes.data(), bytes.size()));
        return echo + "\"" + value + "\"\n";
    }

    const char* start = value.c_str();
    char* end = nullptr;
    const float number = Quilvane::ParseFloat(start, &end);
    if (end == start)
        return "Error: incorrect value for param " + name + ": " + value + "\n";
    float normalised = 0.0f;
    const bool asNormalised = value.back() == 'n';
    if (asNormalised)
    {
        if (!(number >= 0.0f && number <= 1.0f))
            return "Error: bad normalized value for param " + name + ": " + value + "\n";
        normalised = number;
    }
    else if (IsDiscrete(descriptor))
    {
        const std::size_t count = ValueCount(descriptor);
        const double index = std::trunc(static_cast<double>(number));
        if (!(index >= 0.0 && index < static_cast<double>(count)))
            return "Error: bad discrete value for param " + name + ": " + value + ".\nParam has " +
                   std::to_string(count) + " values.\n";
        normalised = count == 1 ? 0.0f : static_cast<float>(index / static_cast<double>(count - 1));
    }
    else
    {
        const float minimum = descriptor.mMapping.GetMinimum();
        const float maximum = descriptor.mMapping.GetMaximum();
        if (!(number >= minimum && number <= maximum))
            return "Error: bad mapped value for param " + name + ": " + value + ".\nShould be between " +
                   Number(minimum) + " and " + Number(maximum) + ".\n";
        normalised = descriptor.mMapping.GetPosition(number);
    }
    mFace->SetParamData(2, found.id, ParamValue(normalised));
    if (asNormalised)
        return echo + Number(normalised) + "n\n";
    return echo + Number(number) + " (" + Number(normalised) + "n)\n";
}

std::string RemoteController::SetParams(const Tokens& tokens)
{
    const std::string& name = tokens.front();
    if (tokens.size() < 3 || tokens.size() % 2 == 0)
        return UsageError(name, "\nusage: ");
    const int slot = SlotOfCommand(name);
    std::string reply;
    for (std::size_t at = 1; at + 1 < tokens.size(); at += 2)
        reply += SetOneParam(slot, tokens[at], tokens[at + 1]);
    return reply;
}

std::string RemoteController::GetOneParam(int slot, const std::string& name)
{
    if (name.empty())
        return "Error: empty argument.\n";
    FoundParam found;
    if (!FindParam(slot, name, found))
        return "Error: invalid parameter name: " + name + "\n";
    const ParameterDescriptor& descriptor = *found.descriptor;
    if (descriptor.IsData())
    {
        const ParamValue& value = mFace->HostParams().LookupParamInterface(found.id).GetValue();
        std::string bytes;
        if (value.IsData() || value.IsFloat())
            bytes.assign(reinterpret_cast<const char*>(value.GetData()), value.GetSize());
        return name + ": " + bytes + "\n";
    }
    const float p = mFace->GetParamFloat(found.id);
    return name + ": " + Number(ShownValue(descriptor, p)) + "(" + Number(p) + ")\n";
}

std::string RemoteController::GetParams(const Tokens& tokens)
{
    const std::string& name = tokens.front();
    if (tokens.size() < 2)
        return UsageError(name, "\nusage: ");
    const int slot = SlotOfCommand(name);
    std::string reply;
    for (std::size_t at = 1; at < tokens.size(); ++at)
        reply += GetOneParam(slot, tokens[at]);
    return reply;
}

std::string RemoteController::CompleteParamName(int slot, std::string_view partial)
{
    auto& names = mParamNames[static_cast<std::size_t>(slot)];
    if (names.empty())
    {
        std::cout << "Creating param names set." << std::flush;
        const auto instrument =
            static_cast<std::uint32_t>(mFace->GetSlotInstrumentId(static_cast<std::uint32_t>(slot)));
        if (const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(instrument))
        {
            for (std::uint32_t index = 0; index < set->GetVstParamCount(); ++index)
                names.insert(set->GetDescriptor(index).mName.str());
            for (std::uint32_t index = 0; index < set->GetInternalParamCount(); ++index)
                names.insert(set->GetDescriptor(kInternalParamFlag | index).mName.str());
        }
    }
    if (partial.empty())
        return stlutils::join(names.begin(), names.end(), "\n");
    // The names that begin with the word, ignoring case, lie together from the first not below it.
    std::vector<std::string> matches;
    const std::string word(partial);
    for (auto at = names.lower_bound(word); at != names.end(); ++at)
    {
        const std::string head = at->substr(0, word.size());
        if (head.size() < word.size() || CaseLess()(head, word) || CaseLess()(word, head))
            break;
        matches.push_back(*at);
    }
    return stlutils::join(matches.begin(), matches.end(), "\n");
}

std::string RemoteController::CompleteGet(const Tokens& tokens, unsigned long index)
{
    const int slot = SlotOfCommand(tokens.front());
    return CompleteParamName(slot, index < tokens.size() ? tokens[index] : std::string());
}

std::string RemoteController::CompleteSet(const Tokens& tokens, unsigned long index)
{
    if (tokens.size() < index)
        return "Error: internal autocompletion error";
    const int slot = SlotOfCommand(tokens.front());
    if (index % 2 == 1)
        return CompleteParamName(slot, index < tokens.size() ? tokens[index] : std::string());
    FoundParam found;
    if (!FindParam(slot, tokens[index - 1], found) || found.descriptor->IsData())
        return {};
    const ParameterDescriptor& descriptor = *found.descriptor;
    const double current = ShownValue(descriptor, mFace->GetParamFloat(found.id));
    if (IsDiscrete(descriptor))
        return "Range:0..." + std::to_string(static_cast<long>(ValueCount(descriptor)) - 1) +
               "\nCurrent:" + std::to_string(static_cast<long>(current));
    return "Range:" + Number(descriptor.mMapping.GetMinimum()) + "..." + Number(descriptor.mMapping.GetMaximum()) +
           "\nCurrent:" + Number(current);
}
} // namespace Quilvane::WrapperLib
