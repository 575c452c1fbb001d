#include "Utils/AFont.h"

#include "Utils/OutlineTypeface.h"

#include "LogLocation.h"
#include "Resources.h"
#include "stlutils.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
struct StandIn
{
    const char* family;
    const char* style;
    const char* fileName;
};
// The toolkit's default sans-serif face where DejaVu Sans is installed.
constexpr StandIn kStandIns[] = {{"DejaVu Sans", "Book", "DejaVuSans.ttf"},
                                 {"DejaVu Sans", "Bold", "DejaVuSans-Bold.ttf"}};
} // namespace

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
    // The typeface keeps its own copy of the font data.
    juce::Typeface::Ptr typeface = OutlineTypeface::Create(bytes.data(), bytes.size());
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;
    return typeface;
}

std::string AFont::GetRegisteredName(const std::string& typefaceName) const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& [fileName, typeface] : mTypefaces)
        if (typeface != nullptr && typeface->getName().toStdString() == typefaceName)
            return fileName;
    return {};
}

juce::Typeface::Ptr AFont::StandInFor(const juce::String& family, const juce::String& style)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    for (const StandIn& standIn : kStandIns)
    {
        if (family != standIn.family || style != standIn.style)
            continue;
        auto found = mStandIns.find(standIn.fileName);
        if (found == mStandIns.end())
            found = mStandIns.emplace(standIn.fileName, ReadTypeface(standIn.fileName)).first;
        const juce::Typeface::Ptr& typeface = found->second;
        if (typeface == nullptr || typeface->getName() != family || typeface->getStyle() != style)
            return nullptr;
        return typeface;
    }
    return nullptr;
}

juce::Font AFont::LoadTypeface(const std::string& fileName)
{
    const std::lock_guard<std::mutex> lock(mMutex);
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
