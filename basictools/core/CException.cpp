#include "CException.h"

namespace Quilvane
{
CException::CException(const std::string& message, const char* file, int line)
    : mText(message + "(" + (file ? file : "") + ":" + std::to_string(line) + ")")
{
}

CException::~CException() = default;

const char* CException::what() const noexcept
{
    return mText.c_str();
}
} // namespace Quilvane
