#pragma once
// A widget fixture whose builder also knows the parameters a draggable slot
// container binds: "Data0" to "Data9" hold processing orders (identity orders
// of a chosen length), "Param1" to "Param99" have a chosen number of steps.

#include "../Widgets/ParamFixture.h"

#include <map>
#include <string>

namespace framemoretest
{
using namespace widgetstest;

class SlotBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;

    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        auto made = ParamBuilder::CreateParameterController(paramId, flags, context);
        auto* fake = dynamic_cast<FakeController*>(made.get());
        if (fake == nullptr || Controller(paramId) != fake)
            return made;
        if (paramId >= kFirstData)
        {
            const auto size = mDataSizes.find(paramId);
            const std::size_t bytes = size != mDataSizes.end() ? size->second : 4;
            fake->mData.clear();
            for (std::size_t i = 0; i < bytes; ++i)
                fake->mData.push_back(static_cast<char>(i));
        }
        else
            fake->mSteps = mSteps;
        return made;
    }

    std::map<unsigned, std::size_t> mDataSizes{{kFirstData, 4}, {kFirstData + 1, 3}, {kFirstData + 2, 1}};
    int mSteps = 4;
};

class SlotFixture : public WidgetFixture
{
protected:
    SlotFixture() { UseSlotBuilder(); }

    /** A builder of those parameters, with another preset manager when one is given. */
    void UseSlotBuilder(ui::IUIPresetManager* presets = nullptr)
    {
        mBuilder.reset();
        auto builder =
            std::make_unique<SlotBuilder>(presets != nullptr ? presets : &mPresets, &mMidi, mRoot.get(), mCalls);
        mSlotBuilder = builder.get();
        mBuilder = std::move(builder);
    }

    /** Lets the message loop run until the condition holds (two seconds at most). */
    template <class Condition>
    bool PumpUntil(Condition condition)
    {
        for (int i = 0; i < 100 && !condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return condition();
    }

    SlotBuilder* mSlotBuilder = nullptr;
};
} // namespace framemoretest
