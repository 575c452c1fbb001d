#pragma once
// The parameters of the plug-in's model as the widgets see them, for the
// widgets' tests: a builder that knows "Volume" and "Pan" and records every
// call its controllers receive.

#include "../Builder/BuilderTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace widgetstest
{
/** Equal channel by channel within `tolerance` (anti-aliased edges, the
    rounding of premultiplied pixels). */
inline ::testing::AssertionResult ColoursNear(juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto close = [tolerance](juce::uint8 a, juce::uint8 b) { return std::abs(int(a) - int(b)) <= tolerance; };
    if (close(actual.getRed(), expected.getRed()) && close(actual.getGreen(), expected.getGreen()) &&
        close(actual.getBlue(), expected.getBlue()) && close(actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString(true) << " instead of "
                                         << expected.toDisplayString(true);
}

using namespace buildertest;

constexpr unsigned kVolume = 3;
constexpr unsigned kPan = 4;
/** "Param0" to "Param99" are the ids 100 to 199; "Data0" to "Data99" the
    data parameters 200 to 299, each a block of two floats (-1, -1);
    "Internal0" to "Internal99" plain parameters with the internal
    parameters' bit 31 set, as the plug-in's engine meters have. */
constexpr unsigned kFirstNumbered = 100;
constexpr unsigned kFirstData = 200;
constexpr unsigned kFirstInternal = 0x80000000u;

/** One call a widget made on its parameter. */
struct Call
{
    unsigned mParamId;
    std::string mWhat;
    float mValue;
};

/** A parameter of the plug-in's model as a widget sees it: it records the
    widget's calls and, like the plug-in's, does not report the widget's own
    edits back; Change() is a change from the host. */
class FakeController : public ui::IParameterController
{
public:
    FakeController(unsigned id, std::vector<Call>& calls) : mId(id), mCalls(calls) {}
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return mSteps; }
    float GetNormalizedValue() const override { return mValue; }
    std::vector<std::string> GetValueNames() const override { return mValueNames; }
    std::string GetName() const override { return "p" + std::to_string(mId); }
    std::string GetValueText() const override { return mText.empty() ? std::to_string(mValue) : mText; }
    std::string GetValueTextAt(float normalized) const override { return mTextAt ? mTextAt(normalized) : ""; }
    std::string GetKeyText() const override { return "key" + std::to_string(mId); }
    std::string GetUnitText() const override { return mUnit; }
    std::string GetDescription() const override { return "about p" + std::to_string(mId); }
    void SendToEngine(float value) override { mCalls.push_back({mId, "engine", value}); }
    bool IsData() const override { return mIsData; }
    int GetDataSize() const override { return static_cast<int>(mData.size()); }
    std::string GetDataAsString() const override { return mData; }
    void SetData(const std::string& bytes, bool notify) override
    {
        mData = bytes;
        mCalls.push_back({mId, "data", 0.0f});
        if (notify && mCallback)
            mCallback();
    }
    void SetNormalizedValue(float value) override
    {
        if (mRefusesEdits)
            throw std::runtime_error("the model refused the edit");
        mValue = value;
        mCalls.push_back({mId, "set", value});
    }
    void BeginEdit() override { mCalls.push_back({mId, "begin", mValue}); }
    void PerformEdit(float value) override
    {
        mValue = value;
        mCalls.push_back({mId, "perform", value});
    }
    void EndEdit() override { mCalls.push_back({mId, "end", mValue}); }
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }
    bool IsMidiAssignable() const override { return mMidiAssignable; }
    Quilvane::MappingTools::PotardMapping GetMapping() const override { return mMapping; }
    bool HandlePress(bool popupMenuClick) override
    {
        mPresses.push_back(popupMenuClick);
        return mTakesPresses;
    }

    void Change(float value)
    {
        mValue = value;
        if (mCallback)
            mCallback();
    }
    /** A change from the engine that brings its own value text. */
    void ChangeText(const std::string& text)
    {
        mText = text;
        if (mCallback)
            mCallback();
    }

    unsigned mId;
    float mValue = 0.0f;
    std::string mText;
    /** The model's own text of a position (none: the widget formats the mapping's value). */
    std::function<std::string(float)> mTextAt;
    std::string mUnit;
    bool mIsData = false;
    std::string mData;
    int mSteps = 0;
    /** The item texts of a stepped parameter. */
    std::vector<std::string> mValueNames;
    std::vector<Call>& mCalls;
    std::function<void()> mCallback;
    /** The presses offered to the parameter (true: a popup-menu click). */
    std::vector<bool> mPresses;
    bool mTakesPresses = false;
    /** The widget's writes throw. */
    bool mRefusesEdits = false;
    bool mMidiAssignable = false;
    /** The mapping to the parameter's own units (linear over 0 to 1 unless set). */
    Quilvane::MappingTools::PotardMapping mMapping;
};

/** A builder that knows "Volume" and "Pan" and keeps the controllers it makes. */
class ParamBuilder : public ui::UIBuilder
{
public:
    ParamBuilder(ui::IUIPresetManager* presets, ui::IMidiAssignmentLayout* midi, ui::SmartComponent* root,
                 std::vector<Call>& calls)
        : UIBuilder(presets, midi, root, 0), mCalls(calls)
    {
    }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int /*flags*/,
                                                                        void* /*context*/) override
    {
        const bool numbered = (paramId >= kFirstNumbered && paramId < kFirstData + 100) ||
                              (paramId >= kFirstInternal && paramId < kFirstInternal + 100);
        if (paramId != kVolume && paramId != kPan && !numbered)
            return nullptr;
        auto controller = std::make_unique<FakeController>(paramId, mCalls);
        // A stream parameter holds data too, as the plug-in's do.
        if (paramId >= kFirstData || mStreams.count(paramId) != 0)
        {
            // Controllers of one parameter share its value, as the model's do.
            const float none[2] = {-1.0f, -1.0f};
            controller->mIsData = true;
            controller->mData.assign(reinterpret_cast<const char*>(none), sizeof(none));
            if (FakeController* earlier = Controller(paramId))
                controller->mData = earlier->mData;
        }
        if (const auto names = mValueNames.find(paramId); names != mValueNames.end())
        {
            controller->mValueNames = names->second;
            controller->mSteps = static_cast<int>(names->second.size());
        }
        mMade.push_back(controller.get());
        return controller;
    }
    unsigned GetParamIdFromName(const std::string& /*context*/, const std::string& name, bool& found) override
    {
        for (const auto& [prefix, first] : {std::pair<std::string, unsigned>{"Param", kFirstNumbered},
                                            std::pair<std::string, unsigned>{"Data", kFirstData},
                                            std::pair<std::string, unsigned>{"Internal", kFirstInternal}})
            if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
                name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            {
                found = true;
                return first + static_cast<unsigned>(std::stoul(name.substr(prefix.size())) % 100);
            }
        found = name == "Volume" || name == "Pan";
        return name == "Volume" ? kVolume : (name == "Pan" ? kPan : ~0u);
    }
    /** The rings of the stream parameters, as the plug-in's controller answers them. */
    Quilvane::JuceQuilvaneLib::SampleFifo* GetStreamFifo(unsigned streamParamId) override
    {
        const auto found = mStreams.find(streamParamId);
        return found != mStreams.end() ? found->second : nullptr;
    }
    FakeController* Controller(unsigned id)
    {
        for (FakeController* made : mMade)
            if (made->mId == id)
                return made;
        return nullptr;
    }

    std::vector<Call>& mCalls;
    std::vector<FakeController*> mMade;
    std::map<unsigned, Quilvane::JuceQuilvaneLib::SampleFifo*> mStreams;
    /** The item texts the controllers of a parameter get, set before a build. */
    std::map<unsigned, std::vector<std::string>> mValueNames;
};

/** A root of 400 x 300 with a builder of those parameters; the root can be
    shown in a window of its own, where pointer events reach it. */
class WidgetFixture : public ::testing::Test
{
protected:
    WidgetFixture() : mLog({"gui", "init", "description"})
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder());
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(400, 300);
        MakeBuilder();
    }
    ~WidgetFixture() override
    {
        mBuilder.reset();
        mRoot.reset();
    }

    void MakeBuilder()
    {
        mBuilder.reset();
        mBuilder = std::make_unique<ParamBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
    }

    bool Build(const std::string& file) { return mBuilder->BuildUI(DataFolder() + file, "", "", true, nullptr); }

    template <class T>
    T& BuiltAs(const std::string& name)
    {
        auto* widget = dynamic_cast<T*>(mBuilder->FindComponent(name));
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }

    /** Puts the root in a window of its own, where pointer events reach it. */
    juce::ComponentPeer& ShowInWindow()
    {
        mRoot->setTopLeftPosition(0, 0);
        mRoot->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mRoot->setVisible(true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        return *mRoot->getPeer();
    }

    /** The pointer at `position` of the window, with the left button down or up. */
    void Pointer(juce::ComponentPeer& peer, juce::Point<float> position, bool down)
    {
        mTime += 20;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                              down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              mTime);
    }

    /** A press at `at` that goes `away` pixels to the right and back (when
        not 0) and is released at `at` after `holdMs` more milliseconds; far
        enough in time from an earlier press not to count with it. */
    void HeldPress(juce::ComponentPeer& peer, juce::Point<float> at, int holdMs, float away)
    {
        mTime += 1000;
        Pointer(peer, at, true);
        if (away != 0.0f)
        {
            Pointer(peer, at.translated(away, 0.0f), true);
            Pointer(peer, at, true);
        }
        mTime += holdMs;
        Pointer(peer, at, false);
    }

    /** The calls made on one parameter, as "what" texts. */
    std::vector<std::string> Kinds(unsigned id) const
    {
        std::vector<std::string> kinds;
        for (const Call& call : mCalls)
            if (call.mParamId == id)
                kinds.push_back(call.mWhat);
        return kinds;
    }
    std::vector<float> Performed(unsigned id) const
    {
        std::vector<float> values;
        for (const Call& call : mCalls)
            if (call.mParamId == id && call.mWhat == "perform")
                values.push_back(call.mValue);
        return values;
    }

    testsupport::LogLinesCapture mLog;
    FakePresetManager mPresets;
    FakeMidiLayout mMidi;
    std::vector<Call> mCalls;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<ParamBuilder> mBuilder;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};
} // namespace widgetstest
