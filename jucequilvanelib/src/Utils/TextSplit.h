#pragma once
// Small text helpers of the library's readers: a text cut at a separator and a
// number written with six decimals.

#include "NumberText.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace TextPieces
{
/** The pieces of `text` between the separators, empty pieces kept: "" gives
    one empty piece, "a,,b" three pieces. */
inline std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    for (;;)
    {
        const std::size_t found = text.find(separator, begin);
        pieces.push_back(text.substr(begin, found == std::string::npos ? std::string::npos : found - begin));
        if (found == std::string::npos)
            return pieces;
        begin = found + 1;
    }
}

/** The number as "%.6f" writes it. */
inline std::string SixDecimals(double value)
{
    return Quilvane::FormatFixed(value, 6);
}
} // namespace TextPieces
