#include "widgets/keyboards/KeyboardSelector.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "MidiNoteNames.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
const std::vector<std::string> kSelectorRoles = {"FirstNote", "LastNote",   "RootNote",
                                                 "LowFading", "HighFading", "NotePressed"};
constexpr float kSelectorNoteStep = 1.0f / 127.0f;
constexpr int kSelectorRootReach = 5;

bool IsBlack(int note)
{
    return IsBlackMidiNote(note);
}

int NextBlack(int note)
{
    switch (((note % 12) + 12) % 12)
    {
    case 3:
    case 10:
        return note + 3;
    case 0:
    case 2:
    case 5:
    case 7:
    case 9:
        return note + 1;
    default:
        return note + 2;
    }
}

int NextWhite(int note)
{
    switch (((note % 12) + 12) % 12)
    {
    case 0:
    case 2:
    case 5:
    case 7:
    case 9:
        return note + 2;
    default:
        return note + 1;
    }
}

/** Where the first black key after a white first key is centred, in white-key
    widths, by the first key's class (C D E F G A B). */
float FirstBlackCentre(int firstKey)
{
    switch (firstKey % 12)
    {
    case 0:
        return 0.95f;
    case 2:
        return 1.05f;
    case 4:
        return 1.9f;
    case 5:
        return 0.9f;
    case 7:
        return 1.0f;
    case 9:
        return 1.1f;
    default:
        return 1.95f;
    }
}

/** The smallest integer rectangle holding the float one, saturated at the int range. */
juce::Rectangle<int> Enclosing(float x, float y, float w, float h)
{
    const auto clampInt = [](double v) {
        return static_cast<int>(std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                                           static_cast<double>(std::numeric_limits<int>::max())));
    };
    const int left = clampInt(std::floor(x)), top = clampInt(std::floor(y));
    const int right = clampInt(std::ceil(static_cast<double>(x) + w));
    const int bottom = clampInt(std::ceil(static_cast<double>(y) + h));
    return {left, top, right - left, bottom - top};
}

int WhitesUpTo(int firstKey, int note)
{
    int count = 0;
    for (int n = firstKey; n <= note; ++n)
        count += IsBlack(n) ? 0 : 1;
    return count;
}
} // namespace

KeyboardSelector::KeyboardSelector(const std::string& name, const ui::ParametersAttributes& declared,
                                   const KeyboardSelectorAttributes& attributes)
    : HeldNotesComponent(name), IViewControlledWithParamList(declared.mGenerator, declared, kSelectorRoles, this),
      KeyboardSelectorAttributes(attributes)
{
    for (int n = firstKey; n < firstKey + nbKeys; ++n)
        mNbWhiteKeys += IsBlack(n) ? 0 : 1;
    RegisterSignal("ActiveZoneDragged", ui::e_void_int_int, &mActiveZoneDragged);
    RegisterSignal("RootNoteDragged", ui::e_void_int, &mRootNoteDragged);
    RegisterSlot("SetActiveZone", ui::e_void_int_int,
                 ui::SlotFunction<void(int, int)>([this](int first, int last) { SetActiveZone(first, last); }));
    RegisterSlot("SetActiveNote", ui::e_void_int,
                 ui::SlotFunction<void(int)>([this](int note) { SetActiveZone(note, note); }));
    RegisterSlot("SetBlackActiveColor", ui::e_void_string,
                 ui::SlotFunction<void(const std::string&)>([this](const std::string& text) {
                     blackActive = SlotColour(text);
                     repaint();
                 }));
    RegisterSlot("SetWhiteActiveColor", ui::e_void_string,
                 ui::SlotFunction<void(const std::string&)>([this](const std::string& text) {
                     whiteActive = SlotColour(text);
                     repaint();
                 }));
    RegisterSlot("SetAllPressedColor", ui::e_void_string,
                 ui::SlotFunction<void(const std::string&)>([this](const std::string& text) {
                     whitePressedActive = whitePressedInactive = blackPressedActive = blackPressedInactive =
                         SlotColour(text);
                     repaint();
                 }));

    if (isRealKbd && !Linked(kNotePressed))
        QUILVANE_THROW(name + ": Can't be real kbd if no note linked");
    if (Linked(kLowFading) != Linked(kHighFading))
        QUILVANE_THROW(name + ": You need to provide both 2 fading parameters or none");
    if (Linked(kLowFading))
        mFadeBandRatio = 0.2f;
    if (Linked(kNotePressed))
    {
        const auto first = static_cast<unsigned>(GetRoleParamId(kNotePressed));
        if (declared.mParamIds.empty() || static_cast<unsigned>(declared.mParamIds.back()) != first)
            QUILVANE_THROW(name + ": NotePressed must be the last parameter.");
        std::vector<unsigned> keys;
        for (int i = 1; i < nbKeys; ++i)
            keys.push_back(first + static_cast<unsigned>(i));
        InitParameterControllers(keys);
    }
    if (Linked(kFirstNote) != Linked(kLastNote))
        QUILVANE_THROW(name + ": KeyboardSelector require both FirstNote and LastNote parameters, or none of them.");
    // The view starts from the parameters' values.
    for (std::size_t entry = 0; entry < GetParamCount(); ++entry)
        if (entry > kNotePressed || Linked(entry))
            UpdateViewFromModel(static_cast<int>(entry));
}

KeyboardSelector::~KeyboardSelector()
{
    if (mHeldNote != kNone)
        ui::RunGuarded((getName().toStdString() + ": releasing the held key").c_str(),
                       [this] { SetParamValue(KeyEntry(mHeldNote), 0.0f); });
}

void KeyboardSelector::ReleaseHeldNotes() noexcept
{
    if (mHeldNote == kNone)
        return;
    const int held = mHeldNote;
    mHeldNote = kNone;
    ui::RunGuarded((getName().toStdString() + ": releasing the held key").c_str(),
                   [this, held] { Notify(KeyEntry(held), 0.0f); });
}

std::unique_ptr<ui::SmartComponent> KeyboardSelector::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                    const std::string& name, ui::SShared& shared)
{
    const ui::ParametersAttributes declared = ui::AddMultipleParameterNodes(element, name, shared, "param");
    const rapidxml::xml_node<>* style =
        ui::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    KeyboardSelectorAttributes a;
    XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("nb-keys", element, style), __FILE__, __LINE__,
                               "nb-keys", name);
    const int keys =
        XMLUtils::GetIntAttributeMax("nb-keys", element, style, shared, 0, std::numeric_limits<int>::max());
    if (keys > 128)
        QUILVANE_THROW(name + ": attribute nb-keys too big: " + std::to_string(keys) + " (max 128)");
    a.nbKeys = keys & 0xFF;
    a.firstKey = XMLUtils::GetOptionalByteAttribute("first-key", element, style, shared, 0, 127);
    a.blackHReduc = XMLUtils::GetOptionalByteAttribute("black-h-reduc", element, style, shared, 1, 255);
    if (IsBlack(a.firstKey))
        QUILVANE_THROW(name + ": first key must be white");
    if (IsBlack((a.firstKey + a.nbKeys - 1) & 0xFF))
        QUILVANE_THROW(name + ": last key must be white");
    if (a.firstKey + a.nbKeys > 128)
        QUILVANE_THROW(name + ": keys must be in [0,127]");

    const auto required = [&](const char* attribute) {
        return AColour::GetColourAttribute(attribute, element, style, shared, name);
    };
    const auto optional = [&](const char* attribute, juce::Colour fallback) {
        return AColour::FindColourAttribute(attribute, element, style, shared).value_or(fallback);
    };
    a.whiteInactive = required("white-inactive");
    a.whiteActive = required("white-active");
    a.blackInactive = required("black-inactive");
    a.blackActive = required("black-active");
    a.cBorderColor = optional("c-border-color", juce::Colour(0x00000000u));
    a.whitePressedActive = optional("white-pressed-active", a.whiteInactive.interpolatedWith(a.whiteActive, 0.7f));
    a.whitePressedInactive = optional("white-pressed-inactive", a.whiteInactive.interpolatedWith(a.whiteActive, 0.3f));
    a.blackPressedActive = optional("black-pressed-active", a.blackInactive.interpolatedWith(a.blackActive, 0.7f));
    a.blackPressedInactive = optional("black-pressed-inactive", a.blackInactive.interpolatedWith(a.blackActive, 0.3f));
    a.fadingColor = optional("fading-color", juce::Colour(0x00FFFFFFu));
    a.fadingBarColor = optional("fading-bar-color", a.fadingColor);
    a.rootInactive = optional("root-inactive", a.whiteActive);
    a.rootActive = optional("root-active", a.whiteInactive);
    a.blackHeight = XMLUtils::GetOptionalFloatAttributeMax("black-height", element, style, shared, 1.0f).value_or(0.5f);
    a.blackWidth = XMLUtils::GetOptionalFloatAttributeMax("black-width", element, style, shared, 1.0f).value_or(0.7f);
    a.fillBlackNotes = XMLUtils::GetBoolAttribute("fill-black-notes", element, style, shared, true);
    a.blackActiveContour = XMLUtils::GetBoolAttribute("black-active-contour", element, style, shared, true);
    a.isRealKbd = XMLUtils::GetBoolAttribute("is-real-kbd", element, style, shared, false);
    a.dontDisplayIfAllRangeAvailable =
        XMLUtils::GetBoolAttribute("dontDisplayIfAllRangeAvailable", element, style, shared, a.isRealKbd);
    a.selectorMouseInteraction = XMLUtils::GetBoolAttribute("selector-mouse-interaction", element, style, shared, true);
    a.constantSpacedNotes = XMLUtils::GetBoolAttribute("constant-spaced-notes", element, style, shared, false);
    return std::make_unique<KeyboardSelector>(name, declared, a);
}

juce::Colour KeyboardSelector::SlotColour(const std::string& text)
{
    return juce::Colour(AColour::TryParseHexColour(text).value_or(0x00FFFFFFu));
}

const juce::Rectangle<int>& KeyboardSelector::Rect(int note) const
{
    return mKeyRects[static_cast<std::size_t>(std::clamp(note, 0, 127))];
}

juce::Rectangle<int> KeyboardSelector::GetKeyRect(int note) const
{
    return Rect(note);
}

int KeyboardSelector::RoleNote(std::size_t role) const
{
    return std::clamp(static_cast<int>(GetRoleValue(role) * 128.0f), 0, 127);
}

void KeyboardSelector::WriteNote(std::size_t role, int note)
{
    if (!Linked(role))
        return;
    const float value = static_cast<float>(note) * kSelectorNoteStep;
    Notify(role, value);
    // An edit keeps the zone whole: the other end follows an end moved past it.
    if (role == kFirstNote && Linked(kLastNote) && note > RoleNote(kLastNote))
        Notify(kLastNote, value);
    else if (role == kLastNote && Linked(kFirstNote) && note < RoleNote(kFirstNote))
        Notify(kFirstNote, value);
    if (role != kRootNote)
        KeepFadesApart(role == kFirstNote || role == kLowFading ? kLowFading : kHighFading);
}

void KeyboardSelector::KeepFadesApart(std::size_t shortened)
{
    if (!Linked(kLowFading) || !Linked(kHighFading))
        return;
    const int f = Linked(kFirstNote) ? RoleNote(kFirstNote) : 0;
    const int l = Linked(kLastNote) ? RoleNote(kLastNote) : 128;
    const int lowEnd = f + RoleNote(kLowFading);
    const int highStart = l - RoleNote(kHighFading);
    if (lowEnd <= highStart)
        return;
    // A length is never negative (the fades may cross the zone's ends).
    if (shortened == kLowFading)
        Notify(kLowFading, static_cast<float>(std::max(highStart - f, 0)) * kSelectorNoteStep);
    else
        Notify(kHighFading, static_cast<float>(std::max(l - lowEnd, 0)) * kSelectorNoteStep);
}

void KeyboardSelector::Notify(std::size_t entry, float value)
{
    // The view follows its own write at once, whenever the model echoes it.
    if (SetParamValue(entry, value))
        UpdateViewFromModel(static_cast<int>(entry));
}

std::size_t KeyboardSelector::KeyEntry(int note) const
{
    // "NotePressed" is the first displayed key's; the added entries follow.
    return kNotePressed + static_cast<std::size_t>(note - firstKey);
}

void KeyboardSelector::SetActiveZone(int first, int last)
{
    mFirstNote = std::min(first & 0xFF, 127);
    const auto lastByte = static_cast<std::int8_t>(last & 0xFF);
    mLastNote = lastByte > 0 ? lastByte : 0;
    const int wantedLast = mLastNote;
    if (Linked(kFirstNote) && Linked(kLastNote))
    {
        WriteNote(kFirstNote, mFirstNote);
        WriteNote(kLastNote, wantedLast);
    }
    repaint();
}

void KeyboardSelector::InitAfterAllGUILoaded(ui::SShared& /*shared*/)
{
    mActiveZoneDragged(127, 0);
}

void KeyboardSelector::LayoutChildren()
{
    LayoutKeys();
    UpdateRootMarker();
    repaint();
}

void KeyboardSelector::resized()
{
    SmartComponent::resized();
    LayoutKeys();
    UpdateRootMarker();
}

void KeyboardSelector::LayoutKeys()
{
    mKeyRects.fill({});
    const auto W = static_cast<float>(getWidth());
    const float keyH = (1.0f - mFadeBandRatio) * static_cast<float>(getHeight());
    const int height = static_cast<int>(std::ceil(keyH));
    const int end = firstKey + nbKeys;
    if (nbKeys <= 0 || mNbWhiteKeys <= 0)
        return;
    if (constantSpacedNotes)
    {
        const float kw = W / static_cast<float>(nbKeys);
        for (int i = 0; i < nbKeys; ++i)
        {
            const int left = static_cast<int>(std::floor(static_cast<float>(i) * kw));
            const int right = static_cast<int>(std::ceil(static_cast<float>(i + 1) * kw));
            mKeyRects[static_cast<std::size_t>(firstKey + i)] = {left, 0, right - left, height};
        }
        return;
    }
    const float ww = W / static_cast<float>(mNbWhiteKeys);
    float o = 0.0f;
    int previousRight = 0;
    for (int n = firstKey; n < end; n = NextWhite(n))
    {
        const int right = static_cast<int>(std::ceil(o + ww - 1.0f));
        const int left = n == firstKey ? static_cast<int>(std::floor(o)) : previousRight;
        mKeyRects[static_cast<std::size_t>(n)] = {left, 0, right - left, height};
        previousRight = right;
        o += ww;
    }
    const float bw = std::trunc(blackWidth * ww);
    float centre = FirstBlackCentre(firstKey) * ww;
    for (int n = NextBlack(firstKey); n < end; n = NextBlack(n))
    {
        mKeyRects[static_cast<std::size_t>(n)] = Enclosing(centre - bw / 2.0f, 0.0f, bw, keyH * blackHeight);
        const int pitch = n % 12;
        centre += (pitch == 1 || pitch == 6 || pitch == 8 ? 1.1f : 1.85f) * ww;
    }
}

void KeyboardSelector::UpdateRootMarker()
{
    mRootMarker = {};
    if (!Linked(kRootNote) || mRootNote < firstKey || mRootNote >= firstKey + nbKeys || mNbWhiteKeys == 0)
        return;
    const float W = static_cast<float>(getWidth());
    const float keyH = (1.0f - mFadeBandRatio) * static_cast<float>(getHeight());
    const float mw = 0.7f * W / static_cast<float>(mNbWhiteKeys);
    const float mh = 0.15f * keyH;
    const juce::Rectangle<int>& key = Rect(mRootNote);
    int cx = key.getX() + key.getWidth() / 2;
    float top = 0.0f;
    if (blackHeight <= 0.5f)
        top = blackHeight * keyH + ((1.0f - blackHeight) * keyH - mh) / 2.0f;
    else
    {
        top = ((blackHeight + mFadeBandRatio) * keyH - mh) / 2.0f;
        if (!IsBlack(mRootNote))
        {
            const int L = mRootNote == firstKey ? 0 : Rect(mRootNote - 1).getRight();
            const int R = mRootNote == LastDisplayedKey() ? getWidth() : Rect(mRootNote + 1).getX();
            cx = (L + R) / 2;
        }
    }
    mRootMarker = Enclosing(static_cast<float>(cx) - mw / 2.0f, top, mw, mh);
}

void KeyboardSelector::UpdateViewFromModel(int index)
{
    if (index == mUpdatingIndex || index < 0)
        return;
    const int outer = mUpdatingIndex;
    mUpdatingIndex = index;
    struct Restore
    {
        int& slot;
        int value;
        ~Restore() { slot = value; }
    } restore{mUpdatingIndex, outer};

    const auto entry = static_cast<std::size_t>(index);
    const float v = GetParamController(entry) != nullptr ? GetParamController(entry)->GetNormalizedValue() : 0.0f;
    const int f = Linked(kFirstNote) ? RoleNote(kFirstNote) : 0;
    const int l = Linked(kLastNote) ? RoleNote(kLastNote) : 128;
    const int lowEnd = Linked(kLowFading) ? f + RoleNote(kLowFading) : 0;
    const int highStart = Linked(kHighFading) ? l - RoleNote(kHighFading) : 128;
    const auto refresh = [this](std::size_t role) {
        if (Linked(role))
            UpdateViewFromModel(static_cast<int>(role));
    };
    // The model's values are shown, never written back: a preset, the host's
    // automation or a restored state is no edit.
    switch (entry)
    {
    case kFirstNote:
        mFirstNote = f;
        refresh(kLowFading);
        refresh(kHighFading);
        break;
    case kLastNote:
        mLastNote = l;
        refresh(kHighFading);
        refresh(kLowFading);
        break;
    case kRootNote:
        mRootNote = std::clamp(static_cast<int>(v * 128.0f), 0, 127);
        UpdateRootMarker();
        break;
    case kLowFading:
        // Fades that cross show stopped at each other.
        mLowFadeNote = std::min(lowEnd, highStart);
        break;
    case kHighFading:
        mHighFadeNote = std::max(highStart, lowEnd);
        break;
    default:
    {
        const int note = firstKey + static_cast<int>(entry - kNotePressed);
        if (note >= 0 && note < 128)
            mPressedNotes.set(static_cast<std::size_t>(note), v > 0.0f);
        break;
    }
    }
    repaint();
}

int KeyboardSelector::KeyAt(int x) const
{
    const int end = firstKey + nbKeys;
    for (int n = firstKey; n < end; ++n)
    {
        const juce::Rectangle<int>& key = Rect(n);
        if (key.getRight() < x)
            continue;
        if (!IsBlack(n) && n + 1 < end && Rect(n + 1).getX() < x)
            return n + 1;
        return n;
    }
    // Right of every key: over none.
    return -1;
}

int KeyboardSelector::KeyAt(int x, int y) const
{
    const int note = KeyAt(x);
    const float keyY = static_cast<float>(y) - mFadeBandRatio * static_cast<float>(getHeight());
    if (note < 0 || !IsBlack(note) || keyY < static_cast<float>(Rect(note).getBottom()))
        return note;
    // Below a black key: the white key beside it under x (a black key has a
    // displayed white key on either side).
    return x <= Rect(note - 1).getRight() ? note - 1 : note + 1;
}

void KeyboardSelector::HandleMouse(int x, int y, bool isDrag)
{
    if (!selectorMouseInteraction)
        return;
    const int note = KeyAt(x);
    if (note < 0)
        return;
    const int oldMode = mMouseMode;
    if (!isDrag)
    {
        const juce::Rectangle<int>& r = mRootMarker;
        const float H = static_cast<float>(getHeight());
        if (Linked(kRootNote) && x >= r.getX() - kSelectorRootReach && y >= r.getY() - kSelectorRootReach &&
            x < r.getX() + std::max(r.getWidth(), -10) + kSelectorRootReach &&
            y < r.getY() + std::max(r.getHeight(), -10) + kSelectorRootReach)
            mMouseMode = kDragRoot;
        else if (static_cast<float>(y) < H * mFadeBandRatio && Linked(kLowFading) && Linked(kHighFading))
            mMouseMode = std::abs(Rect(mLowFadeNote).getX() - x) < std::abs(Rect(mHighFadeNote).getRight() - x)
                             ? kDragLowFade
                             : kDragHighFade;
        else if (note < mFirstNote)
            mMouseMode = kDragFirst;
        else if (note > mLastNote)
            mMouseMode = kDragLast;
        else
        {
            const int a = note - std::max(firstKey, mFirstNote);
            const int b = std::min(mLastNote, firstKey + nbKeys) - note;
            if (a <= 6 && b > 6)
                mMouseMode = kDragFirst;
            else if (a >= 7 && b <= 6)
                mMouseMode = kDragLast;
            else if (a >= 7 && b >= 7)
                mMouseMode = kMoveZone;
            else
            {
                const int t = (mLastNote - mFirstNote) / 3;
                mMouseMode = note - mFirstNote <= t ? kDragFirst : (mLastNote - note <= t ? kDragLast : kMoveZone);
            }
        }
    }
    switch (mMouseMode)
    {
    case kDragFirst:
    case kDragLowFade:
        setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
        break;
    case kDragLast:
    case kDragHighFade:
        setMouseCursor(juce::MouseCursor::LeftEdgeResizeCursor);
        break;
    case kDragRoot:
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
        break;
    case kMoveZone:
        setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
        break;
    default:
        setMouseCursor(juce::MouseCursor::NormalCursor);
        break;
    }

    if (isMouseButtonDown(false))
    {
        const auto writeIfChanged = [&](std::size_t role, int value) {
            const bool changed = std::abs(GetRoleValue(role) - static_cast<float>(value) * kSelectorNoteStep) > 0.0f;
            if (changed)
                WriteNote(role, value);
            return changed;
        };
        if (mMouseMode == kMoveZone)
        {
            if (Linked(kFirstNote) && Linked(kLastNote) && mZoneDragArmed)
            {
                const int d = note - mLastDragNote;
                if (d != 0)
                {
                    const int m = d < 0 ? std::max(d, -mFirstNote) : std::min(d, 127 - mLastNote);
                    const int first = mFirstNote, last = mLastNote;
                    if (writeIfChanged(kFirstNote, first + m) || !isDrag)
                        mActiveZoneDragged(mFirstNote, mLastNote);
                    if (writeIfChanged(kLastNote, last + m) || !isDrag)
                        mActiveZoneDragged(mFirstNote, mLastNote);
                }
            }
            mLastDragNote = note;
        }
        else if (mMouseMode == kDragLowFade)
        {
            // A fade stops at the other's start.
            if (Linked(kLowFading))
                writeIfChanged(kLowFading, std::max(std::min(note, mHighFadeNote) - mFirstNote, 0));
        }
        else if (mMouseMode == kDragHighFade)
        {
            if (Linked(kHighFading))
                writeIfChanged(kHighFading, std::max(mLastNote - std::max(note, mLowFadeNote), 0));
        }
        else if (Linked(static_cast<std::size_t>(mMouseMode)))
        {
            if (writeIfChanged(static_cast<std::size_t>(mMouseMode), note) || !isDrag)
            {
                if (mMouseMode == kDragRoot)
                    mRootNoteDragged(mRootNote);
                else
                    mActiveZoneDragged(mFirstNote, mLastNote);
            }
        }
    }
    const auto fade = [](int mode) { return mode == kDragLowFade || mode == kDragHighFade; };
    if (oldMode != mMouseMode && (fade(oldMode) || fade(mMouseMode)))
        repaint();
}

void KeyboardSelector::PlayKeyAt(int x, int y)
{
    const int note = KeyAt(x, y);
    if (note < 0 || note == mHeldNote)
        return;
    if (mHeldNote != kNone)
        Notify(KeyEntry(mHeldNote), 0.0f);
    mHeldNote = note;
    Notify(KeyEntry(note), 1.0f);
}

void KeyboardSelector::mouseMove(const juce::MouseEvent& event)
{
    if (!isRealKbd)
        HandleMouse(event.getPosition().x, event.getPosition().y, false);
    SmartComponent::mouseMove(event);
}

void KeyboardSelector::mouseExit(const juce::MouseEvent& event)
{
    mMouseMode = kMoveZone;
    repaint();
    SmartComponent::mouseExit(event);
}

void KeyboardSelector::mouseDown(const juce::MouseEvent& event)
{
    if (isRealKbd)
        PlayKeyAt(event.getPosition().x, event.getPosition().y);
    else
    {
        HandleMouse(event.getPosition().x, event.getPosition().y, false);
        if (mMouseMode == kMoveZone)
            mZoneDragArmed = true;
    }
    SmartComponent::mouseDown(event);
}

void KeyboardSelector::mouseDrag(const juce::MouseEvent& event)
{
    if (isRealKbd)
        PlayKeyAt(event.getPosition().x, event.getPosition().y);
    else
        HandleMouse(event.getPosition().x, event.getPosition().y, true);
    SmartComponent::mouseDrag(event);
}

void KeyboardSelector::mouseUp(const juce::MouseEvent& /*event*/)
{
    if (isRealKbd)
    {
        ReleaseHeldNotes();
        return;
    }
    switch (mMouseMode)
    {
    case kDragFirst:
    case kDragLast:
        mActiveZoneDragged(127, 0);
        break;
    case kDragRoot:
        mRootNoteDragged(kNone);
        break;
    case kMoveZone:
        mZoneDragArmed = false;
        mActiveZoneDragged(127, 0);
        break;
    default:
        break;
    }
}

void KeyboardSelector::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    // Hidden while the zone covers every displayed key.
    if (dontDisplayIfAllRangeAvailable && mFirstNote <= firstKey && mLastNote >= LastDisplayedKey())
        return;
    {
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(juce::AffineTransform::translation(0.0f, mFadeBandRatio * static_cast<float>(getHeight())));
        g.excludeClipRegion({0, -2, getWidth(), 2});
        PaintBlackKeys(g);
        PaintWhiteKeys(g);
    }
    PaintFades(g);
    PaintRootMarker(g);
}

void KeyboardSelector::PaintBlackKey(juce::Graphics& g, int note, bool active)
{
    const juce::Rectangle<int>& r = Rect(note);
    const bool pressed = IsPressed(note);
    const juce::Colour pressedColour = active ? blackPressedActive : blackPressedInactive;
    const juce::Colour plain = active ? blackActive : blackInactive;
    if (fillBlackNotes)
    {
        g.setColour(pressed ? pressedColour : plain);
        g.fillRect(r);
    }
    else
    {
        g.setColour(plain);
        g.drawRect(r.toFloat(), 1.0f);
        g.setColour(pressed ? pressedColour : (active ? whiteActive : whiteInactive));
        g.fillRect(r.getX() + 1, r.getY() + blackHReduc, std::max(r.getWidth() - 2, 0),
                   std::max(r.getHeight() - 2 * blackHReduc, 0));
    }
    g.excludeClipRegion({r.getX(), r.getY() - 1, std::max(r.getWidth(), 0), std::max(r.getHeight() + 2, 0)});
}

void KeyboardSelector::PaintContour(juce::Graphics& g, int note, bool right, juce::Colour colour)
{
    if (!blackActiveContour)
        return;
    const juce::Rectangle<int>& r = Rect(note);
    juce::RectangleList<int> ring(r.expanded(1));
    ring.subtract(r);
    if (right && note != LastDisplayedKey())
        ring.subtract(Rect(note + 1).translated(1, 0));
    if (!right && note != firstKey)
        ring.subtract(Rect(note - 1));
    g.setColour(colour);
    g.fillRectList(ring);
    for (const juce::Rectangle<int>& piece : ring)
        g.excludeClipRegion(piece);
}

void KeyboardSelector::PaintBlackKeys(juce::Graphics& g)
{
    const int end = firstKey + nbKeys;
    const bool zone = mLastNote >= mFirstNote;
    for (int n = NextBlack(firstKey); n < end; n = NextBlack(n))
    {
        const bool active = zone && n >= mFirstNote && n <= mLastNote;
        PaintBlackKey(g, n, active);
        if (!zone)
            continue;
        if (n == mFirstNote - 1)
            PaintContour(g, n, false, whiteInactive);
        if (n == mFirstNote)
            PaintContour(g, n, true, whiteActive);
        if (n == mLastNote)
            PaintContour(g, n, false, whiteActive);
        if (n == mLastNote + 1)
            PaintContour(g, n, true, whiteInactive);
    }
}

void KeyboardSelector::PaintWhiteKeys(juce::Graphics& g)
{
    const int W = getWidth();
    const int keyH = static_cast<int>((1.0f - mFadeBandRatio) * static_cast<float>(getHeight()));
    const int end = firstKey + nbKeys;
    if (nbKeys <= 0 || mNbWhiteKeys <= 0)
        return;
    // The zone's frame; a zone that starts below the first displayed key is
    // framed from that key.
    if (mLastNote >= firstKey && mLastNote >= mFirstNote)
    {
        int F = std::max(mFirstNote, firstKey);
        F += IsBlack(F) ? 1 : 0;
        const int L = mLastNote - (IsBlack(mLastNote) ? 1 : 0);
        int fw = 0, lw = 0;
        float u = 0.0f;
        if (constantSpacedNotes)
        {
            fw = F - firstKey;
            lw = L - firstKey;
            u = static_cast<float>(W) / static_cast<float>(nbKeys);
        }
        else
        {
            fw = WhitesUpTo(firstKey, F) - 1;
            lw = WhitesUpTo(firstKey, L) - 1;
            u = static_cast<float>(W) / static_cast<float>(mNbWhiteKeys);
        }
        if (fw <= lw)
        {
            g.setColour(blackActive);
            const float x = static_cast<float>(fw) * u, w = static_cast<float>(lw - fw + 1) * u;
            for (const int y : {0, keyH - 1})
            {
                const juce::Rectangle<int> line = Enclosing(x, static_cast<float>(y), w, 1.0f);
                g.fillRect(line);
                g.excludeClipRegion(line);
            }
        }
    }
    const auto active = [this](int n) { return n >= mFirstNote && n <= mLastNote; };
    int previous = firstKey;
    int lastWhite = firstKey;
    for (int n = firstKey; n < end; n = NextWhite(n))
    {
        const juce::Rectangle<int>& r = Rect(n);
        const bool on = active(n);
        g.setColour(IsPressed(n) ? (on ? whitePressedActive : whitePressedInactive)
                                 : (on ? whiteActive : whiteInactive));
        g.fillRect(r.getX() + 1, r.getY(), std::max(r.getWidth() - 1, 0), r.getHeight());
        if (cBorderColor.getARGB() != 0 && n % 12 == 0)
            g.setColour(cBorderColor);
        else
            g.setColour(on || active(previous) ? blackActive : blackInactive);
        g.fillRect(r.getX(), r.getY(), 1, r.getHeight());
        previous = n;
        lastWhite = n;
    }
    g.setColour(active(lastWhite) ? blackActive : blackInactive);
    g.fillRect(W - 1, 0, 1, keyH);
    g.setColour(blackInactive);
    g.fillRect(0, 0, W, 1);
    g.fillRect(0, keyH - 1, W, 1);
}

void KeyboardSelector::PaintFades(juce::Graphics& g)
{
    if (!Linked(kLowFading))
        return;
    const int H = getHeight();
    const int bandY = static_cast<int>(mFadeBandRatio * static_cast<float>(H));
    const auto blackBelow = [](int n) { return !IsBlack(n) && n > 0 && IsBlack(n - 1); };
    const auto blackAbove = [](int n) { return !IsBlack(n) && n <= 126 && IsBlack(n + 1); };
    int xe = Rect(mLowFadeNote).getX();
    if (blackBelow(mLowFadeNote))
        xe = Rect(mLowFadeNote - 1).getRight();
    int hs = Rect(mHighFadeNote).getRight();
    if (blackAbove(mHighFadeNote))
        hs = Rect(mHighFadeNote + 1).getX();
    g.setColour(fadingColor);
    if (mLowFadeNote != mFirstNote)
    {
        int xs = Rect(mFirstNote).getX() - (IsBlack(mFirstNote) ? 1 : 0);
        if (blackBelow(mFirstNote))
            xs = Rect(mFirstNote - 1).getRight() + 1;
        juce::Path wedge;
        wedge.addTriangle(static_cast<float>(xs), static_cast<float>(bandY), static_cast<float>(xe),
                          static_cast<float>(bandY), static_cast<float>(xs), static_cast<float>(H));
        g.fillPath(wedge);
    }
    if (mHighFadeNote != mLastNote)
    {
        int he = Rect(mLastNote).getRight() + 1;
        if (blackAbove(mLastNote))
            he = Rect(mLastNote + 1).getX() - 1;
        juce::Path wedge;
        wedge.addTriangle(static_cast<float>(hs), static_cast<float>(bandY), static_cast<float>(he),
                          static_cast<float>(bandY), static_cast<float>(he), static_cast<float>(H));
        g.fillPath(wedge);
    }
    g.setColour(mMouseMode == kDragLowFade || mMouseMode == kDragHighFade
                    ? fadingBarColor.interpolatedWith(juce::Colour(0xFFFFFFFFu), 0.2f)
                    : fadingBarColor);
    g.fillRect(xe, 0, hs - xe, bandY - 1);
}

void KeyboardSelector::PaintRootMarker(juce::Graphics& g)
{
    if (!Linked(kRootNote) || mRootNote < firstKey || mRootNote >= firstKey + nbKeys)
        return;
    const int low = mRootNote == 0 ? 0 : mRootNote - 1;
    const int high = std::min(mRootNote + 1, LastDisplayedKey());
    const auto inZone = [this](int n) { return n >= mFirstNote && n <= mLastNote; };
    for (const bool insidePass : {false, true})
    {
        // The first pass paints over the keys inside the zone, the second over
        // those outside; a black key keeps its own side's colour over the
        // white keys beside it.
        juce::Graphics::ScopedSaveState state(g);
        juce::RectangleList<int> excluded;
        for (int n = low; n <= high; ++n)
            if (inZone(n) == insidePass)
                excluded.add(Rect(n));
        for (int n = low; n <= high; ++n)
            if (IsBlack(n) && inZone(n) != insidePass)
                excluded.subtract(Rect(n));
        for (const juce::Rectangle<int>& piece : excluded)
            g.excludeClipRegion(piece);
        g.setColour(insidePass ? rootInactive : rootActive);
        g.fillRect(mRootMarker);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
