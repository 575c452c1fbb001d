#pragma once
// The editor's side of the browser fixtures: the shared preset manager as the
// UI builder sees it, answering with the browser controller a test gives it,
// and a MIDI layout that accepts every configuration.

#include "DeclarativeUI/BuilderServices.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/IBrowserCore.h"

#include <string>
#include <vector>

namespace browsertest
{
/** The shared preset manager as the editor's builder sees it. */
class EditorPresetManager : public Quilvane::JuceQuilvaneLib::BasicPresetManager,
                            public Quilvane::JuceQuilvaneLib::DeclarativeUI::IUIPresetManager
{
public:
    bool GetSlotPreference(int, const std::string&, std::string&) override { return false; }
    void SetSlotPreference(int, const std::string&, const std::string&, bool) override {}
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return false; }
    Quilvane::JuceQuilvaneLib::PresetBrowserController* GetBrowserController() const override
    {
        return mBrowser != nullptr ? mBrowser->AsController() : nullptr;
    }
    Quilvane::JuceQuilvaneLib::IBrowserCore* mBrowser = nullptr;
};

class NoMidi : public Quilvane::JuceQuilvaneLib::DeclarativeUI::IMidiAssignmentLayout
{
public:
    bool CheckMidiAssignmentConfig(int, int) override { return true; }
};
} // namespace browsertest
