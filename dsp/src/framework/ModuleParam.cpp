#include "framework/ModuleParam.h"

#include "PotardMappingUtils.h"
#include "DspMath.h"
#include "SimdMath.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Quilvane::dsp
{
namespace detail
{
std::atomic<const ParamShape**> gShapeSegments[kSegmentCount] = {};
} // namespace detail

namespace
{
inline __m128 Clamp01(__m128 x)
{
    return simd::Clamp4(x, _mm_setzero_ps(), simd::Splat(1.0f));
}

/** The slot of a number in a table of segments, its segment made when the
    slot is the segment's first. The caller holds the table's lock. */
template <class T>
const T*& SegmentSlot(std::atomic<const T**>* segments, std::uint32_t index)
{
    std::atomic<const T**>& segment = segments[index >> detail::kSegmentBits];
    const T** entries = segment.load(std::memory_order_relaxed);
    if (entries == nullptr)
    {
        entries = new const T*[detail::kSegmentSize]();
        segment.store(entries, std::memory_order_release);
    }
    return entries[index & (detail::kSegmentSize - 1)];
}

/** The names of every parameter and module built so far, numbered in order
    (0 is the empty name). A deque never moves what it holds, so the texts
    keep their addresses; they are never freed. Engines may be built on
    several threads at once: a name already known is found without the lock,
    in an open-addressed table of numbers (a number, once published, never
    changes or goes away); new names are added under the lock. A full table
    still answers, from a map searched under the lock. */
class NamePool
{
public:
    std::uint32_t Find(std::string_view text)
    {
        const std::size_t hash = std::hash<std::string_view>{}(text);
        if (const std::uint32_t found = Search(text, hash))
            return found;
        const std::lock_guard<std::mutex> hold(mLock);
        if (const std::uint32_t found = Search(text, hash))
            return found;
        const auto known = mOverflow.find(text);
        if (known != mOverflow.end())
            return known->second;
        if (mCount >= detail::kSegmentSize * detail::kSegmentCount)
            throw std::length_error("too many parameter names");
        const std::string& stored = mTexts.emplace_back(text);
        const std::uint32_t index = mCount++;
        SegmentSlot(mSegments.data(), index) = &stored;
        if (mTabled + 1 >= kSlots * 3 / 4)
        {
            mOverflow.emplace(std::string_view(stored), index);
            return index;
        }
        for (std::size_t i = hash & kMask;; i = (i + 1) & kMask)
        {
            if (mSlots[i].load(std::memory_order_relaxed) == 0)
            {
                mSlots[i].store(index, std::memory_order_release);
                ++mTabled;
                return index;
            }
        }
    }

    const std::string& At(std::uint32_t index) const noexcept { return detail::SegmentEntry(mSegments.data(), index); }

    NamePool() { SegmentSlot(mSegments.data(), 0) = &mEmpty; }

private:
    static constexpr std::size_t kSlots = std::size_t(1) << 13;
    static constexpr std::size_t kMask = kSlots - 1;

    /** The number of a tabled name, or 0. */
    std::uint32_t Search(std::string_view text, std::size_t hash) const
    {
        for (std::size_t i = hash & kMask;; i = (i + 1) & kMask)
        {
            const std::uint32_t index = mSlots[i].load(std::memory_order_acquire);
            if (index == 0 || At(index) == text)
                return index;
        }
    }

    std::array<std::atomic<std::uint32_t>, kSlots> mSlots{};
    std::mutex mLock;
    const std::string mEmpty;
    std::deque<std::string> mTexts;
    std::unordered_map<std::string_view, std::uint32_t> mOverflow;
    std::uint32_t mCount = 1;
    std::size_t mTabled = 0;
    std::array<std::atomic<const std::string**>, detail::kSegmentCount> mSegments{};
};

NamePool& SharedNames()
{
    static NamePool* const pool = new NamePool;
    return *pool;
}

/** How a shape was asked for: the form (a mapping's type id, or kStepMark)
    and its arguments, compared bit for bit. */
struct ShapeKey
{
    std::array<std::uint32_t, 6> words{};

    bool operator==(const ShapeKey& other) const { return words == other.words; }
    std::size_t Hash() const
    {
        std::uint64_t h = 1469598103934665603ull;
        for (const std::uint32_t w : words)
            h = (h ^ w) * 1099511628211ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

constexpr std::uint32_t kStepMark = 0x80000000u;
/** The bits of a shape's number that a record keeps. */
constexpr std::uint32_t kShapeMask = 0x00FFFFFFu;

std::uint32_t ShapeWordOf(float x)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

struct ShapeEntry
{
    ShapeKey key;
    ParamShape shape;
    std::uint32_t index;
};

/** Every shape made so far: numbered in order in detail::gShapeSegments
    (0 is the continuous shape), and found by how it was asked for in an
    open-addressed table that readers search without a lock (an entry, once
    published, never changes or goes away); new entries are added under the
    lock. The engine asks for about 200 shapes; a full table still answers,
    with shapes that are not shared. */
class ShapePool
{
public:
    ShapePool() { Publish(new ParamShape); }

    template <class Make>
    std::uint32_t Find(const ShapeKey& key, Make&& make)
    {
        const std::size_t hash = key.Hash();
        if (const ShapeEntry* found = Search(key, hash))
            return found->index;
        const std::lock_guard<std::mutex> hold(mLock);
        if (const ShapeEntry* found = Search(key, hash))
            return found->index;
        auto* entry = new ShapeEntry{key, make(), 0};
        entry->index = Publish(&entry->shape);
        if (mCount + 1 >= kSlots * 3 / 4)
            return entry->index;
        for (std::size_t i = hash & kMask;; i = (i + 1) & kMask)
        {
            if (mSlots[i].load(std::memory_order_relaxed) == nullptr)
            {
                mSlots[i].store(entry, std::memory_order_release);
                ++mCount;
                return entry->index;
            }
        }
    }

private:
    static constexpr std::size_t kSlots = std::size_t(1) << 12;
    static constexpr std::size_t kMask = kSlots - 1;
    static constexpr std::uint32_t kMaxShapes = std::uint32_t(1) << 24;

    /** Numbers a shape: writes its entry, then answers the number. */
    std::uint32_t Publish(const ParamShape* shape)
    {
        if (mNext >= kMaxShapes || mNext >= detail::kSegmentSize * detail::kSegmentCount)
            throw std::length_error("too many parameter shapes");
        const std::uint32_t index = mNext++;
        SegmentSlot(detail::gShapeSegments, index) = shape;
        return index;
    }

    const ShapeEntry* Search(const ShapeKey& key, std::size_t hash) const
    {
        for (std::size_t i = hash & kMask;; i = (i + 1) & kMask)
        {
            const ShapeEntry* entry = mSlots[i].load(std::memory_order_acquire);
            if (entry == nullptr)
                return nullptr;
            if (entry->key == key)
                return entry;
        }
    }

    std::array<std::atomic<const ShapeEntry*>, kSlots> mSlots{};
    std::mutex mLock;
    std::size_t mCount = 0;
    std::uint32_t mNext = 0;
};

ShapePool& SharedShapes()
{
    static ShapePool* const pool = new ShapePool;
    return *pool;
}
} // namespace

ParamName::ParamName(std::string_view text)
{
    if (!text.empty())
        mIndex = SharedNames().Find(text);
}

const std::string& ParamName::str() const noexcept
{
    return SharedNames().At(mIndex);
}

std::ostream& operator<<(std::ostream& out, const ParamName& name)
{
    return out << name.str();
}

ModuleParam::ModuleParam() noexcept : state(kClean), mShape(0)
{
    // The pool numbers the continuous shape 0 when it is made.
    static const bool ready = (SharedShapes(), true);
    (void)ready;
}

ModuleParam ModuleParam::InitContinuous(ParamName name)
{
    ModuleParam param;
    param.name = name;
    return param;
}

ModuleParam ModuleParam::InitStepped(ParamName name, std::uint32_t count, float first, float step)
{
    ModuleParam param;
    param.name = name;
    param.SetSteps(count, first, step);
    param.value = first;
    return param;
}

ModuleParam ModuleParam::InitMapped(ParamName name, std::uint32_t typeId, bool inverted, float minimum, float maximum,
                                    float order, float centre)
{
    ModuleParam param;
    param.name = name;
    param.Remap(typeId, inverted, minimum, maximum, order, centre);
    return param;
}

void ModuleParam::SetSteps(std::uint32_t count, float first, float step)
{
    ShapeKey key;
    key.words = {kStepMark, count, ShapeWordOf(first), ShapeWordOf(step), 0u, 0u};
    mShape = kShapeMask & SharedShapes().Find(key, [&] {
        ParamShape shape;
        shape.kind = kStepped;
        shape.stepCount = static_cast<float>(count);
        shape.stepSize = step;
        // Computed in float so that a count of 0 cannot wrap around.
        const float last = first + (count > 0 ? static_cast<float>(count - 1) : 0.0f) * step;
        shape.low = step >= 0.0f ? first : last;
        shape.high = step >= 0.0f ? last : first;
        return shape;
    });
    position = 0.0f;
    state = kClean;
}

void ModuleParam::Restep(std::uint32_t count, float first, float step)
{
    SetSteps(count, first, step);
    value = Shape().low;
}

void ModuleParam::Remap(std::uint32_t typeId, bool inverted, float minimum, float maximum, float order, float centre)
{
    ShapeKey key;
    key.words = {typeId,
                 inverted ? 1u : 0u,
                 ShapeWordOf(minimum),
                 ShapeWordOf(maximum),
                 ShapeWordOf(order),
                 ShapeWordOf(centre)};
    // The mapping is made before anything changes, so that an unknown type
    // leaves the record as it was.
    mShape = kShapeMask & SharedShapes().Find(key, [&] {
        ParamShape shape;
        shape.mapping = MappingTools::CreatePotardMapping(typeId, -1, minimum, maximum, order, centre);
        shape.mapping.SetInverted(inverted);
        shape.kind = static_cast<std::int32_t>(typeId);
        shape.low = minimum;
        shape.high = maximum;
        return shape;
    });
    position = 0.0f;
    value = minimum;
    state = kClean;
}

float ModuleParam::ValueOf(float p) const
{
    const ParamShape& shape = Shape();
    if (shape.kind == kContinuous)
        return p;
    if (shape.kind == kStepped)
    {
        const float steps = std::floor(p * shape.stepCount);
        const float offset = std::min(std::fabs(shape.stepSize) * steps, shape.high - shape.low);
        return shape.stepSize >= 0.0f ? shape.low + offset : shape.high - offset;
    }
    return shape.mapping.GetValue(p);
}

float ModuleParam::PositionOf(float plain) const
{
    const ParamShape& shape = Shape();
    if (shape.kind == kContinuous)
        return plain;
    if (shape.kind == kStepped)
    {
        const float span = shape.high - shape.low;
        // A single value has no position to speak of: the start.
        if (span == 0.0f)
            return 0.0f;
        return shape.stepSize >= 0.0f ? (plain - shape.low) / span : (shape.high - plain) / span;
    }
    return shape.mapping.GetPosition(plain);
}

float ModuleParam::PeekValue() const
{
    return state == kPositionNewer ? ValueOf(position) : value;
}

float ModuleParam::RefreshValue()
{
    value = ValueOf(position);
    state = kClean;
    return value;
}

float ModuleParam::RefreshPosition()
{
    position = PositionOf(value);
    state = kClean;
    return position;
}

float ModuleParam::ModulatedValue(float modulation)
{
    return ValueOf(Clamp01(GetNormalized() + modulation));
}

void ModuleParam::FillModulatedBlock(const ProcessContext& context, std::uint32_t input, float* out)
{
    const std::uint32_t count = context.frameCount & ~3u;
    if (!context.IsInputLive(input))
    {
        const __m128 plain = _mm_set1_ps(GetValue());
        for (std::uint32_t k = 0; k < count; k += 4)
            _mm_storeu_ps(out + k, plain);
        return;
    }
    const float* modulation = context.inputs[input];
    const __m128 base = _mm_set1_ps(GetNormalized());
    for (std::uint32_t k = 0; k < count; k += 4)
        _mm_storeu_ps(out + k, Clamp01(_mm_add_ps(_mm_loadu_ps(modulation + k), base)));
    MapBlock(out, out, count);
}

void ModuleParam::MapBlock(float* out, const float* in, std::uint32_t count) const
{
    const ParamShape& shape = Shape();
    const MappingTools::PotardMapping& mapping = shape.mapping;
    const std::uint32_t groups = count & ~3u;
    if (shape.kind == kContinuous)
    {
        if (out != in)
            std::memmove(out, in, count * sizeof(float));
        return;
    }
    if (shape.kind == kStepped)
    {
        const __m128 steps = _mm_set1_ps(shape.stepCount);
        const __m128 stride = _mm_set1_ps(std::fabs(shape.stepSize));
        const __m128 span = _mm_set1_ps(shape.high - shape.low);
        const bool rising = shape.stepSize >= 0.0f;
        const __m128 base = _mm_set1_ps(rising ? shape.low : shape.high);
        std::uint32_t k = 0;
        for (; k < groups; k += 4)
        {
            const __m128 index = simd::FloorAnyMagnitude4(_mm_mul_ps(_mm_loadu_ps(in + k), steps));
            const __m128 offset = _mm_min_ps(_mm_mul_ps(stride, index), span);
            _mm_storeu_ps(out + k, rising ? _mm_add_ps(base, offset) : _mm_sub_ps(base, offset));
        }
        for (; k < count; ++k)
            out[k] = ValueOf(in[k]);
        return;
    }

    std::uint32_t k = 0;
    if (mapping.IsInverted())
    {
        const __m128 one = _mm_set1_ps(1.0f);
        for (; k < groups; k += 4)
            _mm_storeu_ps(out + k, Clamp01(_mm_sub_ps(one, _mm_loadu_ps(in + k))));
        for (; k < count; ++k)
            out[k] = Clamp01(1.0f - in[k]);
    }
    else
    {
        for (; k < groups; k += 4)
            _mm_storeu_ps(out + k, Clamp01(_mm_loadu_ps(in + k)));
        for (; k < count; ++k)
            out[k] = Clamp01(in[k]);
    }
    mapping.GetMapping().MapBlock(out, count);
    if (mapping.IsRaw())
        return;
    const float minimum = mapping.GetMinimum();
    const float range = mapping.GetMaximum() - minimum;
    const __m128 vMinimum = _mm_set1_ps(minimum);
    const __m128 vRange = _mm_set1_ps(range);
    for (k = 0; k < groups; k += 4)
        _mm_storeu_ps(out + k, _mm_add_ps(vMinimum, _mm_mul_ps(vRange, _mm_loadu_ps(out + k))));
    for (; k < count; ++k)
        out[k] = minimum + range * out[k];
}

bool StorePositionTracked(ModuleParam& param, std::uint8_t& changed, float position)
{
    if (!changed && position != param.GetNormalized())
        changed = 1;
    param.StorePosition(position);
    return changed != 0;
}

bool StoreValueTracked(ModuleParam& param, std::uint8_t& changed, float value)
{
    if (!changed && value != param.PeekValue())
        changed = 1;
    param.StoreValue(value);
    return changed != 0;
}
} // namespace Quilvane::dsp
