#pragma once
// The collection widgets' tests: a parameter model whose parameters are made
// by name with their value count, controllers that record the widgets' edits
// and, like the plug-in's, do not report a widget's own edits back, and a
// builder that hands the tags it does not know to the product's creators (the
// sequencer lane) and to the collection's chain, as the product's builder does.

#include "chromaly_shared/gui/ADNSequencer.h"
#include "qzcommon/src/gui/effects/CommonWidgetFactory.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"

#include "PotardMapping.h"

#include "../../basictools/tests/BareXServer.h"
#include "../../jucequilvanelib/tests/GuiToolkitEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace collectiontest
{
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
namespace lib = Quilvane::JuceQuilvaneLib;

/** One parameter: its value, value count (0: continuous), value names and
    the edits the widgets made of it. */
struct ModelParam
{
    unsigned mId = 0;
    std::string mName;
    int mValues = 0;
    float mValue = 0.0f;
    float mDefault = 0.0f;
    std::vector<std::string> mNames;
    /** A data parameter's block (mDataSize > 0 makes the parameter one). */
    std::string mData;
    int mDataSize = 0;
    Quilvane::MappingTools::PotardMapping mMapping;
    bool mInProgress = false;
    int mBegins = 0;
    int mEdits = 0;
    int mEnds = 0;
    std::vector<std::function<void()>*> mCallbacks;
};

class ModelController : public ui::IParameterController
{
public:
    explicit ModelController(ModelParam& param) : mParam(param) { mParam.mCallbacks.push_back(&mCallback); }
    ~ModelController() override
    {
        auto& list = mParam.mCallbacks;
        list.erase(std::remove(list.begin(), list.end(), &mCallback), list.end());
    }
    unsigned GetParamId() const override { return mParam.mId; }
    int GetNbDiscreteValues() const override { return mParam.mValues; }
    float GetNormalizedValue() const override { return mParam.mValue; }
    std::vector<std::string> GetValueNames() const override
    {
        if (!mParam.mNames.empty())
            return mParam.mNames;
        std::vector<std::string> names;
        for (int i = 0; i < mParam.mValues; ++i)
            names.push_back(std::to_string(i));
        return names;
    }
    std::string GetName() const override { return mParam.mName; }
    std::string GetValueText() const override { return std::to_string(mParam.mValue); }
    float GetDefaultNormalizedValue() const override { return mParam.mDefault; }
    Quilvane::MappingTools::PotardMapping GetMapping() const override { return mParam.mMapping; }
    bool IsChangeInProgress() const override { return mParam.mInProgress; }
    void SetNormalizedValue(float value) override
    {
        BeginEdit();
        PerformEdit(value);
        EndEdit();
    }
    void BeginEdit() override { ++mParam.mBegins; }
    void PerformEdit(float value) override
    {
        mParam.mValue = std::clamp(value, 0.0f, 1.0f);
        ++mParam.mEdits;
    }
    void EndEdit() override { ++mParam.mEnds; }
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }
    bool IsData() const override { return mParam.mDataSize > 0; }
    int GetDataSize() const override { return mParam.mDataSize; }
    std::string GetDataAsString() const override { return mParam.mData; }
    void SetData(const std::string& bytes, bool) override
    {
        if (mParam.mDataSize > 0)
            mParam.mData = bytes.substr(0, static_cast<std::size_t>(mParam.mDataSize));
    }

private:
    ModelParam& mParam;
    std::function<void()> mCallback;
};

/** The parameters by name; ids are given in the order the parameters are added. */
class Model
{
public:
    ModelParam& Add(const std::string& name, int values, float value = 0.0f, unsigned id = 0)
    {
        const unsigned made = id != 0 ? id : mNextId++;
        auto param = std::make_unique<ModelParam>();
        param->mId = made;
        param->mName = name;
        param->mValues = values;
        param->mValue = value;
        ModelParam& added = *param;
        mParams[made] = std::move(param);
        mIds[name] = made;
        return added;
    }
    /** The id the next parameter added without one gets. */
    void StartIdsAt(unsigned first) { mNextId = first; }
    ModelParam& operator[](const std::string& name) { return *mParams.at(mIds.at(name)); }
    bool Has(const std::string& name) const { return mIds.count(name) != 0; }
    ModelParam* Find(unsigned id)
    {
        const auto found = mParams.find(id);
        return found != mParams.end() ? found->second.get() : nullptr;
    }
    unsigned IdOf(const std::string& name, bool& found) const
    {
        const auto id = mIds.find(name);
        found = id != mIds.end();
        return found ? id->second : ~0u;
    }
    /** A change from outside: the value, then every widget bound to it hears of it. */
    void Change(const std::string& name, float value)
    {
        ModelParam& param = (*this)[name];
        param.mValue = value;
        const auto callbacks = param.mCallbacks;
        for (std::function<void()>* callback : callbacks)
            if (*callback)
                (*callback)();
    }
    /** A change of a data parameter's block from outside. */
    void ChangeData(const std::string& name, const std::string& bytes)
    {
        (*this)[name].mData = bytes;
        Change(name, (*this)[name].mValue);
    }
    /** The normalised value of a value index. */
    float Index(const std::string& name, int index)
    {
        const int count = (*this)[name].mValues;
        return count <= 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
    }
    int IndexOf(const std::string& name)
    {
        const ModelParam& param = (*this)[name];
        return std::clamp(static_cast<int>(param.mValue * static_cast<float>(param.mValues)), 0, param.mValues - 1);
    }

private:
    unsigned mNextId = 1;
    std::map<unsigned, std::unique_ptr<ModelParam>> mParams;
    std::map<std::string, unsigned> mIds;
};

/** A preset manager whose edit history is an `Undo` of the test's (its
    journal tells which transactions the widgets opened). */
template <class Undo>
class HistoryPresets : public ui::IUIPresetManager
{
public:
    bool GetSlotPreference(int, const std::string&, std::string&) override { return false; }
    void SetSlotPreference(int, const std::string&, const std::string&, bool) override {}
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return false; }
    Quilvane::JuceQuilvaneLib::IUndoSystem* GetUndoSystem() override { return &mUndo; }

    Undo mUndo;
};

/** A builder over the model; "adn_seq" and the collection's tags as the product builds them. */
class CollectionBuilder : public ui::UIBuilder
{
public:
    CollectionBuilder(Model& model, ui::SmartComponent* root, ui::IUIPresetManager* presets = nullptr)
        : UIBuilder(presets, nullptr, root, 0), mModel(model)
    {
    }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int, void*) override
    {
        ModelParam* param = mModel.Find(paramId);
        if (param == nullptr)
            return nullptr;
        return std::make_unique<ModelController>(*param);
    }
    unsigned GetParamIdFromName(const std::string&, const std::string& name, bool& found) override
    {
        return mModel.IdOf(name, found);
    }
    ui::SmartComponent* CreateProductWidget(const rapidxml::xml_node<>* element, const std::string& name,
                                            bool& buildChildren) override
    {
        buildChildren = true;
        if (mProductWidgets)
            if (ui::SmartComponent* made = mProductWidgets(element, name, GetShared()))
                return made;
        if (std::string(element->name(), element->name_size()) == "adn_seq")
            return lib::ChromalyShared::ADNSequencer::Create(element, name, GetShared()).release();
        return lib::QzCommon::CreateCommonWidget(element, name, GetShared()).release();
    }

    /** The product's other tags (null for a tag it does not know). */
    std::function<ui::SmartComponent*(const rapidxml::xml_node<>*, const std::string&, ui::SShared&)> mProductWidgets;

private:
    Model& mModel;
};

class CollectionFixture : public ::testing::Test
{
protected:
    CollectionFixture()
    {
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(800, 400);
    }
    ~CollectionFixture() override
    {
        if (mRoot->isOnDesktop())
            mRoot->removeFromDesktop();
        mBuilder.reset();
        mRoot.reset();
    }

    /** Builds the components of a GUI XML text, after the root's other
        elements in `head` (styles, constants); false with the builder's error. */
    bool Build(const std::string& components, const std::string& head = {})
    {
        const std::filesystem::path folder =
            std::filesystem::path(std::getenv("ORVELLA_TEST_TMP") != nullptr ? std::getenv("ORVELLA_TEST_TMP")
                                                                             : "/tmp") /
            ("collection-" + std::to_string(++mBuilds));
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "gui.xml").string();
        std::ofstream(path) << "<rootnode>" << head << "<components w=\"800\" h=\"400\">" << components
                            << "</components></rootnode>";
        mBuilder.reset();
        mBuilder = std::make_unique<CollectionBuilder>(mModel, mRoot.get(), mPresetManager);
        mBuilder->mProductWidgets = mProductWidgets;
        mBuilder->GetShared().mSamplesManager = mSamplesManager;
        mBuilder->GetShared().mSampleMemories = mSampleMemories;
        return mBuilder->BuildUI(path, "", "", true, nullptr);
    }
    std::string BuildError() const { return mBuilder ? mBuilder->GetBuildError() : std::string(); }

    template <class T>
    T& Built(const std::string& name)
    {
        auto* widget = dynamic_cast<T*>(mBuilder->FindComponent(name));
        if (widget == nullptr)
            throw std::runtime_error("no widget " + name);
        return *widget;
    }

    /** The shared context of a builder over the model (for creators called directly). */
    ui::SShared& Shared()
    {
        if (!mBuilder)
            mBuilder = std::make_unique<CollectionBuilder>(mModel, mRoot.get());
        return mBuilder->GetShared();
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
    void Pointer(juce::ComponentPeer& peer, juce::Point<float> position, bool down, bool shift = false)
    {
        mTime += 20;
        juce::ModifierKeys mods = down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys();
        if (shift)
            mods = mods.withFlags(juce::ModifierKeys::shiftModifier);
        juce::ModifierKeys::currentModifiers = mods;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, mods,
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              mTime);
    }

    Model mModel;
    /** Handed to every builder Build makes. */
    std::function<ui::SmartComponent*(const rapidxml::xml_node<>*, const std::string&, ui::SShared&)> mProductWidgets;
    void* mSamplesManager = nullptr;
    /** The sample memories the builders hold before their own (the test's). */
    std::vector<ui::ISampleMemory*> mSampleMemories;
    /** Handed to every builder Build makes: the widgets' way to the edit history. */
    ui::IUIPresetManager* mPresetManager = nullptr;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<CollectionBuilder> mBuilder;
    juce::int64 mTime = 1000;
    int mBuilds = 0;
};

/** A GUI XML element parsed from text (kept alive by the caller). */
class XmlElement
{
public:
    explicit XmlElement(const std::string& text) : mText(text) { mDocument.parse<0>(mText.data()); }
    rapidxml::xml_node<>* Node() { return mDocument.first_node(); }

private:
    std::string mText;
    rapidxml::xml_document<> mDocument;
};
} // namespace collectiontest
