#pragma once
// The widgets' fixture with the parameters text boxes and comboboxes bind:
// discrete ones with value names, a data parameter of bytes, and GUI XML
// written by the test itself.

#include "../Widgets/ParamFixture.h"

#include "ScratchFolder.h"

#include <fstream>
#include <string>
#include <vector>

namespace widgetstest
{
constexpr unsigned kMode = 5;   // "Mode": Sine, Saw, Square
constexpr unsigned kFive = 6;   // "Five": five values
constexpr unsigned kData = 7;   // "Data": a block of four bytes
constexpr unsigned kText = 8;   // "Text": a block of eight bytes
constexpr unsigned kSwitch = 9; // "Switch": two values
constexpr unsigned kOne = 10;   // "One": a single value

/** A parameter with value names, or one holding bytes. */
class FakeValuesController : public FakeController
{
public:
    FakeValuesController(unsigned id, std::vector<Call>& calls, std::vector<std::string> names, int dataSize)
        : FakeController(id, calls), mNames(std::move(names)), mDataSize(dataSize)
    {
    }
    int GetNbDiscreteValues() const override { return static_cast<int>(mNames.size()); }
    std::vector<std::string> GetValueNames() const override { return mNames; }
    bool IsData() const override { return mDataSize > 0; }
    int GetDataSize() const override { return mDataSize; }
    std::string GetDataAsString() const override { return mData; }
    void SetData(const std::string& bytes, bool /*notify*/) override
    {
        mData = bytes;
        mCalls.push_back({mId, "data", 0.0f});
    }

    std::vector<std::string> mNames;
    int mDataSize;
    std::string mData;
};

class TextComboBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        std::unique_ptr<FakeValuesController> made;
        switch (paramId)
        {
        case kMode:
            made = std::make_unique<FakeValuesController>(paramId, mCalls,
                                                          std::vector<std::string>{"Sine", "Saw", "Square"}, 0);
            break;
        case kFive:
            made = std::make_unique<FakeValuesController>(paramId, mCalls,
                                                          std::vector<std::string>{"a", "b", "c", "d", "e"}, 0);
            break;
        case kData:
            made = std::make_unique<FakeValuesController>(paramId, mCalls, std::vector<std::string>{}, 4);
            break;
        case kText:
            made = std::make_unique<FakeValuesController>(paramId, mCalls, std::vector<std::string>{}, 8);
            break;
        case kSwitch:
            made = std::make_unique<FakeValuesController>(paramId, mCalls, std::vector<std::string>{"Off", "On"}, 0);
            break;
        case kOne:
            made = std::make_unique<FakeValuesController>(paramId, mCalls, std::vector<std::string>{"Only"}, 0);
            break;
        default:
            return ParamBuilder::CreateParameterController(paramId, flags, context);
        }
        mMade.push_back(made.get());
        return made;
    }
    unsigned GetParamIdFromName(const std::string& context, const std::string& name, bool& found) override
    {
        const std::pair<const char*, unsigned> names[] = {{"Mode", kMode}, {"Five", kFive},     {"Data", kData},
                                                          {"Text", kText}, {"Switch", kSwitch}, {"One", kOne}};
        for (const auto& [known, id] : names)
            if (name == known)
            {
                found = true;
                return id;
            }
        return ParamBuilder::GetParamIdFromName(context, name, found);
    }
    FakeValuesController* Values(unsigned id) { return dynamic_cast<FakeValuesController*>(Controller(id)); }
};

class TextComboFixture : public WidgetFixture
{
protected:
    TextComboFixture()
    {
        mBuilder.reset();
        mBuilder = std::make_unique<TextComboBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
    }

    /** Builds components given as GUI XML text inside a 400 x 300 root. */
    bool BuildText(const std::string& components)
    {
        mBuilder.reset();
        mBuilder = std::make_unique<TextComboBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        const std::string file =
            testsupport::FreshScratchFolder("textcombo-" + std::to_string(::getpid())) + "/gui.xml";
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><components w=\"400\" h=\"300\">"
                            << components << "</components></rootnode>\n";
        return mBuilder->BuildUI(file, "", "", true, nullptr);
    }
    /** The build fails with a message that holds the text. */
    void ExpectBuildError(const std::string& components, const std::string& text)
    {
        EXPECT_FALSE(BuildText(components)) << components;
        EXPECT_NE(mBuilder->GetBuildError().find(text), std::string::npos)
            << mBuilder->GetBuildError() << "\nwanted: " << text;
    }
    TextComboBuilder& Builder() { return static_cast<TextComboBuilder&>(*mBuilder); }

    /** The calls made on one parameter, with their values. */
    std::vector<std::pair<std::string, float>> Edits(unsigned id) const
    {
        std::vector<std::pair<std::string, float>> edits;
        for (const Call& call : mCalls)
            if (call.mParamId == id)
                edits.emplace_back(call.mWhat, call.mValue);
        return edits;
    }
};
} // namespace widgetstest
