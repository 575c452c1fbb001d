#pragma once
// Whole files read and written by the tutorial editor's tests.

#include <fstream>
#include <sstream>
#include <string>

namespace tutoeditortest
{
inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace tutoeditortest
