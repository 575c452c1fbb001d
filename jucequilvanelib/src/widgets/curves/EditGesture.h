#pragma once
// The edit of a drag on a widget bound to several parameters. The parameter
// model keeps one host edit gesture open at a time, so each write is a whole
// host edit of its parameter (begin, perform, end); all the writes from the
// press to the release are one step of the edit history, a transaction
// named after the parameters. A drag that moves one parameter at a time may
// hold its edit open instead (WriteHeld): one begin, its performs, one end.
// A drag that moves several parameters at once holds one joint edit of each
// (WriteJoint): each parameter's begin at its first write, its performs,
// and every end at the release.

#include "DeclarativeUI/IViewControlled.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IUndoSystem;
namespace DeclarativeUI
{
class IUIPresetManager;
}

class EditGesture
{
public:
    explicit EditGesture(DeclarativeUI::IViewControlled& binding) : mBinding(binding) {}
    ~EditGesture() { End(); }
    EditGesture(const EditGesture&) = delete;
    EditGesture& operator=(const EditGesture&) = delete;

    /** The preset manager whose edit history groups the drags (may be null). */
    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mPresets = presets; }
    /** Starts a drag of the first `entries` bound parameters: opens a
        transaction unless one is open already (ends an open drag first). */
    void Begin(std::size_t entries = ~std::size_t{0});
    /** The same, the transaction named after the entries' parameters. */
    void BeginFor(std::initializer_list<std::size_t> entries);
    /** The same, the transaction named `name`. */
    void BeginNamed(const std::string& name);
    /** One whole host edit of the entry's parameter. */
    void Write(std::size_t entry, float value);
    /** A write within one host edit of the entry's parameter: its edit
        begins with its first write and stays open while the drag writes it,
        until the drag writes another entry or ends (one edit open at a time). */
    void WriteHeld(std::size_t entry, float value);
    /** A write within the entry's joint edit (IParameterController::BeginJointEdit),
        begun at the entry's first write of the drag and ended with it;
        outside a drag, a whole edit. */
    void WriteJoint(std::size_t entry, float value);
    /** Ends the drag and the transaction it opened; nothing when none is open. */
    void End();
    bool IsOpen() const { return mOpen; }
    /** The transaction's name: the parameters' names, "X / Y". */
    std::string Name(std::size_t entries) const;

private:
    DeclarativeUI::IViewControlled& mBinding;
    DeclarativeUI::IUIPresetManager* mPresets = nullptr;
    IUndoSystem* mUndo = nullptr;
    bool mOpen = false;
    bool mBegan = false;
    /** The controller whose host edit WriteHeld keeps open, if any. */
    DeclarativeUI::IParameterController* mHeld = nullptr;
    /** The controllers of the open joint edits. */
    std::vector<DeclarativeUI::IParameterController*> mJoint;
};
} // namespace Quilvane::JuceQuilvaneLib
