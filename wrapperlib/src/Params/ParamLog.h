#pragma once
// The located log form of the parameter code: "file:line [function] message"
// followed by one line "[LOG] ## name = value" per named value. Nothing is
// formatted unless the category is enabled at the level.

#include "CLog.h"
#include "LogLocation.h"

#include <ostream>
#include <string_view>

namespace Quilvane::WrapperLib
{
/** A value written on a line of its own after a located message. */
template <class T>
struct NamedLogValue
{
    const char* name;
    const T& value;
};

template <class T>
NamedLogValue<T> LogValue(const char* name, const T& value)
{
    return NamedLogValue<T>{name, value};
}

template <class T>
std::ostream& operator<<(std::ostream& stream, const NamedLogValue<T>& named)
{
    return stream << "\n[LOG] ## " << named.name << " = " << named.value;
}

} // namespace Quilvane::WrapperLib

/** Logs "file:line [function] parts...". */
#define QUILVANE_LOG_LOCATED(category, level, function, ...) QUILVANE_LOG_AT(category, level, function, __VA_ARGS__)
