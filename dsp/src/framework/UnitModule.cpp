#include "framework/UnitModule.h"

#include "framework/FreshBlocks.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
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

static_assert(std::is_trivially_copyable_v<ModuleParam> && std::is_trivially_destructible_v<ModuleParam>,
              "records are copied as bytes and dropped without a destructor");

/** A frozen list's reserved block for `count` records: its number, or 0
    when none can be had (fresh blocks cannot be had, or the list is empty). */
std::uint32_t ReserveRecords(std::uint32_t count)
{
    if (count == 0)
        return 0;
    void* block = AllocateFreshBlock(std::size_t{count} * sizeof(ModuleParam), FreshKind::kRecords);
    return block != nullptr ? FreshBlockNumber(block) : 0;
}

/** Gives back a block of records: a fresh block, or one of operator new[]. */
void ReleaseRecords(ModuleParam* block, std::size_t capacity) noexcept
{
    if (block != nullptr && !ReleaseFreshBlock(block, capacity * sizeof(ModuleParam)))
        delete[] block;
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
    if (other.IsFrozen() && (other.mCapacity & kCopiesReserve) == 0)
    {
        mData = other.mData;
        mCapacity = kFrozen;
        return;
    }
    if (other.IsFrozen())
    {
        // Where no block can be reserved, the copy takes its own records now
        // rather than at a first write, which may be on the audio thread.
        if (const std::uint32_t reserve = ReserveRecords(other.mSize); reserve != 0 || other.mSize == 0)
        {
            mData = other.mData;
            mCapacity = kFrozen | kCopiesReserve | reserve;
            return;
        }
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
    if (HasReserve())
        ReleaseFreshBlock(FreshBlockAt(mCapacity & kReserveMask), std::size_t{mSize} * sizeof(ModuleParam));
    else if (!IsFrozen())
        ReleaseRecords(mData, mCapacity);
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

void ParamRecords::CopyOut()
{
    if (!HasReserve())
    {
        Reallocate(mSize);
        return;
    }
    // The reserved block reads as zeros and was never written: the records
    // are copied in as they are, and it becomes the list's own.
    auto* own = static_cast<ModuleParam*>(FreshBlockAt(mCapacity & kReserveMask));
    std::memcpy(static_cast<void*>(own), mData, std::size_t{mSize} * sizeof(ModuleParam));
    mData = own;
    mCapacity = mSize;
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

void ParamRecords::Freeze(bool copiesMayWrite)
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
    mCapacity = kFrozen | (copiesMayWrite ? kCopiesReserve : 0);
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
    return Store(index, position, &StorePositionTracked, true);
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
    return Store(index, value, &StoreValueTracked, false);
}

namespace
{
/** Whether a tracked store of `x` into a clean record (every frozen one is)
    would leave it reading exactly as it reads now: x is the side stored,
    bit for bit, and the other side's conversion of x is what the record
    caches. The store would only mark that side newer, and the next read
    would convert it back into the same bits. */
bool StoreKeepsReading(const ModuleParam& record, float x, bool isPosition)
{
    if (record.state != ModuleParam::kClean || x != x ||
        BitsOf(x) != BitsOf(isPosition ? record.position : record.value))
        return false;
    ModuleParam stored = record;
    if (isPosition)
    {
        stored.StorePosition(x);
        return BitsOf(stored.PeekValue()) == BitsOf(record.value);
    }
    stored.StoreValue(x);
    return BitsOf(stored.PeekNormalized()) == BitsOf(record.position);
}
} // namespace

bool UnitModule::Store(std::uint32_t index, float x, TrackedStore store, bool isPosition)
{
    if (index >= params.size())
        return false;
    if (params.IsFrozen())
    {
        // The store changes no reading: the shared records stay shared. Its
        // only effect left is on the flags (a set changed byte sets any-changed).
        if (StoreKeepsReading(params[index], x, isPosition))
        {
            if (changed[index] != 0)
                anyChanged = 1;
            return true;
        }
        params.Own();
    }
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
