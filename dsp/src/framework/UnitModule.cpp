#include "framework/UnitModule.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace Quilvane::dsp
{
std::vector<ModuleParam> SharedContinuousRecords(const std::vector<std::string>& names)
{
    std::vector<ModuleParam> records;
    records.reserve(names.size());
    for (const std::string& parameterName : names)
        records.push_back(ModuleParam::InitContinuous(parameterName));
    return records;
}

namespace
{
/** The frozen blocks, each with its record count and the sum of its bytes
    when it was frozen. */
struct FrozenBlocks
{
    struct Entry
    {
        std::unique_ptr<ModuleParam[]> block;
        std::uint32_t count = 0;
        std::uint64_t sum = 0;
    };
    std::mutex guard;
    std::vector<Entry> kept;
};

FrozenBlocks& Frozen()
{
    // The blocks are kept for the process's life, as parameter names and
    // shapes are, so a copy may outlive the module it was made from. They
    // are listed where a leak checker sees them.
    static auto* blocks = new FrozenBlocks();
    return *blocks;
}

/** FNV-1a over the bytes of `count` records. */
std::uint64_t RecordBytesSum(const ModuleParam* records, std::uint32_t count)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(records);
    std::uint64_t sum = 14695981039346656037ull;
    for (std::size_t i = 0; i < std::size_t{count} * sizeof(ModuleParam); ++i)
        sum = (sum ^ bytes[i]) * 1099511628211ull;
    return sum;
}
} // namespace

bool ParamRecords::FrozenBlocksUnchanged()
{
    FrozenBlocks& blocks = Frozen();
    const std::lock_guard<std::mutex> lock(blocks.guard);
    for (const FrozenBlocks::Entry& entry : blocks.kept)
        if (RecordBytesSum(entry.block.get(), entry.count) != entry.sum)
            return false;
    return true;
}

ParamRecords::ParamRecords(std::vector<ModuleParam>&& records)
{
    Reallocate(records.size());
    std::move(records.begin(), records.end(), mData);
    mSize = static_cast<std::uint32_t>(records.size());
    records.clear();
}

ParamRecords::ParamRecords(const std::vector<ModuleParam>& records)
{
    Reallocate(records.size());
    std::copy(records.begin(), records.end(), mData);
    mSize = static_cast<std::uint32_t>(records.size());
}

ParamRecords::ParamRecords(const ParamRecords& other) : mSize(other.mSize)
{
    if (other.IsFrozen())
    {
        mData = other.mData;
        mCapacity = kFrozen;
        return;
    }
    mSize = 0;
    Reallocate(other.mSize);
    std::copy(other.begin(), other.end(), mData);
    mSize = other.mSize;
}

ParamRecords::ParamRecords(ParamRecords&& other) noexcept
    : mData(other.mData), mSize(other.mSize), mCapacity(other.mCapacity)
{
    other.mData = nullptr;
    other.mSize = 0;
    other.mCapacity = 0;
}

ParamRecords& ParamRecords::operator=(const ParamRecords& other)
{
    if (this != &other)
        *this = ParamRecords(other);
    return *this;
}

ParamRecords& ParamRecords::operator=(ParamRecords&& other) noexcept
{
    if (this == &other)
        return *this;
    Release();
    mData = other.mData;
    mSize = other.mSize;
    mCapacity = other.mCapacity;
    other.mData = nullptr;
    other.mSize = 0;
    other.mCapacity = 0;
    return *this;
}

void ParamRecords::Release() noexcept
{
    if (!IsFrozen())
        delete[] mData;
    mData = nullptr;
    mSize = 0;
    mCapacity = 0;
}

void ParamRecords::Reallocate(std::size_t capacity)
{
    ModuleParam* block = capacity > 0 ? new ModuleParam[capacity] : nullptr;
    std::copy(mData, mData + mSize, block);
    const std::uint32_t kept = mSize;
    Release();
    mData = block;
    mSize = kept;
    mCapacity = static_cast<std::uint32_t>(capacity);
}

void ParamRecords::reserve(std::size_t count)
{
    if (IsFrozen())
        Reallocate(std::max<std::size_t>(count, mSize));
    else if (count > mCapacity)
        Reallocate(count);
}

void ParamRecords::push_back(ModuleParam&& record)
{
    if (IsFrozen() || mSize == mCapacity)
        Reallocate(std::max<std::size_t>(4, std::size_t{mSize} * 2));
    mData[mSize++] = std::move(record);
}

void ParamRecords::clear() noexcept
{
    if (IsFrozen())
        Release();
    mSize = 0;
}

void ParamRecords::shrink_to_fit()
{
    if (!IsFrozen() && mCapacity != mSize)
        Reallocate(mSize);
}

void ParamRecords::Freeze()
{
    if (IsFrozen())
        return;
    for (ModuleParam& record : *this)
    {
        // A read of a record with a conversion pending writes the record;
        // no read of a frozen one may.
        record.GetNormalized();
        record.GetValue();
    }
    auto block = std::make_unique<ModuleParam[]>(std::max<std::size_t>(mSize, 1));
    std::copy(begin(), end(), block.get());
    ModuleParam* frozen = block.get();
    {
        FrozenBlocks& blocks = Frozen();
        const std::lock_guard<std::mutex> lock(blocks.guard);
        blocks.kept.push_back({std::move(block), mSize, RecordBytesSum(frozen, mSize)});
    }
    const std::uint32_t count = mSize;
    Release();
    mData = frozen;
    mSize = count;
    mCapacity = kFrozen;
}

UnitModule::UnitModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                       const std::vector<std::string>& parameterNames)
    : Module(std::move(moduleName), inputCount, outputCount), params(SharedContinuousRecords(parameterNames)),
      changed(params.size(), 0)
{
}

UnitModule::UnitModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                       std::vector<ModuleParam>&& parameters)
    : Module(std::move(moduleName), inputCount, outputCount), params(std::move(parameters)), changed(params.size(), 0)
{
    // The records sit in a block of exactly their number: lists built by
    // appending carry up to half their size spare, and an engine holds tens
    // of thousands of records.
}

UnitModule::UnitModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                       const std::vector<ModuleParam>& parameters)
    : Module(std::move(moduleName), inputCount, outputCount), params(parameters), changed(params.size(), 0)
{
}

UnitModule::UnitModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                       std::uint32_t parameterCount)
    : Module(std::move(moduleName), inputCount, outputCount)
{
    params.reserve(parameterCount);
    changed.reserve(parameterCount);
}

void UnitModule::Prepare(std::uint32_t maxFrames, float sampleRate)
{
    Module::Prepare(maxFrames, sampleRate);
    MarkAllChanged();
}

void UnitModule::Reset(bool hard)
{
    Module::Reset(hard);
    if (hard)
        MarkAllChanged();
}

bool UnitModule::SetParameter(std::uint32_t index, float position)
{
    return Store(index, position, &StorePositionTracked);
}

float UnitModule::GetParameter(std::uint32_t index)
{
    return index < params.size() ? params[index].GetNormalized() : 0.0f;
}

void UnitModule::GetParameterName(std::uint32_t index, std::string& out)
{
    if (index >= params.size())
        return;
    AppendNamePrefix(out);
    out += params[index].name;
}

void UnitModule::ClearChanged(bool fill)
{
    if (anyChanged || fill)
        std::fill(changed.begin(), changed.end(), static_cast<std::uint8_t>(fill));
    anyChanged = fill;
}

void UnitModule::FitRecords()
{
    params.shrink_to_fit();
}

bool UnitModule::SetParameterValue(std::uint32_t index, float value)
{
    return Store(index, value, &StoreValueTracked);
}

bool UnitModule::Store(std::uint32_t index, float x, TrackedStore store)
{
    if (index >= params.size())
        return false;
    params.Own();
    if (store(params[index], changed[index], x))
        anyChanged = 1;
    return true;
}

void UnitModule::AddParameter(ModuleParam&& parameter)
{
    params.push_back(std::move(parameter));
    changed.push_back(0);
}

void UnitModule::SetParamMapping(std::uint32_t index, std::uint32_t typeId, bool inverted, float minimum, float maximum,
                                 float order, float centre)
{
    if (index >= params.size())
        return;
    params.Own();
    params[index].Remap(typeId, inverted, minimum, maximum, order, centre);
    MarkChanged(index);
}

void UnitModule::SetParamStepped(std::uint32_t index, std::uint32_t count, float first, float step)
{
    if (index >= params.size())
        return;
    params.Own();
    params[index].Restep(count, first, step);
    MarkChanged(index);
}

void UnitModule::MarkAllChanged()
{
    ClearChanged(true);
}

void UnitModule::MarkChanged(std::uint32_t index)
{
    changed[index] = 1;
    anyChanged = 1;
}
} // namespace Quilvane::dsp
