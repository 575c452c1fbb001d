#pragma once
// The filter screens' fixture: the widgets' numbered parameters with the
// mappings and steps of a voice filter (see data/filterscreens.xml), pointer
// events given straight to a screen, and the reference responses that numpy
// computed (data/responses.csv, written by data/make_responses.py).

#include "../Curves/CurvesFixture.h"

#include "widgets/filterscreens/IFilterScreen.h"

#include <fstream>
#include <map>
#include <sstream>

namespace filterscreenstest
{
using namespace widgetstest;
namespace mt = Quilvane::MappingTools;

inline mt::PotardMapping Mapping(bool exponential, float curve, float minimum, float maximum)
{
    mt::PotardMapping mapping;
    if (exponential)
        mapping.SetMapping(mt::ExponentialPotardMapping(curve));
    else
        mapping.SetMapping(mt::LinearPotardMapping());
    mapping.SetRange(minimum, maximum);
    return mapping;
}

/** The numbered parameters with the fixture's mappings and step counts. */
class MappedBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        auto made = ParamBuilder::CreateParameterController(paramId, flags, context);
        if (auto* controller = dynamic_cast<FakeController*>(made.get()))
        {
            const unsigned n = paramId - kFirstNumbered;
            static const std::map<unsigned, mt::PotardMapping> kMappings = {
                {1, Mapping(true, 7.1f, 20.0f, 20000.0f)}, {8, Mapping(false, 1.0f, 0.0f, 20.0f)},
                {4, Mapping(false, 1.0f, 0.0f, 2000.0f)},  {5, Mapping(false, 1.0f, 0.0f, 0.99f)},
                {14, Mapping(false, 1.0f, 0.0f, 1.0f)},    {10, Mapping(false, 1.0f, 0.0f, 4.0f)},
                {11, Mapping(false, 1.0f, 0.0f, 4.0f)}};
            static const std::map<unsigned, int> kSteps = {{3, 17}, {6, 2}, {7, 4}, {9, 3}, {13, 2}};
            if (const auto found = kMappings.find(n); found != kMappings.end())
                controller->mMapping = found->second;
            if (const auto found = kSteps.find(n); found != kSteps.end())
                controller->mSteps = found->second;
        }
        return made;
    }
};

class FilterScreensFixture : public curvestest::CurvesFixture
{
protected:
    FilterScreensFixture() { UseMappedBuilder(); }

    void UseMappedBuilder()
    {
        mBuilder.reset();
        mBuilder = std::make_unique<MappedBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
    }

    /** The parameter's controller (the first the build made for it). */
    FakeController& Param(unsigned n)
    {
        FakeController* controller = mBuilder->Controller(kFirstNumbered + n);
        EXPECT_NE(controller, nullptr) << n;
        return *controller;
    }
    /** A change of the parameter from the host: every controller made for it hears of it. */
    void Change(unsigned n, float value)
    {
        for (FakeController* made : mBuilder->mMade)
            if (made->mId == kFirstNumbered + n)
                made->Change(value);
    }
    /** The values written to the parameter (whole "set" calls and the
        "perform" calls of an open edit), in order. */
    std::vector<float> Writes(unsigned n) const
    {
        std::vector<float> values;
        for (const Call& call : mCalls)
            if (call.mParamId == kFirstNumbered + n && (call.mWhat == "set" || call.mWhat == "perform"))
                values.push_back(call.mValue);
        return values;
    }
    /** The kinds of the parameter's calls ("set", "begin", "perform", "end"), in order. */
    std::vector<std::string> Kinds(unsigned n) const
    {
        std::vector<std::string> kinds;
        for (const Call& call : mCalls)
            if (call.mParamId == kFirstNumbered + n)
                kinds.push_back(call.mWhat);
        return kinds;
    }
    /** The value of a stepped parameter's step. */
    static float Step(int index, int count) { return static_cast<float>(index) / static_cast<float>(count - 1); }

    /** One reference point: the model's case, the frequency ratio and the expected value. */
    struct Reference
    {
        std::string mCase;
        float mRatio;
        double mExpected;
    };
    static std::vector<Reference> References(const std::string& model)
    {
        std::ifstream in(DataFolder() + "responses.csv");
        std::vector<Reference> rows;
        std::string line;
        while (std::getline(in, line))
        {
            std::stringstream fields(line);
            std::string name, text, ratio, expected;
            std::getline(fields, name, ',');
            std::getline(fields, text, ',');
            std::getline(fields, ratio, ',');
            std::getline(fields, expected, ',');
            if (name == model)
                rows.push_back({text, std::stof(ratio), std::stod(expected)});
        }
        return rows;
    }

    /** Builds a GUI XML text from the scratch folder; the builder's error when it fails. */
    std::string BuildText(const std::string& components)
    {
        const std::string path = curvestest::CurvesFixture::Scratch("screen.xml");
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?><rootnode><components w=\"400\" h=\"300\">"
                            << components << "</components></rootnode>";
        mRoot->removeAllChildren();
        UseMappedBuilder();
        return mBuilder->BuildUI(path, "", "", true, nullptr) ? std::string() : mBuilder->GetBuildError();
    }
};
} // namespace filterscreenstest
