#include "widgets/keyboards/SoftKeyboard.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/DrawableRectangles.h"
#include "widgets/buttons/common/IButton.h"

#include "CException.h"
#include "CLog.h"
#include "MidiNoteNames.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
constexpr int kSoftKeyboardIntMax = std::numeric_limits<int>::max();
const char* const kSoftKeyboardWhiteTemplate = " White Key Template";
const char* const kSoftKeyboardBlackTemplate = " Black Key Template";

/** A key is never shown by itself (its container stays hidden): the toolkit
    would drop its own repaints, so they go to the keyboard's pixels of it. */
class KeyRepaintForwarder : public juce::CachedComponentImage
{
public:
    KeyRepaintForwarder(juce::Component& key, std::function<void(juce::Rectangle<int>)> repaintOnKeyboard)
        : mKey(key), mRepaintOnKeyboard(std::move(repaintOnKeyboard))
    {
    }
    void paint(juce::Graphics& g) override { mKey.paintEntireComponent(g, false); }
    bool invalidateAll() override { return invalidate(mKey.getLocalBounds()); }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        mRepaintOnKeyboard(area);
        return false;
    }
    void releaseResources() override {}

private:
    juce::Component& mKey;
    std::function<void(juce::Rectangle<int>)> mRepaintOnKeyboard;
};

/** Whether a key's painting is its current look and nothing else (no
    picture, effect, graphics, highlight, learn overlay, children or
    transparency), so that the look alone can stand for it. */
bool SoftKeyPaintsItsLookAlone(IButton& key)
{
    return key.getNumChildComponents() == 0 && key.GetFXStack() == nullptr && key.GetGraphicsDrawables().empty() &&
           !key.IsHighlighted() && !key.IsBound() && !key.RendersWithOpenGL() && key.getAlpha() >= 1.0f &&
           key.getComponentEffect() == nullptr &&
           (key.getCachedComponentImage() == nullptr ||
            dynamic_cast<KeyRepaintForwarder*>(key.getCachedComponentImage()) != nullptr) &&
           !key.isTransformed() && !key.GetImages().HasImage(key.GetCurrentImageName());
}
} // namespace

SoftKeyboard::SoftKeyboard(const std::string& name, ui::IParameterControllerGenerator* generator,
                           std::vector<unsigned> paramIds, int nbKeys)
    : HeldNotesComponent(name), IViewControlled(generator, paramIds, this, 0), mNbKeys(std::max(0, nbKeys))
{
    RegisterSlot("SetStartNoteOffset", ui::e_void_int,
                 ui::SlotFunction<void(int)>([this](int offset) { SetStartNoteOffset(offset); }));
}

SoftKeyboard::~SoftKeyboard()
{
    ReleaseHeldNotes();
    mDestroying = true;
    mKeys.clear();
    mKeysContainer.reset();
}

bool SoftKeyboard::RegisterSlotImpl(const std::string& name)
{
    if (name == "ShiftStartNoteOffset")
    {
        RegisterSlot(name, ui::e_void_int,
                     ui::SlotFunction<void(int)>([this](int delta) { ShiftStartNoteOffset(delta); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

std::unique_ptr<ui::SmartComponent> SoftKeyboard::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                const std::string& name, ui::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        ui::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const unsigned firstId = ui::RequireMainParamId(element, name, shared);
    XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("nb-keys", element, style), __FILE__, __LINE__,
                               "nb-keys", name);
    const int nbKeys = XMLUtils::GetIntAttributeMax("nb-keys", element, style, shared, 0, kSoftKeyboardIntMax);
    const int handled =
        XMLUtils::GetIntAttributeMax("nb-keys-handled", element, style, shared, nbKeys, kSoftKeyboardIntMax);
    if (nbKeys < 0 || handled < 0)
        QUILVANE_THROW(name + ": nb-keys and nb-keys-handled must not be negative");
    std::vector<unsigned> ids(static_cast<std::size_t>(handled));
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = firstId + static_cast<unsigned>(i);
    if (element->first_attribute("white-pressed") != nullptr)
    {
        CLog::LogParts("gui", CLog::kWarning,
                       "Using old XML description for <soft-keyboard/>, you might consider moving to the new "
                       "description with templates.");
        return std::make_unique<SoftKeyboardWithImages>(name, shared.mParamGenerator, std::move(ids), nbKeys);
    }
    return std::make_unique<SoftKeyboard>(name, shared.mParamGenerator, std::move(ids), nbKeys);
}

void SoftKeyboard::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                          ui::SShared& shared)
{
    XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("first-midi-note", element, style), __FILE__,
                               __LINE__, "first-midi-note", GetName());
    mFirstMidiNote = XMLUtils::GetIntAttributeMax("first-midi-note", element, style, shared, 0, kSoftKeyboardIntMax);
    mFirstActiveMidiNote = XMLUtils::GetIntAttributeMax("first-active-midi-note", element, style, shared,
                                                        mFirstMidiNote, kSoftKeyboardIntMax);
    mStartNoteOffset = XMLUtils::GetIntAttributeMax("start-note-offset", element, style, shared, mStartNoteOffset,
                                                    kSoftKeyboardIntMax);
    mStretch = XMLUtils::GetBoolAttribute("stretch", element, style, shared, mStretch);
}

bool SoftKeyboard::IsBlackNote(int note)
{
    return IsBlackMidiNote(note);
}

IButton* SoftKeyboard::RequiredTemplate(const std::string& suffix)
{
    const std::string name = GetName() + suffix;
    juce::Component* found = FindChildQuietly(name, false);
    if (found == nullptr)
        QUILVANE_THROW("[SmartComponent] Mandatory child " + name + " not found");
    auto* button = dynamic_cast<IButton*>(found);
    if (button == nullptr)
        QUILVANE_THROW("[SmartComponent] Mandatory child " + name + " was found but didn't have the expected type");
    return button;
}

SoftKeyboard::KeyLook SoftKeyboard::ReadLook(const IButton& from)
{
    // The template's look, not its place, visibility or text of help.
    static const std::set<std::string> kept = {"x", "y", "w", "h", "visible", "tooltip", "type"};
    KeyLook look;
    from.GetAttributesMap().ForEachEntry([&](const std::string& name, const ui::AttributesMap::Entry& entry) {
        if (kept.count(name) == 0 && entry.mGetter && entry.mSetter)
            look.mValues.emplace_back(&entry, entry.mGetter(from));
    });
    for (const char* image : {"bg-image", "bg-image-hover", "active-bg-image", "hover-active-bg-image"})
        if (from.GetImages().HasImage(image))
            look.mImages.emplace_back(image, from.GetImages().GetImagePath(image));
    return look;
}

void SoftKeyboard::ApplyLook(const KeyLook& look, IButton& to)
{
    for (const auto& [entry, value] : look.mValues)
        entry->mSetter(to, value);
    for (const auto& [image, path] : look.mImages)
        to.GetImages().SetImageAttribute(image, path);
}

int SoftKeyboard::CountWhiteKeys() const
{
    int whites = 0;
    for (int i = 0; i < mNbKeys; ++i)
        whites += IsBlackNote(mFirstMidiNote + i) ? 0 : 1;
    return whites;
}

void SoftKeyboard::UpdateAfterChildrenLoading()
{
    ReleaseHeldNotes();
    mKeys.clear();
    mKeysContainer.reset();
    if (mWhiteTemplate == nullptr)
        mWhiteTemplate = RequiredTemplate(kSoftKeyboardWhiteTemplate);
    if (mBlackTemplate == nullptr)
        mBlackTemplate = RequiredTemplate(kSoftKeyboardBlackTemplate);

    const int width = getWidth();
    const int height = getHeight();
    const int nWhite = CountWhiteKeys();
    if (mNbKeys > 0)
    {
        // Each of these would divide by zero below or when the row is scaled.
        if (width <= 0 || height <= 0)
            QUILVANE_THROW(GetName() + ": the keyboard has no size (" + std::to_string(width) + " x " +
                           std::to_string(height) + ")");
        if (nWhite == 0)
            QUILVANE_THROW(GetName() + ": no white key among the " + std::to_string(mNbKeys) + " keys");
        for (const IButton* keyTemplate : {mWhiteTemplate, mBlackTemplate})
            if (keyTemplate->getWidth() <= 0 || keyTemplate->getHeight() <= 0)
                QUILVANE_THROW(GetName() + ": the key template " + keyTemplate->GetName() + " has no size (" +
                               std::to_string(keyTemplate->getWidth()) + " x " +
                               std::to_string(keyTemplate->getHeight()) + ")");
    }

    // Never shown: the keyboard paints the keys, takes their pointer and
    // repaints what a key repaints of itself.
    mKeysContainer = std::make_unique<ui::SmartComponent>(GetName() + "_KeysContainer");
    mKeysContainer->setBounds(0, 0, width, height);
    addChildComponent(mKeysContainer.get());

    const float whiteWidth = static_cast<float>(mWhiteTemplate->getWidth());
    const float gap = nWhite > 1 ? (static_cast<float>(width) - whiteWidth * static_cast<float>(nWhite)) /
                                       static_cast<float>(nWhite - 1)
                                 : 0.0f;
    const int wholeGap = static_cast<int>(gap);
    const int step = mWhiteTemplate->getWidth() + wholeGap;
    const int blackOffset = mWhiteTemplate->getWidth() + (wholeGap - mBlackTemplate->getWidth()) / 2;
    const float fraction = gap - static_cast<float>(wholeGap);
    int whiteX = mStretch ? 0 : static_cast<int>((static_cast<float>(nWhite) * 0.5f - 0.5f) * fraction);
    int blackX = 0;
    float accumulator = 0.0f;
    mKeys.reserve(static_cast<std::size_t>(mNbKeys));
    // Each template's look is read once for all its keys.
    const KeyLook whiteLook = ReadLook(*mWhiteTemplate);
    const KeyLook blackLook = ReadLook(*mBlackTemplate);
    for (int i = 0; i < mNbKeys; ++i)
    {
        const bool black = IsBlackNote(mFirstMidiNote + i + mStartNoteOffset);
        const int extra = mStretch && !black && accumulator >= 1.0f ? 1 : 0;
        IButton& keyTemplate = black ? *mBlackTemplate : *mWhiteTemplate;
        auto key = std::make_unique<IButton>(GetName() + "_Key" + std::to_string(i), nullptr, std::vector<unsigned>{});
        key->setSize(keyTemplate.getWidth(), keyTemplate.getHeight());
        ApplyLook(black ? blackLook : whiteLook, *key);
        key->SetMonostable(true);
        // The keyboard takes the pointer for every key.
        key->setInterceptsMouseClicks(false, false);
        key->setTopLeftPosition(black ? blackX : whiteX, key->getY());
        if (extra == 1)
            key->setSize(key->getWidth() + 1, key->getHeight());
        key->setVisible(true);
        IButton& placed = *key;
        key->setCachedComponentImage(new KeyRepaintForwarder(placed, [this, &placed](juce::Rectangle<int> area) {
            if (!mDestroying && mKeysContainer != nullptr)
                repaint(getLocalArea(mKeysContainer.get(), (area + placed.getPosition()).toFloat())
                            .getSmallestIntegerContainer());
        }));
        mKeysContainer->addChildComponent(key.get());
        mKeysContainer->AddChildEntry(key.get());
        mKeys.push_back(key.get());
        mKeysContainer->AdoptChild(std::move(key));
        if (!black)
        {
            blackX = blackOffset + whiteX + extra;
            whiteX = whiteX + step + extra;
            accumulator = accumulator + fraction - static_cast<float>(extra);
        }
    }
    for (int i = 0; i < mNbKeys; ++i)
        if (IsBlackNote(mFirstMidiNote + i + mStartNoteOffset))
            mKeys[static_cast<std::size_t>(i)]->toFront(false);
    mWhiteTemplate->setVisible(false);
    mBlackTemplate->setVisible(false);
    for (std::size_t index = 0; index < GetParamCount(); ++index)
        UpdateViewFromModel(static_cast<int>(index));
    repaint();
}

void SoftKeyboard::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (mKeysContainer == nullptr || mKeysContainer->getWidth() <= 0 || mKeysContainer->getHeight() <= 0)
        return;
    mKeysContainer->setTransform(juce::AffineTransform::scale(
        static_cast<float>(getWidth()) / static_cast<float>(mKeysContainer->getWidth()),
        static_cast<float>(getHeight()) / static_cast<float>(mKeysContainer->getHeight())));
    repaint();
}

void SoftKeyboard::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    if (mKeysContainer == nullptr)
        return;
    // A key's point in the keyboard: its place in the container, then the
    // container's place and transform, as the toolkit would paint it.
    const juce::AffineTransform toKeyboard = juce::AffineTransform::translation(mKeysContainer->getPosition().toFloat())
                                                 .followedBy(mKeysContainer->getTransform());
    const juce::Rectangle<float> clip = g.getClipBounds().toFloat();
    for (juce::Component* child : mKeysContainer->getChildren())
    {
        auto* key = dynamic_cast<IButton*>(child);
        if (key == nullptr || !key->isVisible())
            continue;
        const juce::AffineTransform toKey =
            juce::AffineTransform::translation(key->getPosition().toFloat()).followedBy(toKeyboard);
        if (!key->getLocalBounds().toFloat().transformedBy(toKey).intersects(clip))
            continue;
        if (!SoftKeyPaintsItsLookAlone(*key) || !PaintLookAsRectangles(key->GetCurrentStateDrawable(), g, toKey))
            PaintKeyAsComponent(g, *key);
    }
}

void SoftKeyboard::PaintKeyAsComponent(juce::Graphics& g, IButton& key) const
{
    const juce::Graphics::ScopedSaveState saved(g);
    g.addTransform(mKeysContainer->getTransform());
    if (!g.reduceClipRegion(mKeysContainer->getBounds()))
        return;
    g.setOrigin(mKeysContainer->getPosition());
    if (!g.reduceClipRegion(key.getBounds()))
        return;
    g.setOrigin(key.getPosition());
    key.paintEntireComponent(g, false);
}

juce::Point<int> SoftKeyboard::OnKeys(const juce::MouseEvent& event) const
{
    return mKeysContainer->getLocalPoint(this, event.position).roundToInt();
}

juce::Rectangle<int> SoftKeyboard::KeyArea(const IButton& key) const
{
    return getLocalArea(mKeysContainer.get(), key.getBounds().toFloat()).getSmallestIntegerContainer();
}

void SoftKeyboard::mouseDown(const juce::MouseEvent& event)
{
    if (mKeysContainer == nullptr)
        return;
    const juce::Point<int> point = OnKeys(event);
    const int key = KeyAt(point);
    if (key >= 0)
        Press(key, point.y, event.source.getIndex());
}

void SoftKeyboard::mouseDrag(const juce::MouseEvent& event)
{
    if (mKeysContainer != nullptr)
        Drag(OnKeys(event), event.source.getIndex());
}

void SoftKeyboard::mouseUp(const juce::MouseEvent& event)
{
    Release(event.source.getIndex());
}

ui::SmartComponent* SoftKeyboard::GetKeysContainer() const
{
    return mKeysContainer.get();
}

IButton* SoftKeyboard::GetKey(int index) const
{
    return index >= 0 && index < static_cast<int>(mKeys.size()) ? mKeys[static_cast<std::size_t>(index)] : nullptr;
}

int SoftKeyboard::GetHeldNoteCount() const
{
    return static_cast<int>(
        std::count_if(mHeldKeys.begin(), mHeldKeys.end(), [](const auto& held) { return held.second >= 0; }));
}

int SoftKeyboard::ComputeVelocity(bool /*blackKey*/, bool /*secondPart*/, const int& y, const int& height)
{
    const float ratio = height != 0 ? static_cast<float>(y) / static_cast<float>(height) : 1.0f;
    return static_cast<int>(127.0f * std::max(std::min(ratio, 1.0f), 1.0f / 127.0f));
}

void SoftKeyboard::UpdateViewFromModel(int index)
{
    if (mDestroying)
        return;
    const int key = index - mStartNoteOffset;
    if (key < 0 || key >= static_cast<int>(mKeys.size()))
        return;
    const ui::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    const float value = controller != nullptr ? std::clamp(controller->GetNormalizedValue(), 0.0f, 1.0f) : 0.0f;
    IButton& button = *mKeys[static_cast<std::size_t>(key)];
    if (button.GetToggleState() == (value > 0.0f))
        return;
    button.SetToggleState(value > 0.0f);
    // The key is not shown by itself: its pixels are the keyboard's.
    repaint(KeyArea(button));
}

void SoftKeyboard::WriteKey(int key, float value)
{
    const int index = key + mStartNoteOffset;
    if (index < 0 || index >= static_cast<int>(GetParamCount()))
    {
        CLog::LogParts("gui", CLog::kError, "[SoftKeyboard] ", GetName(), ": Cannot find index ", index,
                       " on the parameter controller list (size:", GetParamCount(), ")");
        return;
    }
    SetParamValue(static_cast<std::size_t>(index), value);
}

int SoftKeyboard::KeyAt(juce::Point<int> point) const
{
    for (const bool black : {true, false})
        for (std::size_t i = 0; i < mKeys.size(); ++i)
        {
            const IButton& key = *mKeys[i];
            if (IsBlackNote(mFirstMidiNote + static_cast<int>(i) + mStartNoteOffset) != black ||
                !key.getBounds().contains(point) || key.IgnoresMouse())
                continue;
            return static_cast<int>(i);
        }
    return -1;
}

void SoftKeyboard::Press(int key, int y, int source)
{
    const IButton& button = *mKeys[static_cast<std::size_t>(key)];
    const int velocity = ComputeVelocity(false, false, y - button.getY(), button.getHeight());
    // A gesture that starts on a key another one still holds takes it over.
    const auto held = mHeldKeys.find(key);
    if (held != mHeldKeys.end() && held->second >= 0)
        WriteKey(held->second, 0.0f);
    mHeldKeys[key] = key;
    mGestureKeys[source] = key;
    WriteKey(key, static_cast<float>(velocity) * (1.0f / 127.0f));
}

void SoftKeyboard::Drag(juce::Point<int> point, int source)
{
    const auto gesture = mGestureKeys.find(source);
    if (gesture == mGestureKeys.end())
        return;
    const auto held = mHeldKeys.find(gesture->second);
    if (held == mHeldKeys.end())
        return;
    const int found = KeyAt(point);
    if (found != held->second && held->second != -1)
    {
        WriteKey(held->second, 0.0f);
        held->second = -1;
    }
    if (found == -1 || found == held->second)
        return;
    const IButton& start = *mKeys[static_cast<std::size_t>(gesture->second)];
    const int velocity =
        ComputeVelocity(false, false, point.y - start.getY(), mKeys[static_cast<std::size_t>(found)]->getHeight());
    held->second = found;
    WriteKey(found, static_cast<float>(velocity) * (1.0f / 127.0f));
}

void SoftKeyboard::Release(int source)
{
    const auto gesture = mGestureKeys.find(source);
    if (gesture == mGestureKeys.end())
        return;
    const auto held = mHeldKeys.find(gesture->second);
    if (held != mHeldKeys.end())
    {
        if (held->second != -1)
            WriteKey(held->second, 0.0f);
        mHeldKeys.erase(held);
    }
    mGestureKeys.erase(gesture);
}

void SoftKeyboard::ReleaseHeldNotes()
{
    const std::map<int, int> held = std::move(mHeldKeys);
    mHeldKeys.clear();
    mGestureKeys.clear();
    for (const auto& [start, sounding] : held)
        if (sounding >= 0)
            WriteKey(sounding, 0.0f);
}

void SoftKeyboard::SetStartNoteOffset(int offset)
{
    if (offset == mStartNoteOffset)
        return;
    // The held notes belong to the old window.
    ReleaseHeldNotes();
    mStartNoteOffset = offset;
    const bool anyOn =
        std::any_of(mKeys.begin(), mKeys.end(), [](const IButton* key) { return key->GetToggleState(); });
    if (anyOn)
        for (std::size_t index = 0; index < GetParamCount(); ++index)
            UpdateViewFromModel(static_cast<int>(index));
}

void SoftKeyboard::ShiftStartNoteOffset(int delta)
{
    const int last = std::max(0, static_cast<int>(GetParamCount()) - mNbKeys);
    const long long wanted = static_cast<long long>(mStartNoteOffset) + delta;
    SetStartNoteOffset(static_cast<int>(std::clamp<long long>(wanted, 0, last)));
}

void SoftKeyboardWithImages::LoadSpecificAttributes(const rapidxml::xml_node<>* element,
                                                    const rapidxml::xml_node<>* style, ui::SShared& shared)
{
    SoftKeyboard::LoadSpecificAttributes(element, style, shared);
    for (const auto& [attribute, key] : {std::pair<const char*, const char*>{"white-pressed", "WhitePressed"},
                                         {"white-released", "WhiteReleased"},
                                         {"black-pressed", "BlackPressed"},
                                         {"black-released", "BlackReleased"}})
    {
        XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback(attribute, element, style), __FILE__, __LINE__,
                                   attribute, GetName());
        GetImages().SetImageAttribute(key, XMLUtils::GetExpandedAttribute(element, attribute, shared, "", style));
    }
    mWhiteMargin =
        XMLUtils::GetIntAttributeMax("white-margin", element, style, shared, mWhiteMargin, kSoftKeyboardIntMax);
}

IButton* SoftKeyboardWithImages::MakeTemplate(const std::string& suffix, const char* released, const char* pressed,
                                              int width, int height)
{
    auto button = std::make_unique<IButton>(GetName() + suffix, nullptr, std::vector<unsigned>{});
    if (GetImages().HasImage(released))
        button->GetImages().SetImageAttribute("bg-image", GetImages().GetImagePath(released));
    if (GetImages().HasImage(pressed))
        button->GetImages().SetImageAttribute("active-bg-image", GetImages().GetImagePath(pressed));
    button->setBounds(0, 0, width, height);
    button->setVisible(true);
    addChildComponent(button.get());
    AddChildEntry(button.get());
    IButton* made = button.get();
    AdoptChild(std::move(button));
    return made;
}

void SoftKeyboardWithImages::UpdateAfterChildrenLoading()
{
    if (mWhiteTemplate == nullptr || mBlackTemplate == nullptr)
    {
        const int nWhite = CountWhiteKeys();
        int whiteW = 0, whiteH = 0, blackW = 0, blackH = 0;
        if (!GetImages().GetImageSize("WhiteReleased", whiteW, whiteH))
            whiteW = whiteH = 0;
        if (!GetImages().GetImageSize("BlackReleased", blackW, blackH))
            blackW = blackH = 0;
        // Each would divide by zero below.
        if (nWhite == 0)
            QUILVANE_THROW(GetName() + ": no white key among the keys");
        if (whiteW <= 0 || whiteH <= 0)
            QUILVANE_THROW(GetName() + ": the white key image has no size (" + std::to_string(whiteW) + " x " +
                           std::to_string(whiteH) + ")");
        const int whiteKeyW =
            static_cast<int>(static_cast<float>(getWidth()) / static_cast<float>(nWhite)) - mWhiteMargin;
        const int blackKeyW =
            static_cast<int>(static_cast<float>(blackW) * static_cast<float>(whiteKeyW) / static_cast<float>(whiteW));
        const int blackKeyH =
            static_cast<int>(static_cast<float>(blackH) * static_cast<float>(getHeight()) / static_cast<float>(whiteH));
        mWhiteTemplate = MakeTemplate(" White Key Template", "WhiteReleased", "WhitePressed", whiteKeyW, getHeight());
        mBlackTemplate = MakeTemplate(" Black Key Template", "BlackReleased", "BlackPressed", blackKeyW, blackKeyH);
    }
    SoftKeyboard::UpdateAfterChildrenLoading();
}
} // namespace Quilvane::JuceQuilvaneLib
