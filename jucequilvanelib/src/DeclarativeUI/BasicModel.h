#pragma once
// The stand-alone basic model: a process-wide table of parameters with their
// values and listeners, its parameter controllers, and the preset and MIDI
// faces of a builder without a plug-in behind it. A GUI built over it (the
// developer tools' previews and their own windows) never reaches the
// instrument's parameters.

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IParameterController.h"

#include "CSingleton.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class BasicParameterController;

class BasicParametersDescriptors : public CSingleton<BasicParametersDescriptors>
{
public:
    struct Entry
    {
        int mId = 0;
        std::string mName;
        float mValue = 0.0f;
        std::set<BasicParameterController*> mListeners;
    };

    BasicParametersDescriptors();

    /** The parameters by index, in ascending order. */
    std::map<unsigned, Entry>& GetEntries() { return mEntries; }
    /** The entry that stands for every index without one ("Hello world !", id 0, value 0.5). */
    Entry& GetDefaultEntry() { return mDefault; }
    /** The entry of the index, or the default entry. */
    Entry& EntryOf(unsigned index);
    /** Adds (or replaces the name and value of) the parameter of an index; its id is the index. */
    void AddParameter(unsigned index, const std::string& name, float value);
    /** Stores a value and tells every controller of the index but `source`. */
    void SetValue(unsigned index, float value, const BasicParameterController* source);

private:
    std::map<unsigned, Entry> mEntries;
    Entry mDefault;
};

/** A widget's handle on one parameter of the basic model; the index is its id. */
class BasicParameterController : public IParameterController
{
public:
    explicit BasicParameterController(unsigned paramId);
    ~BasicParameterController() override;
    BasicParameterController(const BasicParameterController&) = delete;
    BasicParameterController& operator=(const BasicParameterController&) = delete;

    /** Moves the controller to another parameter: it leaves the listeners of
        the current one and joins those of the new one (when it has an entry). */
    void SetParameterId(unsigned paramId);

    unsigned GetParamId() const override { return mParamId; }
    int GetNbDiscreteValues() const override { return 0; }
    float GetNormalizedValue() const override;
    std::vector<std::string> GetValueNames() const override { return {}; }
    std::string GetName() const override;
    std::string GetValueText() const override;
    void SetNormalizedValue(float value) override;
    void BeginEdit() override {}
    void PerformEdit(float value) override { SetNormalizedValue(value); }
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }
    /** A change of the parameter made elsewhere. */
    void NotifyChanged() const;

private:
    unsigned mParamId;
    std::function<void()> mCallback;
};

/** The builder's preset face without presets: slot preferences kept in memory. */
class BasicUIPresetManager : public IUIPresetManager, public CSingleton<BasicUIPresetManager>
{
public:
    bool GetSlotPreference(int slot, const std::string& key, std::string& value) override;
    void SetSlotPreference(int slot, const std::string& key, const std::string& value, bool save) override;
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return false; }

private:
    std::map<std::pair<int, std::string>, std::string> mPreferences;
};

/** The builder's MIDI face without a MIDI configuration: every layout is accepted. */
class BasicMidiAssignmentManager : public IMidiAssignmentLayout, public CSingleton<BasicMidiAssignmentManager>
{
public:
    bool CheckMidiAssignmentConfig(int /*channels*/, int /*controllersPerChannel*/) override { return true; }
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
