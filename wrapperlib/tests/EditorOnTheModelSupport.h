#pragma once
// The fixture of the editors' tests on the parameter model: a widget made
// from GUI XML over a whole controller (ModelController) whose host records
// the edits it hears of.

#include "ControllerModelSupport.h"

#include "DeclarativeUI/SmartComponent.h"
#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "VST3/DadarUIBuilder.h"

#include "ParsedXmlDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace controllertest
{
#ifdef ORVELLA_SOURCE_DIR
/** The product GUI's element with that tag and title, as its file holds it. */
inline std::string ProductElement(const std::string& tag, const std::string& title)
{
    const std::string gui =
        testsupport::ReadFileBytes(std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/gui_xml/Orvella_main.xml");
    const std::size_t begin = gui.find("<" + tag + " title=\"" + title + "\"");
    EXPECT_NE(begin, std::string::npos) << title;
    const std::string close = "</" + tag + ">";
    const std::size_t end = gui.find(close, begin);
    EXPECT_NE(end, std::string::npos) << title;
    return gui.substr(begin, end + close.size() - begin);
}
#endif

class EditorOnTheModel : public ::testing::Test
{
protected:
    using Make = std::function<std::unique_ptr<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent>(
        const rapidxml::xml_node<>*)>;

    /** A controller in a host of that name, slot 0's UI builder, and the
        widget `make` builds from the XML's first node, sized and loaded
        (message thread). */
    void Open(const char* hostName, std::string xml, const Make& make, int width, int height)
    {
        mController = std::make_unique<ModelController>(hostName);
        mController->Edit().setComponentHandler(&mHandler);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            mBuilder = mController->CreateUIBuilder();
            ASSERT_NE(mBuilder, nullptr);
            mDocument = std::make_unique<Quilvane::ParsedXmlDocument>(std::move(xml), false, "inline");
            mEditor = make(mDocument->FirstNode());
            ASSERT_NE(mEditor, nullptr);
            mEditor->setSize(width, height);
            mEditor->UpdateAfterChildrenLoading();
        });
    }
    void TearDown() override
    {
        if (mController == nullptr)
            return;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            mEditor.reset();
            mController->ReleaseUIBuilder();
        });
        mController->Edit().setComponentHandler(nullptr);
        mController.reset();
    }

    unsigned Id(const std::string& name)
    {
        bool found = false;
        const unsigned id = mBuilder->GetParamIdFromName("test", name, found);
        EXPECT_TRUE(found) << name;
        return id;
    }
    /** A press on the component's centre, a drag by `by` in four steps `pauseMs` apart, a
        release (message thread). */
    void Drag(juce::Component& handle, juce::Point<float> by, int pauseMs = 60)
    {
        const juce::Point<float> from = handle.getLocalBounds().getCentre().toFloat();
        const auto event = [&](juce::Point<float> at) {
            mTime += 20;
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                    juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &handle,
                                    &handle, juce::Time(mTime), from, juce::Time(mTime), 1, at != from);
        };
        handle.mouseDown(event(from));
        for (int step = 1; step <= 4; ++step)
        {
            handle.mouseDrag(event(from + by * (static_cast<float>(step) / 4.0f)));
            juce::MessageManager::getInstance()->runDispatchLoopUntil(pauseMs);
        }
        handle.mouseUp(event(from + by));
    }
    /** Waits for the edit history to finish replaying, then for the message thread. */
    static void Settle(Quilvane::WrapperLib::UndoSystem& undo)
    {
        EXPECT_TRUE(WaitFor([&] { return !undo.IsBusy(); }));
        Quilvane::WrapperLib::CallOnMessageThread([] {});
    }

    /** The parameters the host was told of a change of. */
    std::set<Steinberg::Vst::ParamID> Performed() const
    {
        std::set<Steinberg::Vst::ParamID> ids;
        for (const RecordingHandler::Call& call : mHandler.mCalls)
            if (call.mKind == 'p')
                ids.insert(call.mId);
        return ids;
    }

    std::unique_ptr<ModelController> mController;
    RecordingHandler mHandler;
    Quilvane::WrapperLib::DadarUIBuilder* mBuilder = nullptr;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mDocument;
    std::unique_ptr<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent> mEditor;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};
} // namespace controllertest
