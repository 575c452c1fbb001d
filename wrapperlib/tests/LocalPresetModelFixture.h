// A local preset manager over the controller's own parameters: the instance's
// controller in a host, its editor builder, and a manager built from GUI XML
// actions with empty Factory and User folders.
#pragma once

#include "ControllerModelSupport.h"

#include "Processing/MessageThreadCall.h"
#include "Utils/SShared.h"
#include "VST3/DadarUIBuilder.h"
#include "actions/LocalPresetManager.h"

#include "ParsedXmlDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace localpresetmodel
{
class Fixture : public ::testing::Test
{
protected:
    /** The controller of an instance initialised in a host, with its editor builder. */
    void StartController(const char* hostName)
    {
        mController = std::make_unique<controllertest::ModelController>(hostName);
        Quilvane::WrapperLib::CallOnMessageThread([&] { mBuilder = mController->CreateUIBuilder(); });
        ASSERT_NE(mBuilder, nullptr);
    }
    /** Builds the actions of `actionsXml`, takes the manager titled `title` and
        starts it from empty preset folders. */
    void BuildManager(const char* actionsXml, const std::string& title)
    {
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            mDocument = std::make_unique<Quilvane::ParsedXmlDocument>(actionsXml, false, "inline");
            ASSERT_NO_THROW(mBuilder->BuildActionsNode(mDocument->FirstNode()));
            mManager =
                dynamic_cast<Quilvane::JuceQuilvaneLib::LocalPresetManager*>(mBuilder->GetShared().mActions.at(title));
        });
        ASSERT_NE(mManager, nullptr);
        mRoot = mManager->GetRootFolder();
        for (const char* folder : {"/Factory", "/User"})
        {
            std::filesystem::remove_all(mRoot + folder);
            std::filesystem::create_directories(mRoot + folder);
        }
        Quilvane::WrapperLib::CallOnMessageThread([&] { mManager->RefreshPresetList(); });
    }
    void TearDown() override
    {
        Quilvane::WrapperLib::CallOnMessageThread([&] { mController->ReleaseUIBuilder(); });
        mController.reset();
    }

    unsigned Id(const std::string& name)
    {
        bool found = false;
        const unsigned id = mBuilder->GetParamIdFromName("test", name, found);
        EXPECT_TRUE(found) << name;
        return id;
    }
    std::unique_ptr<Quilvane::JuceQuilvaneLib::DeclarativeUI::IParameterController> Controller(const std::string& name)
    {
        return mBuilder->CreateParameterController(Id(name), 0, nullptr);
    }
    /** The index of a listed preset (factory entries first). */
    std::size_t IndexOf(const std::string& name)
    {
        const auto& factory = mManager->GetFactoryPresets();
        const auto& user = mManager->GetUserPresets();
        if (const auto found = std::find(factory.begin(), factory.end(), name); found != factory.end())
            return static_cast<std::size_t>(found - factory.begin());
        const auto found = std::find(user.begin(), user.end(), name);
        EXPECT_NE(found, user.end()) << name;
        return factory.size() + static_cast<std::size_t>(found - user.begin());
    }

    std::unique_ptr<controllertest::ModelController> mController;
    Quilvane::WrapperLib::DadarUIBuilder* mBuilder = nullptr;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mDocument;
    Quilvane::JuceQuilvaneLib::LocalPresetManager* mManager = nullptr;
    std::string mRoot;
};
} // namespace localpresetmodel
