#include "Utils/AFont.h"

#include "LogLocation.h"
#include "Resources.h"
#include "stlutils.h"

namespace Quilvane::JuceQuilvaneLib
{
AFont::AFont() = default;
AFont::~AFont() = default;

juce::Typeface::Ptr AFont::ReadTypeface(const std::string& fileName)
{
    std::string path;
    if (!Resources::GetInstance()->FindFile("fonts/" + fileName, path, true, false))
        return nullptr;
    CheckPath(path);
    const std::string bytes = stlutils::ReadFile(path);
    if (bytes.empty())
        return nullptr;
    // The toolkit keeps its own copy of the font data.
    juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(bytes.data(), bytes.size());
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;
    return typeface;
}

std::string AFont::GetRegisteredName(const std::string& typefaceName) const
{
    for (const auto& [fileName, typeface] : mTypefaces)
        if (typeface != nullptr && typeface->getName().toStdString() == typefaceName)
            return fileName;
    return {};
}

juce::Font AFont::LoadTypeface(const std::string& fileName)
{
    auto found = mTypefaces.find(fileName);
    if (found == mTypefaces.end())
    {
        juce::Typeface::Ptr typeface = ReadTypeface(fileName);
        found = mTypefaces.emplace(fileName, std::move(typeface)).first;
    }
    if (found->second == nullptr)
    {
        QUILVANE_LOG_AT("gui", CLog::kError, "LoadTypeface", "Font ", fileName, " could not be loaded.");
        return juce::Font();
    }
    return juce::Font(found->second);
}
} // namespace Quilvane::JuceQuilvaneLib
