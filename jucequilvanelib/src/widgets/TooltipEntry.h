#pragma once
// One line of a parameter-bound widget's tooltip: the parameter, its title
// and its value.

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
struct TooltipEntry
{
    int mParamId = -1;
    std::string mTitle;
    std::string mValueText;
    std::string mNormalizedText;
    std::string mParamName;
};
} // namespace Quilvane::JuceQuilvaneLib
