#pragma once
// Named constants of the content descriptions: the table the content loader
// fills, and the scanner that cuts a constant name out of an expression.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Quilvane
{
/** Constant name to value, as collected by the content loader and read (never
    written) by the expression evaluator and the boolean attribute reader. */
using ConstantsTable = std::unordered_map<std::string, double>;

/** A constant name found at the start of a text. */
struct ScannedConstantName
{
    std::string_view name; ///< the name itself (a view into the scanned text)
    std::size_t read = 0;  ///< characters consumed, braces of "${...}" included
};

/** A "${name}" reference in a text. */
struct BracedName
{
    std::size_t open = std::string_view::npos;  ///< where its "${" starts; npos when there is none
    std::size_t close = std::string_view::npos; ///< its closing "}", the first after "${"; npos when none
    std::string_view name;                      ///< the text between them (to the end when unclosed)
};

/** The first "${name}" reference at or after `from`: the one reading of "${"
    and "}" that the expression scanner and the interface's text macros share. */
BracedName FindBracedName(std::string_view text, std::size_t from = 0);

/** Cuts the constant name at the start of the text. A name runs up to the first
    delimiter (space ! $ % & ( ) * + - / < = > \ { |); "${name}" at the start
    yields the text between the braces. A "$" or "{" anywhere else, the first
    byte included, carries the name on to the next "}" (or by one byte when
    there is none). Any other delimiter at the start yields an empty name and
    nothing read. */
ScannedConstantName ScanConstantName(std::string_view text);
} // namespace Quilvane
