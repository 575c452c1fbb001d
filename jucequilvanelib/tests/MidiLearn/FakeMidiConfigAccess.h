#pragma once
// A configuration manager for the MIDI page's widgets: two configurations of
// cells in maps, the calls it was given in order, and the listeners it tells.

#include "Midi/IMidiConfigAccess.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fakemidiconfigaccess
{
using Quilvane::JuceQuilvaneLib::IMidiConfigAccess;
using Quilvane::JuceQuilvaneLib::MidiCellView;

class FakeMidiConfigAccess : public IMidiConfigAccess
{
public:
    using Cells = std::map<std::pair<std::int32_t, std::int32_t>, MidiCellView>;

    Cells& CellsOf(bool fallback) { return fallback ? mFallback : mCurrent; }
    const Cells& CellsOf(bool fallback) const { return fallback ? mFallback : mCurrent; }

    void Put(std::int32_t controller, std::int32_t channel, std::int32_t paramId, float minimum = 0.0f,
             float maximum = 1.0f, bool fallback = false, bool editable = false, bool relative = false)
    {
        CellsOf(fallback)[{controller, channel}] = {paramId, minimum, maximum, relative, editable};
    }

    bool LookupCell(std::int32_t controller, std::int32_t channel, bool fallback, MidiCellView& out) const override
    {
        const auto found = CellsOf(fallback).find({controller, channel});
        if (found == CellsOf(fallback).end())
            return false;
        out = found->second;
        return true;
    }
    void SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel, bool fallback,
                           bool tellHost) override
    {
        mCalls.push_back("assign " + std::to_string(paramId) + " " + std::to_string(controller) + " " +
                         std::to_string(channel) + (tellHost ? " host" : ""));
        // As the plug-in does: each freed cell is reported without parameter, then the new one.
        auto& cells = CellsOf(fallback);
        std::vector<std::pair<std::int32_t, std::int32_t>> freed;
        for (auto it = cells.begin(); it != cells.end();)
            if (it->second.mParamId == paramId)
            {
                freed.push_back(it->first);
                it = cells.erase(it);
            }
            else
                ++it;
        if (controller >= 0)
            cells[{controller, channel}] = {paramId, 0.0f, 1.0f, false, false};
        for (const auto& [freedController, freedChannel] : freed)
            for (auto* listener : std::vector<IListener*>(mListeners))
                listener->OnAssignmentChanged(-1, freedController, freedChannel, fallback, 0.0f, 1.0f);
        if (controller >= 0)
            for (auto* listener : std::vector<IListener*>(mListeners))
                listener->OnAssignmentChanged(paramId, controller, channel, fallback, 0.0f, 1.0f);
    }
    void SetAssignmentRange(std::int32_t controller, std::int32_t channel, bool fallback, float minimum,
                            float maximum) override
    {
        mCalls.push_back("range " + std::to_string(controller) + " " + std::to_string(channel));
        const auto found = CellsOf(fallback).find({controller, channel});
        if (found == CellsOf(fallback).end())
            return;
        found->second.mMinimum = minimum;
        found->second.mMaximum = maximum;
        for (auto* listener : mListeners)
            listener->OnAssignmentRangeChanged(controller, channel, fallback, minimum, maximum);
    }
    void SetAssignmentRelative(bool relative, std::int32_t controller, std::int32_t channel, bool fallback) override
    {
        const auto found = CellsOf(fallback).find({controller, channel});
        if (found != CellsOf(fallback).end())
            found->second.mRelative = relative;
    }
    void SelectParamForMidiAssignment(std::int32_t paramId, bool fallback) override
    {
        mSelected = paramId;
        for (auto* listener : mListeners)
            listener->OnParamSelectedForAssignment(paramId, fallback);
    }
    void SetMidiLearnMode(bool on) override { mLearnOn = on; }
    std::string GetParamName(std::int32_t paramId) const override
    {
        return paramId < 0 ? std::string() : "Param " + std::to_string(paramId);
    }
    std::vector<std::int32_t> GetParamIds() const override { return mParamIds; }

    std::vector<std::string> GetConfigNames(bool factory) const override
    {
        return factory ? mFactoryNames : mUserNames;
    }
    std::size_t GetConfigCount() const override { return mFactoryNames.size() + mUserNames.size(); }
    bool HasUserConfig(const std::string& name) const override
    {
        return std::find(mUserNames.begin(), mUserNames.end(), name) != mUserNames.end();
    }
    std::string GetControllerLayoutConfigName() const override { return mLayoutName; }
    std::string GetControllerName() const override { return mControllerName; }
    std::vector<std::string> GetKnownControllerNames() const override { return mKnownControllers; }
    void SelectConfigForController(const std::string& controller) override
    {
        mCalls.push_back("controller " + controller);
        SelectConfig(mLayoutName, true);
    }
    void PublishAssignments() override { ++mPublished; }
    /** The controller model in use changed (the manager loaded its fallback configuration). */
    void ChangeController(const std::string& controller)
    {
        mControllerName = controller;
        for (auto* listener : std::vector<IListener*>(mListeners))
            listener->OnFallbackConfigChanged();
    }
    std::string GetDefaultUserConfigName() const override { return mDefaultUser; }
    void SetDefaultUserConfigName(const std::string& name) override { mDefaultUser = name; }
    std::string GetCurrentConfigName() const override { return mCurrentName; }
    bool IsCurrentConfigFactory() const override { return mCurrentFactory; }
    bool IsCurrentConfigModified() const override { return mModified; }
    void SelectConfig(const std::string& name, bool factory) override
    {
        mCurrentName = name;
        mCurrentFactory = factory;
        mModified = false;
        NotifyConfigsChanged();
    }
    bool SaveCurrentConfig() override
    {
        mCalls.push_back("save " + mCurrentName);
        mModified = !mSaveSucceeds;
        return mSaveSucceeds;
    }
    bool SaveCurrentConfigAs(const std::string& name) override
    {
        mCalls.push_back("save as " + name);
        if (!mSaveSucceeds)
            return false;
        if (std::find(mUserNames.begin(), mUserNames.end(), name) == mUserNames.end())
            mUserNames.push_back(name);
        mCurrentName = name;
        mCurrentFactory = false;
        mModified = false;
        NotifyConfigsChanged();
        return true;
    }
    void DeleteConfig(const std::string& name) override
    {
        mCalls.push_back("delete " + name);
        mUserNames.erase(std::remove(mUserNames.begin(), mUserNames.end(), name), mUserNames.end());
        NotifyConfigsChanged();
    }
    bool ImportConfig(const std::string& path, std::string& outName) override
    {
        mCalls.push_back("import " + path);
        outName = "Imported";
        mUserNames.push_back(outName);
        NotifyConfigsChanged();
        return true;
    }
    bool ExportCurrentConfig(const std::string& path) override
    {
        mCalls.push_back("export " + path);
        return true;
    }
    void AddConfigListener(IListener* listener) override { mListeners.push_back(listener); }
    void RemoveConfigListener(IListener* listener) override
    {
        mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
    }
    void NotifyConfigsChanged()
    {
        for (auto* listener : std::vector<IListener*>(mListeners))
            listener->OnConfigsChanged();
    }

    Cells mCurrent;
    Cells mFallback;
    std::vector<std::string> mCalls;
    std::vector<IListener*> mListeners;
    std::vector<std::string> mFactoryNames{"Empty", "Generic"};
    std::vector<std::string> mUserNames;
    std::string mCurrentName = "Generic";
    std::string mLayoutName = "Generic";
    std::string mDefaultUser;
    int mPublished = 0;
    std::string mControllerName = "Generic MIDI Controller";
    std::vector<std::string> mKnownControllers{
        "Generic MIDI Controller", "Talvex mk3", "Talvex mkII", "Talvex", "Talvex Essential mk3",
        "Talvex Essential",        "Pocora 3",   "Pocora mkII", "Pocora", "Velkira"};
    bool mCurrentFactory = true;
    bool mModified = false;
    bool mSaveSucceeds = true;
    bool mLearnOn = false;
    std::int32_t mSelected = -1;
    std::vector<std::int32_t> mParamIds;
};
} // namespace fakemidiconfigaccess
