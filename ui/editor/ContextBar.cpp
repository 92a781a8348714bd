/*
 * Builds the editor's bar of controls and keeps it in step with the processor. Attachments tie the
 * combo boxes, the output slider and two of the buttons to parameters; the delta monitor works
 * directly on the processor's atomics, while draw, free draw and clear are passed on through
 * callbacks. A timer polls what no attachment reports and repaints only the areas that changed.
 * The layout pass stores the caption, hint and latency areas that painting then uses, so the
 * positions are worked out in one place.
 */
#include "ui/editor/ContextBar.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "processor/dsp/BandRules.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/Palette.h"

#include <cmath>

namespace kelvane::ui
{
namespace
{
// The middle dot is spelled as its two UTF-8 bytes, so the literal has to go through fromUTF8.
const juce::String welcomeHint()
{
    return juce::String::fromUTF8 ("Double-click the graph to add a band \xc2\xb7 click a node to edit it");
}

// Must run before the box gets its attachment, which selects the parameter's current choice at
// once and needs the items to be there.
void configureCombo (juce::ComboBox& box, const juce::StringArray& items, const char* title, const char* tooltip)
{
    box.addItemList (items, 1);   // ids are index + 1, as the combo box attachment expects
    box.setTitle (title);
    box.setTooltip (tooltip);
}

// clickingToggles is true for the buttons bound to a parameter, where the click itself changes the
// state. The others leave their light alone on a click and only run onClick.
void configureButton (juce::TextButton& button, const char* text, bool clickingToggles, const char* title,
                      const char* tooltip)
{
    button.setButtonText (text);
    button.setClickingTogglesState (clickingToggles);
    button.setTitle (title);
    button.setTooltip (tooltip);
}
} // namespace

//==============================================================================
void ContextBar::DeltaButton::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A purely sideways wheel movement has no vertical part and changes nothing. Otherwise only
    // the sign counts, so each event is one step of 1 dB however fast the wheel turns.
    if (wheel.deltaY == 0.0f)
        return;
    if (onWheel)
        onWheel (wheel.deltaY > 0.0f ? 1.0f : -1.0f);
}

void ContextBar::DeltaButton::mouseDown (const juce::MouseEvent& e)
{
    LeftClickButton::mouseDown (e);
    if (e.mods.isRightButtonDown() && onRightClick)
        onRightClick();
}

//==============================================================================
ContextBar::ContextBar (QuorvinaQAudioProcessor& p) : processor (p)
{
    // The wooden panel covers every pixel: nothing beneath it needs painting.
    setOpaque (true);
    outputSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    outputSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 14);
    outputSlider.setTextValueSuffix (" dB");
    outputSlider.setNumDecimalPlacesToDisplay (1);
    outputSlider.setColour (juce::Slider::rotarySliderFillColourId, Palette::chalkYellow);
    outputSlider.setColour (juce::Slider::textBoxTextColourId, Palette::text);
    // The parameter reports its default in the normalised 0 to 1 range, while the slider works in
    // the parameter's own units, hence the conversion.
    if (auto* output = processor.apvts.getParameter (ParameterIds::outputGain))
        outputSlider.setDoubleClickReturnValue (true, output->convertFrom0to1 (output->getDefaultValue()));
    outputSlider.setTitle ("Output gain");
    outputSlider.setTooltip ("Output trim - double-click to reset, shift = fine");

    configureCombo (osBox, { "Off", "2x", "4x" }, "Oversampling", "Oversampling - Off/2x/4x (latency stays constant)");
    configureCombo (analyzerBox, { "Off", "Pre", "Post", "Pre+Post" }, "Analyzer mode", "Analyzer - Off/Pre/Post/Pre+Post");
    configureCombo (phaseBox, { "Zero Latency", "Linear Phase" }, "Phase mode",
                    "Phase mode - Zero Latency (analog-style minimum phase) or Linear Phase (FIR; adds latency, "
                    "dynamic/saturated bands stay minimum-phase)");
    configureCombo (resBox, { "Low", "Medium", "High", "Maximum" }, "Linear-phase resolution",
                    "Linear-phase resolution - longer = better bass accuracy, more latency");

    configureButton (bypassButton, "BYPASS", true, "Master bypass", "Bypass - plugin passes audio through unprocessed");
    configureButton (propQButton, "PROP Q", true, "Proportional Q",
                     "Proportional Q - bells get narrower as gain grows (console-style)");
    configureButton (deltaButton, "DELTA", false, "Delta monitor",
                     "Delta monitor - hear only what the EQ changes (same as key D) - wheel: gain trim +/-12dB - "
                     "right-click: reset trim");
    configureButton (drawButton, "DRAW", false, "Draw EQ curve",
                     "Draw mode - sketch the curve; strokes apply the instant you lift the pen");
    configureButton (freeButton, "FREE", false, "Free draw",
                     "Free draw - doodle on the board in yellow chalk; saved with the session");
    configureButton (clearButton, "ALL CLEAR", false, "Clear all bands", "Wipe all bands - one undo step");

    for (auto* c : std::initializer_list<juce::Component*> { &outputSlider, &osBox, &analyzerBox, &phaseBox, &resBox,
                                                             &bypassButton, &propQButton, &deltaButton, &drawButton,
                                                             &freeButton, &clearButton })
        addAndMakeVisible (c);

    // The pointers to the raw values are looked up once, so the timer and paint can read every
    // band without building parameter ids and searching for them.
    for (int band = 0; band < ParameterIds::numBands; ++band)
        bandOnValues[(size_t) band] = processor.apvts.getRawParameterValue (ParameterIds::bandParameterId (band, ParameterIds::on));

    // The click asks for the opposite of the state now shown and does not change the light itself.
    drawButton.onClick = [this]
    {
        if (onDrawModeToggled)
            onDrawModeToggled (! drawButton.getToggleState());
    };
    freeButton.onClick = [this]
    {
        if (onFreeDrawToggled)
            onFreeDrawToggled (! freeButton.getToggleState());
    };
    clearButton.onClick = [this]
    {
        if (onClearAll)
            onClearAll();
    };
    deltaButton.onClick = [this]
    {
        // The board's key "d" flips the same flag; the light follows it at the next tick.
        auto& flag = processor.deltaMonitorEnabled;
        bool was = flag.load();
        // A failed exchange reloads `was` with the current value, so the retry negates that one.
        // The click therefore inverts whatever is stored at that moment, even if the flag was
        // changed between the load and the exchange.
        while (! flag.compare_exchange_weak (was, ! was))
        {
        }
    };
    deltaButton.onWheel = [this] (float step) { nudgeDeltaTrim (step); };
    deltaButton.onRightClick = [this]
    {
        processor.deltaGainDb.store (0.0f);
        setHint ("DELTA monitor +0 dB");
    };

    using APVTS = juce::AudioProcessorValueTreeState;
    auto& state = processor.apvts;
    // Each attachment sets its control to the parameter's current value as it is created, so the
    // controls are fully set up by now and the states read below are the real ones.
    outputAttachment = std::make_unique<APVTS::SliderAttachment> (state, ParameterIds::outputGain, outputSlider);
    osAttachment = std::make_unique<APVTS::ComboBoxAttachment> (state, ParameterIds::oversampling, osBox);
    analyzerAttachment = std::make_unique<APVTS::ComboBoxAttachment> (state, ParameterIds::analyzer, analyzerBox);
    phaseAttachment = std::make_unique<APVTS::ComboBoxAttachment> (state, ParameterIds::phaseMode, phaseBox);
    resAttachment = std::make_unique<APVTS::ComboBoxAttachment> (state, ParameterIds::linearResolution, resBox);
    bypassAttachment = std::make_unique<APVTS::ButtonAttachment> (state, ParameterIds::globalBypass, bypassButton);
    propQAttachment = std::make_unique<APVTS::ButtonAttachment> (state, ParameterIds::proportionalQ, propQButton);

    // Taking the starting states here means the first tick repaints only if something has changed
    // since. Resolution applies to linear phase alone, which is index 1 of the phase box.
    lastPhaseIndex = phaseBox.getSelectedItemIndex();
    resBox.setEnabled (lastPhaseIndex == 1);
    anyBandOnShown = isAnyBandOn();
    latencyText = makeLatencyText();

    // Roughly 15 ticks a second, started last because the callback uses everything set up above.
    startTimer (66);
}

ContextBar::~ContextBar()
{
    // Stops the ticks before the members they read are destroyed; the timer base class would do so
    // only after them.
    stopTimer();
}

//==============================================================================
bool ContextBar::isAnyBandOn() const noexcept
{
    // An id that was not found leaves a null pointer, which counts as off. Relaxed loads are
    // enough, as the result only picks which text to show.
    for (const auto* on : bandOnValues)
        if (on != nullptr && BandRules::isOn (on->load (std::memory_order_relaxed)))
            return true;
    return false;
}

juce::Rectangle<int> ContextBar::getHintArea() const noexcept
{
    // The hint ends at the controls or at half the bar, whichever comes first, but is at least 40
    // wide. With a width of 1200, hintRight is 320 and the hint is 304 wide; from about 1760 up,
    // the half takes over.
    return { 16, 0, juce::jmax (40, juce::jmin (hintRight, getWidth() / 2) - 16), getHeight() };
}

// The text is kept even while no band is on; paint then shows the welcome hint in its place, and
// the stored one appears once a band is switched on.
void ContextBar::setHint (const juce::String& text)
{
    if (text == hint)
        return;
    hint = text;
    repaint (getHintArea());
}

void ContextBar::nudgeDeltaTrim (float step)
{
    float current = processor.deltaGainDb.load();
    if (! std::isfinite (current))
        current = 0.0f;   // a broken trim must not stick: the next step starts from 0 dB
    // Clamped after adding, so a step up from 11.5 gives 12 and further steps stay there. In the
    // hint below, only the plus sign is added by hand, as a negative number brings its own minus.
    const float trim = juce::jlimit (-12.0f, 12.0f, current + step);
    processor.deltaGainDb.store (trim);
    setHint ("DELTA monitor " + juce::String (trim >= 0.0f ? "+" : "") + juce::String (trim) + " dB");
}

juce::String ContextBar::makeLatencyText() const
{
    const int samples = processor.firLatencySamples.load() + processor.maxOversamplingLatency.load();
    const double rate = processor.currentSampleRate.load();
    // 480 samples at 48000 Hz read as 10.0 ms. A rate of zero, as before playback is set up, or a
    // non-finite one gives 0.0 ms instead of a division by it.
    const double ms = rate > 0.0 && std::isfinite (rate) ? (double) samples / rate * 1000.0 : 0.0;
    return "PDC " + juce::String (samples) + " smp" + juce::String::fromUTF8 (" \xc2\xb7 ")
         + juce::String (ms, 1) + " ms";
}

void ContextBar::timerCallback()
{
    // With a notification this would count as a click and run onClick, which flips the flag back.
    deltaButton.setToggleState (processor.deltaMonitorEnabled.load(), juce::dontSendNotification);

    const int phaseIndex = phaseBox.getSelectedItemIndex();
    if (phaseIndex != lastPhaseIndex)
    {
        lastPhaseIndex = phaseIndex;
        resBox.setEnabled (phaseIndex == 1);
    }

    const auto text = makeLatencyText();
    if (text != latencyText)
    {
        latencyText = text;
        // The margin of 4 also clears glyph edges that reach past the text area.
        repaint (latencyArea.expanded (4));
    }

    const bool anyOn = isAnyBandOn();
    if (anyOn != anyBandOnShown)
    {
        anyBandOnShown = anyOn;
        repaint (getHintArea());
    }
}

//==============================================================================
void ContextBar::resized()
{
    // Runs again at every size change, so the old captions must go first. Controls are placed from
    // the right edge leftwards, which puts the first slot rightmost.
    labels.clear();
    int x = getWidth() - 12;
    const int sliderHeight = getHeight() - 18;

    struct Slot { juce::Component* control; int width; const char* caption; };
    const Slot slots[] = {
        { &outputSlider, 64, "OUTPUT" }, { &bypassButton, 64, "" }, { &deltaButton, 56, "" },
        { &drawButton, 56, "" },         { &freeButton, 56, "" },   { &clearButton, 76, "" },
        { &analyzerBox, 84, "ANALYZER" }, { &osBox, 60, "OS" },     { &resBox, 86, "RES" },
        { &phaseBox, 110, "PHASE" },     { &propQButton, 68, "" },
    };

    for (const auto& slot : slots)
    {
        // At a width of 1200 the output slider takes 1124 to 1188, and the bypass button, after a
        // gap of 8, starts at 1052.
        x -= slot.width;
        labels.push_back ({ slot.caption, { x, 1, slot.width, 11 } });
        slot.control->setBounds (x, 14, slot.width, slot.control == &outputSlider ? sliderHeight : 24);
        x -= 8;
    }

    hintRight = x;
    // Centred under the oversampling box, so it needs the bounds set in the loop. Boxes end at 38,
    // which leaves the row at 41 free.
    latencyArea = { osBox.getX() + osBox.getWidth() / 2 - 75, 41, 150, 14 };
}

void ContextBar::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Comes first and fills the whole bar, as the component is declared opaque and everything else
    // lies on top.
    wood.draw (g, w, h);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
    g.fillRect (0, 0, w, 1);
    g.setColour (Palette::wood);
    g.fillRect (0, 1, w, 1);

    // Three sticks of chalk lying in the tray.
    const juce::Colour sticks[] = { Palette::chalkWhite, Palette::chalkYellow, Palette::chalkBlue };
    for (int i = 0; i < 3; ++i)
    {
        const auto x = (float) (15 + 30 * i);
        g.setColour (sticks[i]);
        g.fillRoundedRectangle (x, (float) h - 12.0f, 22.0f, 6.0f, 2.52f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 36));
        // Darkens the lowest 2.04 of the stick's 6 units, so that it looks round.
        g.fillRoundedRectangle (x, (float) h - 12.0f + 6.0f - 2.04f, 22.0f, 2.04f, 3.0f);
    }

    g.setFont (handFont (11.0f));
    g.setColour (Palette::chalkDim);
    for (const auto& label : labels)
        g.drawText (label.text, label.area, juce::Justification::centred, true);

    // Read afresh instead of taken from the timer's copy, so a repaint for another reason already
    // shows the right text.
    const bool anyOn = isAnyBandOn();
    g.setFont (handFont (anyOn ? 12.0f : 13.0f));
    g.drawText (anyOn ? hint : welcomeHint(), getHintArea(), juce::Justification::centredLeft, true);

    g.setFont (monoFont (9.5f));
    g.setColour (Palette::dim);
    g.drawText (makeLatencyText(), latencyArea, juce::Justification::centred, false);
}
} // namespace kelvane::ui
