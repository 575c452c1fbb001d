#pragma once
// The fixture of the editors' tests on the parameter model: a widget made
// from GUI XML over a whole controller (ModelController) whose host records
// the edits it hears of.

#include "ControllerModelSupport.h"

#include "DeclarativeUI/SmartComponent.h"
#include "Processing/MessageThreadCall.h"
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
};
} // namespace controllertest
