#include "framework/ModuleContainer.h"

#include "CLog.h"

#include <algorithm>

namespace Quilvane::dsp
{
ConnectionList::ConnectionList(const ConnectionList& other) : mSize(other.mSize)
{
    if (other.mSize <= kInline)
    {
        std::copy(other.mWords, other.mWords + kInline, mWords);
        return;
    }
    auto* block = new std::uint32_t[other.mSize];
    std::copy(other.begin(), other.end(), block);
    TakeBlock(block, other.mSize);
}

ConnectionList::ConnectionList(ConnectionList&& other) noexcept : mSize(other.mSize)
{
    std::copy(other.mWords, other.mWords + kInline, mWords);
    other.mSize = 0;
}

ConnectionList& ConnectionList::operator=(const ConnectionList& other)
{
    if (this != &other)
        *this = ConnectionList(other);
    return *this;
}

ConnectionList& ConnectionList::operator=(ConnectionList&& other) noexcept
{
    if (this == &other)
        return *this;
    FreeBlock();
    std::copy(other.mWords, other.mWords + kInline, mWords);
    mSize = other.mSize;
    other.mSize = 0;
    return *this;
}

ConnectionList::~ConnectionList()
{
    FreeBlock();
}

void ConnectionList::TakeBlock(std::uint32_t* block, std::uint32_t capacity)
{
    std::memcpy(mWords, &block, sizeof block);
    mWords[kCapacityWord] = capacity;
}

void ConnectionList::FreeBlock()
{
    if (mSize > kInline)
        delete[] Block();
}

void ConnectionList::push_back(std::uint32_t index)
{
    if (mSize < kInline)
    {
        mWords[mSize++] = index;
        return;
    }
    const std::uint32_t capacity = mSize == kInline ? kInline : mWords[kCapacityWord];
    if (mSize == capacity)
    {
        auto* block = new std::uint32_t[std::size_t{capacity} * 2];
        std::copy(begin(), end(), block);
        FreeBlock();
        TakeBlock(block, capacity * 2);
    }
    Block()[mSize++] = index;
}

ModuleContainerBase::ModuleContainerBase(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount)
    : Module(std::move(moduleName), inputCount, outputCount)
{
}

void ModuleContainerBase::OnTerminate()
{
}

std::pair<std::uint32_t, float> ModuleContainerBase::ChildPrepareArgs(std::uint32_t maxFrames, float sampleRate)
{
    return {maxFrames, sampleRate};
}

void ModuleContainerBase::ClearChanged(bool fill)
{
    if (mOwnAnyChanged || fill)
        std::fill(mOwnChanged.begin(), mOwnChanged.end(), static_cast<std::uint8_t>(fill));
    mOwnAnyChanged = fill;
}

void ModuleContainerBase::FitRecords()
{
    mOwnParams.shrink_to_fit();
    mConnections.shrink_to_fit();
    mOwnChanged.shrink_to_fit();
}

std::uint32_t ModuleContainerBase::AddOwnParameter(ModuleParam&& parameter)
{
    ++mWrites;
    mOwnParams.push_back(std::move(parameter));
    mConnections.emplace_back();
    mOwnChanged.push_back(0);
    return static_cast<std::uint32_t>(mOwnParams.size() - 1);
}

void ModuleContainerBase::AddOwnParameters(const std::vector<std::string>& names)
{
    std::vector<ModuleParam> records;
    records.reserve(names.size());
    for (const std::string& parameterName : names)
        records.push_back(ModuleParam::InitContinuous(parameterName));
    AddOwnRecords(std::move(records));
}

void ModuleContainerBase::AddOwnRecords(std::vector<ModuleParam>&& records)
{
    ReserveOwn(records.size());
    for (ModuleParam& record : records)
        AddOwnParameter(std::move(record));
}

void ModuleContainerBase::AddOwnRecords(const std::vector<ModuleParam>& records)
{
    ReserveOwn(records.size());
    for (const ModuleParam& record : records)
        AddOwnParameter(ModuleParam(record));
}

void ModuleContainerBase::ReserveOwn(std::size_t more)
{
    // One allocation of the exact size instead of a doubling per overflow
    // (an engine holds thousands of these tables).
    const std::size_t count = mOwnParams.size() + more;
    mOwnParams.reserve(count);
    mConnections.reserve(count);
    mOwnChanged.reserve(count);
}

bool ModuleContainerBase::Reaches(std::uint32_t from, std::uint32_t to) const
{
    if (from == to)
        return true;
    for (const std::uint32_t target : mConnections[from])
    {
        if (target < mChildTotal)
            continue;
        const std::uint32_t own = target - mChildTotal;
        if (own < mOwnParams.size() && Reaches(own, to))
            return true;
    }
    return false;
}

bool ModuleContainerBase::AddConnection(std::uint32_t own, std::uint32_t target)
{
    if (own >= mOwnParams.size())
        return false;
    // A circle of own parameters would forward a position forever.
    if (target >= mChildTotal && target - mChildTotal < mOwnParams.size() && Reaches(target - mChildTotal, own))
    {
        CLog::LogParts("internal", CLog::kError, "ModuleContainer::AddConnection: parameter ", mChildTotal + own,
                       " linked to ", target, " would forward in a circle; link ignored");
        return false;
    }
    ++mWrites;
    mConnections[own].push_back(target);
    return true;
}

void ModuleContainerBase::MarkOwnChanged()
{
    ++mWrites;
    ClearChanged(true);
}

void ModuleContainerBase::MarkOwnChanged(std::uint32_t own)
{
    ++mWrites;
    mOwnChanged[own] = 1;
    mOwnAnyChanged = 1;
}

void ModuleContainerBase::StoreOwnPosition(std::uint32_t own, float position)
{
    ++mWrites;
    mOwnAnyChanged |=
        static_cast<std::uint8_t>(StorePositionTracked(mOwnParams[own], mOwnChanged[own], position) ? 1 : 0);
}

void ModuleContainerBase::StoreOwnValue(std::uint32_t own, float value)
{
    ++mWrites;
    mOwnAnyChanged |= static_cast<std::uint8_t>(StoreValueTracked(mOwnParams[own], mOwnChanged[own], value) ? 1 : 0);
}

void ModuleContainerBase::LogNameOutOfBounds(std::uint32_t index) const
{
    CLog::LogParts("audio_engine", CLog::kError, "ModuleContainer::GetParameterName: paramId ", index,
                   " out of bounds. ", "Accessing ", index - mChildTotal + 1, " additional parameters but only ",
                   mOwnParams.size(), " ModuleParam are initialized");
}

void ModuleContainerBase::LogLayoutChanged() const
{
    CLog::LogParts("internal", CLog::kError, "ModuleContainer::Prepare: children of \"", name,
                   "\" gained parameters after it was built; their indices now start at the new places");
}
} // namespace Quilvane::dsp
