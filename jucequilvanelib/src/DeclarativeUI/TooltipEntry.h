#pragma once
// One line of a tooltip: what a parameter-bound widget or a component with a
// tooltip text hands to the tooltip panel and to the description line.

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
struct TooltipEntry
{
    /** A line's colour that means "none of its own" (transparent white). */
    static constexpr std::uint32_t kNoColour = 0x00FFFFFFu;

    /** The parameter of the line; -1 for a plain text. */
    int mParamId = -1;
    /** The parameter's tooltip title (may be empty). */
    std::string mTitle;
    /** A value text, a parameter description or a plain tooltip text. */
    std::string mText;
    std::uint32_t mColour = kNoColour;
    /** The line the panel shows when several are given. */
    bool mPreferred = false;
    /** The parameter's value printed with six decimals; empty for plain texts. */
    std::string mValueNumber;
    /** The parameter's key text; empty for plain texts. */
    std::string mParamKey;
};
} // namespace Quilvane::JuceQuilvaneLib
