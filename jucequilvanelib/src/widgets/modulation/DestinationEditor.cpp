#include "widgets/modulation/DestinationEditor.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/modulation/ModulationEditorCreation.h"
#include "widgets/modulation/SourceEditor.h"
#include "widgets/sliders/views/SoftBar.h"

#include "CException.h"
#include "CLog.h"

#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kLargestInt = std::numeric_limits<int>::max();
} // namespace

// ---------------------------------------------------------------- base

DestinationEditorBase::DestinationEditorBase(const std::string& name, const rapidxml::xml_node<>* element,
                                             const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared)
    : IModulationEditor(name, element, style, shared)
{
    mOffsetX = XMLUtils::GetIntAttributeMax("offset-x-from-source", element, style, shared, 0, kLargestInt);
    const std::string names = XMLUtils::GetExpandedAttribute(element, "dest-names", shared, "", style);
    if (!names.empty())
        mDestNames = SplitCommaList(names);
    if (!names.empty() && mDestNames.size() < mNbDest)
        throw CException("[DestinationEditorBase] dest-names: Must declare " + std::to_string(mNbDest) +
                             " destination names. Only " + std::to_string(mDestNames.size()) +
                             " destination names are declared",
                         "DestinationEditorBase", __LINE__);
    mSourceEditorName = XMLUtils::GetExpandedAttribute(element, "source-editor-name", shared, "", style);
    BuildDestGroups(element, shared);
    mDestIsEdited = std::make_unique<DeclarativeUI::SignalOf<void(int, int)>>();
    RegisterSignal("DestIsEdited", DeclarativeUI::e_void_int_int, mDestIsEdited.get());
    mGroupIsEdited = std::make_unique<DeclarativeUI::SignalOf<void(int, int)>>();
    RegisterSignal("GrouptIsEdited", DeclarativeUI::e_void_int_int, mGroupIsEdited.get());
}

DestinationEditorBase::~DestinationEditorBase() = default;

void DestinationEditorBase::BuildDestGroups(const rapidxml::xml_node<>* element, const DeclarativeUI::SShared& shared)
{
    for (const rapidxml::xml_node<>* content = element->first_node("content"); content != nullptr;
         content = content->next_sibling("content"))
    {
        int counter = 0;
        for (const rapidxml::xml_node<>* group = content->first_node("dest-group"); group != nullptr;
             group = group->next_sibling("dest-group"))
        {
            const auto id =
                static_cast<std::uint8_t>(XMLUtils::GetIntAttributeMax("id", group, nullptr, shared, counter, 255));
            mGroups[id] = XMLUtils::GetExpandedAttribute(group, "name", shared, "", nullptr);
            std::vector<std::int32_t> dests;
            for (const std::string& item :
                 SplitCommaList(XMLUtils::GetExpandedAttribute(group, "dests", shared, "", nullptr)))
                if (!item.empty())
                    dests.push_back(static_cast<std::int32_t>(XMLUtils::GetDoubleConstant(item, shared)));
            for (int pair = 1;; ++pair)
            {
                const std::string suffix = pair == 1 ? "" : std::to_string(pair);
                const int from =
                    XMLUtils::GetIntAttributeMax("dest-from" + suffix, group, nullptr, shared, -1, kLargestInt);
                const int to =
                    XMLUtils::GetIntAttributeMax("dest-to" + suffix, group, nullptr, shared, -1, kLargestInt);
                if (from < 0 || from >= to)
                    break;
                for (int dest = from; dest <= to; ++dest)
                    dests.push_back(dest);
            }
            const int parent = XMLUtils::GetIntAttributeMax("parent", group, nullptr, shared, -1, kLargestInt);
            for (std::int32_t dest : dests)
            {
                mDestGroups[dest].insert(id);
                if (parent >= 0)
                    mDestGroups[dest].insert(static_cast<std::uint8_t>(parent));
            }
            counter = id + 1;
        }
    }
}

const std::set<std::uint8_t>* DestinationEditorBase::GetGroupsOf(std::int32_t dest) const
{
    const auto found = mDestGroups.find(dest);
    return found != mDestGroups.end() ? &found->second : nullptr;
}

void DestinationEditorBase::UpdateAfterChildrenLoading()
{
    IModulationEditor::UpdateAfterChildrenLoading();
    const std::string name = GetName();
    mRows.clear();
    for (int k = 1;; ++k)
    {
        const std::string prefix = name + " Dest " + std::to_string(k) + " ";
        auto* container = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChildQuietly(prefix + "Container", true));
        if (container == nullptr)
            break;
        Row row;
        row.mContainer = container;
        const auto child = [&](const std::string& part) {
            return dynamic_cast<DeclarativeUI::SmartComponent*>(container->FindChild(prefix + part, false));
        };
        row.mText = child("Text");
        row.mAmount = dynamic_cast<SoftBar*>(child("Amount"));
        row.mValue = child("Value");
        row.mSwitch = child("OffOn");
        if (row.mText == nullptr || row.mAmount == nullptr)
            throw CException("[DestinationEditorBase] must define a Text component and an Amount Slider",
                             "UpdateAfterChildrenLoading", __LINE__);
        mRows.push_back(row);
    }
    mSourceSwitch = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChildQuietly(name + " OffOn", true));
    if (mDestNames.size() != mNbDest)
        throw CException("[DestinationEditorBase] wrong number of destination names defined " +
                             std::to_string(mDestNames.size()) + " (param) vs " + std::to_string(mNbDest) +
                             " (gui attribute)",
                         "UpdateAfterChildrenLoading", __LINE__);
}

void DestinationEditorBase::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    IModulationEditor::InitAfterAllGUILoaded(shared);
    const auto found = shared.mComponents.find(mSourceEditorName);
    mSourceEditor = found != shared.mComponents.end() ? dynamic_cast<SourceEditorBase*>(found->second) : nullptr;
}

void DestinationEditorBase::RefreshContent()
{
    if (mRows.empty() || GetCurrentIndex() < 0)
        return;
    const auto src = static_cast<std::uint32_t>(GetCurrentIndex());
    mModulations = GetModulationsOfSource(src);
    // Another source's list starts at its first destination; the same
    // source's keeps its place, as far as its destinations reach.
    if (GetCurrentIndex() != mShownSource)
        mFirstShown = 0;
    mShownSource = GetCurrentIndex();
    FillRows();
    if (mSourceSwitch != nullptr)
        BindFirstEntry(mSourceSwitch, GetSourceSwitchParamId(src));
    const juce::Rectangle<int> owner = GetOwnerAreaInParent();
    const juce::Component* parent = getParentComponent();
    int x = owner.getX() + static_cast<int>(GetRenderScale() * static_cast<float>(mOffsetX));
    x = x < 0 ? 0 : std::min(x, (parent != nullptr ? parent->getWidth() : getWidth()) - getWidth());
    // Under the source, or above it where the parent ends before the editor would.
    const bool below = parent == nullptr || owner.getBottom() + getHeight() <= parent->getHeight();
    setTopLeftPosition(x, below ? owner.getBottom() : std::max(0, owner.getY() - getHeight()));
    if (mModulations.empty())
        Hide();
    else
        Show();
}

void DestinationEditorBase::FillRows()
{
    const std::size_t rows = mRows.size();
    mFirstShown = mModulations.size() > rows ? std::min(mFirstShown, mModulations.size() - rows) : 0;
    const std::size_t shown = std::min(rows, mModulations.size() - mFirstShown);
    for (std::size_t i = 0; i < rows; ++i)
    {
        const Row& row = mRows[i];
        row.mContainer->setVisible(i < shown);
        if (i >= shown)
            continue;
        const DestModulationInfo& modulation = mModulations[mFirstShown + i];
        row.mText->SetText(modulation.name);
        row.mText->repaint();
        BindFirstEntry(row.mAmount, modulation.amountParamId);
        if (row.mValue != nullptr)
            BindFirstEntry(row.mValue, modulation.amountParamId);
        if (row.mSwitch != nullptr)
            BindFirstEntry(row.mSwitch, modulation.switchParamId);
    }
    // As tall as the rows shown, with the margin above the first row below
    // the last one too.
    const juce::Component& last = *mRows[std::max<std::size_t>(shown, 1) - 1].mContainer;
    setSize(getWidth(), last.getBottom() + std::max(0, mRows.front().mContainer->getY()));
    repaint();
}

void DestinationEditorBase::ScrollTo(std::size_t first)
{
    const std::size_t before = mFirstShown;
    mFirstShown = first;
    FillRows();
    if (mFirstShown != before)
        repaint();
}

void DestinationEditorBase::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (mModulations.size() <= mRows.size() || wheel.deltaY == 0.0f)
    {
        IModulationEditor::mouseWheelMove(event, wheel);
        return;
    }
    const bool down = (wheel.deltaY < 0.0f) != wheel.isReversed;
    if (down)
        ScrollTo(mFirstShown + 1);
    else if (mFirstShown > 0)
        ScrollTo(mFirstShown - 1);
}

juce::Rectangle<int> DestinationEditorBase::GetThumbArea() const
{
    if (mRows.empty() || mModulations.size() <= mRows.size())
        return {};
    const int top = mRows.front().mContainer->getY();
    const int track = mRows.back().mContainer->getBottom() - top;
    const auto count = static_cast<double>(mModulations.size());
    const int y = top + static_cast<int>(std::lround(track * static_cast<double>(mFirstShown) / count));
    const int height = std::max(4, static_cast<int>(std::lround(track * static_cast<double>(mRows.size()) / count)));
    const int width = std::max(2, static_cast<int>(std::lround(2.0f * GetRenderScale())));
    return {getWidth() - width - std::max(1, top), y, width, height};
}

void DestinationEditorBase::paintOverChildren(juce::Graphics& g)
{
    IModulationEditor::paintOverChildren(g);
    const juce::Rectangle<int> thumb = GetThumbArea();
    if (thumb.isEmpty())
        return;
    g.setColour(juce::Colour(0xB0E4E7EBu));
    g.fillRoundedRectangle(thumb.toFloat(), 0.5f * static_cast<float>(thumb.getWidth()));
}

void DestinationEditorBase::setVisible(bool visible)
{
    if (visible)
        for (const DestModulationInfo& modulation : mModulations)
        {
            (*mDestIsEdited)(1, modulation.destIndex);
            if (const std::set<std::uint8_t>* groups = GetGroupsOf(modulation.destIndex))
                for (std::uint8_t group : *groups)
                    (*mGroupIsEdited)(1, group);
            if (mSourceEditor != nullptr)
                mSourceEditor->HighlightDestinationsOf(static_cast<std::uint32_t>(modulation.destIndex),
                                                       static_cast<std::uint32_t>(GetCurrentIndex()),
                                                       modulation.amountParamId);
        }
    else
    {
        for (std::uint32_t dest = 0; dest < mNbDest; ++dest)
            (*mDestIsEdited)(0, static_cast<int>(dest));
        for (const auto& [group, groupName] : mGroups)
            (*mGroupIsEdited)(0, group);
        if (mSourceEditor != nullptr)
            for (const DestModulationInfo& modulation : mModulations)
                mSourceEditor->ClearDestinationsOf(static_cast<std::uint32_t>(modulation.destIndex));
    }
    IModulationEditor::setVisible(visible);
}

// ---------------------------------------------------------------- matrix

DestinationEditorWithMatrix::DestinationEditorWithMatrix(const std::string& name, const rapidxml::xml_node<>* element,
                                                         const rapidxml::xml_node<>* style,
                                                         DeclarativeUI::SShared& shared,
                                                         const DeclarativeUI::ParametersAttributes& declared)
    : DestinationEditorBase(name, element, style, shared),
      ModulationMatrixParamController(shared.mParamGenerator, this, declared, {}, ModulationEditorAttributes::mNbDest,
                                      ModulationEditorAttributes::mNbSrc)
{
    if (GetRoleParamId(kDestNames) != -1)
        if (const DeclarativeUI::IParameterController* names = GetParamController(kDestNames))
            SetDestNames(names->GetValueNames());
    if (XMLUtils::GetBoolAttribute("allow-hiding-dests", element, style, shared, false))
    {
        mHiddenDests.assign(ModulationEditorAttributes::mNbDest, 0);
        RegisterSlot(
            "HideDest", DeclarativeUI::e_void_int_int,
            DeclarativeUI::SlotFunction<void(int, int)>([this](int dest, int hidden) { HideDest(dest, hidden); }));
    }
}

DestinationEditorWithMatrix::~DestinationEditorWithMatrix() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
DestinationEditorWithMatrix::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name,
                                           DeclarativeUI::SShared& shared)
{
    auto editor = CreateModulationEditor<DestinationEditorWithMatrix>(element, name, shared);
    editor->CheckCellBlocks(name);
    return editor;
}

void DestinationEditorWithMatrix::HideDest(int dest, int hidden)
{
    if (dest < 0 || static_cast<std::size_t>(dest) >= mHiddenDests.size())
    {
        CLog::LogParts("gui", CLog::kError, "[DestinationEditorWithMatrix] HideDest used with an invalid index ", dest);
        return;
    }
    mHiddenDests[static_cast<std::size_t>(dest)] = static_cast<std::uint8_t>(hidden & 0xFF);
}

std::vector<DestModulationInfo> DestinationEditorWithMatrix::GetModulationsOfSource(std::uint32_t src)
{
    std::vector<DestModulationInfo> modulations;
    const bool switches = GetRoleParamId(kFirstActivated) != -1;
    for (std::uint32_t d = 0; d < ModulationEditorAttributes::mNbDest; ++d)
    {
        if (!mHiddenDests.empty() && mHiddenDests[d] != 0)
            continue;
        const int amount = GetCellParamId(kFirstAmount, src, d);
        if (amount == -1)
            continue;
        const float value = ReadCell(amount, SourceEditorBase::kNoModulation);
        if (value == SourceEditorBase::kNoModulation)
            continue;
        DestModulationInfo info;
        info.amountParamId = amount;
        info.switchParamId = switches ? GetCellParamId(kFirstActivated, src, d) : -1;
        info.destIndex = static_cast<std::int32_t>(d);
        info.name = d < GetDestNames().size() ? GetDestNames()[d] : std::string();
        modulations.push_back(info);
    }
    return modulations;
}

int DestinationEditorWithMatrix::GetSourceSwitchParamId(std::uint32_t src)
{
    const int first = GetRoleParamId(kFirstSourceActivated);
    return first == -1 ? -1 : static_cast<int>(static_cast<unsigned>(first) + src);
}

// ---------------------------------------------------------------- slots

DestinationEditorWithSlots::DestinationEditorWithSlots(const std::string& name, const rapidxml::xml_node<>* element,
                                                       const rapidxml::xml_node<>* style,
                                                       DeclarativeUI::SShared& shared,
                                                       const DeclarativeUI::ParametersAttributes& declared)
    : DestinationEditorBase(name, element, style, shared),
      ModulationSlotsParamController(shared.mParamGenerator, this, declared, ModulationEditorAttributes::mNbDest,
                                     ModulationEditorAttributes::mNbSrc, ModulationEditorAttributes::mSrcLimit)
{
}

DestinationEditorWithSlots::~DestinationEditorWithSlots() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
DestinationEditorWithSlots::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name,
                                          DeclarativeUI::SShared& shared)
{
    return CreateModulationEditor<DestinationEditorWithSlots>(element, name, shared);
}

std::vector<DestModulationInfo> DestinationEditorWithSlots::GetModulationsOfSource(std::uint32_t src)
{
    std::vector<DestModulationInfo> modulations;
    for (const ActiveSlot& slot : FindActiveSlots())
    {
        if (slot.mSource != static_cast<std::int32_t>(src))
            continue;
        const auto s = static_cast<std::uint32_t>(slot.mSlot), d = static_cast<std::uint32_t>(slot.mDest);
        DestModulationInfo info;
        info.amountParamId = AmountParamId(s, d);
        info.switchParamId = SwitchParamId(s, d);
        info.destIndex = slot.mDest;
        info.name = d < GetDestNames().size() ? GetDestNames()[d] : std::string();
        modulations.push_back(info);
    }
    return modulations;
}

int DestinationEditorWithSlots::GetSourceSwitchParamId(std::uint32_t src)
{
    return SourceActivationParamId(src);
}
} // namespace Quilvane::JuceQuilvaneLib
