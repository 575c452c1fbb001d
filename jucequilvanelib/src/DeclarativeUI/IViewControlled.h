#pragma once
// The parameter binding of a widget or action: one entry per bound parameter
// id, each with the parameter controller that the builder made for it. Every
// change of a bound parameter reaches UpdateViewFromModel on the message
// thread, with the index of its entry.

#include "DeclarativeUI/IParameterController.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent;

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

    SmartComponent* GetOwner() const { return mOwner; }
    int GetFlags() const { return mFlags; }

    static constexpr unsigned kInvalidParamId = ~0u;

private:
    struct Entry
    {
        unsigned mParamId;
        std::unique_ptr<IParameterController> mController;
    };

    std::vector<Entry> mEntries;
    IParameterControllerGenerator* mGenerator;
    SmartComponent* mOwner;
    int mFlags;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
