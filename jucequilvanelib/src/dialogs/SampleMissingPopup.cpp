#include "dialogs/SampleMissingPopup.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/FileChoosers.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/Button.h"
#include "widgets/text/PopupControls.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <system_error>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace fs = std::filesystem;

const char* const kPopupName = "SampleMissingPopup";
/** The system's value for "no colour". */
const juce::Colour kNoColour(0x00FFFFFF);

juce::Colour ReadPopupColour(const char* name, const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             const DeclarativeUI::SShared& shared)
{
    const auto* attribute = XMLUtils::FindAttributeWithFallback(name, element, style);
    return attribute != nullptr ? AColour::GetColourFromAttribute(attribute, shared) : juce::Colour(0);
}

/** The editor's chooser (the native dialog, modal) for opening one file. */
std::optional<juce::File> ChooseWithNativeDialog(const std::string& title, const juce::File& start,
                                                 const std::string& filter)
{
    const juce::Array<juce::File> chosen = FileChoosers::Choose({title, start, filter});
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.getFirst();
}

/** The path made normal, symbolic links of its existing part resolved; empty
    for a relative path, a path through a link that leads nowhere (creating
    folders through it would write where it points) or on error. */
fs::path ResolvedPath(const std::string& text)
{
    const fs::path path(text);
    if (text.empty() || !path.is_absolute())
        return {};
    std::error_code error;
    fs::path prefix;
    for (const fs::path& part : path)
    {
        prefix /= part;
        if (fs::is_symlink(fs::symlink_status(prefix, error)) && !fs::exists(prefix, error))
            return {};
    }
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? fs::path() : resolved.lexically_normal();
}

/** Whether `inner` is `folder` or lies below it (both resolved). */
bool IsInsideFolder(const fs::path& inner, const fs::path& folder)
{
    if (inner.empty() || folder.empty())
        return false;
    auto part = inner.begin();
    for (auto folderPart = folder.begin(); folderPart != folder.end(); ++folderPart, ++part)
    {
        if (folderPart->empty() && std::next(folderPart) == folder.end())
            return true; // a trailing separator
        if (part == inner.end() || *part != *folderPart)
            return false;
    }
    return true;
}
} // namespace

struct SampleMissingPopup::LocateMessage : public juce::Message
{
    LocateMessage(std::int32_t id, std::string path) : mId(id), mPath(std::move(path)) {}
    std::int32_t mId;
    std::string mPath;
};

SampleMissingPopup::SampleMissingPopup(const std::string& name, const Appearance& appearance, bool copyNoRelocate)
    : ATopLevelComponent(name, kDarkeningParent | kCenterOnOpening), mCopyNoRelocate(copyNoRelocate),
      mAppearance(appearance), mChooseFile(&ChooseWithNativeDialog)
{
    mRowsView.setViewedComponent(&mRowsHolder, false);
    mRowsView.setScrollBarsShown(true, false);
    addAndMakeVisible(mRowsView);
}

SampleMissingPopup::~SampleMissingPopup()
{
    for (const Manager& entry : mManagers)
        entry.mManager->GetListeners().erase(this);
    for (const auto& button : mRowButtons)
        button->RemoveListener(this);
    mRowButtons.clear();
    mRowTextBoxes.clear();
}

std::unique_ptr<DeclarativeUI::SmartComponent> SampleMissingPopup::Create(const rapidxml::xml_node<>* element,
                                                                          const std::string& name,
                                                                          DeclarativeUI::UIBuilder& builder)
{
    if (name != kPopupName)
        QUILVANE_THROW(std::string("sample-missing-popup must have title=\"") + kPopupName + "\".");
    DeclarativeUI::SShared& shared = builder.GetShared();
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    Appearance appearance;
    appearance.mBackgroundColour = ReadPopupColour("sample-bg-color", element, style, shared);
    const std::string font = XMLUtils::GetExpandedAttribute(element, "sample-font", shared, "", style);
    if (XMLUtils::FindAttributeWithFallback("sample-font", element, style) != nullptr)
    {
        const juce::Font typeface(juce::String::fromUTF8(font.c_str()), 14.0f, juce::Font::plain);
        const auto size = [&](const char* attribute) {
            return static_cast<float>(XMLUtils::GetDoubleAttributeMax(attribute, element, style, shared, 0.0, DBL_MAX));
        };
        appearance.mTextBoxFont = typeface.withPointHeight(size("sample-textbox-fontsize"));
        appearance.mButtonFont = typeface.withPointHeight(size("sample-button-fontsize"));
    }
    appearance.mTextColour = ReadPopupColour("sample-text-color", element, style, shared);
    appearance.mHoverColour = ReadPopupColour("sample-button-hover", element, style, shared);
    const bool copyNoRelocate = XMLUtils::GetBoolAttribute("copy-no-relocate", element, nullptr, shared, false);
    auto popup = std::make_unique<SampleMissingPopup>(name, appearance, copyNoRelocate);
    builder.SetSampleMissingPopup(popup.get());
    return popup;
}

void SampleMissingPopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mTop = FindChildQuietly("SampleMissingPopup Top", true);
    mBottom = FindChildQuietly("SampleMissingPopup Bottom", true);
    if (mTop == nullptr || mBottom == nullptr)
        QUILVANE_THROW("Missing mandatory Top and/or Bottom part in SampleMissingPopup");
    const auto width = static_cast<float>(getWidth());
    mTopRatio = static_cast<float>(mTop->getHeight()) / width;
    mBottomRatio = static_cast<float>(mBottom->getHeight()) / width;
    mOkButton = dynamic_cast<Button*>(FindChildQuietly("SampleMissingPopup Ok Button", true));
    if (mOkButton == nullptr)
        QUILVANE_THROW("Missing mandatory Ok Button in SampleMissingPopup");
    mOkButton->AddListener(this);
    mRowRatio = 100.0f / width;
    mTextBoxFontRatio = mAppearance.mTextBoxFont.getHeightInPoints() / width;
    mButtonFontRatio = mAppearance.mButtonFont.getHeightInPoints() / width;
    LayoutChildren();
}

int SampleMissingPopup::RequiredHeight(std::size_t rows) const
{
    const auto width = static_cast<float>(getWidth());
    const int parts = static_cast<int>(width * mTopRatio) + static_cast<int>(width * mBottomRatio);
    const int whole = parts + static_cast<int>(width * mRowRatio * static_cast<float>(rows));
    const juce::Component* parent = GetTopLevelParent();
    if (parent == nullptr)
        return whole;
    return std::max(parts, std::min(whole, parent->getHeight()));
}

void SampleMissingPopup::FitHeightToRows()
{
    setSize(getWidth(), RequiredHeight(mRows.size()));
    LayoutChildren();
}

void SampleMissingPopup::resized()
{
    ATopLevelComponent::resized();
    if (!mLayoutInProgress)
        LayoutChildren();
}

void SampleMissingPopup::LayoutChildren()
{
    ATopLevelComponent::LayoutChildren();
    if (mLayoutInProgress || mTop == nullptr || mBottom == nullptr)
        return;
    const int width = getWidth();
    const auto w = static_cast<float>(width);
    if (const int required = RequiredHeight(mRows.size()); getHeight() != required)
    {
        mLayoutInProgress = true;
        setSize(width, required);
        // Placed again for its new height (centred in the parent).
        UpdateReferencePosition();
        mLayoutInProgress = false;
    }
    mTop->setBounds(mTop->getX(), 0, mTop->getWidth(), static_cast<int>(w * mTopRatio));
    const int bottomHeight = static_cast<int>(w * mBottomRatio);
    mBottom->setBounds(mBottom->getX(), getHeight() - bottomHeight, mBottom->getWidth(), bottomHeight);
    const int rowsTop = mTop->getY() + mTop->getHeight();
    mRowsView.setBounds(0, rowsTop, width, std::max(0, mBottom->getY() - rowsTop));
    const int margin = (width * 70) / 2400;
    const int pitch = static_cast<int>(mRowRatio * w);
    const int gap = pitch / 10;
    const int rowHeight = pitch - 2 * gap;
    const int boxWidth = (4 * width) / 5;
    const int buttonX = margin + boxWidth + margin;
    // The rows keep their width when they scroll: the scroll bar lies over
    // the right margin.
    mRowsView.setScrollBarThickness(std::max(4, margin));
    mRowsHolder.setSize(width, pitch * static_cast<int>(mRows.size()));
    for (std::size_t row = 0; row < mRows.size(); ++row)
    {
        const int y = gap + static_cast<int>(row) * pitch;
        mRowTextBoxes[row]->setBounds(margin, y, boxWidth, rowHeight);
        mRowButtons[row]->setBounds(buttonX, y, width - buttonX - margin, rowHeight);
    }
    const juce::Font textBoxFont = mAppearance.mTextBoxFont.withPointHeight(w * mTextBoxFontRatio);
    const juce::Font buttonFont = mAppearance.mButtonFont.withPointHeight(w * mButtonFontRatio);
    for (const auto& box : mRowTextBoxes)
        box->SetFont(textBoxFont);
    for (const auto& button : mRowButtons)
        button->SetFont(buttonFont);
}

void SampleMissingPopup::AddSamplesManager(ISamplesManager* manager)
{
    if (manager == nullptr || std::any_of(mManagers.begin(), mManagers.end(),
                                          [manager](const Manager& entry) { return entry.mManager == manager; }))
        return;
    mManagers.push_back({manager, manager->GetSampleIds()});
    manager->GetListeners().insert(this);
}

void SampleMissingPopup::RemoveSamplesManager(ISamplesManager* manager)
{
    const auto found = std::find_if(mManagers.begin(), mManagers.end(),
                                    [manager](const Manager& entry) { return entry.mManager == manager; });
    if (found == mManagers.end())
        return;
    const std::vector<std::int32_t> ids = found->mIds;
    mManagers.erase(found);
    manager->GetListeners().erase(this);
    for (const std::int32_t id : ids)
        RemoveRow(id);
}

void SampleMissingPopup::OnSampleStatusChanged(std::int32_t id, std::int32_t status, const std::string& path)
{
    mNotified = true;
    if (!ISamplesManager::NeedsLocating(status))
    {
        RemoveRow(id);
        if (mRows.empty() && isVisible())
            Hide();
        return;
    }
    AddOrUpdateRow(id, path);
    if (!isVisible())
        Show();
}

void SampleMissingPopup::OnSamplesManagerRemoved(ISamplesManager* manager)
{
    RemoveSamplesManager(manager);
}

void SampleMissingPopup::OnSamplesManagerReplaced(ISamplesManager* oldManager, ISamplesManager* newManager)
{
    RemoveSamplesManager(oldManager);
    AddSamplesManager(newManager);
}

void SampleMissingPopup::AddOrUpdateRow(std::int32_t id, const std::string& path)
{
    const auto found = std::find_if(mRows.begin(), mRows.end(), [id](const auto& row) { return row.first == id; });
    if (found != mRows.end())
    {
        found->second = path;
        mRowTextBoxes[static_cast<std::size_t>(found - mRows.begin())]->SetText(path);
        return;
    }
    mRows.emplace_back(id, path);
    auto button = std::make_unique<Button>("", false);
    button->SetText(mCopyNoRelocate ? "Reimport" : "Locate");
    auto box = std::make_unique<TextBox>("");
    box->SetText(path);
    box->SetEditable(true);
    box->setEnabled(true);
    box->SetColours(mAppearance.mTextColour, mAppearance.mBackgroundColour);
    box->SetFont(mAppearance.mTextBoxFont);
    button->SetTextColour(mAppearance.mTextColour);
    button->SetBackgroundColour(mAppearance.mBackgroundColour);
    if (mAppearance.mHoverColour != kNoColour)
        button->SetHoverColour(mAppearance.mHoverColour);
    button->SetFont(mAppearance.mButtonFont);
    button->AddListener(this);
    mRowsHolder.addAndMakeVisible(*button);
    mRowsHolder.addAndMakeVisible(*box);
    mRowButtons.push_back(std::move(button));
    mRowTextBoxes.push_back(std::move(box));
    FitHeightToRows();
}

void SampleMissingPopup::RemoveRow(std::int32_t id)
{
    const auto found = std::find_if(mRows.begin(), mRows.end(), [id](const auto& row) { return row.first == id; });
    if (found == mRows.end())
        return;
    const auto index = found - mRows.begin();
    mRows.erase(found);
    mRowButtons[static_cast<std::size_t>(index)]->RemoveListener(this);
    mRowButtons.erase(mRowButtons.begin() + index);
    mRowTextBoxes.erase(mRowTextBoxes.begin() + index);
    FitHeightToRows();
}

void SampleMissingPopup::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (auto* button = dynamic_cast<Button*>(component))
    {
        if (button == mOkButton)
        {
            Hide();
            return;
        }
        for (std::size_t row = 0; row < mRowButtons.size(); ++row)
            if (mRowButtons[row].get() == button)
            {
                // The chooser runs a modal loop: it opens once this click is handled.
                postMessage(new LocateMessage(mRows[row].first, mRows[row].second));
                return;
            }
    }
    ATopLevelComponent::OnClick(component);
}

void SampleMissingPopup::handleMessage(const juce::Message& message)
{
    if (const auto* locate = dynamic_cast<const LocateMessage*>(&message))
        DeclarativeUI::RunGuarded("Locate sample", [this, locate] { LocateSample(locate->mId, locate->mPath); });
}

ISamplesManager* SampleMissingPopup::FindManager(std::int32_t id) const
{
    for (const Manager& entry : mManagers)
        if (std::find(entry.mIds.begin(), entry.mIds.end(), id) != entry.mIds.end())
            return entry.mManager;
    return nullptr;
}

void SampleMissingPopup::LocateSample(std::int32_t id, const std::string& path)
{
    ISamplesManager* manager = FindManager(id);
    if (manager == nullptr)
    {
        CLog::LogParts("gui", CLog::kWarning, "No samples manager handles the missing sample ", id);
        return;
    }
    std::string filter;
    for (const std::string& extension : manager->GetFileExtensions())
        filter += (filter.empty() ? "*" : ";*") + extension;
    const juce::String start = juce::String::fromUTF8(path.c_str());
    const juce::File startFile = juce::File::isAbsolutePath(start) ? juce::File(start) : juce::File();
    const std::string title = "Locate Sample " + fs::path(path).filename().string();
    const std::optional<juce::File> chosen = mChooseFile ? mChooseFile(title, startFile, filter) : std::nullopt;
    if (!chosen)
        return;

    std::string newPath = chosen->getFullPathName().toStdString();
    if (mCopyNoRelocate)
    {
        const std::optional<std::string> copied = Reimport(*manager, path, *chosen);
        if (!copied)
            return;
        newPath = *copied;
    }
    // The engine reads only the sample folders: a file located elsewhere stays
    // where it lies (an instrument beside its samples) and its folder joins them.
    if (!manager->AllowWhereItLies(newPath))
    {
        ReportRefusal("The located file cannot be read where it lies: its folder could not be added to your "
                      "sample folders. " +
                      newPath);
        return;
    }

    std::vector<std::pair<std::int32_t, std::string>> sameFile;
    std::copy_if(mRows.begin(), mRows.end(), std::back_inserter(sameFile),
                 [&path](const auto& row) { return row.second == path; });
    for (const auto& [rowId, rowPath] : sameFile)
    {
        ISamplesManager* rowManager = FindManager(rowId);
        if (rowManager == nullptr)
            continue;
        mNotified = false;
        const std::int32_t status = rowManager->SetSamplePath(newPath, rowId, true);
        if (!mNotified)
            OnSampleStatusChanged(rowId, status, newPath);
    }
}

std::optional<std::string> SampleMissingPopup::Reimport(const ISamplesManager& manager, const std::string& missingPath,
                                                        const juce::File& chosen)
{
    // The folder comes from the preset: it must lie inside the user's samples
    // folder before anything is created or copied there.
    const fs::path folder = ResolvedPath(manager.GetSamplesFolder());
    const fs::path target = ResolvedPath(fs::path(missingPath).parent_path().string());
    if (!IsInsideFolder(target, folder))
    {
        ReportRefusal("Reimport refused: the folder of the missing sample \"" + missingPath +
                      "\" is outside the samples folder \"" + manager.GetSamplesFolder() +
                      "\". Nothing was copied; use a sample inside the samples folder.");
        return std::nullopt;
    }
    std::error_code error;
    fs::create_directories(target, error);
    const fs::path source(chosen.getFullPathName().toStdString());
    const fs::path copy = target / source.filename();
    // An existing file is never overwritten: the copy then fails and the
    // sample points to the chosen file.
    if (fs::copy_file(source, copy, fs::copy_options::none, error) && !error)
        return copy.string();
    CLog::LogParts("gui", CLog::kWarning, "Reimport: could not copy ", source.string(), " to ", copy.string(), ": ",
                   error.message());
    return source.string();
}

void SampleMissingPopup::ReportRefusal(const std::string& text)
{
    CLog::LogParts("gui", CLog::kError, text);
    auto* root = dynamic_cast<DeclarativeUI::SmartComponent*>(getTopLevelComponent());
    if (root == nullptr)
        return;
    if (auto* popup = dynamic_cast<IMessagePopup*>(root->FindChild("MessagePopup", true)))
    {
        popup->SetType(IMessagePopup::kError);
        popup->SetMessage(text);
        popup->Show();
    }
}
} // namespace Quilvane::JuceQuilvaneLib
