#include "controller/gui/LayerPartsOrganizer.h"

#include "controller/gui/NamedParams.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
namespace
{
/** The named child found in the tables below `parent`, else CException. */
template <class T>
T* RequireChild(DeclarativeUI::SmartComponent& parent, const std::string& name)
{
    juce::Component* found = parent.FindChild(name, true);
    if (found == nullptr)
        throw CException("[SmartComponent] Mandatory child " + name + " not found", "LayerPartsOrganizer", __LINE__);
    T* typed = dynamic_cast<T*>(found);
    if (typed == nullptr)
        throw CException("[SmartComponent] Mandatory child " + name + " was found but didn't have the expected type",
                         "LayerPartsOrganizer", __LINE__);
    return typed;
}
} // namespace

bool IsValidPartOrder(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() != 4)
        return false;
    std::array<bool, 4> seen{};
    for (const std::uint8_t part : bytes)
    {
        if (part > 3 || seen[part])
            return false;
        seen[part] = true;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The places

LayerPartPlaceholder::~LayerPartPlaceholder() = default;

bool LayerPartPlaceholder::isInterestedInDragSource(const SourceDetails& details)
{
    return mOrganizer != nullptr &&
           details.description.toString().toStdString() == mOrganizer->SmartComponent::GetName();
}

void LayerPartPlaceholder::itemDragEnter(const SourceDetails& /*details*/)
{
    if (mOrganizer != nullptr)
        mOrganizer->PreviewMove(this);
    repaint();
}

void LayerPartPlaceholder::itemDragExit(const SourceDetails& /*details*/)
{
    if (mOrganizer != nullptr)
        mOrganizer->RestoreCurrentOrder(this);
    repaint();
}

void LayerPartPlaceholder::itemDropped(const SourceDetails& /*details*/)
{
    if (mOrganizer != nullptr)
        mOrganizer->CommitWorkingOrder(this);
}

// ---------------------------------------------------------------------------
// The organiser

const std::vector<std::string>& LayerPartsOrganizer::ExpectedParams()
{
    static const std::vector<std::string> names = {"layer-part-organization", "multisample1-routing",
                                                   "multisample2-routing", "synth1-routing", "synth2-routing"};
    return names;
}

const std::array<const char*, 4>& LayerPartsOrganizer::PlaceNames()
{
    static const std::array<const char*, 4> names = {" A1 Placeholder", " A2 Placeholder", " B1 Placeholder",
                                                     " B2 Placeholder"};
    return names;
}

const std::array<const char*, 4>& LayerPartsOrganizer::PartNames()
{
    static const std::array<const char*, 4> names = {" MultiSample 1", " MultiSample 2", " Synth 1", " Synth 2"};
    return names;
}

std::unique_ptr<LayerPartsOrganizer> LayerPartsOrganizer::CreateFromXml(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = ReadNamedParams(element, name, shared, ExpectedParams());
    auto organizer = std::make_unique<LayerPartsOrganizer>(name, shared.mParamGenerator, ids);
    RequireParameter(*organizer, name, 0, true);
    const DeclarativeUI::IParameterController* order = organizer->GetParamController(0);
    if (!order->IsData())
        throw CException("LayerPartsOrganizer : parameter should be a data.", "LayerPartsOrganizer", __LINE__);
    if (order->GetDataSize() != 4)
        throw CException("LayerPartsOrganizer : wrong data size. Should be 4 bytes.", "LayerPartsOrganizer", __LINE__);
    for (std::size_t i = 1; i < ids.size(); ++i)
    {
        const DeclarativeUI::IParameterController* routing = organizer->GetParamController(i);
        if (routing != nullptr && routing->GetNbDiscreteValues() != 4)
            throw CException("LayerPartsOrganizer : wrong discrete value nb for part size.", "LayerPartsOrganizer",
                             __LINE__);
    }
    return organizer;
}

LayerPartsOrganizer::LayerPartsOrganizer(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<unsigned>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), ISmartComponentListener(name)
{
    mWorkingOrder.reserve(4);
}

LayerPartsOrganizer::~LayerPartsOrganizer()
{
    for (juce::Component* icon : mDragIcons)
        if (icon != nullptr)
        {
            icon->removeMouseListener(&mIconMouse);
            if (auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(icon))
                smart->RemoveListener(this);
        }
    // The panels sit in the places: the places forget them before either goes.
    // A drag still under way ends only in the toolkit's container part, after
    // this organiser's members are gone, and tells the place it is over: the
    // places forget the organiser too.
    for (LayerPartPlaceholder* place : mPlaceholders)
        if (place != nullptr)
        {
            place->ClearChildEntries();
            place->SetOrganizer(nullptr);
        }
}

void LayerPartsOrganizer::UpdateAfterChildrenLoading()
{
    const std::string name = SmartComponent::GetName();
    for (std::size_t k = 0; k < 4; ++k)
    {
        LayerPartPlaceholder* place = RequireChild<LayerPartPlaceholder>(*this, name + PlaceNames()[k]);
        mPlaceholders[k] = place;
        place->SetOrganizer(this);
        const std::string panelName = name + PartNames()[k];
        mPanels[k] = RequireChild<juce::Component>(*this, panelName);
        if (juce::Component* icon = FindChild(panelName + " Drag Icon", true))
        {
            mDragIcons[k] = icon;
            if (auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(icon))
                smart->AddListener(this);
            icon->addMouseListener(&mIconMouse, false);
            icon->setMouseCursor(juce::MouseCursor::DraggingHandCursor);
        }
    }
    ApplyOrder(mCurrentOrder);
}

void LayerPartsOrganizer::ApplyOrder(const LayerPartOrder& order)
{
    ApplyOrder(std::vector<std::uint8_t>(order.begin(), order.end()));
}

void LayerPartsOrganizer::ApplyOrder(const std::vector<std::uint8_t>& order)
{
    if (std::any_of(mPanels.begin(), mPanels.end(), [](const juce::Component* panel) { return panel == nullptr; }) ||
        std::any_of(mPlaceholders.begin(), mPlaceholders.end(), [](const auto* place) { return place == nullptr; }) ||
        order.size() != 4)
        return;
    for (std::size_t k = 0; k < 4; ++k)
    {
        juce::Component* panel = mPanels[order[k]];
        LayerPartPlaceholder* place = mPlaceholders[k];
        for (juce::Component* parent = panel->getParentComponent(); parent != nullptr;
             parent = parent->getParentComponent())
            if (auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(parent))
            {
                smart->ForgetChildEntry(panel);
                break;
            }
        if (juce::Component* parent = panel->getParentComponent())
            parent->removeChildComponent(panel);
        panel->setVisible(true);
        place->addAndMakeVisible(panel);
        panel->setBounds(place->getLocalBounds());
        place->AddChildEntry(panel);
    }
}

int LayerPartsOrganizer::PlaceOf(const LayerPartPlaceholder* placeholder) const
{
    for (std::size_t k = 0; k < 4; ++k)
        if (placeholder != nullptr && mPlaceholders[k] == placeholder)
            return static_cast<int>(k);
    return -1;
}

void LayerPartsOrganizer::PreviewMove(LayerPartPlaceholder* placeholder)
{
    const int place = PlaceOf(placeholder);
    if (place < 0)
        return;
    const auto dragged = static_cast<std::uint8_t>(mDraggedPart);
    const auto found = std::find(mWorkingOrder.begin(), mWorkingOrder.end(), dragged);
    if (found != mWorkingOrder.end())
        mWorkingOrder.erase(found);
    mWorkingOrder.insert(mWorkingOrder.begin() +
                             std::min<std::ptrdiff_t>(place, static_cast<std::ptrdiff_t>(mWorkingOrder.size())),
                         dragged);
    ApplyOrder(mWorkingOrder);
}

void LayerPartsOrganizer::RestoreCurrentOrder(LayerPartPlaceholder* placeholder)
{
    if (PlaceOf(placeholder) < 0)
        return;
    mWorkingOrder.assign(mCurrentOrder.begin(), mCurrentOrder.end());
    ApplyOrder(mCurrentOrder);
}

void LayerPartsOrganizer::CommitWorkingOrder(LayerPartPlaceholder* placeholder)
{
    if (PlaceOf(placeholder) < 0 || !IsValidPartOrder(mWorkingOrder))
        return;
    if (DeclarativeUI::IParameterController* order = GetParamController(0))
        order->SetData(mWorkingOrder.data(), mWorkingOrder.size());
    UpdateViewFromModel(0);
}

void LayerPartsOrganizer::BeginDragOfPart(int part, juce::Point<int> pressInPanel)
{
    if (part < 0 || part > 3)
        return;
    mDraggedPart = part;
    mWorkingOrder.assign(mCurrentOrder.begin(), mCurrentOrder.end());
    mDragImageOffset = -pressInPanel;
}

void LayerPartsOrganizer::UpdateViewFromModel(int index)
{
    if (index != 0)
        return;
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    const std::vector<std::uint8_t> bytes = controller->GetData();
    if (static_cast<int>(bytes.size()) != controller->GetDataSize() || !IsValidPartOrder(bytes))
        return;
    std::copy(bytes.begin(), bytes.end(), mCurrentOrder.begin());
    mWorkingOrder.assign(bytes.begin(), bytes.end());
    ApplyOrder(mCurrentOrder);
    for (std::size_t k = 0; k < 4; ++k)
    {
        const std::size_t entry = mCurrentOrder[k] + 1u;
        DeclarativeUI::IParameterController* routing = GetParamController(entry);
        if (routing == nullptr)
            continue;
        // Place k as the value index k of four (no view notification: the
        // routing parameters have no view here).
        const float value = static_cast<float>(k) / 3.0f;
        routing->BeginEdit();
        routing->PerformEdit(value);
        routing->EndEdit();
    }
}

void LayerPartsOrganizer::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    ForgetDragIcons();
}

void LayerPartsOrganizer::ForgetDragIcons()
{
    for (juce::Component*& icon : mDragIcons)
    {
        if (icon != nullptr)
            icon->removeMouseListener(&mIconMouse);
        icon = nullptr;
    }
}

int LayerPartsOrganizer::DragIconIndex(const juce::Component* component) const
{
    for (std::size_t k = 0; k < 4; ++k)
        if (component != nullptr && mDragIcons[k] == component)
            return static_cast<int>(k);
    return -1;
}

void LayerPartsOrganizer::OnIconDown(const juce::MouseEvent& event)
{
    const int part = DragIconIndex(event.eventComponent);
    if (part < 0 || mPanels[static_cast<std::size_t>(part)] == nullptr)
        return;
    BeginDragOfPart(part, event.getEventRelativeTo(mPanels[static_cast<std::size_t>(part)]).getPosition());
}

void LayerPartsOrganizer::OnIconDrag(const juce::MouseEvent& event)
{
    if (isDragAndDropActive())
        return;
    const int part = DragIconIndex(event.eventComponent);
    if (part < 0 || part != mDraggedPart)
        return;
    juce::Component* panel = mPanels[static_cast<std::size_t>(part)];
    const juce::Image snapshot = panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f);
    startDragging(juce::var(juce::String(SmartComponent::GetName())), mDragIcons[static_cast<std::size_t>(part)],
                  juce::ScaledImage(snapshot), false, &mDragImageOffset);
}

void LayerPartsOrganizer::dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& /*details*/)
{
    for (LayerPartPlaceholder* place : mPlaceholders)
        if (place != nullptr)
            place->setInterceptsMouseClicks(true, true);
    for (juce::Component* panel : mPanels)
        if (panel != nullptr)
            panel->setInterceptsMouseClicks(false, false);
}

void LayerPartsOrganizer::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& /*details*/)
{
    for (LayerPartPlaceholder* place : mPlaceholders)
        if (place != nullptr)
            place->setInterceptsMouseClicks(false, true);
    for (juce::Component* panel : mPanels)
        if (panel != nullptr)
            panel->setInterceptsMouseClicks(false, true);
}

void LayerPartsOrganizer::IconMouse::mouseDown(const juce::MouseEvent& event)
{
    mOwner.OnIconDown(event);
}

void LayerPartsOrganizer::IconMouse::mouseDrag(const juce::MouseEvent& event)
{
    mOwner.OnIconDrag(event);
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
