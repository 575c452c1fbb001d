#include "widgets/cables/CableManager.h"

#include "NumberText.h"
#include "widgets/cables/CableInput.h"
#include "widgets/cables/CableOutput.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "LogLocation.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const rapidxml::xml_attribute<>* RequiredBayAttribute(const rapidxml::xml_node<>* element, const char* name)
{
    const auto* attribute = element->first_attribute(name);
    XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, name);
    return attribute;
}

double BayFloatAttribute(const rapidxml::xml_node<>* element, const char* name, double defaultValue)
{
    const auto* attribute = element->first_attribute(name);
    return attribute != nullptr ? static_cast<double>(Quilvane::StringToFloat(attribute->value())) : defaultValue;
}

/** The pieces of a display order ("0_2_1") as integers (leading digits). */
std::vector<long> DisplayOrderPieces(const std::string& order, std::size_t limit, const std::string& name,
                                     const char* context)
{
    std::vector<std::string> pieces;
    stlutils::Split(order, pieces, "_", true);
    if (pieces.size() > limit)
        throw CException("display-order " + order + " attribute on component " + name +
                             " not well formed (idxVstX_idxVstY_...)",
                         context, __LINE__);
    std::vector<long> indexes;
    for (const std::string& piece : pieces)
        indexes.push_back(std::stol(piece));
    return indexes;
}

std::string DisplayOrderError(const std::string& order, const std::string& name, const char* what, long index)
{
    return "display-order " + order + " attribute on component " + name + " out of order for " + what +
           std::to_string(static_cast<std::uint32_t>(index));
}
} // namespace

CableManager::CableManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           DeclarativeUI::IUIPresetManager* presets, const std::vector<unsigned>& paramIds,
                           int inputCount, int outputCount, int noneIndex, const CablePhysics& physics)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), IViewControlled(generator, paramIds, this, 0),
      mParamIds(paramIds), mInputCount(inputCount), mOutputCount(outputCount), mNoneIndex(noneIndex),
      mGrabbedValue(noneIndex), mPhysics(physics), mDragCable("Current Cable", mPhysics, 0, 0, 0, 0), mPresets(presets),
      mClock([] { return static_cast<std::int32_t>(juce::Time::getMillisecondCounter()); }),
      mMenuRunner([](const juce::PopupMenu& menu, juce::Component& jack) {
          juce::PopupMenu shown(menu);
          return shown.showMenu(juce::PopupMenu::Options().withTargetComponent(&jack));
      })
{
    if (static_cast<int>(paramIds.size()) != inputCount)
        QUILVANE_THROW("Cable Manager - The number of cable inputs does not match the number of parameters");
    for (std::size_t i = 0; i < paramIds.size(); ++i)
    {
        const DeclarativeUI::IParameterController* controller = GetParamController(i);
        if (controller == nullptr || controller->GetNbDiscreteValues() <= 0)
            QUILVANE_THROW("IViewControlled - The parameter " + std::to_string(paramIds[i]) + "(attached to " + name +
                           ") should be discrete but isn't, maybe you forgot to assign an item list for this "
                           "parameter.");
    }
    addChildComponent(mDragCable.GetView());
    mDragCable.mSolid = true;
    RegisterSignal("ComponentDraggedY", DeclarativeUI::e_void_int,
                   static_cast<DeclarativeUI::SignalOf<void(int)>*>(&mDraggedY));
    const auto registerFlag = [this](const std::string& slot, bool inputs, bool wholeSubMenu) {
        RegisterSlot(slot, DeclarativeUI::e_void_int_int,
                     DeclarativeUI::SlotFunction<void(int, int)>([this, inputs, wholeSubMenu](int index, int enabled) {
                         std::vector<CableSubMenu>& menus = inputs ? mInputSubMenus : mOutputSubMenus;
                         if (index < 0)
                             return;
                         if (wholeSubMenu)
                         {
                             if (static_cast<std::size_t>(index) < menus.size())
                                 menus[static_cast<std::size_t>(index)].mEnabled = enabled != 0;
                             return;
                         }
                         int remaining = index;
                         for (CableSubMenu& menu : menus)
                         {
                             if (static_cast<std::size_t>(remaining) < menu.mItems.size())
                             {
                                 menu.mItems[static_cast<std::size_t>(remaining)].mEnabled = enabled != 0;
                                 return;
                             }
                             remaining -= static_cast<int>(menu.mItems.size());
                         }
                     }));
    };
    registerFlag("SetInputMenuItemEnabled", true, false);
    registerFlag("SetInputSubMenuEnabled", true, true);
    registerFlag("SetOutputMenuItemEnabled", false, false);
    registerFlag("SetOutputSubMenuEnabled", false, true);
}

CableManager::~CableManager()
{
    stopTimer();
    // A drag cut short by the editor closing leaves no transaction open.
    if (mUndoTransactionOpen)
        if (IUndoSystem* undo = Undo())
            undo->EndTransaction(false);
    // The jacks are descendants: they outlive this part of the manager.
    for (CableInput* jack : mInputs)
        if (jack != nullptr)
            jack->RemoveListener(this);
    for (CableOutput* jack : mOutputs)
        if (jack != nullptr)
            jack->RemoveListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent> CableManager::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                           const std::string& name,
                                                                           DeclarativeUI::SShared& shared,
                                                                           DeclarativeUI::IUIPresetManager* presets)
{
    const rapidxml::xml_node<>* style = DeclarativeUI::UIBuilderUtils::FindStyleNode(
        element->first_attribute("predefined-style"), shared.mPredefinedStyles);
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    const int inputs = LeadingInt(RequiredBayAttribute(element, "nb-inputs")->value());
    const int outputs = LeadingInt(RequiredBayAttribute(element, "nb-outputs")->value());
    const int none = LeadingInt(RequiredBayAttribute(element, "none-index")->value());
    CablePhysics physics;
    physics.mGravity = BayFloatAttribute(element, "gravity", physics.mGravity);
    physics.mAirDamping = BayFloatAttribute(element, "air_damping", physics.mAirDamping);
    physics.mSpringStrength = BayFloatAttribute(element, "spring_strength", physics.mSpringStrength);
    physics.mDeltaTime = BayFloatAttribute(element, "delta_time", physics.mDeltaTime);
    if (const auto* finger = element->first_attribute("finger_active"))
        physics.mFingerActive = xml_tools::ParseBool(finger->value(), name, "finger_active");
    physics.mFingerSize = BayFloatAttribute(element, "finger_size", physics.mFingerSize);
    physics.mFingerStrength = BayFloatAttribute(element, "finger_strength", physics.mFingerStrength);
    physics.mMass = BayFloatAttribute(element, "mass", physics.mMass);
    auto manager =
        std::make_unique<CableManager>(name, shared.mParamGenerator, presets, ids, inputs, outputs, none, physics);
    for (const auto* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string tag(child->name(), child->name_size());
        if (tag != "input-submenu" && tag != "output-submenu")
            continue;
        const auto* title = XMLUtils::FindAttributeWithFallback("title", child, style);
        const auto* order = XMLUtils::FindAttributeWithFallback("display-order", child, style);
        if (title == nullptr || order == nullptr)
            continue;
        if (tag == "input-submenu")
            manager->AddInputSubMenu(title->value(), order->value());
        else
            manager->AddOutputSubMenu(title->value(), order->value());
    }
    return manager;
}

int CableManager::ValueCount() const
{
    const DeclarativeUI::IParameterController* first = GetParamController(0);
    return first != nullptr ? first->GetNbDiscreteValues() : 0;
}

std::vector<std::string> CableManager::ValueNames() const
{
    const DeclarativeUI::IParameterController* first = GetParamController(0);
    return first != nullptr ? first->GetValueNames() : std::vector<std::string>{};
}

void CableManager::AddInputSubMenu(const std::string& title, const std::string& order)
{
    CableSubMenu menu{title, {}, true};
    for (const long index : DisplayOrderPieces(order, static_cast<std::size_t>(std::max(0, ValueCount())),
                                               SmartComponent::GetName(), "AddInputSubMenu"))
    {
        if (static_cast<unsigned long>(index) >= static_cast<unsigned long>(mInputCount))
            throw CException(DisplayOrderError(order, SmartComponent::GetName(), "indexParam ", index),
                             "AddInputSubMenu", __LINE__);
        menu.mItems.push_back({static_cast<std::int32_t>(index), true});
    }
    mInputSubMenus.push_back(std::move(menu));
}

void CableManager::AddOutputSubMenu(const std::string& title, const std::string& order)
{
    CableSubMenu menu{title, {}, true};
    const auto values = static_cast<unsigned long>(std::max(0, ValueCount()));
    const std::vector<long> indexes =
        DisplayOrderPieces(order, static_cast<std::size_t>(mInputCount), SmartComponent::GetName(), "AddOutputSubMenu");
    for (std::size_t position = 0; position < indexes.size(); ++position)
    {
        if (static_cast<unsigned long>(indexes[position]) >= values)
            throw CException(DisplayOrderError(order, SmartComponent::GetName(), "indexParam ", indexes[position]),
                             "AddOutputSubMenu", __LINE__);
        if (position >= values)
            throw CException(
                DisplayOrderError(order, SmartComponent::GetName(), "indexDisplay ", static_cast<long>(position)),
                "AddOutputSubMenu", __LINE__);
        menu.mItems.push_back({static_cast<std::int32_t>(indexes[position]), true});
    }
    mOutputSubMenus.push_back(std::move(menu));
}

void CableManager::UpdateAfterChildrenLoading()
{
    startTimer(kTimerMs);
    const std::string name = SmartComponent::GetName();
    mInputs.assign(static_cast<std::size_t>(mInputCount), nullptr);
    mCables.clear();
    mCables.resize(static_cast<std::size_t>(mInputCount));
    mOutputs.assign(static_cast<std::size_t>(mOutputCount), nullptr);
    for (int i = 1; i <= mInputCount; ++i)
    {
        const std::string jackName = name + " In " + std::to_string(i);
        auto* input = dynamic_cast<CableInput*>(FindChild(jackName, true));
        if (input == nullptr)
            QUILVANE_THROW("Cable Manager - Cable input not found: " + jackName);
        const auto found = std::find(mParamIds.begin(), mParamIds.end(), static_cast<unsigned>(input->mParamId));
        if (input->mParamId == -1 || found == mParamIds.end())
            QUILVANE_THROW("Cable Manager - Param id for cable input: " + jackName +
                           " not found in the cable manager param list");
        const auto k = static_cast<std::size_t>(found - mParamIds.begin());
        if (mInputs[k] != nullptr)
            QUILVANE_THROW("Cable Manager - Cable input " + jackName + " shares its parameter with " +
                           mInputs[k]->SmartComponent::GetName());
        mInputs[k] = input;
        input->AddListener(this);
        const juce::Point<int> at = input->getPosition();
        mCables[k] = std::make_unique<Cable>("Cable Input " + std::to_string(i), mPhysics, at.x, at.y, at.x, at.y);
        addChildComponent(mCables[k]->GetView());
    }
    mDragCable.GetView().toFront(false);
    const std::vector<std::string> names = ValueNames();
    for (int i = 1; i <= mOutputCount; ++i)
    {
        const std::string jackName = name + " Out " + std::to_string(i);
        auto* output = dynamic_cast<CableOutput*>(FindChild(jackName, true));
        if (output == nullptr)
            QUILVANE_THROW("Cable Manager - Cable output not found: " + jackName);
        const auto found = std::find(names.begin(), names.end(), output->mTarget);
        if (found == names.end())
            QUILVANE_THROW("Cable Manager - Target : " + output->mTarget + ", for cable ouput: " + jackName +
                           " not found in the cable manager out target list");
        const auto k = static_cast<std::size_t>(found - names.begin());
        if (k >= mOutputs.size())
            QUILVANE_THROW("Cable Manager - Target : " + output->mTarget + ", for cable ouput: " + jackName +
                           " is at position " + std::to_string(k) + ", not below nb-outputs " +
                           std::to_string(mOutputCount));
        mOutputs[k] = output;
        output->AddListener(this);
    }
    for (std::size_t v = static_cast<std::size_t>(std::max(0, mNoneIndex + 1)); v < names.size(); ++v)
        if (v >= mOutputs.size() || mOutputs[v] == nullptr)
            QUILVANE_LOG_AT("parameters", CLog::kError, "UpdateAfterChildrenLoading", "Cable Manager - ", name,
                            ": no cable output for the value ", names[v], ": its cables are not shown");
    RefreshJacks(true, true);
    LayoutChildren();
}

void CableManager::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (!mInputs.empty() && mInputs[0] != nullptr)
    {
        const int thickness = mInputs[0]->getWidth();
        for (const auto& cable : mCables)
            if (cable != nullptr)
                cable->GetView().setWidth(thickness);
        mDragCable.GetView().setWidth(thickness);
    }
    for (std::size_t i = 0; i < mCables.size(); ++i)
        UpdateCable(i);
}

int CableManager::IndexOf(std::size_t input) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(input);
    return controller != nullptr ? controller->GetDiscreteIndex() : 0;
}

juce::Point<int> CableManager::CentreOf(const juce::Component& jack) const
{
    return getLocalPoint(&jack, juce::Point<int>()) + juce::Point<int>(jack.getWidth() / 2, jack.getHeight() / 2);
}

void CableManager::UpdateCable(std::size_t input)
{
    if (input >= mCables.size() || mCables[input] == nullptr)
        return;
    Cable& cable = *mCables[input];
    const int v = IndexOf(input);
    // An index with no jack (a description without one for every value) shows no cable.
    const CableOutput* output =
        v >= 0 && static_cast<std::size_t>(v) < mOutputs.size() ? mOutputs[static_cast<std::size_t>(v)] : nullptr;
    if (v <= mNoneIndex || mInputs[input] == nullptr || !mInputs[input]->isVisible() || output == nullptr ||
        !output->isVisible())
    {
        cable.GetView().setVisible(false);
        return;
    }
    const juce::Point<int> start = CentreOf(*mInputs[input]);
    const juce::Point<int> end = CentreOf(*output);
    cable.GetView().SetColour(output->mCableColour);
    cable.Reset(start.x, start.y, end.x, end.y);
    cable.Redraw();
    cable.GetView().setVisible(true);
}

void CableManager::UpdateViewFromModel(int index)
{
    if (mCables.empty() || index < 0)
        return;
    const unsigned id = GetParamIdFromIdx(static_cast<std::size_t>(index));
    for (std::size_t i = 0; i < mParamIds.size(); ++i)
        if (mParamIds[i] == id)
            UpdateCable(i);
}

void CableManager::Tick()
{
    const std::int32_t now = mClock();
    const juce::ModifierKeys mods = juce::ModifierKeys::currentModifiers;
    const bool buttonDown = mods.isAnyMouseButtonDown();
    if (!buttonDown || (!mPhysics.mFingerActive && mDragState != CableDragState::None))
    {
        const juce::Point<int> mouse =
            getLocalPoint(nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
        mPhysics.mFingerX = mouse.x;
        mPhysics.mFingerY = mouse.y;
    }
    mDragCable.mSolid = buttonDown;
    mDragCable.Update(now);
    mDragCable.Redraw();
    for (const auto& cable : mCables)
        if (cable != nullptr && cable->GetView().isShowing())
        {
            cable->Update(now);
            cable->Redraw();
        }
}

void CableManager::OnStateChanged(DeclarativeUI::SmartComponent* jack, bool showing)
{
    const DeclarativeUI::IParameterController* first = GetParamController(0);
    if (showing || !isShowing() || first == nullptr || first->IsChangeInProgress())
        return;
    if (const int k = InputPosition(jack); k >= 0)
    {
        WriteIndex(static_cast<std::size_t>(k), mNoneIndex);
        return;
    }
    if (const int p = OutputPosition(jack); p >= 0)
        for (std::size_t i = 0; i < mParamIds.size(); ++i)
            if (IndexOf(i) == p)
                WriteIndex(i, mNoneIndex);
}

int CableManager::InputPosition(const juce::Component* component) const
{
    for (std::size_t i = 0; i < mInputs.size(); ++i)
        if (mInputs[i] != nullptr && mInputs[i] == component)
            return static_cast<int>(i);
    return -1;
}

int CableManager::OutputPosition(const juce::Component* component) const
{
    for (std::size_t j = 0; j < mOutputs.size(); ++j)
        if (mOutputs[j] != nullptr && mOutputs[j] == component)
            return static_cast<int>(j);
    return -1;
}

void CableManager::WriteIndex(std::size_t input, int index)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(input);
    const int n = controller != nullptr ? controller->GetNbDiscreteValues() : 0;
    // An index outside the list (a jack's none value of -1) is written as the
    // first value, which is where the parameter would read it back.
    const int clamped = std::clamp(index, 0, std::max(0, n - 1));
    SetParamValue(input, n > 1 ? static_cast<float>(clamped) / static_cast<float>(n - 1) : 0.0f);
}

void CableManager::RefreshJacks(bool inputs, bool outputs)
{
    if (inputs)
        for (CableInput* jack : mInputs)
            if (jack != nullptr)
                jack->repaint();
    if (outputs)
        for (CableOutput* jack : mOutputs)
            if (jack != nullptr)
                jack->repaint();
}

IUndoSystem* CableManager::Undo() const
{
    return mPresets != nullptr ? mPresets->GetUndoSystem() : nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib
