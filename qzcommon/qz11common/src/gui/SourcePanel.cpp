#include "qz11common/src/gui/SourcePanel.h"

#include "DeclarativeUI/ComponentFXStack.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/common/IButton.h"
#include "widgets/sliders/Sliders.h"
#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/WithParamConstrainer.h"
#include "widgets/sliders/views/CurveSlopeSlider.h"
#include "widgets/sliders/views/SoftBar.h"
#include "widgets/sliders/views/SoftKnob.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace
{
constexpr const char* kSourcePanelFile = "qzcommon/qz11common/src/gui/SourcePanel";

std::string RequiredPanelAttribute(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                   const char* name, DeclarativeUI::SShared& shared)
{
    if (XMLUtils::FindAttributeWithFallback(name, element, style) == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", kSourcePanelFile, __LINE__);
    return XMLUtils::GetExpandedAttribute(element, name, shared, "", style);
}

std::uint32_t PanelCount(const std::string& text, const char* name)
{
    try
    {
        const long long value = std::stoll(text);
        if (value >= 0 && value <= 0xFFFFFFFFll)
            return static_cast<std::uint32_t>(value);
    }
    catch (const std::exception&)
    {
    }
    throw CException(std::string("[SourcePanel] Attribute (") + name + ") is not a count: " + text, kSourcePanelFile,
                     __LINE__);
}

template <class T>
T* RequiredChildOfType(DeclarativeUI::SmartComponent& container, const std::string& name, const char* missing)
{
    juce::Component* found = container.FindChild(name, true);
    if (found == nullptr)
        throw CException(missing, kSourcePanelFile, __LINE__);
    auto* typed = dynamic_cast<T*>(found);
    if (typed == nullptr)
        throw CException("[SmartComponent] Mandatory child " + name + " was found but didn't have the expected type",
                         kSourcePanelFile, __LINE__);
    return typed;
}

template <class T>
T* OptionalChildOfType(DeclarativeUI::SmartComponent& container, const std::string& name)
{
    return dynamic_cast<T*>(container.FindChild(name, true));
}
} // namespace

// ---------------------------------------------------------------- creation

std::unique_ptr<DeclarativeUI::SmartComponent>
SourcePanel::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const std::uint32_t source =
        PanelCount(RequiredPanelAttribute(element, style, "source-index", shared), "source-index");
    const std::uint32_t nbDest = PanelCount(RequiredPanelAttribute(element, style, "nb-dest", shared), "nb-dest");
    const std::uint32_t nbSrc = PanelCount(RequiredPanelAttribute(element, style, "nb-src", shared), "nb-src");
    const std::string editor = RequiredPanelAttribute(element, style, "source-editor-name", shared);
    auto panel = std::make_unique<SourcePanel>(name, shared, declared, static_cast<std::uint8_t>(source & 0xFF), nbDest,
                                               nbSrc, editor);
    std::vector<Connection> connections;
    if (rapidxml::xml_node<>* content = element->first_node("content"))
        DeclarativeUI::UIBuilderUtils::ExpandArrayNodes(
            content, shared, "connect",
            [&](rapidxml::xml_node<>* connect) {
                Connection made;
                for (auto [field, attribute] : {std::pair{&made.src, "src"}, std::pair{&made.signal, "signal"},
                                                std::pair{&made.dest, "dest"}, std::pair{&made.slot, "slot"}})
                {
                    if (connect->first_attribute(attribute) == nullptr)
                        throw CException(std::string("connect: Attribute (") + attribute + ") required not defined",
                                         kSourcePanelFile, __LINE__);
                    *field = XMLUtils::GetExpandedAttribute(connect, attribute, shared, "", nullptr);
                }
                connections.push_back(std::move(made));
            },
            0);
    panel->CheckCellBlocks(name);
    panel->SetConnections(std::move(connections));
    panel->SetWidgetAttributes(element, style, shared);
    return panel;
}

SourcePanel::SourcePanel(const std::string& name, DeclarativeUI::SShared& shared,
                         const DeclarativeUI::ParametersAttributes& declared, std::uint8_t sourceIndex,
                         std::uint32_t nbDest, std::uint32_t nbSrc, std::string sourceEditorName)
    : Flex(name, juce::FlexBox::JustifyContent::flexStart, juce::FlexBox::AlignContent::flexStart,
           juce::FlexBox::AlignItems::flexStart, juce::FlexBox::Wrap::noWrap, juce::FlexBox::Direction::column, false,
           true),
      ModulationMatrixParamController(shared.mParamGenerator, this, declared, {}, nbDest, nbSrc),
      mListenerHelper(*this), mSourceIndex(sourceIndex), mSourceEditorName(std::move(sourceEditorName)), mShared(shared)
{
    SetAdaptToChildrenLength(true);
    SelectAdaptAxis();
    RequireParameter(name, kPresetLoading);
    RequireParameter(name, kDestNames);
    if (const DeclarativeUI::IParameterController* names = GetParamController(kDestNames))
        mDestNames = names->GetValueNames();
    // A row or a rebuild addresses every destination by its name: the two
    // lists must describe the same destinations.
    if (mDestNames.size() != nbDest)
        throw CException("[SourcePanel] " + name + ": dest-names has " + std::to_string(mDestNames.size()) +
                             " names for nb-dest " + std::to_string(nbDest),
                         kSourcePanelFile, __LINE__);
    mAmountListener =
        std::make_unique<AmountParamListener>(shared.mParamGenerator, AmountIdsOf(mSourceIndex),
                                              [this](unsigned dest, float value) { OnAmountChanged(dest, value); });
    mShowingWatcher = std::make_unique<ShowingWatcher>(*this);
}

SourcePanel::~SourcePanel()
{
    mShowingWatcher.reset();
    if (SourceEditorBase* editor = mSourceEditor.getComponent())
        if (editor->GetListener(mSourceIndex) == this)
            editor->SetListener(mSourceIndex, nullptr);
    mAmountListener.reset();
    // A panel being destroyed lays nothing out: its rows go with it, and the
    // view's drawing context may already be gone.
    SetLayoutReady(false);
    for (DestRow& row : mRows)
        DestroyRowWidgets(row);
    mRows.clear();
}

void SourcePanel::SetWidgetAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                      DeclarativeUI::SShared& shared)
{
    if (XMLUtils::GetBoolAttribute("allow-hiding-dests", element, style, shared, false))
    {
        mHiddenDests.assign(GetNbDest(), 0);
        RegisterSlot(
            "HideDest", DeclarativeUI::e_void_int_int,
            DeclarativeUI::SlotFunction<void(int, int)>([this](int dest, int hidden) { HideDest(dest, hidden); }));
    }
}

bool SourcePanel::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (name == "SetDestName")
        RegisterSlot(name, e_void_string_int,
                     SlotFunction<void(const std::string&, int)>(
                         [this](const std::string& text, int dest) { SetDestName(text, dest); }));
    else if (name == "SetSourceIndex")
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int source) { SetSourceIndex(source); }));
    else if (name == "ClearModulations")
        RegisterSlot(name, e_void_void, SlotFunction<void()>([this] { ClearModulations(); }));
    else
        return Flex::RegisterSlotImpl(name);
    return true;
}

// ---------------------------------------------------------------- lifecycle

void SourcePanel::UpdateAfterChildrenLoading()
{
    const std::string prefix = SmartComponent::GetName() + " Dest ";
    juce::Component* container = FindChild(prefix + "Container", false);
    mTemplateContainer = dynamic_cast<DeclarativeUI::SmartComponent*>(container);
    if (mTemplateContainer == nullptr)
        throw CException("[SourcePanel] No dest container found", kSourcePanelFile, __LINE__);
    mTemplateOnOff = RequiredChildOfType<IButton>(*mTemplateContainer, prefix + "OnOff",
                                                  "[SourcePanel] No dest on/off button found");
    mTemplateName = RequiredChildOfType<DeclarativeUI::SmartComponent>(*mTemplateContainer, prefix + "Name",
                                                                       "[SourcePanel] No dest label component found");
    mTemplateAmount =
        RequiredChildOfType<SoftBar>(*mTemplateContainer, prefix + "Amount", "[SourcePanel] No dest amount found");
    mTemplateMinRange = OptionalChildOfType<ISlider>(*mTemplateContainer, prefix + "MinRange");
    mTemplateMaxRange = OptionalChildOfType<ISlider>(*mTemplateContainer, prefix + "MaxRange");
    mTemplateClear =
        RequiredChildOfType<IButton>(*mTemplateContainer, prefix + "Clear", "[SourcePanel] No dest clear button found");
    mTemplateCurve = OptionalChildOfType<CurveSlopeSlider>(*mTemplateContainer, prefix + "Curve");
    mTemplateAmountRing = OptionalChildOfType<ISlider>(*mTemplateContainer, prefix + "AmountRing");
    mTemplateAmountText =
        OptionalChildOfType<DeclarativeUI::SmartComponent>(*mTemplateContainer, prefix + "AmountText");
    // A range clone keeps its value on its side of the other bound: its
    // composition must have the constrainer. Refused here, at build, rather
    // than when a parameter change or a drop makes the first row.
    for (auto [range, which] : {std::pair{mTemplateMinRange, "Min"}, std::pair{mTemplateMaxRange, "Max"}})
        if (range != nullptr && dynamic_cast<WithParamConstrainer*>(range) == nullptr)
            throw CException(std::string("[SourcePanel] ") + which +
                                 " Range Slider requires constrainer feature. (component: " + range->GetName() + ")",
                             kSourcePanelFile, __LINE__);
    mTemplateContainer->setVisible(false);
    PerformLayout();
}

void SourcePanel::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    static const std::string kContext = "source-panel";
    static const std::string kDetail = "Should be based on a Source Editor.";
    DeclarativeUI::SmartComponent* found =
        DeclarativeUI::GetRequiredComponent(shared, mSourceEditorName, kContext, kDetail);
    auto* editor = dynamic_cast<SourceEditorBase*>(found);
    if (editor == nullptr)
        throw CException("[" + kContext + "] Mandatory component " + mSourceEditorName + " has wrong type. " + kDetail,
                         kSourcePanelFile, __LINE__);
    // Rows are wired as they come, long after the build: a connection to a
    // component the build does not know fails here, not in a later row.
    for (const Connection& connection : mConnections)
    {
        if (mTemplateContainer == nullptr || mTemplateContainer->FindChild(connection.src, true) == nullptr)
            shared.GetSender(connection.src);
        if (mTemplateContainer == nullptr || mTemplateContainer->FindChild(connection.dest, true) == nullptr)
            shared.GetReceiver(connection.dest);
    }
    editor->SetListener(mSourceIndex, this);
    mSourceEditor = editor;
    Flex::InitAfterAllGUILoaded(shared);
}

void SourcePanel::LayoutChildren()
{
    if (mTemplateContainer == nullptr)
    {
        Flex::LayoutChildren();
        return;
    }
    mTemplateContainer->setVisible(true);
    Flex::LayoutChildren();
    mTemplateContainer->setVisible(false);
}

void SourcePanel::ShowingStateChanged(bool showing)
{
    if (showing)
        RebuildRows();
}

void SourcePanel::ShowingWatcher::Check()
{
    const bool showing = mPanel.isShowing();
    if (showing == mShowing)
        return;
    mShowing = showing;
    mPanel.ShowingStateChanged(showing);
}

// ---------------------------------------------------------------- rows

std::vector<unsigned> SourcePanel::AmountIdsOf(std::uint8_t source) const
{
    std::vector<unsigned> ids;
    ids.reserve(GetNbDest());
    for (std::uint32_t d = 0; d < GetNbDest(); ++d)
        ids.push_back(static_cast<unsigned>(GetCellParamId(kFirstAmount, source, d)));
    return ids;
}

bool SourcePanel::IsHidden(std::uint32_t dest) const
{
    return !mHiddenDests.empty() && dest < mHiddenDests.size() && mHiddenDests[dest] != 0;
}

SourcePanel::DestRow* SourcePanel::RowOf(std::uint32_t dest)
{
    for (DestRow& row : mRows)
        if (row.destIndex == dest)
            return &row;
    return nullptr;
}

void SourcePanel::AddDestRow(std::uint32_t dest, bool skipIfListed)
{
    if (IsHidden(dest) || mTemplateContainer == nullptr)
        return;
    DestRow row;
    row.destIndex = dest;
    row.amountParamId = GetCellParamId(kFirstAmount, mSourceIndex, dest);
    row.activatedParamId = GetCellParamId(kFirstActivated, mSourceIndex, dest);
    row.curveParamId = GetCellParamId(kFirstCurve, mSourceIndex, dest);
    row.minRangeParamId = GetCellParamId(kFirstMinRange, mSourceIndex, dest);
    row.maxRangeParamId = GetCellParamId(kFirstMaxRange, mSourceIndex, dest);
    if (skipIfListed && std::any_of(mRows.begin(), mRows.end(),
                                    [&](const DestRow& listed) { return listed.amountParamId == row.amountParamId; }))
        return;
    row.destName = dest < mDestNames.size() ? mDestNames[dest] : std::string();
    CreateRowWidgets(row, *this, *mTemplateContainer);
    if (row.onOffButton != nullptr)
    {
        row.onOffButton->UpdateViewFromModel(0);
        row.onOffButton->InitAfterAllGUILoaded(mShared);
    }
    mRows.push_back(row);
}

void SourcePanel::DestroyRowWidgets(DestRow& row)
{
    if (row.container == nullptr)
        return;
    // Hidden first, the row leaves without asking the window system whether
    // it showed; the rows left are laid out once.
    LayoutHold hold(*this);
    ForgetChildEntry(row.container);
    row.container->setVisible(false);
    removeChildComponent(row.container);
    const auto owned = std::find_if(mRowContainers.begin(), mRowContainers.end(),
                                    [&](const auto& container) { return container.get() == row.container; });
    row.container = nullptr;
    if (owned != mRowContainers.end())
        mRowContainers.erase(owned);
}

void SourcePanel::RemoveDestRow(std::uint32_t dest)
{
    if (IsHidden(dest))
        return;
    const auto found =
        std::find_if(mRows.begin(), mRows.end(), [dest](const DestRow& row) { return row.destIndex == dest; });
    if (found == mRows.end())
        return;
    DestroyRowWidgets(*found);
    mRows.erase(found);
}

void SourcePanel::RebuildRows()
{
    if (!isShowing())
        return;
    // The rows are made and placed apart from the window and enter it once
    // placed: a component moved or removed on screen asks the window system
    // whether its window shows, once per component. The templates' looks are
    // read once for all the rows.
    struct Staging
    {
        explicit Staging(SourcePanel& panel) : mPanel(panel)
        {
            mPanel.mKeepLooks = true;
            mPanel.mStaging = true;
        }
        ~Staging()
        {
            mPanel.mKeepLooks = false;
            mPanel.mLooks.clear();
            mPanel.mStaging = false;
            for (DeclarativeUI::SmartComponent* row : mPanel.mStagedRows)
                mPanel.addAndMakeVisible(row);
            mPanel.mStagedRows.clear();
        }
        Staging(const Staging&) = delete;
        Staging& operator=(const Staging&) = delete;
        SourcePanel& mPanel;
    } staging(*this);
    // Rows going and coming are laid out once, after the last.
    LayoutHold hold(*this);
    for (DestRow& row : mRows)
        DestroyRowWidgets(row);
    mRows.clear();
    for (std::uint32_t d = 0; d < mDestNames.size() && d < GetNbDest(); ++d)
        if (mAmountListener->ValueOf(d) != SourceEditorBase::kNoModulation)
            AddDestRow(d, false);
    PerformLayout();
}

void SourcePanel::SourceDropped(int dest)
{
    if (dest < 0)
        return;
    AddDestRow(static_cast<std::uint32_t>(dest), true);
    PerformLayout();
}

void SourcePanel::EditorClosed()
{
    std::vector<std::uint32_t> unused;
    for (const DestRow& row : mRows)
        if (mAmountListener->ValueOf(row.destIndex) == SourceEditorBase::kNoModulation)
            unused.push_back(row.destIndex);
    // The rows left are laid out once, after the last removal.
    LayoutHold hold(*this);
    for (std::uint32_t dest : unused)
        RemoveDestRow(dest);
}

void SourcePanel::PresetLoadingChanged(bool loading)
{
    if (!loading)
        RebuildRows();
}

void SourcePanel::handleMessage(const juce::Message& message)
{
    if (const auto* remove = dynamic_cast<const RemoveDestMessage*>(&message))
        if (remove->mDest >= 0)
            RemoveDestRow(static_cast<std::uint32_t>(remove->mDest));
}

IUndoSystem* SourcePanel::Undo() const
{
    if (auto* builder = dynamic_cast<DeclarativeUI::UIBuilder*>(mShared.mParamGenerator))
        if (builder->GetPresetManager() != nullptr)
            return builder->GetPresetManager()->GetUndoSystem();
    return nullptr;
}

std::string SourcePanel::AmountText(float normalised)
{
    return SoftKnob::SignedPercentText(normalised);
}

void SourcePanel::OnAmountChanged(unsigned dest, float value)
{
    if (DestRow* listed = RowOf(dest))
    {
        if (listed->amountText != nullptr)
            listed->amountText->SetText(AmountText(value));
        return;
    }
    if (value == SourceEditorBase::kNoModulation)
        return;
    SourceDropped(static_cast<int>(dest));
    if (IUndoSystem* undo = Undo())
    {
        juce::Component::SafePointer<SourcePanel> self(this);
        undo->AddChange(
            [self, dest] {
                if (self != nullptr)
                    self->SourceDropped(static_cast<int>(dest));
                return true;
            },
            [self, dest] {
                if (self != nullptr)
                    self->RemoveDestRow(dest);
                return true;
            },
            "");
    }
}

void SourcePanel::ResetAmount(std::int32_t amountParamId)
{
    if (amountParamId == -1)
        return;
    SetParamId(kCellAccess, static_cast<unsigned>(amountParamId), true);
    SetParamValue(kCellAccess, SourceEditorBase::kNoModulation);
}

void SourcePanel::OnClearButtonClicked(DestRow& row)
{
    const std::uint32_t dest = row.destIndex;
    ResetAmount(row.amountParamId);
    postMessage(new RemoveDestMessage(static_cast<std::int32_t>(dest)));
    if (IUndoSystem* undo = Undo())
    {
        juce::Component::SafePointer<SourcePanel> self(this);
        undo->AddChange(
            [self, dest] {
                if (self != nullptr)
                    self->RemoveDestRow(dest);
                return true;
            },
            [] { return true; }, "Removed modulation assignation");
    }
}

// ---------------------------------------------------------------- slots

void SourcePanel::SetSourceIndex(int source)
{
    const auto next = static_cast<std::uint8_t>(source & 0xFF);
    if (SourceEditorBase* editor = mSourceEditor.getComponent())
    {
        // The new registration first: an index the editor does not have
        // leaves the panel registered for the source it shows.
        try
        {
            editor->SetListener(next, this);
        }
        catch (const CException& error)
        {
            CLog::LogParts("gui", CLog::kError, "[SourcePanel] SetSourceIndex: ", error.what());
            return;
        }
        if (next != mSourceIndex && editor->GetListener(mSourceIndex) == this)
            editor->SetListener(mSourceIndex, nullptr);
    }
    mSourceIndex = next;
    const std::vector<unsigned> ids = AmountIdsOf(mSourceIndex);
    for (std::size_t d = 0; d < ids.size(); ++d)
        mAmountListener->SetParamId(d, ids[d], true);
    RebuildRows();
}

void SourcePanel::ClearModulations()
{
    IUndoSystem* undo = Undo();
    if (undo != nullptr)
        undo->BeginTransaction("Clear all modulations", true);
    for (const DestRow& row : mRows)
        ResetAmount(row.amountParamId);
    RebuildRows();
    if (undo != nullptr)
    {
        juce::Component::SafePointer<SourcePanel> self(this);
        undo->AddChange(
            [self] {
                if (self != nullptr)
                    self->RebuildRows();
                return true;
            },
            [] { return true; }, "");
        undo->EndTransaction(false);
    }
}

void SourcePanel::SetDestName(const std::string& name, int dest)
{
    if (dest < 0 || static_cast<std::size_t>(dest) >= mDestNames.size())
    {
        CLog::LogParts("gui", CLog::kError, "[SourcePanel] Slot SetDestName used with an invalid index ", dest);
        return;
    }
    mDestNames[static_cast<std::size_t>(dest)] = name;
    if (DestRow* row = RowOf(static_cast<std::uint32_t>(dest)))
        if (row->nameLabel != nullptr)
        {
            row->nameLabel->SetText(name);
            repaint();
        }
}

void SourcePanel::HideDest(int dest, int hidden)
{
    if (dest < 0 || static_cast<std::size_t>(dest) >= mHiddenDests.size())
    {
        CLog::LogParts("gui", CLog::kError, "[SourcePanel] Slot HideDest used with an invalid index ", dest);
        return;
    }
    mHiddenDests[static_cast<std::size_t>(dest)] = static_cast<std::uint8_t>(hidden & 0xFF);
}

// ---------------------------------------------------------------- cloning

DeclarativeUI::SmartComponent* SourcePanel::RowOrBuilt(const DestRow& row, const std::string& name)
{
    if (mTemplateContainer->FindChild(name, true) != nullptr)
        return dynamic_cast<DeclarativeUI::SmartComponent*>(row.container->FindChild(name + row.destName, true));
    return nullptr;
}

void SourcePanel::ConnectRow(const DestRow& row)
{
    for (const Connection& connection : mConnections)
    {
        try
        {
            DeclarativeUI::Signals* sender = RowOrBuilt(row, connection.src);
            if (sender == nullptr)
                sender = mShared.GetSender(connection.src);
            DeclarativeUI::Slots* receiver = RowOrBuilt(row, connection.dest);
            if (receiver == nullptr)
                receiver = mShared.GetReceiver(connection.dest);
            DeclarativeUI::SignalConnector connector(*sender, *receiver);
            if (!connector.IsConnected(connection.signal, connection.slot))
                connector.Connect(connection.signal, connection.slot);
        }
        catch (const CException& error)
        {
            // A row is made from a parameter change or a drop: never throw there.
            CLog::LogParts("gui", CLog::kError, "[SourcePanel] ", SmartComponent::GetName(), ": ", error.what());
        }
    }
}

void SourcePanel::Settle(DeclarativeUI::SmartComponent& parent, std::unique_ptr<DeclarativeUI::SmartComponent> clone,
                         DeclarativeUI::SmartComponent& tmpl)
{
    if (clone->getWidth() < 1 || clone->getHeight() < 1)
        clone->setBounds(tmpl.getBounds());
    // The template's look, matched by attribute name; not its place or visibility.
    using DeclarativeUI::AttributesMap;
    using DeclarativeUI::AttributeValue;
    static const std::set<std::string> kPlace = {"x", "y", "w", "h", "visible", "type"};
    const AttributesMap& into = clone->GetAttributesMap();
    const auto kept = mKeepLooks ? mLooks.find(&tmpl) : mLooks.end();
    Look read;
    const Look* look = kept != mLooks.end() && kept->second.mInto == &into ? &kept->second : nullptr;
    if (look == nullptr)
    {
        read.mInto = &into;
        tmpl.GetAttributesMap().ForEachEntry([&](const std::string& name, const AttributesMap::Entry& entry) {
            if (kPlace.count(name) != 0 || !entry.mGetter)
                return;
            try
            {
                const AttributesMap::Entry& target = into.FindAttribute(name);
                if (!target.mSetter)
                    return;
                // A value a new clone already has is not given again: a look
                // setter may parse, evaluate or load what it is given. The
                // clones of one template are made alike, so the first tells.
                AttributeValue value = entry.mGetter(tmpl);
                if (!target.mGetter || target.mGetter(*clone) != value)
                    read.mValues.emplace_back(&target, std::move(value));
            }
            catch (const std::out_of_range&)
            {
                // The clone's class has no attribute of that name.
            }
        });
        look = mKeepLooks ? &(mLooks[&tmpl] = std::move(read)) : &read;
    }
    for (const auto& [target, value] : look->mValues)
        target->mSetter(*clone, value);
    if (const ComponentFXStack* effects = tmpl.GetFXStack())
        ComponentFXStack::CopyTo(*effects, *clone);
    clone->setVisible(true);
    DeclarativeUI::SmartComponent* raw = clone.get();
    if (&parent == this && mStaging)
        mStagedRows.push_back(raw);
    else
        parent.addAndMakeVisible(raw);
    if (&parent == this)
        mRowContainers.push_back(std::move(clone));
    else
        parent.AdoptChild(std::move(clone));
    parent.AddChildEntry(raw);
}

ISlider* SourcePanel::CloneSlider(DeclarativeUI::SmartComponent& parent, ISlider& tmpl, const std::string& name,
                                  const std::vector<std::int32_t>& ids)
{
    std::vector<unsigned> paramIds;
    for (std::int32_t id : ids)
        paramIds.push_back(static_cast<unsigned>(id));
    const ISliderAttribute settings = static_cast<const ISliderAttribute&>(tmpl);
    std::unique_ptr<ISlider> made = CreateSliderFromNames(tmpl.GetSliderViewName(), tmpl.GetSliderTypeName(), settings,
                                                          name, mShared.mParamGenerator, paramIds);
    if (made == nullptr)
        throw CException("[SourcePanel] Cannot clone slider " + tmpl.GetName(), kSourcePanelFile, __LINE__);
    ISlider* raw = made.get();
    Settle(parent, std::move(made), tmpl);
    return raw;
}

DeclarativeUI::SmartComponent* SourcePanel::CreateRowWidgets(DestRow& row, DeclarativeUI::SmartComponent& parent,
                                                             DeclarativeUI::SmartComponent& tmpl)
{
    const std::string name = tmpl.GetName() + row.destName;
    auto cloneChildren = [&](DeclarativeUI::SmartComponent& into) {
        for (const DeclarativeUI::SmartComponent::ChildEntry& entry : tmpl.GetChildEntries())
            if (auto* child = dynamic_cast<DeclarativeUI::SmartComponent*>(entry.mComponent))
                CreateRowWidgets(row, into, *child);
    };
    if (&tmpl == mTemplateContainer)
    {
        auto made = std::make_unique<DeclarativeUI::SmartComponent>(name);
        DeclarativeUI::SmartComponent* raw = made.get();
        Settle(parent, std::move(made), tmpl);
        row.container = raw;
        cloneChildren(*raw);
        ConnectRow(row);
        raw->UpdateAfterChildrenLoading();
        return raw;
    }
    if (&tmpl == mTemplateClear || &tmpl == mTemplateOnOff)
    {
        const bool clear = &tmpl == mTemplateClear;
        std::vector<unsigned> ids;
        if (!clear)
            ids.push_back(static_cast<unsigned>(row.activatedParamId));
        auto made = std::make_unique<IButton>(name, clear ? nullptr : mShared.mParamGenerator, ids);
        IButton* raw = made.get();
        Settle(parent, std::move(made), tmpl);
        if (clear)
        {
            row.clearButton = raw;
            raw->AddListener(&mListenerHelper);
        }
        else
            row.onOffButton = raw;
        raw->UpdateAfterChildrenLoading();
        return raw;
    }
    if (&tmpl == mTemplateName)
    {
        auto made = std::make_unique<DeclarativeUI::SmartComponent>(name);
        DeclarativeUI::SmartComponent* raw = made.get();
        Settle(parent, std::move(made), tmpl);
        row.nameLabel = raw;
        raw->SetText(row.destName);
        raw->UpdateAfterChildrenLoading();
        return raw;
    }
    if (&tmpl == mTemplateAmount)
    {
        ISlider* made = CloneSlider(parent, *mTemplateAmount, name, {row.amountParamId});
        row.amountSlider = made;
        made->AddListener(&mListenerHelper);
        made->UpdateAfterChildrenLoading();
        return made;
    }
    if (mTemplateAmountRing != nullptr && &tmpl == mTemplateAmountRing)
    {
        ISlider* made = CloneSlider(parent, *mTemplateAmountRing, name, {row.amountParamId});
        row.amountRing = made;
        made->UpdateAfterChildrenLoading();
        return made;
    }
    if (mTemplateAmountText != nullptr && &tmpl == mTemplateAmountText)
    {
        auto made = std::make_unique<DeclarativeUI::SmartComponent>(name);
        DeclarativeUI::SmartComponent* raw = made.get();
        Settle(parent, std::move(made), tmpl);
        row.amountText = raw;
        raw->SetText(AmountText(mAmountListener->ValueOf(row.destIndex)));
        raw->UpdateAfterChildrenLoading();
        return raw;
    }
    if (mTemplateCurve != nullptr && &tmpl == mTemplateCurve)
    {
        ISlider* made = CloneSlider(parent, *mTemplateCurve, name, {row.curveParamId});
        made->UpdateAfterChildrenLoading();
        return made;
    }
    if ((mTemplateMinRange != nullptr && &tmpl == mTemplateMinRange) ||
        (mTemplateMaxRange != nullptr && &tmpl == mTemplateMaxRange))
    {
        const bool min = &tmpl == mTemplateMinRange;
        ISlider* made = CloneSlider(parent, static_cast<ISlider&>(tmpl), name,
                                    min ? std::vector<std::int32_t>{row.minRangeParamId, row.maxRangeParamId}
                                        : std::vector<std::int32_t>{row.maxRangeParamId, row.minRangeParamId});
        if (auto* constrained = dynamic_cast<WithParamConstrainer*>(made))
        {
            if (min)
                constrained->SetConstrainUpperParamIdx(1);
            else
                constrained->SetConstrainLowerParamIdx(1);
        }
        made->UpdateViewFromModel(0);
        made->UpdateViewFromModel(1);
        made->UpdateAfterChildrenLoading();
        return made;
    }
    auto made = std::make_unique<DeclarativeUI::SmartComponent>(name);
    DeclarativeUI::SmartComponent* raw = made.get();
    Settle(parent, std::move(made), tmpl);
    cloneChildren(*raw);
    return raw;
}

// ---------------------------------------------------------------- helpers

void SourcePanel::ListenerHelper::OnClick(DeclarativeUI::SmartComponent* component)
{
    for (DestRow& row : mPanel.mRows)
        if (row.clearButton != nullptr && static_cast<DeclarativeUI::SmartComponent*>(row.clearButton) == component)
        {
            mPanel.OnClearButtonClicked(row);
            return;
        }
}

const SourcePanel::DestRow*
SourcePanel::ListenerHelper::RowOfAmount(const DeclarativeUI::SmartComponent* component) const
{
    for (const DestRow& row : mPanel.mRows)
        if (row.amountSlider != nullptr && static_cast<DeclarativeUI::SmartComponent*>(row.amountSlider) == component)
            return &row;
    return nullptr;
}

void SourcePanel::ListenerHelper::OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    SourceEditorBase* editor = mPanel.GetSourceEditor();
    if (const DestRow* row = RowOfAmount(component); row != nullptr && editor != nullptr)
        editor->HighlightDestinationsOf(row->destIndex, mPanel.mSourceIndex, row->amountParamId);
}

void SourcePanel::ListenerHelper::OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    SourceEditorBase* editor = mPanel.GetSourceEditor();
    if (const DestRow* row = RowOfAmount(component); row != nullptr && editor != nullptr)
        editor->ClearDestinationsOf(row->destIndex);
}

SourcePanel::AmountParamListener::AmountParamListener(DeclarativeUI::IParameterControllerGenerator* generator,
                                                      const std::vector<unsigned>& ids,
                                                      std::function<void(unsigned, float)> onChange)
    : IViewControlled(generator, ids, nullptr, 0), mOnChange(std::move(onChange))
{
}

float SourcePanel::AmountParamListener::ValueOf(std::size_t dest) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(dest);
    return controller != nullptr ? controller->GetNormalizedValue() : SourceEditorBase::kNoModulation;
}

void SourcePanel::AmountParamListener::UpdateViewFromModel(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= GetParamCount())
        return;
    mOnChange(static_cast<unsigned>(index), ValueOf(static_cast<std::size_t>(index)));
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
