#pragma once
// The builder of the rolls over one float parameter per note: every expected
// name of an S x K roll is a parameter of id first + its position, with the
// value count of its kind (Pitch: rows + 1 values, empty by default; Length:
// 128; TrackLength: S when asked for) and the value set for its name.

#include "ParamFixture.h"

#include "widgets/sequencers/PianoRollWithFloatParams.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace noteeditorfixture
{
class FloatParamsBuilder : public widgetstest::ParamBuilder
{
public:
    struct Shape
    {
        int rows = 128;
        int steps = 64;
        int slots = 6;
        unsigned firstId = 1000;
        /** The track length is a discrete parameter of `steps` values. */
        bool discreteTrackLength = false;
    };

    FloatParamsBuilder(buildertest::ui::IUIPresetManager* presets, buildertest::ui::IMidiAssignmentLayout* midi,
                       buildertest::ui::SmartComponent* root, std::vector<widgetstest::Call>& calls, Shape shape)
        : ParamBuilder(presets, midi, root, calls), mShape(shape),
          mNames(Quilvane::JuceQuilvaneLib::PianoRollWithFloatParams::ExpectedNames(shape.steps, shape.slots))
    {
    }
    std::unique_ptr<buildertest::ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                                     void* context) override
    {
        if (paramId < mShape.firstId || paramId >= mShape.firstId + mNames.size())
            return ParamBuilder::CreateParameterController(paramId, flags, context);
        const std::string& name = mNames[paramId - mShape.firstId];
        auto controller = std::make_unique<widgetstest::FakeController>(paramId, mCalls);
        if (name.rfind("Pitch", 0) == 0)
        {
            controller->mSteps = mShape.rows + 1;
            controller->mValue = 1.0f;
        }
        else if (name.rfind("Length", 0) == 0)
            controller->mSteps = 128;
        else if (name == "TrackLength" && mShape.discreteTrackLength)
        {
            controller->mSteps = mShape.steps;
            controller->mValue = 1.0f;
        }
        if (const auto value = mValues.find(name); value != mValues.end())
            controller->mValue = value->second;
        mMade.push_back(controller.get());
        return controller;
    }
    unsigned GetParamIdFromName(const std::string& context, const std::string& name, bool& found) override
    {
        const auto at = std::find(mNames.begin(), mNames.end(), name);
        if (at == mNames.end())
            return ParamBuilder::GetParamIdFromName(context, name, found);
        found = true;
        return mShape.firstId + static_cast<unsigned>(at - mNames.begin());
    }
    unsigned IdOf(const std::string& name) const
    {
        const auto at = std::find(mNames.begin(), mNames.end(), name);
        if (at == mNames.end())
            throw std::runtime_error("no parameter " + name);
        return mShape.firstId + static_cast<unsigned>(at - mNames.begin());
    }
    /** The first controller made for the parameter (the roll's own). */
    widgetstest::FakeController& ByName(const std::string& name) { return *Controller(IdOf(name)); }

    Shape mShape;
    std::vector<std::string> mNames;
    std::map<std::string, float> mValues;
};
} // namespace noteeditorfixture
