#pragma once
// Evaluates one-line arithmetic and logical expressions over doubles and named
// constants, as the content and GUI descriptions write their numbers and
// conditions ("mapping-max", sizes, positions, "${gain} * 2 > 1 and enabled").
// The text is interpreted directly in one pass; nothing is kept between calls.

#include <cstddef>
#include <string>
#include <string_view>

namespace Quilvane
{
class ArithmeticExpression
{
public:
    /** The expression text and the reading position the evaluator advances. */
    struct View
    {
        std::string_view text;
        std::size_t position = 0;
    };

    /** Reads the whole text as one expression and returns its value; logical
        results are 1 and 0. Names are looked up by exact name in the constants
        table (any map from std::string to double with find()). Every failure throws
        CException with its message, the expression and a caret under the place
        where reading stopped. */
    template <class ConstantsMap>
    static double Evaluate(View& expression, const ConstantsMap& constants)
    {
        return Evaluate(expression, &constants, &LookUp<ConstantsMap>);
    }

private:
    using LookUpFunction = bool (*)(const void* table, std::string_view name, double& value);

    static double Evaluate(View& expression, const void* table, LookUpFunction lookUp);

    template <class ConstantsMap>
    static bool LookUp(const void* table, std::string_view name, double& value)
    {
        const ConstantsMap& constants = *static_cast<const ConstantsMap*>(table);
        const auto found = constants.find(std::string(name));
        if (found == constants.end())
            return false;
        value = found->second;
        return true;
    }
};
} // namespace Quilvane
