#include "widgets/lists/UndoDisplay.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/Button.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <set>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
IUndoSystemGetter* GetterOf(DeclarativeUI::IUIPresetManager* presets, const std::string& name)
{
    IUndoSystemGetter* getter = presets != nullptr ? presets->GetUndoSystemGetter() : nullptr;
    if (getter == nullptr)
        CLog::LogParts("gui", CLog::kError, "No undo system for ", name, ": it shows nothing");
    return getter;
}
} // namespace

// ---------------------------------------------------------------- UndoSystemDisplay

UndoSystemDisplay::UndoSystemDisplay(const std::string& name, IUndoSystemGetter* getter, int tooltipMaxLength)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mGetter(getter),
      mTooltipMaxLength(std::max(0, tooltipMaxLength)), mKeptLength(std::max(mTooltipMaxLength - 3, 3))
{
}

UndoSystemDisplay::~UndoSystemDisplay()
{
    if (mListening && mGetter != nullptr)
        mGetter->RemoveUndoSystemListener(this);
    for (DeclarativeUI::SmartComponent* button : std::set<DeclarativeUI::SmartComponent*>(mComponents))
        button->RemoveListener(this);
    mComponents.clear();
}

std::unique_ptr<DeclarativeUI::SmartComponent> UndoSystemDisplay::Create(const rapidxml::xml_node<>* element,
                                                                         const std::string& name,
                                                                         DeclarativeUI::SShared& shared,
                                                                         DeclarativeUI::IUIPresetManager* presets)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const int maxLength = XMLUtils::GetIntAttributeMax("tooltip-max-length", element, style, shared, 150, 2147483647);
    return std::make_unique<UndoSystemDisplay>(name, GetterOf(presets, name), maxLength);
}

void UndoSystemDisplay::UpdateAfterChildrenLoading()
{
    if (mGetter != nullptr && !mListening)
    {
        mGetter->AddUndoSystemListener(this);
        mListening = true;
    }
    const auto find = [this](const char* childName) {
        auto* button = dynamic_cast<Button*>(FindChildQuietly(childName, false));
        if (button == nullptr)
            QUILVANE_THROW("undosystemdisplay " + GetName() + " needs a button child named " + childName);
        if (mComponents.insert(button).second)
            button->AddListener(this);
        return button;
    };
    mUndo = find("Undo");
    mRedo = find("Redo");
    mShowHistory = find("ShowHistory");
    UpdateButtons();
}

void UndoSystemDisplay::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    for (Button** button : {&mUndo, &mRedo, &mShowHistory})
        if (static_cast<DeclarativeUI::SmartComponent*>(*button) == component)
            *button = nullptr;
}

void UndoSystemDisplay::OnClick(DeclarativeUI::SmartComponent* component)
{
    IUndoSystem* system = System();
    if (system == nullptr || component == nullptr)
        return;
    if (mUndo != nullptr && component == mUndo)
    {
        system->Undo();
        mUndo->SetToggleState(false);
    }
    else if (mRedo != nullptr && component == mRedo)
    {
        system->Redo();
        mRedo->SetToggleState(false);
    }
}

std::string UndoSystemDisplay::Shorten(const std::string& text) const
{
    if (static_cast<int>(text.size()) < mTooltipMaxLength)
        return text;
    return text.substr(0, static_cast<std::size_t>(mKeptLength)) + kEllipsis;
}

void UndoSystemDisplay::UpdateButtons()
{
    IUndoSystem* system = System();
    const bool canUndo = system != nullptr && system->CanUndo();
    const bool canRedo = system != nullptr && system->CanRedo();
    const std::int32_t current = system != nullptr ? system->GetCurrentTransactionNumber() : 0;
    std::string undoText = "Undo";
    std::string redoText = "Redo";
    if (canUndo)
        undoText += " \"" + system->GetTransactionName(current) + "\"";
    if (canRedo)
        redoText += " \"" + system->GetTransactionName(current + 1) + "\"";
    if (mUndo != nullptr)
    {
        mUndo->setEnabled(canUndo);
        mUndo->GetTooltip().SetText(Shorten(undoText));
    }
    if (mRedo != nullptr)
    {
        mRedo->setEnabled(canRedo);
        mRedo->GetTooltip().SetText(Shorten(redoText));
    }
}

// ---------------------------------------------------------------- UndoSystemDisplayList

UndoSystemDisplayList::UndoSystemDisplayList(const std::string& name, const SResultListInfos& infos,
                                             IUndoSystemGetter* getter, bool textGradient)
    : ResultList(name, infos, *this, ""), mGetter(getter), mTextGradient(textGradient)
{
    if (mGetter != nullptr)
        mGetter->AddUndoSystemListener(this);
    SResultListColumn column;
    column.mRelativeWidth = 1.0f;
    column.mRelativeInset = 0.005f;
    column.mJustification = juce::Justification::centredLeft;
    mColumns.push_back(column);
    mExtraRows = 0;
    mEllipsis = false;
    mMarqueeEnabled = true;
    Refresh();
}

UndoSystemDisplayList::~UndoSystemDisplayList()
{
    if (mGetter != nullptr)
        mGetter->RemoveUndoSystemListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent> UndoSystemDisplayList::Create(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared,
                                                                             DeclarativeUI::IUIPresetManager* presets)
{
    const SResultListInfos infos = ReadStyleAttributes(element, "undosystemdisplaylist " + name, shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const bool gradient = XMLUtils::GetBoolAttribute("text-gradient", element, style, shared, true);
    return std::make_unique<UndoSystemDisplayList>(name, infos, GetterOf(presets, name), gradient);
}

void UndoSystemDisplayList::Refresh()
{
    mRows.clear();
    IUndoSystem* system = mGetter != nullptr ? mGetter->GetUndoSystem() : nullptr;
    const std::int32_t current = system != nullptr ? system->GetCurrentTransactionNumber() : 0;
    const auto count = system != nullptr ? static_cast<std::int32_t>(system->GetTransactionCount()) : 0;
    for (std::int32_t state = 0; state <= count; ++state)
        mRows.push_back({system != nullptr ? system->GetTransactionName(state) : std::string("Initial State")});
    mSelection = {static_cast<int>(current)};
    RowsReplaced();
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        viewport->setViewPosition(0, std::max(0, static_cast<int>(current) - 2) * GetRowHeight());
}

void UndoSystemDisplayList::NotifySelectionChanged(const std::vector<int>& selection)
{
    ResultList::NotifySelectionChanged(selection);
    IUndoSystem* system = mGetter != nullptr ? mGetter->GetUndoSystem() : nullptr;
    if (system != nullptr && selection.size() == 1)
        system->SetCurrentTransactionNumber(selection.front());
}

void UndoSystemDisplayList::AdjustRowColours(juce::Colour& text, juce::Colour& /*secondText*/, int row)
{
    if (!mTextGradient)
        return;
    const int rows = GetNumRows();
    // A single row is the last one: full brightness.
    const float factor = rows > 1 ? 0.6f + 0.4f * static_cast<float>(row) / static_cast<float>(rows - 1) : 1.0f;
    text = juce::Colour(text.getHue(), text.getSaturation(), std::min(1.0f, text.getBrightness() * factor),
                        text.getFloatAlpha());
}

void RegisterUndoDisplayWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("undosystemdisplay", {WidgetRegistry::Adapt(&UndoSystemDisplay::Create)});
    registry.Register("undosystemdisplaylist", {WidgetRegistry::Adapt(&UndoSystemDisplayList::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
