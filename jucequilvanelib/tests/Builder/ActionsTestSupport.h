#pragma once
// What the tests of the actions node and the tabbed groups share: a button
// widget with a few signals and slots, a discrete parameter model with its
// controllers, a builder that serves them, and a fixture that enters widgets
// in the components table by hand and builds an "actions" element of a
// fixture file.

#include "BuilderTestSupport.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "widgets/buttons/common/ButtonBase.h"

#include "ParsedXmlDocument.h"

#include <fstream>
#include <iomanip>
#include <sstream>
#include <utility>

namespace buildertest
{
/** A button that sends "clicked" (void), "valueChanged" (double) and
    "indexChanged" (int) and receives "setValue" (double, double) and "reset". */
class TestButton : public Quilvane::JuceQuilvaneLib::ButtonBase
{
public:
    explicit TestButton(const std::string& name) : ButtonBase(name)
    {
        RegisterSignal("clicked", ui::e_void_void, &mClicked);
        RegisterSignal("valueChanged", ui::e_void_double, &mValueChanged);
        RegisterSignal("indexChanged", ui::e_void_int, &mIndexChanged);
        RegisterSlot(
            "setValue", ui::e_void_double_double,
            ui::SlotFunction<void(double, double)>([this](double a, double b) { mSetValueCalls.emplace_back(a, b); }));
        RegisterSlot("reset", ui::e_void_void, ui::SlotFunction<void()>([this] { ++mResets; }));
    }

    bool GetToggleState() const override { return mToggle; }
    void SetToggleState(bool on) override { mToggle = on; }

    /** A user's click: the button toggles, its listeners hear of it, then
        "clicked" is sent. */
    void Click()
    {
        mToggle = !mToggle;
        const auto listeners = GetListeners();
        for (ui::ISmartComponentListener* listener : listeners)
            listener->OnClick(this);
        mClicked();
    }

    ui::SignalOf<void()> mClicked;
    ui::SignalOf<void(double)> mValueChanged;
    ui::SignalOf<void(int)> mIndexChanged;
    std::vector<std::pair<double, double>> mSetValueCalls;
    int mResets = 0;
    bool mToggle = false;
};

/** A component whose slots write "<component>.<slot>(<arguments>)x" into a shared journal. */
class Recorder : public ui::SmartComponent
{
public:
    Recorder(const std::string& name, std::vector<std::string>& journal) : SmartComponent(name), mJournal(journal)
    {
        Add<void()>("onVoid");
        Add<void(int)>("onInt");
        Add<void(int, int)>("onIntInt");
        Add<void(const std::string&)>("onString");
        Add<void(const std::string&, int)>("onStringInt");
        Add<void(double)>("onDouble");
        Add<void(double, double)>("onDoubleDouble");
        Add<void(double, int)>("onDoubleInt");
    }

private:
    static std::string Text(int value) { return std::to_string(value); }
    static std::string Text(double value)
    {
        std::ostringstream out;
        out << value;
        return out.str();
    }
    static std::string Text(const std::string& value) { return "'" + value + "'"; }

    template <class Signature, std::size_t... K>
    static constexpr int KindOf(std::index_sequence<K...>)
    {
        int found = -1;
        ((std::is_same_v<typename std::tuple_element_t<K, ui::KindSignatures>::type, Signature> ? found = int(K) : 0),
         ...);
        return found;
    }

    template <class Signature>
    void Add(const std::string& slot)
    {
        constexpr int kind = KindOf<Signature>(std::make_index_sequence<ui::kConnectableSignalTypes>{});
        RegisterSlot(slot, kind, ui::SlotFunction<Signature>([this, slot](auto... args) {
                         std::string text = GetName() + "." + slot + "(";
                         bool first = true;
                         ((text += (first ? "" : ",") + Text(args), first = false), ...);
                         mJournal.push_back(text + ")");
                     }));
    }

    std::vector<std::string>& mJournal;
};

/** One discrete parameter of the fake model: its value names and its
    normalised value; a change reaches every controller's callback. */
struct FakeParameter
{
    std::vector<std::string> mNames;
    float mValue = 0.f;
    std::vector<std::function<void()>*> mCallbacks;
    std::vector<float> mWrites;
    /** The bytes of a data parameter (empty for a value parameter). */
    std::vector<std::uint8_t> mData;
    bool mHoldsData = false;
    int mDataWrites = 0;

    /** A change from the host. */
    void Set(float value)
    {
        mValue = value;
        const auto callbacks = mCallbacks;
        for (auto* callback : callbacks)
            if (*callback)
                (*callback)();
    }
};

class FakeController : public ui::IParameterController
{
public:
    /** The controller shares the parameter, which may outlive the builder's tables. */
    FakeController(unsigned id, std::shared_ptr<FakeParameter> parameter) : mId(id), mParameter(std::move(parameter))
    {
        mParameter->mCallbacks.push_back(&mCallback);
    }
    ~FakeController() override
    {
        auto& callbacks = mParameter->mCallbacks;
        callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), &mCallback), callbacks.end());
    }
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return static_cast<int>(mParameter->mNames.size()); }
    float GetNormalizedValue() const override { return mParameter->mValue; }
    std::vector<std::string> GetValueNames() const override { return mParameter->mNames; }
    std::string GetName() const override { return "param" + std::to_string(mId); }
    std::string GetValueText() const override { return {}; }
    void SetNormalizedValue(float value) override
    {
        mParameter->mWrites.push_back(value);
        mParameter->Set(value);
    }
    void BeginEdit() override {}
    void PerformEdit(float value) override { mParameter->mValue = value; }
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }
    bool IsData() const override { return mParameter->mHoldsData; }
    int GetDataSize() const override { return static_cast<int>(mParameter->mData.size()); }
    std::string GetDataAsString() const override
    {
        return std::string(mParameter->mData.begin(), mParameter->mData.end());
    }
    void SetData(const std::string& bytes, bool /*notify*/) override
    {
        ++mParameter->mDataWrites;
        mParameter->mData.assign(bytes.begin(), bytes.end());
        mParameter->Set(mParameter->mValue);
    }
    using IParameterController::SetData;

private:
    unsigned mId;
    std::shared_ptr<FakeParameter> mParameter;
    std::function<void()> mCallback;
};

/** A builder whose parameters are named in a table; it records the names
    its id resolver was asked for and shows its action timing. */
class ParamBuilder : public ui::UIBuilder
{
public:
    using UIBuilder::UIBuilder;

    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int, void*) override
    {
        const auto found = mParameters.find(paramId);
        if (found == mParameters.end())
            return nullptr;
        return std::make_unique<FakeController>(paramId, found->second);
    }
    unsigned GetParamIdFromName(const std::string&, const std::string& name, bool& found) override
    {
        mAskedNames.push_back(name);
        const auto id = mIds.find(name);
        found = id != mIds.end();
        return found ? id->second : 9999u;
    }
    /** Adds a discrete parameter with these value names. */
    FakeParameter& AddParameter(const std::string& name, unsigned id, std::vector<std::string> names)
    {
        mIds[name] = id;
        auto& parameter = mParameters[id];
        parameter = std::make_shared<FakeParameter>();
        parameter->mNames = std::move(names);
        return *parameter;
    }
    const std::map<std::string, std::int64_t>& GetActionTiming() const { return mActionTiming; }

    std::map<std::string, unsigned> mIds;
    std::map<unsigned, std::shared_ptr<FakeParameter>> mParameters;
    std::vector<std::string> mAskedNames;
};

/** A builder of the slot over the fixture's root, with widgets entered in
    its components table by hand. */
class ActionsFixture : public BuilderFixture
{
protected:
    ParamBuilder& MakeParamBuilder(int slot = 0)
    {
        mBuilder.reset();
        auto builder = std::make_unique<ParamBuilder>(&mPresets, &mMidi, mRoot.get(), slot);
        ParamBuilder& result = *builder;
        mBuilder = std::move(builder);
        return result;
    }
    ParamBuilder& Builder() { return static_cast<ParamBuilder&>(*mBuilder); }
    ui::SShared& Shared() { return mBuilder->GetShared(); }

    /** A widget entered in the components table (owned by the fixture). */
    template <class Widget = TestButton>
    Widget& AddWidget(const std::string& name)
    {
        auto widget = std::make_unique<Widget>(name);
        Widget& result = *widget;
        Shared().mComponents[name] = widget.get();
        mWidgets.push_back(std::move(widget));
        return result;
    }
    TestButton& Button(const std::string& name) { return static_cast<TestButton&>(*Shared().mComponents.at(name)); }

    /** The "actions" element of data/<file> (kept alive by the fixture);
        with a case name, the first "actions" child whose "case" is that name. */
    rapidxml::xml_node<>* LoadActions(const std::string& file, const std::string& caseName = "")
    {
        std::ifstream in(DataFolder() + file);
        std::stringstream text;
        text << in.rdbuf();
        mDocuments.push_back(std::make_unique<Quilvane::ParsedXmlDocument>(text.str(), false, file));
        rapidxml::xml_node<>* root = mDocuments.back()->FirstNode();
        if (root == nullptr || caseName.empty())
            return root;
        for (auto* child = root->first_node("actions"); child != nullptr; child = child->next_sibling("actions"))
            if (const auto* attribute = child->first_attribute("case"); attribute && caseName == attribute->value())
                return child;
        ADD_FAILURE() << "no case " << caseName << " in " << file;
        return nullptr;
    }
    /** The same from an inline text. */
    rapidxml::xml_node<>* ParseActions(const std::string& text)
    {
        mDocuments.push_back(std::make_unique<Quilvane::ParsedXmlDocument>(std::string(text), false, "inline"));
        return mDocuments.back()->FirstNode();
    }

    /** Builds the actions element; the failure's text, empty when it built. */
    std::string BuildActions(rapidxml::xml_node<>* actions)
    {
        try
        {
            mBuilder->BuildActionsNode(actions);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return {};
    }

    /** A recording component entered in the components table; it writes into the journal. */
    Recorder& AddRecorder(const std::string& name)
    {
        auto recorder = std::make_unique<Recorder>(name, mJournal);
        Recorder& result = *recorder;
        Shared().mComponents[name] = recorder.get();
        mWidgets.push_back(std::move(recorder));
        return result;
    }
    /** What the recorders wrote so far; the journal starts again empty. */
    std::vector<std::string> TakeJournal()
    {
        auto journal = std::move(mJournal);
        mJournal.clear();
        return journal;
    }
    /** Deletes the registered action of that name, so that it can be built again. */
    void RemoveAction(const std::string& name)
    {
        if (const auto found = Shared().mActions.find(name); found != Shared().mActions.end())
        {
            delete found->second;
            Shared().mActions.erase(found);
        }
    }

    /** The registered action of that name, or null. */
    ui::ISmartComponentListener* Action(const std::string& name)
    {
        const auto found = Shared().mActions.find(name);
        return found != Shared().mActions.end() ? found->second : nullptr;
    }

    std::vector<std::unique_ptr<ui::SmartComponent>> mWidgets;
    std::vector<std::unique_ptr<Quilvane::ParsedXmlDocument>> mDocuments;
    std::vector<std::string> mJournal;
};

/** Calls the named slot of a registry with these arguments. */
template <class Signature, class... Args>
void CallSlot(ui::Slots& slots, const std::string& slot, Args... args)
{
    ui::SignalInfo info;
    if (!slots.GetSlot(slot, info))
    {
        ADD_FAILURE() << "no slot " << slot;
        return;
    }
    boost::any_cast<ui::SlotFunction<Signature>>(info.mObject)(args...);
}

/** Registers a creation function for a tag while it lives; restores the
    earlier entry afterwards. */
class ScopedActionTag
{
public:
    ScopedActionTag(std::string tag, ui::ActionFactory::Creator creator) : mTag(std::move(tag))
    {
        mPrevious = ui::ActionFactory::GetInstance().Register(mTag, std::move(creator));
    }
    ~ScopedActionTag()
    {
        if (mPrevious)
            ui::ActionFactory::GetInstance().Register(mTag, std::move(mPrevious));
        else
            ui::ActionFactory::GetInstance().Unregister(mTag);
    }
    ScopedActionTag(const ScopedActionTag&) = delete;
    ScopedActionTag& operator=(const ScopedActionTag&) = delete;

private:
    std::string mTag;
    ui::ActionFactory::Creator mPrevious;
};
} // namespace buildertest
