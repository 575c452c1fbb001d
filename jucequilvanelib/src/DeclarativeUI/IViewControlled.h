#pragma once
// The parameter binding of a widget or action: one entry per bound parameter
// id, each with the parameter controller that the builder made for it. Every
// change of a bound parameter reaches UpdateViewFromModel on the message
// thread, with the index of its entry.

#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/TooltipEntry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent;
class ISmartComponentListener;
struct ParametersAttributes;

class IViewControlled
{
public:
    /** One entry per id, in order; an id the generator does not know (or a
        null generator) leaves its entry without a controller. */
    IViewControlled(IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds,
                    SmartComponent* owner, int flags);
    virtual ~IViewControlled();
    IViewControlled(const IViewControlled&) = delete;
    IViewControlled& operator=(const IViewControlled&) = delete;

    /** A bound parameter changed (message thread); `index` is its entry. */
    virtual void UpdateViewFromModel(int index) = 0;
    /** An entry was bound to another parameter (SetParamId with `notify`),
        before the view hears of its value. */
    virtual void UpdateMapping(std::size_t /*index*/, int /*paramId*/) {}

    std::size_t GetParamCount() const { return mEntries.size(); }
    /** The entry's parameter id; the invalid id (all bits set) past the end. */
    unsigned GetParamIdFromIdx(std::size_t index) const;
    /** The entry of a parameter id; -1 when it is not bound. */
    int GetParamIdxFromId(unsigned paramId) const;
    /** The entry's controller; null past the end or when the entry has none. */
    IParameterController* GetParamController(std::size_t index) const;
    IParameterController* GetParamControllerById(unsigned paramId) const;
    /** A user edit of the entry's parameter (one host edit); false when the
        entry has no controller. */
    bool SetParamValue(std::size_t index, float normalizedValue);
    /** Points the entry at another parameter with a fresh controller from the
        generator; with `notify` the view hears of the entry's new value.
        False for an entry past the end. */
    bool SetParamId(std::size_t index, unsigned paramId, bool notify);

    /** Adds one entry per id after the existing ones, each with its
        controller from the generator. */
    void InitParameterControllers(const std::vector<unsigned>& paramIds);

    SmartComponent* GetOwner() const { return mOwner; }
    int GetFlags() const { return mFlags; }

    /** Binds the widget's macro parameter ("macro-param-id"): a controller
        the generator makes for the id replaces the one before. False, with
        no macro parameter left, when the generator has none for the id. */
    bool SetMacroParamId(unsigned paramId);
    /** The macro parameter's controller; null when none is bound. */
    IParameterController* GetMacroController() const { return mMacroController.get(); }

    // ---------------------------------------------------------------- tooltips
    /** The entry whose parameter the widget currently shows (-1: none, which
        makes the first entry the current one for tooltips). */
    void SetCurrentEntry(int index) { mCurrentEntry = index; }
    int GetCurrentEntry() const { return mCurrentEntry; }
    /** The controller of the current entry (the first when none is current). */
    IParameterController* GetCurrentController() const;
    /** The id of the current entry's parameter; -1 without entries. */
    int GetCurrentParamId() const;
    /** The tooltip name when set, else the current parameter's name. */
    std::string GetTitleText() const;
    /** The current parameter's key text. */
    std::string GetKeyText() const;

    /** Empties the list, then adds the current parameter's line: title,
        value text, tooltip colour, value number and key. */
    virtual void FillTooltipEntries(std::vector<TooltipEntry>& entries);
    /** Empties the list, then adds one line: the title and the current
        parameter's description. */
    virtual void FillDescriptionEntries(std::vector<TooltipEntry>& entries);

    bool GetTooltipFlag() const { return mTooltipFlag; }
    void SetTooltipFlag(bool on) { mTooltipFlag = on; }
    /** Whether the control's tooltip may use the tooltip panel. */
    bool GetTooltipPanelFlag() const { return mTooltipPanelFlag; }
    void SetTooltipPanelFlag(bool on) { mTooltipPanelFlag = on; }
    /** Whether the control's lines go to the description line. */
    bool GetTooltipDescriptionFlag() const { return mTooltipDescriptionFlag; }
    void SetTooltipDescriptionFlag(bool on) { mTooltipDescriptionFlag = on; }
    std::uint32_t GetTooltipColour() const { return mTooltipColour; }
    void SetTooltipColour(std::uint32_t colour) { mTooltipColour = colour; }
    const std::string& GetTooltipName() const { return mTooltipName; }
    void SetTooltipName(std::string name) { mTooltipName = std::move(name); }

    /** What every parameter-bound widget runs once its binding is set up:
        with a parameter tooltip manager and "param-tooltip" on, the control
        takes its panel flag from "param-tooltip-popup" (when given) and its
        description flag from "param-tooltip-desc", and the manager starts
        serving the component (once). Nothing without a manager. */
    static void RegisterWithParamListener(SmartComponent* component, IViewControlled* control,
                                          ISmartComponentListener* paramTooltipManager,
                                          const ParametersAttributes& declaration);

    static constexpr unsigned kInvalidParamId = ~0u;

private:
    struct Entry
    {
        unsigned mParamId;
        std::unique_ptr<IParameterController> mController;
    };

    std::vector<Entry> mEntries;
    std::unique_ptr<IParameterController> mMacroController;
    IParameterControllerGenerator* mGenerator;
    SmartComponent* mOwner;
    int mFlags;
    int mCurrentEntry = -1;
    bool mTooltipFlag = true;
    bool mTooltipPanelFlag = false;
    bool mTooltipDescriptionFlag = true;
    std::uint32_t mTooltipColour = TooltipEntry::kNoColour;
    std::string mTooltipName;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
