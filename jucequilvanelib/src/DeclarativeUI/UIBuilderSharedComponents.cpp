#include "DeclarativeUI/SharedComponents.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/XMLText.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
using XMLUtils::TagOf;
} // namespace

void UIBuilder::SharedComponentsDeleter::operator()(SharedComponents* shared) const
{
    delete shared;
}

void UIBuilder::BuildSharedComponentsNode(Node* sharedElement)
{
    if (mSharedComponents == nullptr)
        mSharedComponents.reset(new SharedComponents());
    SharedComponents& owned = *mSharedComponents;

    // What the previous build made goes; an attached message manager belongs
    // to its parent. A message manager still owned here leaves the table too.
    if (owned.mMessageManager != nullptr)
    {
        const auto entry = mShared.mComponents.find("Message Manager");
        if (entry != mShared.mComponents.end() && entry->second == owned.mMessageManager.get())
            mShared.mComponents.erase(entry);
    }
    owned.mParamTooltipManager.reset();
    owned.mTextTooltipManager.reset();
    owned.mColorSelector.reset();
    owned.mMessageManager.reset();
    owned.mMessageManagerParent.clear();
    mShared.mMessageManager = nullptr;
    mShared.mParamTooltipManager = nullptr;
    mShared.mTextTooltipManager = nullptr;
    if (sharedElement == nullptr)
        return;

    UIBuilderUtils::ExpandArrayNodes(
        sharedElement, mShared, "",
        [this, &owned](Node* child) {
            const std::string tag = TagOf(child);
            if (mShared.mRecordUsedTags)
                mShared.mUsedTags.insert(tag);
            if (tag == "messagemanager")
            {
                if (owned.mTextTooltipManager != nullptr)
                    QUILVANE_THROW("Can't have both \"text_tooltip\" and \"messagemanager\".");
                owned.mMessageManager = MessageManager::Create(child, "Message Manager", mShared);
                // The root view's drawables and the OpenGL preparation flag
                // come with the drawing layer: the hosted flag is kept here.
                owned.mMessageManager->SetPrepareOpenGL(mHosted);
                mShared.mMessageManager = owned.mMessageManager.get();
                mShared.mComponents.emplace("Message Manager", owned.mMessageManager.get());
                if (const Attribute* parent = child->first_attribute("parent"))
                    owned.mMessageManagerParent.assign(parent->value(), parent->value_size());
                owned.mParamTooltipManager = std::make_unique<ParamTooltipManager>(owned.mMessageManager.get());
                mShared.mParamTooltipManager = owned.mParamTooltipManager.get();
                owned.mTextTooltipManager = std::make_unique<TextTooltipManager>(owned.mMessageManager.get());
                mShared.mTextTooltipManager = owned.mTextTooltipManager.get();
            }
            else if (tag == "text_tooltip")
            {
                owned.mTextTooltipManager = std::make_unique<TextTooltipManager>(std::make_unique<Tooltip>());
                mShared.mTextTooltipManager = owned.mTextTooltipManager.get();
            }
            else if (tag == "color_selector")
            {
                owned.mColorSelector.reset();
                owned.mColorSelector = std::make_unique<ColorSelector>();
            }
            else if (tag == "predef-xml-file")
            {
                mStyles.ReadPredefinedStyleFile(child);
            }
            else if (tag == "predefined-style")
            {
                mStyles.AddPredefinedStyle(child);
            }
            else if (tag == "template-xml-file")
            {
                ReadTemplateFile(child);
            }
            else if (tag == "multi_sample_memory" || tag == "swappable_sample_memory")
            {
                std::unique_ptr<MultiSampleMemory> memory;
                if (tag == "multi_sample_memory")
                    memory = MultiSampleMemory::Create(child, mShared);
                else
                    memory = SwappableSampleMemory::Create(child, mShared);
                if (memory != nullptr)
                {
                    mShared.mSampleMemories.push_back(memory.get());
                    owned.mSampleMemories.push_back(std::move(memory));
                }
            }
            else if (tag != "dialog_midi_assign" && !BuildCustomSharedComponent(child))
            {
                QUILVANE_THROW("sharedcomponent - Node not existing " + tag);
            }
        },
        0);
}

void UIBuilder::AttachMessageManager()
{
    if (mSharedComponents == nullptr || mSharedComponents->mMessageManager == nullptr)
        return;
    SharedComponents& owned = *mSharedComponents;
    SmartComponent* parent =
        owned.mMessageManagerParent.empty() ? mRootComponent : FindComponent(owned.mMessageManagerParent);
    if (parent == nullptr)
        QUILVANE_THROW("Couldn't find component " + owned.mMessageManagerParent + " (parent of messagemanager)");
    MessageManager* manager = owned.mMessageManager.get();
    parent->addAndMakeVisible(manager);
    parent->AddChildEntry(manager);
    parent->AdoptChild(std::move(owned.mMessageManager));
    manager->UpdateAfterChildrenLoading();
}

bool UIBuilder::BuildCustomSharedComponent(Node* /*element*/)
{
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
MessageManager* UIBuilder::GetMessageManager() const
{
    return dynamic_cast<MessageManager*>(mShared.mMessageManager);
}

TextTooltipManager* UIBuilder::GetTooltipManager() const
{
    return dynamic_cast<TextTooltipManager*>(mShared.mTextTooltipManager);
}

ParamTooltipManager* UIBuilder::GetParamTooltipManager() const
{
    return dynamic_cast<ParamTooltipManager*>(mShared.mParamTooltipManager);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
