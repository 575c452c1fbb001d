#pragma once
// The item button of the filter grids: a toggle button whose label can be
// replaced in place, that keeps its full label while showing a shortened one,
// and that can carry a delete cross at its right edge.
//
// This is the small face the grids use; the in-place editor itself (text box,
// Return / Escape / focus-loss handling) belongs to the editable button of the
// search bar family and replaces this file when both meet.

#include "widgets/Button.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class EditableButton : public Button
{
public:
    EditableButton(const std::string& name, bool editable);
    ~EditableButton() override;

    /** Stores the full label and shows it shortened to the maximum display length. */
    void SetText(const std::string& text) override;
    /** The untruncated label. */
    std::string GetFullText() const;
    /** The label as shown. */
    std::string GetDisplayedText() const;
    std::string GetText() const override { return GetFullText(); }

    bool IsEditable() const { return mEditable; }
    void SetEditable(bool editable) { mEditable = editable; }
    /** Ends an edit in progress without committing it. */
    void StopEditing() {}

    /** 0: no shortening; else labels longer than this many bytes show their
        first (maximum - 4) bytes, "..." and their last 4 bytes. */
    void SetMaxDisplayLength(std::int32_t length) { mMaxDisplayLength = length; }
    std::int32_t GetMaxDisplayLength() const { return mMaxDisplayLength; }

    /** The delete cross (owned; may be none). */
    Button* GetDeleteButton() const { return mDeleteButton.get(); }
    void SetDeleteButton(std::unique_ptr<Button> button);
    /** Whether the cross shows only while the pointer is over the button. */
    bool ShowsCrossOnHoverOnly() const { return mCrossOnHoverOnly; }

    /** The whole item takes the pointer, whether its look is drawn or transparent. */
    bool hitTest(int x, int y) override;
    void LayoutChildren() override;
    void resized() override;

private:
    bool mEditable;
    std::string mFullText;
    bool mInSetText = false;
    std::int32_t mMaxDisplayLength = 0;
    std::unique_ptr<Button> mDeleteButton;
    bool mCrossOnHoverOnly = false;
};
} // namespace Quilvane::JuceQuilvaneLib
