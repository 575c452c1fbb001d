#pragma once
// What the look-and-feel tests share: the toolkit set up once per program (the
// builder tests' environment), a resources folder that holds the editor's
// fonts and the fixtures (data/), and "lookandfeel" nodes read from fixtures
// or from text.

#include "../Builder/BuilderTestSupport.h"

#include "ALookAndFeel.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "ParsedXmlDocument.h"
#include "Resources.h"
#include "xml_tools.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lookandfeeltest
{
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using buildertest::DataFolder;
using Quilvane::JuceQuilvaneLib::AColour;
using Quilvane::JuceQuilvaneLib::ALookAndFeel;
using Quilvane::JuceQuilvaneLib::BaseLookAndFeel;

/** The message of the exception the call throws ("" when it throws none). */
inline std::string ErrorText(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return {};
}

/** A parsed fixture file and its "lookandfeel" node. */
class LookAndFeelFile
{
public:
    explicit LookAndFeelFile(const std::string& name)
    {
        mRoot = xml_tools::ReadXmlRoot(DataFolder() + name, mDocument, mBuffer, false);
    }
    const rapidxml::xml_node<>* Node() const { return mRoot != nullptr ? mRoot->first_node("lookandfeel") : nullptr; }

private:
    rapidxml::xml_document<> mDocument;
    std::string mBuffer;
    rapidxml::xml_node<>* mRoot = nullptr;
};

/** A "lookandfeel" node written inline. */
class LookAndFeelText
{
public:
    explicit LookAndFeelText(const std::string& children)
        : mDocument("<lookandfeel>" + children + "</lookandfeel>", false, "inline")
    {
    }
    const rapidxml::xml_node<>* Node() const { return mDocument.FirstNode(); }

private:
    Quilvane::ParsedXmlDocument mDocument;
};

/** Fresh registries and application look-and-feel for each test, with the
    fonts and fixtures on the resource search path. */
class LookAndFeelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Quilvane::Resources::GetInstance()->AddNewResourcesPath(ORVELLA_TEST_FONT_RESOURCES);
        Quilvane::Resources::GetInstance()->AddNewResourcesPath(DataFolder());
        CSingleton<ALookAndFeel>::DestroyInstance();
        CSingleton<AColour>::DestroyInstance();
        mShared.mColourConstants = {{"accent", 0xFF008FF7u}};
        mShared.mStringConstants = {{"INCLUDED", "included/separator.xml"}};
    }
    void TearDown() override
    {
        CSingleton<ALookAndFeel>::DestroyInstance();
        CSingleton<AColour>::DestroyInstance();
    }

    ALookAndFeel& Application() { return *CSingleton<ALookAndFeel>::GetInstance(); }

    ui::SShared mShared;
};
} // namespace lookandfeeltest
