#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"
#include "PresetBrowser/BrowserInterfaces.h"
#include "PresetBrowser/CategoryBrowsing.h"
#include "PresetBrowser/Database.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/TagFile.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/BrowserViewState.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Rows of (name, display_name, color, show_in_menu). */
int ReadTagRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount < 4)
        return 0;
    const auto text = [values](int column) { return values[column] != nullptr ? std::string(values[column]) : ""; };
    auto* tags = static_cast<std::vector<TagsController::TagRow>*>(data);
    tags->push_back({text(0), text(1), text(2), text(3) != "0" && !text(3).empty()});
    return 0;
}

/** Opens the tag's file for one change; null (logged) for a tag that is not a built-in one. */
std::unique_ptr<TagFile> OpenTagFile(IBrowserCore* browser, const std::string& tag)
{
    if (browser == nullptr)
        return nullptr;
    try
    {
        return std::make_unique<TagFile>(tag, browser);
    }
    catch (const CException& error)
    {
        QUILVANE_LOG_AT("preset", CLog::kError, "TagsController", "No tag ", tag, ": ", error.what());
        return nullptr;
    }
}

/** The rows, then the file; when the rows cannot be written the file is left as it was, and
    when the file cannot be written (a full disk) the rows are put back as the file on disk
    has them: the tag stays as it was. Logged with the file's path; false then. */
bool WriteTagFile(TagFile& file, IBrowserCore* browser)
{
    if (file.SyncDatabase() && file.Write())
        return true;
    if (const std::unique_ptr<TagFile> previous = OpenTagFile(browser, file.GetName()))
        previous->SyncDatabase();
    QUILVANE_LOG_AT("preset", CLog::kError, "TagsController", "The tag file \"", file.GetPath(),
                    "\" could not be written: the tag is unchanged");
    return false;
}
} // namespace

TagsController::~TagsController()
{
    *mView = nullptr;
}

void TagsController::PostToView(std::function<void(ITagsView&)> job)
{
    juce::MessageManager::callAsync([slot = mView, job = std::move(job)] {
        if (ITagsView* view = *slot)
            job(*view);
    });
}

void TagsController::SetView(ITagsView* view)
{
    *mView = view;
    if (view != nullptr && !mCurrentTag.empty())
        PostToView([](ITagsView& target) { target.UpdateTags(false); });
    if (view != nullptr)
        GetVisibleTags();
}

void TagsController::SetCurrentTag(const std::string& name, bool focusResults)
{
    mCurrentTag = name;
    if (*mView == nullptr)
        return;
    IBrowserCore* browser = mBrowser;
    PostToView([browser, focusResults](ITagsView& view) {
        view.UpdateTags(false);
        if (focusResults && browser != nullptr && browser->View().GetBrowserView() != nullptr)
            browser->View().GetBrowserView()->FocusResultList();
    });
}

void TagsController::Reload()
{
    GetVisibleTags();
    PostToView([](ITagsView& view) { view.UpdateTags(true); });
    if (mBrowser != nullptr)
        mBrowser->Browsing().RefreshTagsMenu();
}

void TagsController::GetVisibleTags()
{
    mTags.clear();
    if (mBrowser == nullptr || !mBrowser->GetModel().HasDatabase())
        return;
    mBrowser->GetModel().GetDatabase().Execute(
        std::string("SELECT DISTINCT name, display_name, color, show_in_menu FROM Tags_V2 ") +
            (mEditMode ? "" : "WHERE show_in_menu = 1 ") + "ORDER BY idx",
        ReadTagRow, &mTags);
}

void TagsController::HighlightTag(const std::string& name)
{
    ITagsView* view = *mView;
    if (view == nullptr)
        return;
    const auto found =
        std::find_if(mTags.begin(), mTags.end(), [&name](const TagRow& tag) { return tag.name == name; });
    if (found == mTags.end())
        view->SetHighlightedRow(0, false);
    else
        view->SetHighlightedRow(static_cast<std::int32_t>(found - mTags.begin()), true);
}

std::string TagsController::GetTagDisplayName() const
{
    if (mCurrentTag == "Liked" || mCurrentTag.empty())
        return mCurrentTag;
    const auto found =
        std::find_if(mTags.begin(), mTags.end(), [this](const TagRow& tag) { return tag.name == mCurrentTag; });
    return found != mTags.end() ? found->display_name : std::string();
}

std::string TagsController::TagFileFailureMessage(const std::string& tag) const
{
    const std::string path = mBrowser != nullptr ? TagFile::PathOf(mBrowser->GetPresetsFolder(), tag) : tag;
    return "The tag file \"" + path + "\" could not be written: the tag is unchanged.";
}

std::int32_t TagsController::AddPresetsToTag(const std::vector<std::string>& paths, const std::string& tag)
{
    const std::unique_ptr<TagFile> file = OpenTagFile(mBrowser, tag);
    if (file == nullptr)
        return 0;
    const bool wasShown = file->GetData().show_in_menu;
    const std::size_t before = file->GetData().presets.size();
    for (const std::string& path : paths)
        file->AddPreset(path);
    const auto added = static_cast<std::int32_t>(file->GetData().presets.size() - before);
    if (added > 0 && !WriteTagFile(*file, mBrowser))
        return kTagFileNotWritten;
    if (!wasShown && file->GetData().show_in_menu)
        Reload();
    if (mBrowser->GetModel().mListMode == PresetBrowserModel::kListTag)
        mBrowser->RunFilterQuery(true, true);
    return added;
}

std::int32_t TagsController::RemovePresetsFromTag(const std::vector<std::string>& paths, const std::string& tag)
{
    const std::unique_ptr<TagFile> file = OpenTagFile(mBrowser, tag);
    if (file == nullptr)
        return 0;
    const std::size_t before = file->GetData().presets.size();
    for (const std::string& path : paths)
        file->RemovePreset(path);
    const auto removed = static_cast<std::int32_t>(before - file->GetData().presets.size());
    if (removed > 0 && !WriteTagFile(*file, mBrowser))
        return kTagFileNotWritten;
    if (mBrowser->GetModel().mListMode == PresetBrowserModel::kListTag)
        mBrowser->RunFilterQuery(true, true);
    return removed;
}

void TagsController::UpdatePresetPath(const std::string& oldPath, const std::string& newPath, const std::string& tag)
{
    const std::unique_ptr<TagFile> file = OpenTagFile(mBrowser, tag);
    if (file == nullptr)
        return;
    if (file->HasStoredPath(newPath))
        file->RemovePreset(oldPath);
    else
        file->MovePreset(oldPath, newPath);
    WriteTagFile(*file, mBrowser);
}
} // namespace Quilvane::JuceQuilvaneLib
