#pragma once
// A button-like widget through which a user sample file is assigned to a
// sample parameter: its slots take paths from a file chooser or a drop
// target, check the file's length when asked to and hand the path to the
// samples manager, which stores it in the parameter. Problems show in the
// shared message popup; the status text is "Error" after a failed load.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SignalType.h"
#include "Preset/ISamplesManager.h"
#include "widgets/buttons/Button.h"

#include <cstdint>
#include <limits>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class IMessagePopup;
namespace DeclarativeUI
{
class WidgetRegistry;
}

/** The button, the samples-manager listener, the file check and the status. */
class ISampleLoader : public Button, public ISamplesManager::IListener
{
public:
    /** Throws CException "[SAMPLE LOADER] Unable to find samples manager"
        without a manager. */
    ISampleLoader(const std::string& name, ISamplesManager* manager);
    ~ISampleLoader() override;

    /** Checks the file's length against the limits, then loads it; true when
        the status is then empty. An empty path is refused with a message. */
    virtual bool LoadSampleChecked(const std::string& path);
    virtual void LoadSample(const std::string& path) = 0;
    /** 0 and 9 leave the status empty; any other code makes it "Error" and
        is logged. */
    virtual void SetLoadStatus(std::int32_t code, const std::string& path);

    void OnSamplesManagerRemoved(ISamplesManager* manager) override;
    void OnSamplesManagerReplaced(ISamplesManager* oldManager, ISamplesManager* newManager) override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

    const std::string& GetStatus() const { return mStatus; }
    ISamplesManager* GetSamplesManager() const { return mManager; }
    void SetDurationLimits(std::uint64_t minimumMs, std::uint64_t maximumMs);
    void SetShowMessagePopup(bool show) { mShowMessagePopup = show; }
    /** The popup the loader shows its problems in (null: none). */
    void SetMessagePopup(IMessagePopup* popup) { mPopup = popup; }

    /** The texts of the length check's refusals. */
    static std::string LongerText(std::uint64_t maximumMs);
    static std::string ShorterText(std::uint64_t minimumMs);

protected:
    void ShowError(const std::string& text);

    std::uint64_t mMaxDuration = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t mMinDuration = 0;
    IMessagePopup* mPopup = nullptr;
    bool mShowMessagePopup = true;
    ISamplesManager* mManager;
    std::string mStatus;
    DeclarativeUI::SignalOf<void()> mSampleLoaded;
};

class SampleLoader : public ISampleLoader, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        kSampleObject = 0,
        kSampleShortName = 1
    };

    SampleLoader(const std::string& name, ISamplesManager* manager,
                 DeclarativeUI::IParameterControllerGenerator* generator,
                 const DeclarativeUI::ParametersAttributes& declared);

    /** "param" ("sample-object" required, "sample-short-name"),
        "show-message-popup", "max-duration", "min-duration" and the button's
        own look. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void LoadSample(const std::string& path) override;
    void OnSampleStatusChanged(std::int32_t id, std::int32_t status, const std::string& path) override;
    void UpdateViewFromModel(int /*index*/) override {}
    void UpdateAfterChildrenLoading() override;

    /** Empties the parameter when its current path (or, in folder mode, its
        folder) and the text contain one another, or either is empty. */
    void ClearIfMatch(const std::string& text, bool folderMode, std::int32_t id);

    /** The name written into "sample-short-name": the last path component
        without its extension. */
    static std::string ShortName(const std::string& path);

private:
    void LoadInto(const std::string& path, std::int32_t id);
    void WriteShortName(const std::string& path);

    DeclarativeUI::SignalOf<void(const std::string&)> mSampleNameLoaded;
    DeclarativeUI::SignalOf<void(const std::string&)> mSampleNameLoadedNoExt;
};

void RegisterSampleLoader(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
