#include "MultiColumnBrowser/MCBUserFolders.h"

#include "CLog.h"

#include <juce_core/juce_core.h>

#include <system_error>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kKey = "user-folders";
// The toolkit's JSON reader recurses once a level: a hostile file must not exhaust the stack.
constexpr int kMaxNesting = 64;

bool NestsTooDeep(const juce::String& text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const juce::juce_wchar c : text)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > kMaxNesting)
                return true;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

std::filesystem::path NormalFolderPath(const std::filesystem::path& path)
{
    std::filesystem::path normal = path.lexically_normal();
    // "/a/b/" and "/a/b" are one folder.
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}
} // namespace

MCBUserFolders::MCBUserFolders(std::filesystem::path listFile, std::string displayName)
    : mListFile(std::move(listFile)), mDisplayName(std::move(displayName))
{
}

bool MCBUserFolders::SamePath(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return NormalFolderPath(a) == NormalFolderPath(b);
}

std::filesystem::path MCBUserFolders::Resolve(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return {};
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(std::filesystem::absolute(path, error), error);
    if (error || !std::filesystem::is_directory(resolved, error) || error)
        return {};
    return NormalFolderPath(resolved);
}

bool MCBUserFolders::Contains(const std::filesystem::path& path) const
{
    for (const std::string& folder : mFolders)
        if (SamePath(folder, path))
            return true;
    return false;
}

void MCBUserFolders::Read()
{
    mFolders.clear();
    std::error_code error;
    if (mListFile.empty() || !std::filesystem::is_regular_file(mListFile, error))
        return;
    const juce::File file(juce::String(mListFile.string()));
    const juce::String text = file.loadFileAsString();
    const std::string where = mListFile.string();
    if (NestsTooDeep(text))
    {
        CLog::LogWarning("gui", "The user folder list " + where + " nests deeper than " + std::to_string(kMaxNesting) +
                                    " levels: no user folders are listed");
        return;
    }
    juce::var parsed;
    const juce::Result result = juce::JSON::parse(text, parsed);
    if (result.failed())
    {
        CLog::LogWarning("gui", "The user folder list " + where + " is not valid JSON (" +
                                    result.getErrorMessage().toStdString() + "): no user folders are listed");
        return;
    }
    const juce::var* folders =
        parsed.getDynamicObject() != nullptr ? parsed.getDynamicObject()->getProperties().getVarPointer(kKey) : nullptr;
    if (folders == nullptr || !folders->isArray())
    {
        CLog::LogWarning("gui", "The user folder list " + where + " holds no \"user-folders\" array");
        return;
    }
    for (const juce::var& entry : *folders->getArray())
    {
        if (!entry.isString())
            continue;
        const std::string folder = entry.toString().toStdString();
        // Only absolute paths: a relative one would name a folder under whatever the current folder is.
        if (folder.find('\0') != std::string::npos || !std::filesystem::path(folder).is_absolute())
        {
            CLog::LogWarning("gui", "The user folder list " + where + " holds a path that is not absolute: \"" +
                                        folder + "\" (skipped)");
            continue;
        }
        mFolders.push_back(folder);
    }
}

bool MCBUserFolders::Write() const
{
    const auto fail = [this] {
        CLog::LogError("gui", "Could not open user folder list JSON file " + mDisplayName + " for saving");
        return false;
    };
    if (mListFile.empty() || !mListFile.has_filename())
        return fail();
    const juce::File file(juce::String(mListFile.string()));
    if (!file.getParentDirectory().createDirectory() || file.isDirectory())
        return fail();
    juce::Array<juce::var> folders;
    for (const std::string& folder : mFolders)
        folders.add(juce::var(juce::String(folder)));
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty(kKey, juce::var(folders));
    const juce::String text = juce::JSON::toString(juce::var(object.release()), false, 15);
    juce::FileOutputStream stream(file, 16384);
    if (!stream.openedOk())
        return fail();
    stream.setPosition(0);
    stream.truncate();
    stream.writeText(text, false, false, "\n");
    stream.flush();
    return stream.getStatus().wasOk() || fail();
}

MCBUserFolders::AddResult MCBUserFolders::Add(const std::string& path)
{
    const std::filesystem::path resolved = Resolve(path);
    if (resolved.empty())
        return AddResult::Unresolvable;
    if (Contains(resolved))
        return AddResult::AlreadyListed;
    mFolders.push_back(resolved.string());
    Write();
    return AddResult::Added;
}

bool MCBUserFolders::Remove(const std::string& path)
{
    const std::filesystem::path resolved = Resolve(path);
    if (resolved.empty())
        return false;
    for (auto it = mFolders.begin(); it != mFolders.end(); ++it)
        if (SamePath(*it, resolved))
        {
            mFolders.erase(it);
            break;
        }
    Write();
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
