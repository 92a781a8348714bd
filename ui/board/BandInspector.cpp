/*
 * Runs a floating panel that edits one EQ band's dynamics and saturation next to that band's node.
 * showBand() picks the band and attachToBand() ties the knobs to its parameters; dropBand() fades
 * a visible panel out before cutting those ties. A timer follows type changes, steps the fade and
 * counts idle time, while placeNear() moves the panel and onFrameChanged reports moves, layout,
 * opacity and visibility. Rebuilding and detaching wait while a mouse button is held on the panel,
 * so bandIndex can run ahead of the attachments until the release.
 */
#include "ui/board/BandInspector.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "processor/dsp/BandRules.h"
#include "ui/board/ControlFocus.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/Palette.h"

#include <cmath>

namespace kelvane::ui
{
namespace
{
// The fade steps and the idle limit below count ticks of this timer, so changing it rescales them
// all: at 66 ms the auto-hide would take about 7 s.
constexpr int timerIntervalMs = 33;
// Four steps reach 0.952 and stepFade() clamps the fifth to exactly 1.
constexpr float fadeInStep = 0.23809525f;   // 0 to 1 in 5 ticks
constexpr float fadeOutStep = 0.2777778f;   // 1 to 0 in 4 ticks
constexpr int idleTicksBeforeHide = 105;    // about 3.5 s
constexpr int gapToNode = 22;
// The column step is the knob width plus an 8 px gap.
constexpr int knobWidth = 60, knobHeight = 46, captionHeight = 11, knobColumnStep = 68;

const char* const thresholdCaption = "THR";
const char* const rangeCaption = "RANGE";
const char* const attackCaption = "ATK";
const char* const releaseCaption = "REL";
const char* const driveCaption = "DRIVE";
const char* const characterCaption = "CHAR";

} // namespace

//==============================================================================
BandInspector::PinButton::PinButton() : LeftClickButton ("Pin inspector") {}

void BandInspector::PinButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // Hover changes the colour only while unpinned; a pinned button stays yellow with a filled
    // head.
    const bool on = getToggleState();
    g.setColour (on ? Palette::chalkYellow : highlighted ? Palette::text : Palette::chalkDim);

    const auto c = getLocalBounds().toFloat().getCentre();
    const juce::Rectangle<float> head (c.x - 3.0f, c.y - 5.0f, 6.0f, 6.0f);
    if (on)
        g.fillEllipse (head);
    else
        g.drawEllipse (head, 1.2f);
    g.drawLine (c.x, c.y + 1.0f, c.x, c.y + 6.0f, 1.2f);
}

//==============================================================================
BandInspector::BandInspector (QuorvinaQAudioProcessor& p) : processor (p)
{
    const auto fine = juce::String (" - double-click to reset, shift = fine");
    configureKnob (thresholdSlider, thresholdCaption, " dB", 1, Palette::chalkBlue, "Dynamics threshold" + fine);
    configureKnob (rangeSlider, rangeCaption, " dB", 1, Palette::chalkBlue,
                   "Dynamic range - how far gain moves when engaged (or drag the node's chevron on the graph)" + fine);
    configureKnob (attackSlider, attackCaption, " ms", 1, Palette::chalkBlue, "Attack time" + fine);
    configureKnob (releaseSlider, releaseCaption, " ms", 0, Palette::chalkBlue, "Release time" + fine);
    configureKnob (driveSlider, driveCaption, {}, 2, Palette::chalkYellow, "Saturation drive" + fine);
    configureKnob (characterSlider, characterCaption, {}, 2, Palette::chalkYellow,
                   "Saturation character (waveshaper voicing)" + fine);

    dynButton.setClickingTogglesState (true);
    dynButton.setTooltip ("Dynamic EQ - engage compression/expansion on this band's gain");
    autoButton.setClickingTogglesState (true);
    autoButton.setTooltip ("Auto - tracks threshold, attack & release from the live signal");
    // The attachment's listener has already written "dyn_auto" when onClick runs.
    autoButton.onClick = [this] { updateEnablement(); };
    closeButton.setTooltip ("Close inspector");
    // The button does not hide the panel itself; what closing means is left to the callback.
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };
    pinButton.setClickingTogglesState (true);
    pinButton.setTooltip ("Pin inspector open - ignore auto-hide");
    pinButton.onClick = [this]
    {
        // Restarting the count gives a panel that was just unpinned the full idle time before it
        // hides.
        pinned = pinButton.getToggleState();
        idleTicks = 0;
    };

    addChildComponent (dynButton);
    addChildComponent (autoButton);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (pinButton);

    // The pointer state is read through this member rather than by a direct call. While it is
    // null, attachToBand() and placeNear() act as if no button were held.
    readPointerState = &BandInspector::livePointerState;
    keepControlsOutOfKeyboardFocus (*this);

    setVisible (false);
    setSize (panelWidth, heightWithDynamics);
    startTimer (timerIntervalMs);
}

BandInspector::~BandInspector()
{
    stopTimer();
}

// Sets up what stays the same for every band. Value range, accessible title and reset value depend
// on the band and are set in attachToBand(). The knob starts hidden, as no band is attached yet.
void BandInspector::configureKnob (FineDragSlider& knob, const juce::String& caption, const juce::String& suffix,
                                   int decimals, juce::Colour fill, const juce::String& tooltip)
{
    knob.setName (caption);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 13);
    knob.setTextValueSuffix (suffix);
    knob.setNumDecimalPlacesToDisplay (decimals);
    knob.setColour (juce::Slider::textBoxTextColourId, Palette::text);
    knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
    knob.setTooltip (tooltip);
    // Added in declaration order, so the six knobs lie below the buttons.
    addChildComponent (knob);
}

// Separates two questions. A button held on the panel or its children blocks rebuilding and
// moving; the wider panelInUse only holds off the auto-hide. The wider one also counts a drag
// elsewhere, an open modal component and keyboard focus in a child, such as a value being typed
// into a knob's text box.
BandInspector::PointerState BandInspector::livePointerState (const BandInspector& panel)
{
    PointerState state;
    state.buttonHeldOnPanel = panel.isMouseButtonDown (true);
    state.panelInUse = state.buttonHeldOnPanel
                    || panel.isMouseOverOrDragging (true)
                    || juce::Desktop::getInstance().getMainMouseSource().isDragging()
                    || juce::Component::getNumCurrentlyModalComponents() > 0
                    || panel.hasKeyboardFocus (true);
    return state;
}

//==============================================================================
void BandInspector::dropAttachments()
{
    // Before any control changes, so no attachment writes a parameter on the way.
    dynAttachment.reset();
    autoAttachment.reset();
    thresholdAttachment.reset();
    rangeAttachment.reset();
    attackAttachment.reset();
    releaseAttachment.reset();
    driveAttachment.reset();
    characterAttachment.reset();
}

// Rebuilds the panel for bandIndex: cuts the old ties, hides the controls, then shows and attaches
// those the band's type supports. With bandIndex at -1 it stops after the hiding, which is how a
// band is detached. It does not lay anything out, so a caller that keeps the panel showing must
// call resized() and repaint() afterwards.
void BandInspector::attachToBand()
{
    // Rebuilding under a held knob would drop its attachment mid-drag: its gesture would never
    // end and the rest of the drag would write the new band's parameter. Like the type follow
    // and the detach, the rebuild waits for the release; the timer runs it then.
    if (readPointerState != nullptr && readPointerState (*this).buttonHeldOnPanel)
    {
        // Until the timer retries, the knobs, hasDynamics and the cached value pointers still
        // belong to the previous band, although bandIndex may already name the new one.
        attachPending = true;
        return;
    }
    attachPending = false;
    dropAttachments();

    // These cached values must be cleared with the attachments, or the timer would go on reading
    // the old band's type and auto switch after a detach.
    typeValue = nullptr;
    dynAutoValue = nullptr;
    hasDynamics = false;
    attachedType = -1;
    for (auto* c : std::initializer_list<juce::Component*> { &thresholdSlider, &rangeSlider, &attackSlider, &releaseSlider,
                                                             &driveSlider, &characterSlider, &dynButton, &autoButton })
        c->setVisible (false);

    if (bandIndex < 0)
        return;

    auto& state = processor.apvts;
    const auto id = [this] (const char* suffix) { return ParameterIds::bandParameterId (bandIndex, suffix); };
    // A band the layout lacks gets no attachment rather than a dangling one.
    const auto attachSlider = [&state] (juce::Slider& s, const juce::String& parameterId) -> std::unique_ptr<SliderAttachment>
    {
        if (state.getParameter (parameterId) == nullptr)
            return {};
        return std::make_unique<SliderAttachment> (state, parameterId, s);
    };
    const auto attachButton = [&state] (juce::Button& b, const juce::String& parameterId) -> std::unique_ptr<ButtonAttachment>
    {
        if (state.getParameter (parameterId) == nullptr)
            return {};
        return std::make_unique<ButtonAttachment> (state, parameterId, b);
    };

    typeValue = state.getRawParameterValue (id (ParameterIds::type));
    // Remembering the type that this layout was built for lets timerCallback() notice a change.
    // With no type parameter it stays -1, and the null typeValue keeps the timer from rebuilding
    // on every tick.
    attachedType = typeValue != nullptr ? BandRules::filterType (typeValue->load()) : -1;
    hasDynamics = BandRules::supportsDynamics (attachedType);

    for (auto* c : std::initializer_list<juce::Component*> { &dynButton, &autoButton, &thresholdSlider, &rangeSlider,
                                                             &attackSlider, &releaseSlider })
        c->setVisible (hasDynamics);

    if (hasDynamics)
    {
        dynAttachment = attachButton (dynButton, id (ParameterIds::dynOn));
        autoAttachment = attachButton (autoButton, id (ParameterIds::dynAuto));
        thresholdAttachment = attachSlider (thresholdSlider, id (ParameterIds::dynThreshold));
        rangeAttachment = attachSlider (rangeSlider, id (ParameterIds::dynRange));
        attackAttachment = attachSlider (attackSlider, id (ParameterIds::dynAttack));
        releaseAttachment = attachSlider (releaseSlider, id (ParameterIds::dynRelease));
        dynAutoValue = state.getRawParameterValue (id (ParameterIds::dynAuto));
        // Must follow the attachment: a JUCE slider attachment sets its own double-click value
        // when built, and this call replaces it with one snapped to a legal step.
        setResetToDefault (thresholdSlider, id (ParameterIds::dynThreshold));
        setResetToDefault (rangeSlider, id (ParameterIds::dynRange));
        setResetToDefault (attackSlider, id (ParameterIds::dynAttack));
        setResetToDefault (releaseSlider, id (ParameterIds::dynRelease));
    }

    driveSlider.setVisible (true);
    characterSlider.setVisible (true);
    driveAttachment = attachSlider (driveSlider, id (ParameterIds::satDrive));
    characterAttachment = attachSlider (characterSlider, id (ParameterIds::satCharacter));
    setResetToDefault (driveSlider, id (ParameterIds::satDrive));
    setResetToDefault (characterSlider, id (ParameterIds::satCharacter));

    const auto prefix = "Band " + juce::String (bandIndex + 1) + " ";
    dynButton.setTitle (prefix + "dynamics");
    autoButton.setTitle (prefix + "auto threshold");
    thresholdSlider.setTitle (prefix + "threshold");
    rangeSlider.setTitle (prefix + "dynamic range");
    attackSlider.setTitle (prefix + "attack");
    releaseSlider.setTitle (prefix + "release");
    driveSlider.setTitle (prefix + "saturation drive");
    characterSlider.setTitle (prefix + "saturation character");

    updateEnablement();
}

// Locks the knobs that auto mode takes over; range stays editable. The click handler calls it for
// an immediate response, and the timer repeats it so that changes from host automation or a preset
// show up too. Without dynamics, dynAutoValue is null and the knobs are enabled.
void BandInspector::updateEnablement()
{
    const bool autoRuns = hasDynamics && dynAutoValue != nullptr && BandRules::isOn (dynAutoValue->load());
    thresholdSlider.setEnabled (! autoRuns);
    attackSlider.setEnabled (! autoRuns);
    releaseSlider.setEnabled (! autoRuns);
}

void BandInspector::setResetToDefault (juce::Slider& slider, const juce::String& parameterId)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // JUCE keeps the default normalised, while the slider works in plain units. On a linear range
    // of -60 to 0, a default of 0.5 becomes -30 and is then snapped to the range's step.
    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
    const auto plain = range.snapToLegalValue (range.convertFrom0to1 (normalised));
    slider.setDoubleClickReturnValue (true, (double) plain);
}

//==============================================================================
void BandInspector::placeNear (juce::Point<int> node, juce::Rectangle<int> area)
{
    if (bandIndex < 0)
        return;
    // A panel moving under a held knob turns the knob by the distance it moved: it stays put
    // until the release (after a Tab to another band it then glides to that band's node).
    if (readPointerState != nullptr && readPointerState (*this).buttonHeldOnPanel)
        return;

    const int h = panelHeight();
    const int left = area.getX() + 4;
    const int right = area.getRight();
    // Checks both sides including the gap to the node and a 4 px margin to the area's edge.
    const bool rightOverflows = node.x + panelWidth + gapToNode > right - 4;
    const bool leftFits = node.x - (panelWidth + gapToNode) >= left;

    const bool sameBand = bandIndex == placedBand;
    // A new band goes right unless only the left has room. For the same band the side is sticky:
    // once on the left, it returns to the right only when the left no longer fits and the right
    // does. A node hovering around the limit therefore doesn't make the panel jump from side to
    // side.
    if (! sameBand)
        placeRight = ! (rightOverflows && leftFits);
    else if (placeRight)
        placeRight = ! (rightOverflows && leftFits);
    else
        placeRight = ! leftFits && ! rightOverflows;

    int x = placeRight ? node.x + gapToNode : node.x - (panelWidth + gapToNode);
    // The inner jmax keeps the upper limit from falling below the lower one when the area is
    // narrower than the panel; the panel then sits at the left margin.
    x = juce::jlimit (left, juce::jmax (left, right - (panelWidth + 4)), x);

    const int top = area.getY();
    // Opens below a node in the upper half and above one in the lower half. With the area's top at
    // 0, a height of 400 and a panel 150 high, a node at 100 gives y = 118 and one at 300 gives
    // 132.
    int y = node.y < top + area.getHeight() / 2 ? node.y + 18 : node.y - h - 18;
    y = juce::jlimit (top + 4, juce::jmax (top + 4, top + area.getHeight() - h - 4), y);

    auto position = juce::Point<float> ((float) x, (float) y);
    // For the same band each call covers half the remaining distance, so 100 px shrinks to 50, 25,
    // 12.5 and so on. A new band is placed at once, without a glide. The position is stored
    // unrounded so that small steps still add up.
    if (sameBand)
        position = placedPosition + (position - placedPosition) * 0.5f;
    else
        placedBand = bandIndex;

    placedPosition = position;
    const int yi = juce::roundToInt (position.y);
    const bool connectorMoved = connectorOnRight != placeRight || nodeOffsetY != node.y - yi;
    // Stored before setBounds(), which calls moved() synchronously and so reaches onFrameChanged
    // with the new connector values already in place.
    connectorOnRight = placeRight;
    nodeOffsetY = node.y - yi;

    // Called on every board tick: leave the component alone once the glide has settled.
    const juce::Rectangle<int> bounds (juce::roundToInt (position.x), yi, panelWidth, h);
    if (bounds != getBounds())
        setBounds (bounds);
    else if (connectorMoved)
        frameChanged();
}

void BandInspector::frameChanged()
{
    if (onFrameChanged != nullptr)
        onFrameChanged();
}

void BandInspector::moved() { frameChanged(); }

void BandInspector::visibilityChanged() { frameChanged(); }

void BandInspector::alphaChanged()
{
    // The base class does the repaint for the new opacity, so it must still be called.
    juce::Component::alphaChanged();
    frameChanged();
}

void BandInspector::showBand (int band)
{
    // Choosing the band already on show keeps its pin and attachments, and turns a running
    // fade-out back into a fade-in.
    if (band == bandIndex && isVisible())
    {
        noteActivity();
        fadeIn();
        return;
    }

    pinned = false;
    pinButton.setToggleState (false, juce::dontSendNotification);
    bandIndex = band;
    attachToBand();
    noteActivity();
    // JUCE calls resized() only when the size changes, but the new band may show different
    // controls at the same size. It has to follow attachToBand(), which decides hasDynamics.
    resized();
    fadeIn();
    repaint();
}

void BandInspector::dropBand()
{
    if (isVisible())
    {
        // The band stays attached during the fade so the controls don't vanish from a panel still
        // in view; stepFade() detaches it at the end. A hidden panel is detached right away.
        detachWhenHidden = true;
        fadeOut();
        return;
    }
    bandIndex = -1;
    attachToBand();
}

void BandInspector::setDimmed (bool shouldBeDimmed)
{
    if (dimmed == shouldBeDimmed)
        return;
    dimmed = shouldBeDimmed;
    applyAlpha();
}

void BandInspector::fadeIn()
{
    // Cancels a detach still waiting from dropBand(); otherwise a later auto-hide would also drop
    // the band.
    detachWhenHidden = false;
    fadeTarget = 1.0f;
    if (! isVisible())
    {
        // The opacity goes to 0 before the panel becomes visible, so it can't flash at an earlier
        // level.
        fadeLevel = 0.0f;
        applyAlpha();
        setVisible (true);
    }
}

void BandInspector::applyAlpha()
{
    // Fade and dimming multiply, so neither overwrites the other: half faded and dimmed gives 0.5
    // * 0.25 = 0.125.
    setAlpha (fadeLevel * (dimmed ? 0.25f : 1.0f));
}

//==============================================================================
void BandInspector::timerCallback()
{
    updateEnablement();

    // Read once per tick, so that the fade and auto-hide steps judge the same state.
    const auto pointer = readPointerState != nullptr ? readPointerState (*this) : PointerState {};

    // A type change, or a new band, that came while a knob was held is rebuilt after the
    // release, so the knob's attachment (and its open gesture) outlives the drag.
    const bool typeChanged = bandIndex >= 0 && typeValue != nullptr
                             && BandRules::filterType (typeValue->load()) != attachedType;
    if (! pointer.buttonHeldOnPanel && (attachPending || typeChanged))
    {
        attachToBand();
        resized();
        repaint();
    }

    stepFade (pointer);
    stepAutoHide (pointer);
}

void BandInspector::stepFade (const PointerState& pointer)
{
    // The exact float comparison works because jmin and jmax land precisely on the target.
    if (fadeLevel != fadeTarget)
    {
        fadeLevel = fadeLevel < fadeTarget ? juce::jmin (fadeTarget, fadeLevel + fadeInStep)
                                           : juce::jmax (fadeTarget, fadeLevel - fadeOutStep);
        applyAlpha();
    }

    // The part below runs on every tick while the panel is hidden, so a detach held back by a
    // pressed button is picked up later.
    if (fadeLevel > 0.0f || fadeTarget > 0.0f)
        return;

    // Faded out (also when it was asked to hide before it had faded in at all): a panel left
    // visible at opacity 0 would still catch clicks.
    if (isVisible())
        setVisible (false);

    // Dropping the attachments under a held knob would leave its gesture open: the detach
    // waits for the release, like the type follow.
    if (detachWhenHidden && ! pointer.buttonHeldOnPanel)
    {
        detachWhenHidden = false;
        bandIndex = -1;
        attachToBand();
    }
}

void BandInspector::stepAutoHide (const PointerState& pointer)
{
    // A panel already fading out is not counted again.
    if (! isVisible() || bandIndex < 0 || fadeTarget <= 0.5f)
        return;

    if (pinned || pointer.panelInUse)
    {
        idleTicks = 0;
        return;
    }

    if (++idleTicks >= idleTicksBeforeHide)
    {
        idleTicks = 0;
        // Sets the target alone, so the fade starts on the next tick. The band stays attached, as
        // detachWhenHidden is not set.
        fadeTarget = 0.0f;
    }
}

//==============================================================================
void BandInspector::resized()
{
    // Rebuilt from scratch on each layout; otherwise captions would pile up and those of hidden
    // knobs would still be painted.
    labels.clear();
    closeButton.setBounds (getWidth() - 22, 5, 16, 16);
    pinButton.setBounds (getWidth() - 42, 5, 16, 16);

    int y = 24;
    // Puts a caption directly above its knob. It captures y by reference, so the same lambda
    // serves the second row after y moves on.
    const auto place = [this, &y] (int x, FineDragSlider& knob, const char* caption)
    {
        labels.push_back ({ caption, { x, y, knobWidth, captionHeight } });
        knob.setBounds (x, y + captionHeight, knobWidth, knobHeight);
    };

    if (hasDynamics)
    {
        dynButton.setBounds (10, 35, 40, 24);
        autoButton.setBounds (58, 35, 40, 24);
        place (106, thresholdSlider, thresholdCaption);
        place (106 + knobColumnStep, rangeSlider, rangeCaption);
        place (106 + 2 * knobColumnStep, attackSlider, attackCaption);
        place (106 + 3 * knobColumnStep, releaseSlider, releaseCaption);
        // A row takes 11 + 46 = 57 px, which leaves 8 px between rows: the saturation row starts
        // at 89 with dynamics and at 24 without.
        y += 65;
    }

    place (10, driveSlider, driveCaption);
    place (10 + knobColumnStep, characterSlider, characterCaption);
    frameChanged();
}

// Reads the type live instead of using attachedType. Band index 2 gives "BAND 3" plus the type
// name; the name is left off when the parameter isn't a choice or the index lies outside its list,
// where JUCE returns an empty string.
juce::String BandInspector::titleText() const
{
    if (bandIndex < 0)
        return {};

    const auto typeId = ParameterIds::bandParameterId (bandIndex, ParameterIds::type);
    const auto* raw = processor.apvts.getRawParameterValue (typeId);
    const int type = raw != nullptr ? BandRules::filterType (raw->load()) : FilterType::bell;

    juce::String typeName;
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (typeId)))
        typeName = choice->choices[type];

    const auto title = "BAND " + juce::String (bandIndex + 1);
    return typeName.isEmpty() ? title : title + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + typeName;
}

void BandInspector::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (Palette::board.withAlpha ((juce::uint8) 240));
    // The half-pixel inset keeps the edge inside the component, and jmax stops a tiny panel from
    // yielding a negative size.
    g.fillRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 8.0f);

    const auto outline = makeWobblyRoundedRect ({ 1.5f, 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f) },
                                                4697u, 0.9f, 8.0f);
    drawChalkStroke (g, outline, Palette::chalkWhite.withAlpha ((juce::uint8) 89), 1.2f, 4698u, true);

    if (bandIndex < 0)
        return;

    g.setColour (kelvane::ui::bandColour (bandIndex));
    g.setFont (handFont (11.5f));
    g.drawText (titleText(), juce::Rectangle<int> (10, 6, getWidth() - 50, 14), juce::Justification::left, true);

    g.setColour (Palette::chalkDim);
    g.setFont (handFont (11.0f));
    // The captions come from the last resized(), so they match the knobs laid out there.
    for (const auto& label : labels)
        g.drawText (label.text, label.area, juce::Justification::centred, true);
}
} // namespace kelvane::ui
