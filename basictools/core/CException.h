#pragma once

#include <exception>
#include <string>

namespace Quilvane
{
/** The system's error: a message with the source file and line that threw it,
    composed once as "message(file:line)". */
class CException : public std::exception
{
public:
    CException(const std::string& message, const char* file, int line);
    ~CException() override;

    const char* what() const noexcept override;

private:
    std::string mText;
};
} // namespace Quilvane

/** Throws a Quilvane::CException carrying the current file and line. */
#define QUILVANE_THROW(message) throw ::Quilvane::CException((message), __FILE__, __LINE__)
