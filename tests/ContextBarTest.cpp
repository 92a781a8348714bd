/*
 * Checks the context bar of the editor by acting on its controls directly and reading back three
 * things: the processor's parameters and atomics, the bar's own accessors, and the areas it asks
 * to repaint. Mouse events and ticks are delivered by plain calls, so a test decides exactly when
 * timerCallback runs and can tell what a control shows at once from what waits for a tick. The
 * fixture pairs one unprepared processor with one bar; the tests that need a prepared processor or
 * a whole editor build their own. Several cases are tables of rows, with SCOPED_TRACE naming the
 * row that failed.
 */
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "ChalkTestSupport.h"
#include "EditorPanelTestSupport.h"
#include "ProcessorTestHelpers.h"
#include "processor/ParameterIds.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/KelvaneLookAndFeel.h"
#include "ui/editor/ContextBar.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>

using kelvane::test::clickButton;
using kelvane::test::mouseEventAt;
using kelvane::test::writePng;
using kelvane::test::ParameterWatch;
using kelvane::test::RepaintRecorder;
using kelvane::ui::ContextBar;
using testing_helpers::parameterValue;
using testing_helpers::setParameter;

namespace
{
// The parameters watchGlobals observes. The "nothing else moved" checks reach no further than this
// list, so a new global parameter has to be added here to be covered.
const char* const globalIds[] = { ParameterIds::outputGain, ParameterIds::proportionalQ, ParameterIds::oversampling,
                                  ParameterIds::phaseMode,  ParameterIds::linearResolution, ParameterIds::globalBypass,
                                  ParameterIds::analyzer };

// The expected texts hold the bytes \xc2\xb7, the UTF-8 form of a middle dot. They need an
// explicit UTF-8 conversion, because juce::String's constructor from a plain char pointer is meant
// for ASCII.
juce::String fromUtf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Brings the processor to the state in which the hint line shows its welcome text in place of the
// hint.
void setAllBandsOff (QuorvinaQAudioProcessor& p)
{
    for (int band = 0; band < ParameterIds::numBands; ++band)
        setParameter (p, ParameterIds::bandParameterId (band, ParameterIds::on), 0.0f);
}
} // namespace

// A 1400 x 64 bar on a fresh processor, visible (so repaints can be recorded), with the shared
// fonts held as an open editor holds them.
class ContextBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Counted before the bar is built, so the shared fonts are held for the bar's whole life;
        // TearDown gives the count back.
        ++kelvane::ui::fontUserCount;
        bar = std::make_unique<ContextBar> (processor);
        bar->setBounds (0, 0, 1400, 64);
        bar->setVisible (true);
    }

    void TearDown() override
    {
        // The bar has to go first: releasing the fonts while it still exists would leave a
        // component without the fonts it draws with.
        bar.reset();
        kelvane::ui::releaseSharedFonts();
    }

    // Watches on all global parameters, keyed by id.
    std::map<juce::String, std::unique_ptr<ParameterWatch>> watchGlobals()
    {
        // The caller keeps the map for as long as it wants to read counts. Each watch sits behind
        // a unique_ptr, so its address stays fixed while the map grows.
        std::map<juce::String, std::unique_ptr<ParameterWatch>> watches;
        // The pointer from getParameter is dereferenced unchecked, and it is null for an unknown
        // id, so each entry of globalIds must name a parameter the processor really has.
        for (auto* id : globalIds)
            watches[id] = std::make_unique<ParameterWatch> (*processor.apvts.getParameter (id));
        return watches;
    }

    juce::Image snapshot()
    {
        // Lives only for this call, so the bar must be detached from it again before returning; a
        // component may not keep a look-and-feel that has been destroyed.
        kelvane::ui::KelvaneLookAndFeel lookAndFeel;
        bar->setLookAndFeel (&lookAndFeel);
        // At scale 1 a pixel of the image has the same coordinates as a point of the bar, which
        // the pixel comparisons against getHintArea() rely on.
        auto image = bar->createComponentSnapshot (bar->getLocalBounds(), true, 1.0f);
        bar->setLookAndFeel (nullptr);
        return image;
    }

    // Declared before the bar, which is built on a reference to it, so that the processor is also
    // the later of the two to be destroyed.
    QuorvinaQAudioProcessor processor;
    std::unique_ptr<ContextBar> bar;
};

//==============================================================================
TEST_F (ContextBarTest, ControlsAndCaptionsLieRightToLeftAcrossTheBar)
{
    // The rows run from the right edge leftwards, in the order getLabels() returns its entries.
    // OUTPUT ends at 1324 + 64 = 1388, 12 short of the bar's width, and each further control ends
    // 8 before the one to its right: BYPASS ends at 1252 + 64 = 1316.
    struct Row { const char* what; juce::Component* control; juce::Rectangle<int> bounds; const char* caption; };
    const Row rows[] = {
        { "OUTPUT", &bar->outputSlider, { 1324, 14, 64, 46 }, "OUTPUT" },
        { "BYPASS", &bar->bypassButton, { 1252, 14, 64, 24 }, "" },
        { "DELTA", &bar->deltaButton, { 1188, 14, 56, 24 }, "" },
        { "DRAW", &bar->drawButton, { 1124, 14, 56, 24 }, "" },
        { "FREE", &bar->freeButton, { 1060, 14, 56, 24 }, "" },
        { "ALL CLEAR", &bar->clearButton, { 976, 14, 76, 24 }, "" },
        { "ANALYZER", &bar->analyzerBox, { 884, 14, 84, 24 }, "ANALYZER" },
        { "OS", &bar->osBox, { 816, 14, 60, 24 }, "OS" },
        { "RES", &bar->resBox, { 722, 14, 86, 24 }, "RES" },
        { "PHASE", &bar->phaseBox, { 604, 14, 110, 24 }, "PHASE" },
        { "PROP Q", &bar->propQButton, { 528, 14, 68, 24 }, "" },
    };

    const auto& labels = bar->getLabels();
    // An ASSERT, because the loop below indexes labels by row. Controls without a caption still
    // have an entry, with an empty text.
    ASSERT_EQ (labels.size(), std::size (rows));
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        SCOPED_TRACE (rows[i].what);
        EXPECT_EQ (rows[i].control->getBounds(), rows[i].bounds);
        EXPECT_TRUE (rows[i].control->isVisible());
        EXPECT_EQ (labels[i].text, juce::String (rows[i].caption));
        // The caption takes its control's x and width and ends at y = 1 + 11 = 12, just above the
        // controls' top at 14.
        EXPECT_EQ (labels[i].area, juce::Rectangle<int> (rows[i].bounds.getX(), 1, rows[i].bounds.getWidth(), 11));
    }
    // The gap of 8 continues past the last control: PROP Q starts at 528, so the hint ends at 520,
    // and its width is 520 - 16 = 504.
    EXPECT_EQ (bar->getHintRight(), 520);
    // Centred under the OS box: 816 + 30 = 846 = 771 + 75. Its top at 41 is clear of the box's
    // bottom at 38.
    EXPECT_EQ (bar->getLatencyArea(), juce::Rectangle<int> (771, 41, 150, 14));
    EXPECT_EQ (bar->getHintArea(), juce::Rectangle<int> (16, 0, 504, 64));

    // A narrow bar: the hint line keeps to the left half and never shrinks below 40 wide.
    bar->setSize (700, 64);
    // With the row held to the right edge, PROP Q would start at 528 - 700 = -172 and the space
    // left for the hint would be negative, so the minimum width decides here.
    EXPECT_EQ (bar->getHintArea(), juce::Rectangle<int> (16, 0, 40, 64));
    bar->setSize (1400, 64);
    EXPECT_EQ (bar->getLabels().size(), std::size (rows));   // rebuilt, not appended
}

TEST_F (ContextBarTest, ControlsCarryTheirTextsItemsAndTitles)
{
    // The order of the items matters as much as their texts: the tests below treat an item's index
    // as the value of its parameter.
    struct ComboRow { juce::ComboBox* box; juce::StringArray items; const char* title; };
    const ComboRow combos[] = {
        { &bar->osBox, { "Off", "2x", "4x" }, "Oversampling" },
        { &bar->analyzerBox, { "Off", "Pre", "Post", "Pre+Post" }, "Analyzer mode" },
        { &bar->phaseBox, { "Zero Latency", "Linear Phase" }, "Phase mode" },
        { &bar->resBox, { "Low", "Medium", "High", "Maximum" }, "Linear-phase resolution" },
    };
    for (const auto& row : combos)
    {
        SCOPED_TRACE (row.title);
        EXPECT_EQ (row.box->getTitle(), row.title);
        ASSERT_EQ (row.box->getNumItems(), row.items.size());
        for (int i = 0; i < row.items.size(); ++i)
        {
            EXPECT_EQ (row.box->getItemText (i), row.items[i]);
            // Ids start at 1 because juce::ComboBox keeps 0 for "nothing selected".
            EXPECT_EQ (row.box->getItemId (i), i + 1);
        }
    }

    // toggles is true just for the two buttons that stand for an on/off parameter. The other four
    // leave their light alone on a click, and something else has to move it.
    struct ButtonRow { juce::Button* button; const char* text; const char* title; bool toggles; };
    const ButtonRow buttons[] = {
        { &bar->bypassButton, "BYPASS", "Master bypass", true },
        { &bar->propQButton, "PROP Q", "Proportional Q", true },
        { &bar->deltaButton, "DELTA", "Delta monitor", false },
        { &bar->drawButton, "DRAW", "Draw EQ curve", false },
        { &bar->freeButton, "FREE", "Free draw", false },
        { &bar->clearButton, "ALL CLEAR", "Clear all bands", false },
    };
    for (const auto& row : buttons)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (row.button->getButtonText(), row.text);
        EXPECT_EQ (row.button->getTitle(), row.title);
        EXPECT_EQ (row.button->getClickingTogglesState(), row.toggles);
        EXPECT_TRUE (row.button->getTooltip().isNotEmpty());
    }

    EXPECT_EQ (bar->outputSlider.getTitle(), "Output gain");
    EXPECT_EQ (bar->outputSlider.getTooltip(), "Output trim - double-click to reset, shift = fine");
    EXPECT_EQ (bar->outputSlider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    // The parameter's own text has no unit, so the suffix is the only " dB".
    setParameter (processor, ParameterIds::outputGain, -3.5f);
    EXPECT_EQ (bar->outputSlider.getTextFromValue (bar->outputSlider.getValue()), "-3.5 dB");
}

//==============================================================================
// Each control drives its own parameter, and nothing else, as one complete gesture; and a value
// set by the host shows on the control.
TEST_F (ContextBarTest, EachControlDrivesExactlyItsParameterInOneGestureAndFollowsTheHost)
{
    struct Row
    {
        const char* id;
        float startValue;                    // set by the host before the user acts
        std::function<void()> act;           // the user's action on the control
        // Differs from startValue in each row; otherwise the action would change nothing and the
        // watch would have nothing to count.
        float valueAfter;
        // Differs from valueAfter in each row, so a control still showing the user's value cannot
        // pass.
        float hostValue;                     // then the host moves the parameter...
        std::function<float()> shown;        // ...and this is what the control shows
    };
    auto& b = *bar;
    const Row rows[] = {
        { ParameterIds::outputGain, -6.0f,
          [&b] { static_cast<juce::Component&> (b.outputSlider).mouseDoubleClick (mouseEventAt (b.outputSlider, { 32.0f, 16.0f }, {}, 2)); }, 0.0f,
          7.5f, [&b] { return (float) b.outputSlider.getValue(); } },
        { ParameterIds::oversampling, 1.0f, [&b] { b.osBox.setSelectedItemIndex (2, juce::sendNotificationSync); },
          2.0f, 0.0f, [&b] { return (float) b.osBox.getSelectedItemIndex(); } },
        { ParameterIds::analyzer, 3.0f, [&b] { b.analyzerBox.setSelectedItemIndex (1, juce::sendNotificationSync); },
          1.0f, 2.0f, [&b] { return (float) b.analyzerBox.getSelectedItemIndex(); } },
        { ParameterIds::phaseMode, 0.0f, [&b] { b.phaseBox.setSelectedItemIndex (1, juce::sendNotificationSync); },
          1.0f, 0.0f, [&b] { return (float) b.phaseBox.getSelectedItemIndex(); } },
        { ParameterIds::linearResolution, 1.0f, [&b] { b.resBox.setSelectedItemIndex (3, juce::sendNotificationSync); },
          3.0f, 0.0f, [&b] { return (float) b.resBox.getSelectedItemIndex(); } },
        { ParameterIds::globalBypass, 0.0f, [&b] { clickButton (b.bypassButton); }, 1.0f, 0.0f,
          [&b] { return b.bypassButton.getToggleState() ? 1.0f : 0.0f; } },
        { ParameterIds::proportionalQ, 1.0f, [&b] { clickButton (b.propQButton); }, 0.0f, 1.0f,
          [&b] { return b.propQButton.getToggleState() ? 1.0f : 0.0f; } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        setParameter (processor, row.id, row.startValue);
        bar->resBox.setEnabled (true);   // RES follows the phase only at a tick; here it is driven directly
        // Made after the start value is set, so that change by the host is not counted as the
        // user's.
        auto watches = watchGlobals();

        row.act();

        EXPECT_FLOAT_EQ (parameterValue (processor, row.id), row.valueAfter);
        for (const auto& [id, watch] : watches)
        {
            SCOPED_TRACE (id);
            // Compares the text of the ids, the key being a juce::String. It is true for one of
            // the seven watches; the other six must have seen neither a change nor a gesture.
            const bool own = id == row.id;
            EXPECT_EQ (watch->changes > 0, own);
            EXPECT_EQ (watch->gestureBegins, own ? 1 : 0);
            EXPECT_EQ (watch->gestureEnds, own ? 1 : 0);
            // A host records automation between the begin and the end of a gesture, so a change
            // outside that pair would be a fault even on the control's own parameter.
            EXPECT_EQ (watch->changesOutsideGesture, 0);
        }
        // Ends the counting before the host's move below, which is not a gesture and would say
        // nothing about the control.
        watches.clear();

        setParameter (processor, row.id, row.hostValue);
        // No tick comes between the host's change and this check, so the control has to follow the
        // parameter by itself.
        EXPECT_FLOAT_EQ (row.shown(), row.hostValue);
    }
}

TEST_F (ContextBarTest, OutputDragIsOneGestureThatMovesOnlyOnceThePointerMoves)
{
    auto watches = watchGlobals();
    // Seen as a plain Component, where the mouse handlers are public.
    juce::Component& slider = bar->outputSlider;
    const juce::Point<float> press { 32.0f, 16.0f };
    // The later events are derived from this one, so they keep the position of the press and the
    // slider can measure the drag from it.
    auto down = mouseEventAt (bar->outputSlider, press);
    slider.mouseDown (down);
    // Ten steps of 4 pixels, up to 40. Upwards is towards smaller y, so the pointer goes from 16
    // to -24 and leaves the slider on the way, as a real drag may.
    for (int dy = 4; dy <= 40; dy += 4)
        slider.mouseDrag (down.withNewPosition (press.translated (0.0f, (float) -dy)));
    // Released where the last step ended, so the release itself brings no further movement.
    slider.mouseUp (down.withNewPosition (press.translated (0.0f, -40.0f)));

    auto& output = *watches[ParameterIds::outputGain];
    EXPECT_GT (parameterValue (processor, ParameterIds::outputGain), 0.5f);   // dragged up: louder
    EXPECT_EQ (output.gestureBegins, 1);
    EXPECT_EQ (output.gestureEnds, 1);
    EXPECT_EQ (output.changesOutsideGesture, 0);
    // More than one change shows that the value moves during the drag and not just at its end.
    EXPECT_GT (output.changes, 1);
    for (const auto& [id, watch] : watches)
        EXPECT_EQ (watch->changes, id == ParameterIds::outputGain ? output.changes : 0) << id;
}

TEST_F (ContextBarTest, OnlyBypassAndPropQToggleThemselvesOnAClick)
{
    // A light that stays as it was could also mean that the click never arrived; the counters rule
    // that out for DRAW, FREE and ALL CLEAR.
    int drawCalls = 0, freeCalls = 0, clearCalls = 0;
    bar->onDrawModeToggled = [&] (bool) { ++drawCalls; };
    bar->onFreeDrawToggled = [&] (bool) { ++freeCalls; };
    bar->onClearAll = [&] { ++clearCalls; };

    struct Row { juce::Button* button; const char* what; bool toggles; };
    const Row rows[] = {
        { &bar->bypassButton, "BYPASS", true }, { &bar->propQButton, "PROP Q", true },
        { &bar->deltaButton, "DELTA", false },  { &bar->drawButton, "DRAW", false },
        { &bar->freeButton, "FREE", false },    { &bar->clearButton, "ALL CLEAR", false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const bool before = row.button->getToggleState();
        clickButton (*row.button);
        // For instance, BYPASS that was off must be on after the click, while DRAW that was off
        // must still be off although its callback ran.
        EXPECT_EQ (row.button->getToggleState(), row.toggles ? ! before : before);
    }
    EXPECT_EQ (drawCalls, 1);
    EXPECT_EQ (freeCalls, 1);
    EXPECT_EQ (clearCalls, 1);
}

TEST_F (ContextBarTest, DrawAndFreeReportTheOppositeOfTheirLightWithoutChangingIt)
{
    // Shared by both callbacks. With exactly one entry expected per click, a second report fails
    // the test whichever button it came from.
    std::vector<bool> reported;
    bar->onDrawModeToggled = [&] (bool on) { reported.push_back (on); };
    bar->onFreeDrawToggled = [&] (bool on) { reported.push_back (on); };

    struct Row { juce::Button* button; const char* what; bool light; };
    const Row rows[] = {
        { &bar->drawButton, "DRAW off", false }, { &bar->drawButton, "DRAW on", true },
        { &bar->freeButton, "FREE off", false }, { &bar->freeButton, "FREE on", true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        reported.clear();
        // Set without notification, so the single report counted below can only come from the
        // click.
        row.button->setToggleState (row.light, juce::dontSendNotification);
        clickButton (*row.button);
        ASSERT_EQ (reported.size(), 1u);
        // A button reports the state it asks for: with the light on, the click reports false.
        EXPECT_EQ (reported[0], ! row.light);
        EXPECT_EQ (row.button->getToggleState(), row.light);   // only the editor moves the light
        row.button->setToggleState (false, juce::dontSendNotification);
    }

    // Without callbacks a click is harmless.
    bar->onDrawModeToggled = nullptr;
    bar->onFreeDrawToggled = nullptr;
    bar->onClearAll = nullptr;
    clickButton (bar->drawButton);
    clickButton (bar->freeButton);
    clickButton (bar->clearButton);
}

TEST_F (ContextBarTest, ResIsEnabledOnlyInLinearPhaseFromTheNextTick)
{
    EXPECT_FALSE (bar->resBox.isEnabled());   // zero latency by default

    setParameter (processor, ParameterIds::phaseMode, 1.0f);   // host or user: the box follows at once
    EXPECT_EQ (bar->phaseBox.getSelectedItemIndex(), 1);
    // The tick is what carries the phase over to RES; the change of the parameter moved only the
    // phase box.
    bar->timerCallback();
    EXPECT_TRUE (bar->resBox.isEnabled());

    setParameter (processor, ParameterIds::phaseMode, 0.0f);
    bar->timerCallback();
    EXPECT_FALSE (bar->resBox.isEnabled());
    // Out of use but still in place, so the row of controls keeps its layout in both phase modes.
    EXPECT_TRUE (bar->resBox.isVisible());

    // A bar opened while linear phase is on starts with RES enabled.
    setParameter (processor, ParameterIds::phaseMode, 1.0f);
    // No tick has run on this bar, so the constructor must have read the phase mode itself.
    ContextBar second (processor);
    EXPECT_TRUE (second.resBox.isEnabled());
}

//==============================================================================
TEST_F (ContextBarTest, DeltaClickFlipsTheMonitorAndTheLightFollowsAtTheNextTick)
{
    // The monitor is an atomic on the processor and not one of the watched parameters, so no
    // attachment moves the light; the bar compares the two at a tick.
    ASSERT_FALSE (processor.deltaMonitorEnabled.load());
    clickButton (bar->deltaButton);
    EXPECT_TRUE (processor.deltaMonitorEnabled.load());
    // Still dark: the click changed the processor alone.
    EXPECT_FALSE (bar->deltaButton.getToggleState());
    bar->timerCallback();
    EXPECT_TRUE (bar->deltaButton.getToggleState());

    clickButton (bar->deltaButton);
    EXPECT_FALSE (processor.deltaMonitorEnabled.load());
    bar->timerCallback();
    EXPECT_FALSE (bar->deltaButton.getToggleState());

    // Flipped elsewhere (the board's key "d"): the light follows at the next tick too.
    processor.deltaMonitorEnabled = true;
    bar->timerCallback();
    EXPECT_TRUE (bar->deltaButton.getToggleState());
}

TEST_F (ContextBarTest, DeltaWheelStepsTheTrimWithinTwelveDecibelsAndSaysSo)
{
    struct Row { const char* what; float start; float wheelY; float expected; const char* hint; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the sign of the wheel movement counts: 0.25 and 1.0 both step by +1, and -0.1 steps by
    // -1. The result is then limited, so -11.5 - 1 = -12.5 becomes -12. A trim that is not a
    // number counts as 0, since a plain sum and clamp could otherwise carry it on.
    const Row rows[] = {
        { "up from 0", 0.0f, 0.25f, 1.0f, "DELTA monitor +1 dB" },
        { "down from 0", 0.0f, -0.1f, -1.0f, "DELTA monitor -1 dB" },
        { "up to 0", -1.0f, 1.0f, 0.0f, "DELTA monitor +0 dB" },
        { "up to 3", 2.0f, 0.5f, 3.0f, "DELTA monitor +3 dB" },
        { "up at +12", 12.0f, 0.5f, 12.0f, "DELTA monitor +12 dB" },
        { "down at -12", -12.0f, -0.5f, -12.0f, "DELTA monitor -12 dB" },
        { "down from -11.5", -11.5f, -0.5f, -12.0f, "DELTA monitor -12 dB" },
        { "up from a broken trim", nan, 0.5f, 1.0f, "DELTA monitor +1 dB" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Emptied for each row because neighbours can expect the same text, as the last two rows
        // at -12 dB do; a hint left from the row before must not pass for a new one.
        bar->setHint ({});
        processor.deltaGainDb = row.start;
        juce::MouseWheelDetails wheel { 0.0f, row.wheelY, false, false, false };
        bar->deltaButton.mouseWheelMove (mouseEventAt (bar->deltaButton, { 10.0f, 10.0f }), wheel);
        EXPECT_FLOAT_EQ (processor.deltaGainDb.load(), row.expected);
        EXPECT_EQ (bar->getHint(), row.hint);
    }

    // A purely horizontal wheel movement does nothing.
    processor.deltaGainDb = 4.0f;
    // A text the wheel does not produce, so any write to the hint would show.
    bar->setHint ("unchanged");
    bar->deltaButton.mouseWheelMove (mouseEventAt (bar->deltaButton, { 10.0f, 10.0f }),
                                     juce::MouseWheelDetails { 1.0f, 0.0f, false, false, false });
    EXPECT_FLOAT_EQ (processor.deltaGainDb.load(), 4.0f);
    EXPECT_EQ (bar->getHint(), "unchanged");
}

TEST_F (ContextBarTest, WheelAtTheLimitSetsTheSameHintWithoutRepainting)
{
    processor.deltaGainDb = 12.0f;
    // Sets the hint to "+12 dB" before the recorder is installed, so its repaint is not recorded.
    bar->nudgeDeltaTrim (1.0f);
    auto& recorder = RepaintRecorder::installOn (*bar);
    // 12 + 1 is limited to 12 again and gives the same text, and an unchanged hint must not cost a
    // repaint.
    bar->nudgeDeltaTrim (1.0f);
    EXPECT_FLOAT_EQ (processor.deltaGainDb.load(), 12.0f);
    EXPECT_TRUE (recorder.areas.empty());
}

TEST_F (ContextBarTest, DeltaRightClickResetsTheTrimOnly)
{
    processor.deltaGainDb = -7.0f;
    // Off beforehand, so a right press wrongly taken for a click would turn it on and be seen
    // below.
    processor.deltaMonitorEnabled = false;
    clickButton (bar->deltaButton, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FLOAT_EQ (processor.deltaGainDb.load(), 0.0f);
    EXPECT_EQ (bar->getHint(), "DELTA monitor +0 dB");
    EXPECT_FALSE (processor.deltaMonitorEnabled.load());   // a right-click is no click
    bar->timerCallback();
    EXPECT_FALSE (bar->deltaButton.getToggleState());
}

TEST_F (ContextBarTest, DeltaRightClickNeverClicksWhateverTheButtonShowsMeanwhile)
{
    // In a window the framework draws a held button down whenever it looks at it (the focus a
    // press can give, a drag): the release of a right press must still not click it.
    juce::Component& delta = bar->deltaButton;
    const auto right = mouseEventAt (bar->deltaButton, { 10.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier);
    // Pressed twice, so that anything the first press leaves behind in the button has a chance to
    // show in the second.
    for (int press = 1; press <= 2; ++press)
    {
        SCOPED_TRACE (press);
        processor.deltaGainDb = 5.0f;
        delta.mouseDown (right);
        delta.mouseDrag (right);
        // juce::Button clicks on release when it is in the down state, so this forces the very
        // condition under which a right press would count as a click.
        bar->deltaButton.setState (juce::Button::buttonDown);
        delta.mouseUp (right);
        EXPECT_FALSE (processor.deltaMonitorEnabled.load());
        EXPECT_FLOAT_EQ (processor.deltaGainDb.load(), 0.0f);
        // The release must also lift the button, or it would stay drawn as held.
        EXPECT_NE (bar->deltaButton.getState(), juce::Button::buttonDown);
    }

    // A left click after it is a click again.
    clickButton (bar->deltaButton);
    // The left click switches the monitor and leaves the trim at the 0 that the right press set.
    EXPECT_TRUE (processor.deltaMonitorEnabled.load());
    EXPECT_FLOAT_EQ (processor.deltaGainDb.load(), 0.0f);
}

//==============================================================================
TEST_F (ContextBarTest, LatencyTextReadsTheReportedLatencyAtTheCurrentRate)
{
    // The samples are the sum of fir and os, and the time is that sum over the rate to one
    // decimal: 8192 + 74 = 8266, and 8266 / 96000 is 86.1 ms. A rate that cannot be divided by, 0
    // or NaN, gives 0.0 ms and leaves the sample count as it is.
    struct Row { const char* what; int fir, os; double rate; const char* text; };
    const Row rows[] = {
        { "nothing", 0, 0, 48000.0, "PDC 0 smp \xc2\xb7 0.0 ms" },
        { "oversampling only", 0, 37, 44100.0, "PDC 37 smp \xc2\xb7 0.8 ms" },
        { "linear phase", 4096, 0, 48000.0, "PDC 4096 smp \xc2\xb7 85.3 ms" },
        { "both", 8192, 74, 96000.0, "PDC 8266 smp \xc2\xb7 86.1 ms" },
        { "rate 0", 1024, 12, 0.0, "PDC 1036 smp \xc2\xb7 0.0 ms" },
        { "rate NaN", 1024, 0, std::numeric_limits<double>::quiet_NaN(), "PDC 1024 smp \xc2\xb7 0.0 ms" },
        { "192 kHz", 16384, 0, 192000.0, "PDC 16384 smp \xc2\xb7 85.3 ms" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Written straight into the processor without preparing it, so odd rates can be tried; the
        // text has to be worked out from these three values at each call.
        processor.firLatencySamples = row.fir;
        processor.maxOversamplingLatency = row.os;
        processor.currentSampleRate = row.rate;
        EXPECT_EQ (bar->makeLatencyText(), fromUtf8 (row.text));
    }
}

TEST_F (ContextBarTest, UnpreparedProcessorShowsNoLatency)
{
    // The fixture's processor has not been through prepareToPlay, and the text must still be well
    // formed.
    EXPECT_EQ (bar->makeLatencyText(), fromUtf8 ("PDC 0 smp \xc2\xb7 0.0 ms"));
}

// Once prepared, the samples shown are the latency the host is told, over rate, phase mode,
// oversampling and resolution.
TEST (ContextBarLatency, SamplesShownEqualTheLatencyReportedToTheHost)
{
    // Not a fixture test, so it takes the fonts itself and gives them back at the end, after the
    // last bar is gone.
    ++kelvane::ui::fontUserCount;
    // phase, os and resolution are choice indices, the same numbering as the items of the boxes: {
    // 48000.0, 1, 0, 0 } is linear phase, oversampling off, resolution Low.
    struct Row { double rate; int phase, os, resolution; };
    const Row rows[] = {
        { 44100.0, 0, 0, 1 }, { 44100.0, 0, 1, 1 }, { 48000.0, 0, 2, 1 }, { 48000.0, 1, 0, 0 },
        { 48000.0, 1, 1, 1 }, { 88200.0, 1, 2, 2 }, { 96000.0, 1, 0, 3 }, { 192000.0, 0, 1, 1 },
        { 192000.0, 1, 2, 3 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, phase " + juce::String (row.phase) + ", os "
                      + juce::String (row.os) + ", res " + juce::String (row.resolution));
        // A new processor for each row, so no latency is carried over from the row before. It is
        // declared ahead of its bar and so outlives it.
        QuorvinaQAudioProcessor p;
        setParameter (p, ParameterIds::phaseMode, (float) row.phase);
        setParameter (p, ParameterIds::oversampling, (float) row.os);
        setParameter (p, ParameterIds::linearResolution, (float) row.resolution);
        p.setRateAndBufferSizeDetails (row.rate, 512);
        // Comes after the parameters are set, so that the latency is established from this row's
        // choices.
        p.prepareToPlay (row.rate, 512);

        ContextBar bar (p);
        const int reported = p.getLatencySamples();
        // Oversampling reports its largest latency whatever the choice; linear phase adds the FIR's.
        EXPECT_EQ (p.firLatencySamples.load() > 0, row.phase == 1);
        // Worked out from what the host is told and not from the processor's own fields, so bar
        // and host are compared independently.
        const auto ms = juce::String ((double) reported / row.rate * 1000.0, 1);
        EXPECT_EQ (bar.makeLatencyText(),
                   "PDC " + juce::String (reported) + " smp" + fromUtf8 (" \xc2\xb7 ") + ms + " ms");
    }
    kelvane::ui::releaseSharedFonts();
}

//==============================================================================
TEST_F (ContextBarTest, TicksRepaintOnlyWhatChanged)
{
    // The first tick may repaint to catch up with the processor's state. Running it before the
    // recorder is installed makes the next one a truly idle tick.
    bar->timerCallback();   // settle
    auto& recorder = RepaintRecorder::installOn (*bar);

    bar->timerCallback();
    EXPECT_TRUE (recorder.areas.empty()) << "an idle tick repaints nothing";

    processor.firLatencySamples = 2048;
    bar->timerCallback();
    // The repaint reaches 4 pixels beyond the latency area on each side.
    EXPECT_EQ (recorder.united(), bar->getLatencyArea().expanded (4));
    recorder.areas.clear();
    bar->timerCallback();
    EXPECT_TRUE (recorder.areas.empty());

    processor.deltaMonitorEnabled = true;
    bar->timerCallback();
    // Just the button, whose light changed; neither the latency nor the hint is drawn again.
    EXPECT_EQ (recorder.united(), bar->deltaButton.getBounds());
    recorder.areas.clear();

    bar->setHint ("Drag to move");
    EXPECT_EQ (recorder.united(), bar->getHintArea());
    recorder.areas.clear();
    bar->setHint ("Drag to move");
    // Setting the text already shown is no change and asks for nothing.
    EXPECT_TRUE (recorder.areas.empty());
}

// No band on, a hint set, then a band switched on by the host with no new hint: the hint line
// must change from the welcome text to the hint at the next tick, and back when it goes off.
TEST_F (ContextBarTest, HintLineFollowsBandsSwitchedOnOrOffWithoutANewHint)
{
    setAllBandsOff (processor);
    // Lets the bar take note that no band is on; the later tick can only find a change by
    // comparing with this.
    bar->timerCallback();
    bar->setHint ("DELTA monitor +3 dB");
    auto& recorder = RepaintRecorder::installOn (*bar);

    const auto bandOn = ParameterIds::bandParameterId (5, ParameterIds::on);
    setParameter (processor, bandOn, 1.0f);
    // Switching a band asks for no repaint by itself, which is why the hint line depends on the
    // tick.
    EXPECT_TRUE (recorder.areas.empty());
    bar->timerCallback();
    EXPECT_EQ (recorder.united(), bar->getHintArea());

    recorder.areas.clear();
    bar->timerCallback();
    EXPECT_TRUE (recorder.areas.empty());

    setParameter (processor, bandOn, 0.0f);
    bar->timerCallback();
    EXPECT_EQ (recorder.united(), bar->getHintArea());
}

TEST_F (ContextBarTest, HintLineShowsTheWelcomeTextWhileNoBandIsOn)
{
    setAllBandsOff (processor);
    // Set although it cannot be seen: a second, different hint must then give the very same
    // picture.
    bar->setHint ("DELTA monitor +3 dB");
    const auto welcome = snapshot();
    bar->setHint ("Something else entirely");
    EXPECT_TRUE (kelvane::test::sameImages (welcome, snapshot()));   // the hint is not shown
    writePng (welcome, "contextbar-welcome.png");

    setParameter (processor, ParameterIds::bandParameterId (0, ParameterIds::on), 1.0f);
    // No tick has run since the band came on, so painting itself must look at the bands and not at
    // what the last tick noted.
    const auto withHint = snapshot();
    EXPECT_FALSE (kelvane::test::sameImages (welcome, withHint));

    // The hint changes only the hint area.
    bar->setHint ("DELTA monitor +3 dB");
    // Taken with the same band on as withHint, so the hint text is the only thing that differs
    // between the two.
    const auto other = snapshot();
    const auto area = bar->getHintArea();
    for (int y = 0; y < other.getHeight(); ++y)
        for (int x = 0; x < other.getWidth(); ++x)
        {
            if (! area.contains (x, y))
            {
                // An ASSERT stops at the first differing pixel; a bar of 1400 x 64 could otherwise
                // report tens of thousands.
                ASSERT_EQ (other.getPixelAt (x, y), withHint.getPixelAt (x, y)) << x << ", " << y;
            }
        }
}

// Mostly writes pictures to look at, one of a plain bar with DELTA lit and one in linear phase
// with DRAW lit; the few checks make sure the second shows the state it is meant to.
TEST_F (ContextBarTest, PicturesOfTheBar)
{
    setParameter (processor, ParameterIds::bandParameterId (0, ParameterIds::on), 1.0f);
    bar->setHint (fromUtf8 ("Drag to move \xc2\xb7 wheel: Q \xc2\xb7 right-click: menu"));
    processor.deltaMonitorEnabled = true;
    bar->timerCallback();
    writePng (snapshot(), "contextbar.png");

    auto prepared = std::make_unique<QuorvinaQAudioProcessor>();
    setParameter (*prepared, ParameterIds::phaseMode, 1.0f);
    setParameter (*prepared, ParameterIds::bandParameterId (0, ParameterIds::on), 1.0f);
    prepared->setRateAndBufferSizeDetails (48000.0, 512);
    prepared->prepareToPlay (48000.0, 512);
    // Takes down the fixture's bar before one is built on the other processor, and keeps the two
    // from existing side by side.
    bar.reset();
    bar = std::make_unique<ContextBar> (*prepared);
    bar->setBounds (0, 0, 1400, 64);
    bar->setVisible (true);
    setParameter (*prepared, ParameterIds::proportionalQ, 1.0f);
    bar->drawButton.setToggleState (true, juce::dontSendNotification);
    bar->setHint (fromUtf8 ("Sketch the curve \xc2\xb7 lift the pen to apply"));
    bar->timerCallback();
    EXPECT_TRUE (bar->resBox.isEnabled());
    EXPECT_TRUE (bar->makeLatencyText().startsWith ("PDC " + juce::String (prepared->getLatencySamples()) + " smp"));
    writePng (snapshot(), "contextbar-linear-phase.png");
    // The prepared processor is local and ends with this function, before TearDown runs, so the
    // bar built on it must go now.
    bar.reset();
}

//==============================================================================
// In the editor, the DRAW and FREE lights show what the board reports, without a click.
TEST (ContextBarInEditor, DrawAndFreeLightsFollowTheBoardsMode)
{
    // The editor runs with HOME and XDG_CONFIG_HOME pointing into a temporary folder, so settings
    // looked up through them are not the user's own and cannot sway the test.
    const auto home = kelvane::test::makeUniqueTempFolder ("kelvane-contextbar-test");
    // Copied into a String before setenv is called, since the pointer getenv returns may not
    // survive a change of the variable.
    const juce::String oldHome (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "");
    const char* oldConfigRaw = std::getenv ("XDG_CONFIG_HOME");
    const juce::String oldConfig (oldConfigRaw != nullptr ? oldConfigRaw : "");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    {
        // The inner block ends the processor and editor while the temporary folder still exists
        // and the variables still point to it.
        QuorvinaQAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& content = dynamic_cast<QuorvinaQAudioProcessorEditor&> (*editor).getContentComponent();
        // Found by position among the content's children: 1 is the board and 2 the bar. If that
        // order changes, the cast gives null and the ASSERTs below stop the test.
        auto* display = dynamic_cast<kelvane::ui::EqDisplay*> (content.getChildComponent (1));
        auto* bar = dynamic_cast<ContextBar*> (content.getChildComponent (2));
        ASSERT_NE (display, nullptr);
        ASSERT_NE (bar, nullptr);
        int drawCalls = 0;
        // Takes the place of whatever callback the editor set, so a light moved with a
        // notification would be counted here.
        bar->onDrawModeToggled = [&] (bool) { ++drawCalls; };

        // The editor must have connected both callbacks, as calling an empty std::function throws.
        ASSERT_TRUE (display->onDrawModeChanged);
        ASSERT_TRUE (display->onDoodleModeChanged);
        // Called as the board would call it, with no click and no tick, so the light has to change
        // within the call.
        display->onDrawModeChanged (true);
        EXPECT_TRUE (bar->drawButton.getToggleState());
        display->onDoodleModeChanged (true);
        EXPECT_TRUE (bar->freeButton.getToggleState());
        display->onDrawModeChanged (false);
        display->onDoodleModeChanged (false);
        EXPECT_FALSE (bar->drawButton.getToggleState());
        EXPECT_FALSE (bar->freeButton.getToggleState());
        EXPECT_EQ (drawCalls, 0);   // set without notification

        // The callback refers to the local drawCalls, so it is removed before the editor is taken
        // down.
        bar->onDrawModeToggled = nullptr;
        // JUCE expects the processor to be told before its editor is deleted, so that it no longer
        // holds it as the active one.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }
    home.deleteRecursively();
    setenv ("HOME", oldHome.toRawUTF8(), 1);
    // A variable that did not exist before is removed again instead of being left behind with an
    // empty value.
    if (oldConfigRaw != nullptr)
        setenv ("XDG_CONFIG_HOME", oldConfig.toRawUTF8(), 1);
    else
        unsetenv ("XDG_CONFIG_HOME");
}
