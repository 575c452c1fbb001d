#include "localpresets/MsegPresetBrowser.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/ScopedUndoTransaction.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
using DeclarativeUI::SmartComponent;

} // namespace

MsegPresetBrowser::MsegPresetBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<unsigned>& paramIds, DeclarativeUI::IUIPresetManager* presets)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), ISmartComponentListener(name + "_Listener"),
      mPresets(presets)
{
    RegisterSignal("PresetLoaded", DeclarativeUI::e_void_void, &mPresetLoaded);
}

MsegPresetBrowser::~MsegPresetBrowser()
{
    for (SmartComponent* button : mPresetButtons)
        button->RemoveListener(this);
    for (SmartComponent* scroll : {mScrollLeft, mScrollRight})
        if (scroll != nullptr)
            scroll->RemoveListener(this);
}

std::unique_ptr<SmartComponent> MsegPresetBrowser::Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared,
                                                          DeclarativeUI::IUIPresetManager* presets)
{
    const DeclarativeUI::ParametersAttributes declaration =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    if (declaration.mMainParamId < 0)
        throw CException("Mseg Preset Browser : no parameter declared for " + name, __FILE__, __LINE__);
    std::uint64_t step = 1;
    if (const auto* scroll = element->first_attribute("scroll-step"))
        step = static_cast<std::uint64_t>(static_cast<long long>(std::atoi(scroll->value())));
    bool indexAtZero = false;
    if (const auto* zero = element->first_attribute("index-at-zero"))
        indexAtZero = xml_tools::ParseBool(std::string_view(zero->value(), zero->value_size()), name, "index-at-zero");
    auto browser = std::make_unique<MsegPresetBrowser>(
        name, shared.mParamGenerator, std::vector<unsigned>{static_cast<unsigned>(declaration.mMainParamId)}, presets);
    browser->mScrollStep = step;
    browser->mIndexAtZero = indexAtZero;
    return browser;
}

SmartComponent* MsegPresetBrowser::RequireChild(const std::string& suffix, const char* message, int line)
{
    auto* child = dynamic_cast<SmartComponent*>(FindChildQuietly(SmartComponent::GetName() + suffix, false));
    if (child == nullptr)
        throw CException(message, __FILE__, line);
    child->AddListener(this);
    return child;
}

std::vector<SmartComponent*> MsegPresetBrowser::NumberedChildren(const std::string& suffix) const
{
    std::vector<SmartComponent*> children;
    for (int n = 1;; ++n)
    {
        auto* child = dynamic_cast<SmartComponent*>(
            FindChildQuietly(SmartComponent::GetName() + suffix + std::to_string(n), false));
        if (child == nullptr)
            return children;
        children.push_back(child);
    }
}

void MsegPresetBrowser::UpdateAfterChildrenLoading()
{
    mScrollLeft = RequireChild("_ScrollLeft", "Mseg Preset Browser : No left scroll button defined", __LINE__);
    mScrollRight = RequireChild("_ScrollRight", "Mseg Preset Browser : No right scroll button defined", __LINE__);
    mPlaces = NumberedChildren("_Slot");
    for (SmartComponent* button : mPresetButtons)
        button->RemoveListener(this);
    mPresetButtons = NumberedChildren("_Preset");
    for (SmartComponent* button : mPresetButtons)
        button->AddListener(this);
}

void MsegPresetBrowser::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    if (mManager == nullptr)
        throw CException("Mseg Preset Browser : no manager linked.", __FILE__, __LINE__);
    if (mPresetButtons.size() != mManager->GetFactoryPresets().size())
        throw CException("Mseg Preset Browser : Number of buttons and presets don't match.", __FILE__, __LINE__);
    SmartComponent* popup = DeclarativeUI::GetRequiredComponent(shared, "MessagePopup", SmartComponent::GetName(), "");
    mMessagePopup = dynamic_cast<IMessagePopup*>(popup);
    if (mMessagePopup == nullptr)
        throw CException("Mseg Preset Browser : the component MessagePopup is no message popup", __FILE__, __LINE__);
    ScrollLayout();
}

void MsegPresetBrowser::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (!mPlaces.empty() && !mPresetButtons.empty() && mScrollLeft != nullptr && mScrollRight != nullptr)
        ScrollLayout();
}

void MsegPresetBrowser::ScrollLayout()
{
    const std::uint64_t places = mPlaces.size();
    const std::uint64_t buttons = mPresetButtons.size();
    for (std::uint64_t i = 0; i < buttons; ++i)
    {
        SmartComponent* button = mPresetButtons[i];
        if (i < mFirstVisible || i >= mFirstVisible + places)
        {
            button->setVisible(false);
            button->toBack();
            continue;
        }
        button->setVisible(true);
        button->toFront(false);
        button->setBounds(mPlaces[i - mFirstVisible]->getBounds());
    }
    if (mScrollLeft != nullptr)
        mScrollLeft->setEnabled(mFirstVisible != 0);
    if (mScrollRight != nullptr)
        mScrollRight->setEnabled(mFirstVisible + places != buttons);
}

void MsegPresetBrowser::UpdateViewFromModel(int /*index*/)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    mTargetSlot = static_cast<std::int64_t>(controller->GetDiscreteIndex()) + (mIndexAtZero ? 1 : 0) - 1;
}

void MsegPresetBrowser::OnClick(SmartComponent* component)
{
    if (component == nullptr)
        return;
    const std::uint64_t places = mPlaces.size();
    const std::uint64_t buttons = mPresetButtons.size();
    if (component == mScrollLeft)
    {
        if (mFirstVisible != 0)
        {
            mFirstVisible = mFirstVisible < mScrollStep ? 0 : mFirstVisible - mScrollStep;
            ScrollLayout();
        }
        return;
    }
    if (component == mScrollRight)
    {
        // More places than buttons leave nothing to scroll to.
        if (mFirstVisible + places != buttons && buttons > places)
        {
            mFirstVisible = std::min(mFirstVisible + mScrollStep, buttons - places);
            ScrollLayout();
        }
        return;
    }
    const auto found = std::find(mPresetButtons.begin(), mPresetButtons.end(), component);
    if (found != mPresetButtons.end())
        LoadPresetOfButton(static_cast<std::size_t>(found - mPresetButtons.begin()));
}

void MsegPresetBrowser::LoadPresetOfButton(std::size_t index)
{
    if (mManager == nullptr)
        return;
    IUndoSystem* undo = mPresets != nullptr ? mPresets->GetUndoSystem() : nullptr;
    const ScopedUndoTransaction transaction(undo, "MSEG Envelope : Preset Load");
    if (transaction.Began())
    {
        // Undoing or redoing the load tells the listeners again, while the browser lives.
        const juce::Component::SafePointer<MsegPresetBrowser> self(this);
        const auto announce = [self] {
            if (self != nullptr)
                self->mPresetLoaded();
            return true;
        };
        undo->AddChange(announce, announce, "");
    }
    // A slot of -1 (no slot) reaches the manager as a slot it does not have.
    if (mManager->LoadPreset(index, static_cast<std::size_t>(mTargetSlot)))
    {
        mPresetLoaded();
        return;
    }
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(IMessagePopup::kError);
    mMessagePopup->SetMessage(LocalPresetManager::ErrorText(mManager->GetLastError()));
    mMessagePopup->SetButton(0, "Ok", {}, true);
    mMessagePopup->Show();
}

void MsegPresetBrowser::OnComponentDeleted(SmartComponent* component)
{
    for (SmartComponent* button : mPresetButtons)
        if (button != component)
            button->RemoveListener(this);
    mPresetButtons.clear();
    if (mScrollLeft != nullptr && mScrollLeft != component)
        mScrollLeft->RemoveListener(this);
    mScrollLeft = nullptr;
    // The right button is kept for the destructor, unless it is the one going.
    if (mScrollRight == component)
        mScrollRight = nullptr;
    ISmartComponentListener::OnComponentDeleted(component);
}
} // namespace Quilvane::JuceQuilvaneLib
