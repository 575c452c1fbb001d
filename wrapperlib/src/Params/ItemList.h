#pragma once
// The items of a discrete parameter: the text shown for each item and the
// integer the processor receives for it. Lists are owned by the instrument's
// descriptor set and shared by every descriptor (and registry entry) that
// points to them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
struct ParamItemList
{
    /** The longest item text accepted, in bytes. */
    static constexpr std::size_t kMaxTextLength = 256;

    /** One text per item, in document order (UTF-8). */
    std::vector<std::string> mTexts;
    /** The processor value of the item at the same position. */
    std::vector<std::int32_t> mProcessorValues;
    /** True until one item states its processor value explicitly. */
    bool mAutomaticValues = true;

    std::size_t Size() const { return mTexts.size(); }
};
} // namespace Quilvane::WrapperLib
