#pragma once
// What the shared components of a GUI build create and the builder owns: the
// message manager until it is attached, the tooltip managers, the colour
// selector and the sample memories.

#include "DeclarativeUI/ColorSelector.h"
#include "DeclarativeUI/MessageManager.h"
#include "DeclarativeUI/SampleMemory.h"
#include "DeclarativeUI/UIBuilder.h"

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
struct UIBuilder::SharedComponents
{
    /** Owned until attached to its parent; then null (the parent owns it). */
    std::unique_ptr<MessageManager> mMessageManager;
    std::string mMessageManagerParent;
    std::unique_ptr<ParamTooltipManager> mParamTooltipManager;
    std::unique_ptr<TextTooltipManager> mTextTooltipManager;
    std::unique_ptr<ColorSelector> mColorSelector;
    /** Kept for the builder's life. */
    std::vector<std::unique_ptr<MultiSampleMemory>> mSampleMemories;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
