#pragma once
// A MIDI assignment manager for the controls' learn records (the assignments
// of each parameter in the current configuration, the records registered
// with it) and a builder whose parameters, but "Pan", MIDI learn may assign.
// GUI XML is built from text on a fresh root and builder per build.

#include "ParamFixture.h"
#include "ScratchFolder.h"

#include "Midi/IMidiConfigAccess.h"
#include "Midi/MidiAssignable.h"
#include "Midi/MidiLearnRecords.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace midilearntest
{
using namespace widgetstest;
namespace lib = Quilvane::JuceQuilvaneLib;

class LearnManager : public ui::IMidiAssignmentLayout
{
public:
    bool CheckMidiAssignmentConfig(int, int) override { return true; }
    std::vector<std::pair<int, int>> ControllersOfParam(int paramId, bool onlyNonExclusive) override
    {
        const auto& table = onlyNonExclusive ? mNonExclusive : mAssigned;
        const auto found = table.find(paramId);
        return found != table.end() ? found->second : std::vector<std::pair<int, int>>{};
    }
    void AddLearnRecord(lib::MidiAssignable& record) override { mRecords.Add(record); }
    void RemoveLearnRecord(lib::MidiAssignable& record) override { mRecords.Remove(record); }
    lib::IMidiConfigAccess* GetMidiConfigAccess() override { return mConfigAccess; }

    /** The configurations the MIDI page's widgets edit; none unless a test gives one. */
    lib::IMidiConfigAccess* mConfigAccess = nullptr;
    std::map<int, std::vector<std::pair<int, int>>> mAssigned;
    std::map<int, std::vector<std::pair<int, int>>> mNonExclusive;
    lib::MidiLearnRecords mRecords;
};

/** "Volume" and the numbered parameters may be assigned; "Pan" may not.
    "Param10" to "Param12" are discrete. */
class LearnBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        auto controller = ParamBuilder::CreateParameterController(paramId, flags, context);
        if (controller == nullptr)
            return controller;
        auto& made = static_cast<FakeController&>(*controller);
        made.mMidiAssignable = paramId != kPan;
        // "Param10" and "Param12" have four values, "Param11" two.
        for (const auto& [id, steps] :
             {std::pair<unsigned, int>{kFirstNumbered + 10, 4}, {kFirstNumbered + 11, 2}, {kFirstNumbered + 12, 4}})
            if (paramId == id)
                made.mSteps = steps;
        return controller;
    }
};

class LearnFixture : public ::testing::Test
{
protected:
    LearnFixture() : mLog({"gui", "init"}) {}
    ~LearnFixture() override
    {
        mBuilder.reset();
        mRoot.reset();
    }

    /** Builds `components` on a new root and builder, from a file in `folder` (where the
        images it names lie); false with the builder's error when it fails. */
    bool BuildText(const std::string& components, const std::string& folder = testsupport::ScratchRoot() + "/")
    {
        const std::string file = folder + "midilearn-" + std::to_string(++mBuilds) + ".xml";
        {
            std::ofstream out(file);
            out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <components w=\"400\" h=\"300\">\n"
                << components << "\n  </components>\n</rootnode>\n";
        }
        mBuilder.reset();
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(400, 300);
        mBuilder = std::make_unique<LearnBuilder>(&mPresets, &mManager, mRoot.get(), mCalls);
        mBuilder->mValueNames = mValueNames;
        const bool built = mBuilder->BuildUI(file, "", "", true, nullptr);
        std::remove(file.c_str());
        return built;
    }

    template <class T>
    T& BuiltAs(const std::string& name)
    {
        auto* widget = dynamic_cast<T*>(mBuilder->FindComponent(name));
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }

    /** Puts the root in a window of its own, where pointer events reach it. */
    void ShowInWindow()
    {
        mRoot->setTopLeftPosition(0, 0);
        mRoot->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mRoot->setVisible(true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }

    /** A real pointer pressed at `from` (with `button`), moved in two steps to `to` and released there. */
    void Drag(juce::Point<float> from, juce::Point<float> to,
              juce::ModifierKeys button = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        juce::ComponentPeer& peer = *mRoot->getPeer();
        for (const auto& [step, down] : {std::pair<float, bool>{0.0f, true}, {0.5f, true}, {1.0f, true}, {1.0f, false}})
            peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, from + (to - from) * step,
                                  down ? button : juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation, mTime += 20);
    }

    static juce::Image Snapshot(juce::Component& component)
    {
        return component.createComponentSnapshot(component.getLocalBounds(), false, 1.0f);
    }

    testsupport::LogLinesCapture mLog;
    FakePresetManager mPresets;
    LearnManager mManager;
    std::vector<Call> mCalls;
    /** The item texts of stepped parameters, given to every builder. */
    std::map<unsigned, std::vector<std::string>> mValueNames;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<LearnBuilder> mBuilder;
    int mBuilds = 0;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};

/** Whether two colours agree within `tolerance` on every channel. */
inline bool Near(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    const auto close = [tolerance](juce::uint8 x, juce::uint8 y) { return std::abs(int(x) - int(y)) <= tolerance; };
    return close(a.getRed(), b.getRed()) && close(a.getGreen(), b.getGreen()) && close(a.getBlue(), b.getBlue()) &&
           close(a.getAlpha(), b.getAlpha());
}

/** The tints of a control that is not assigned and of one that is. */
const juce::Colour kViolet(lib::MidiAssignable::kUnassignedTint);
const juce::Colour kRed(lib::MidiAssignable::kAssignedTint);

inline std::string Text(juce::Colour colour)
{
    return colour.toDisplayString(true).toStdString();
}
} // namespace midilearntest
