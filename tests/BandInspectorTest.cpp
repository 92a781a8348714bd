// The band inspector on a real processor, its timer ticked by hand and the live pointer state
// played by the test: placement, fading, dimming, auto-hide, pinning, enablement, following the
// band's type, knob defaults and texts, the detach that waits for a held knob, and pictures.

#include "BoardPanelTestSupport.h"
#include "PanelTestAccess.h"
#include "ProcessorTestHelpers.h"

#include "processor/ParameterIds.h"
#include "ui/board/BandInspector.h"
#include "ui/chalk/KelvaneLookAndFeel.h"
#include "ui/chalk/Palette.h"

#include <gtest/gtest.h>

namespace
{
using namespace kelvane::ui;
using kelvane::test::ParameterGestures;
using kelvane::test::leftButton;
using kelvane::test::mouseEventAt;

// The board used wherever a test does not bring its own area. Its middle lies at y = 286, so a
// node at y = 100 gets the panel below it and a node at y = 400 gets it above.
const juce::Rectangle<int> boardArea { 0, 0, 1300, 572 };

// Each test gets a fresh processor and inspector. A test changes parameters through the processor,
// describes the user's hand in pointer and advances the inspector's clock with ticks(); it then
// reads the outcome from the inspector itself or, for its inner state, through access. Fades and
// the idle count advance only with ticks(), so a test can state the exact number of ticks a change
// takes.
class BandInspectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ticks are driven by the test alone.
        inspector.stopTimer();
        // The lambda copies pointer each time it is asked, so a test changes what the inspector
        // sees just by assigning the member. A default-constructed state stands for a hand off the
        // panel with no button held.
        access.usePointerState ([this] (const BandInspector&) { return pointer; });
    }

    // Leaves the panel at full opacity: a fade-in from zero takes five ticks. The band must be
    // shown first, because placeNear does nothing while no band is set.
    void showFully (int band)
    {
        inspector.showBand (band);
        inspector.placeNear ({ 300, 100 }, boardArea);
        ticks (5);
    }

    // Calls the timer callback directly, so no real time passes and the result does not depend on
    // the machine's speed.
    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            inspector.timerCallback();
    }

    // Band numbers count from 0 here, while the panel's titles count from 1: band 3 reads "BAND
    // 4".
    juce::String id (int band, const char* suffix) { return ParameterIds::bandParameterId (band, suffix); }
    void setValue (int band, const char* suffix, float v) { testing_helpers::setParameter (processor, id (band, suffix), v); }
    float value (int band, const char* suffix) { return testing_helpers::parameterValue (processor, id (band, suffix)); }

    // The order of these members matters: the inspector is built from the processor and the access
    // object from the inspector. Destruction runs in reverse, so the processor outlives both.
    QuorvinaQAudioProcessor processor;
    BandInspector inspector { processor };
    InspectorTestAccess access { inspector };
    BandInspector::PointerState pointer;
};
} // namespace

TEST_F (BandInspectorTest, StartsDetachedAndHidden)
{
    EXPECT_FALSE (inspector.isVisible());
    EXPECT_EQ (inspector.shownBand(), -1);
    // isVisible reports a component's own flag, not its parent's, so these two can be visible
    // inside the hidden panel. They need no band, unlike the knobs and DYN, which show only once a
    // band is attached.
    EXPECT_TRUE (access.closeButton().isVisible());
    EXPECT_TRUE (access.pinButton().isVisible());
    EXPECT_FALSE (access.thresholdSlider().isVisible());
    EXPECT_FALSE (access.dynButton().isVisible());
    EXPECT_EQ (access.pinButton().getName(), "Pin inspector");

    // Z-order from the bottom: six knobs, DYN, AUTO, close, pin.
    const juce::Component* order[] = { &access.thresholdSlider(), &access.rangeSlider(), &access.attackSlider(),
                                       &access.releaseSlider(), &access.driveSlider(), &access.characterSlider(),
                                       &access.dynButton(), &access.autoButton(), &access.closeButton(),
                                       &access.pinButton() };
    // A child added to the panel has to be entered in order[] at its place as well, and this count
    // raised.
    ASSERT_EQ (inspector.getNumChildComponents(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (inspector.getChildComponent (i), order[i]) << i;

    inspector.placeNear ({ 300, 100 }, boardArea);
    EXPECT_EQ (access.placedBand(), -1) << "no placement without a band";
}

TEST_F (BandInspectorTest, ABandTheLayoutLacksGetsNoAttachments)
{
    // Starts from a band with live attachments, so the checks below prove that attachTo drops the
    // old ones rather than that none were ever made.
    showFully (2);
    access.attachTo (ParameterIds::numBands);   // one past the last band
    EXPECT_FALSE (access.followsAType());
    EXPECT_EQ (access.attachedType(), -1);
    EXPECT_FALSE (access.hasDynamics());
    EXPECT_FALSE (access.driveAttached());
    EXPECT_FALSE (access.thresholdAttached());
    EXPECT_FALSE (access.thresholdSlider().isVisible());
    ticks (2);   // no type to follow, nothing to crash on
    EXPECT_EQ (access.titleText(), "BAND 25") << "no type to name";

    // A negative index takes the same path as one past the end: the old attachments go, and the
    // controls that belonged to them are hidden.
    access.attachTo (-1);
    EXPECT_FALSE (access.driveSlider().isVisible()) << "no knob left showing without a band";
    EXPECT_FALSE (access.dynButton().isVisible());
}

TEST_F (BandInspectorTest, PlacementBesideTheNode)
{
    // One placement: the node and area handed to placeNear, and the bounds and side expected back.
    // The type decides the height, 154 with dynamics and 89 without.
    struct Row
    {
        const char* what;
        int type;
        juce::Point<int> node;
        juce::Rectangle<int> area;
        juce::Rectangle<int> bounds;
        bool onRight;
    };
    // The panel keeps 22 px from the node sideways and 18 px vertically. On the right, x = 300 +
    // 22 = 322; on the left, x = 1000 - 22 - 388 = 590, chosen because 1022 + 388 = 1410 passes
    // the edge at 1300. Below, y = 100 + 18 = 118; above, y = 400 - 18 - 154 = 228. A clamped
    // panel stays 4 px inside: 200 - 154 - 4 = 42.
    const Row rows[] = {
        { "right of the node, below it", FilterType::bell, { 300, 100 }, boardArea, { 322, 118, 388, 154 }, true },
        { "right overflows, left fits", FilterType::bell, { 1000, 100 }, boardArea, { 590, 118, 388, 154 }, false },
        { "neither fits: clamped to R - 392", FilterType::bell, { 300, 100 }, { 0, 0, 600, 572 }, { 208, 118, 388, 154 }, true },
        { "lower half: above the node", FilterType::bell, { 300, 400 }, boardArea, { 322, 228, 388, 154 }, true },
        { "above, clamped 4 px inside", FilterType::bell, { 300, 150 }, { 0, 0, 1300, 200 }, { 322, 4, 388, 154 }, true },
        { "below, clamped to the bottom", FilterType::bell, { 300, 90 }, { 0, 0, 1300, 200 }, { 322, 42, 388, 154 }, true },
        { "area away from the origin", FilterType::bell, { 200, 60 }, { 100, 50, 800, 400 }, { 222, 78, 388, 154 }, true },
        { "left edge: clamped to L", FilterType::bell, { 300, 100 }, { 0, 0, 300, 572 }, { 4, 118, 388, 154 }, true },
        { "no dynamics: 89 high", FilterType::lowCut, { 300, 400 }, boardArea, { 322, 293, 388, 89 }, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        setValue (0, ParameterIds::type, (float) row.type);
        // A new band each time: no side memory, no glide, attachments built for the row's type.
        access.forgetPlacement();
        // Dropping the band makes the showBand below count as a change of band. Without it, band 0
        // would still be the shown band from the previous row, attached for that row's type.
        access.attachTo (-1);
        inspector.showBand (0);
        inspector.placeNear (row.node, row.area);
        EXPECT_EQ (inspector.getBounds(), row.bounds);
        EXPECT_EQ (inspector.connectsOnRight(), row.onRight);
        // The offset is measured from the panel's top edge and may lie outside the panel: 100 -
        // 118 = -18 for a node above it, 400 - 228 = 172 for one below a panel 154 high.
        EXPECT_EQ (inspector.nodeOffsetFromTop(), row.node.y - row.bounds.getY());
    }
}

TEST_F (BandInspectorTest, SameBandKeepsItsSideAndGlidesHalfWay)
{
    // The band is shown once and never changed, so each step starts from the side and position the
    // step before left behind. The steps cannot be reordered on their own.
    inspector.showBand (1);
    struct Step
    {
        juce::Point<int> node;
        int x;
        bool onRight;
    };
    // The side is sticky: it changes only when the panel no longer fits there. At node x = 700 the
    // left target is 700 - 410 = 290, and half-way from 590 is 440. At x = 300 the left target
    // would be -110, so the panel crosses to the right, where the target is 322.
    const Step steps[] = {
        { { 1000, 100 }, 590, false },  // new band: left, no glide
        { { 700, 100 }, 440, false },   // right would fit again, but left still fits: stays left, half-way to 290
        { { 300, 100 }, 381, true },    // left no longer fits: right, half-way from 440 to 322
        { { 340, 100 }, 372, true },    // half-way from 381 to 362: 371.5 rounds to 372
    };
    for (const auto& step : steps)
    {
        inspector.placeNear (step.node, boardArea);
        SCOPED_TRACE (step.node.x);
        EXPECT_EQ (inspector.getX(), step.x);
        EXPECT_EQ (inspector.connectsOnRight(), step.onRight);
        EXPECT_EQ (inspector.getY(), 118);
    }
}

TEST_F (BandInspectorTest, PlacingEveryTickLeavesTheBoundsAloneOnceSettled)
{
    // JUCE calls this only when the bounds really change, so the count shows which placements
    // moved the panel, not how often placeNear ran.
    struct MoveCounter : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component&, bool, bool) override { ++moves; }
        int moves = 0;
    } counter;
    inspector.addComponentListener (&counter);

    inspector.showBand (1);
    inspector.placeNear ({ 300, 100 }, boardArea);
    inspector.placeNear ({ 340, 100 }, boardArea);
    // The two placements above leave the panel half-way from 322 to 362, at 342. The remaining 20
    // px halve on each call, 10, 5, 2.5 and so on, so whole-pixel moves run out after a few calls
    // although 40 are made.
    counter.moves = 0;
    for (int tick = 0; tick < 40; ++tick)
        inspector.placeNear ({ 340, 100 }, boardArea);
    EXPECT_EQ (inspector.getX(), 362);
    EXPECT_LE (counter.moves, 6) << "only while the glide still changes a whole pixel";

    counter.moves = 0;
    for (int tick = 0; tick < 40; ++tick)
        inspector.placeNear ({ 340, 100 }, boardArea);
    EXPECT_EQ (counter.moves, 0);
    // The counter is a local and the inspector a fixture member that outlives it, so the listener
    // has to be removed before the test returns.
    inspector.removeComponentListener (&counter);
}

TEST_F (BandInspectorTest, FadesInInFiveTicksAndOutInFourThenDetaches)
{
    inspector.showBand (1);
    EXPECT_TRUE (inspector.isVisible());
    // Each tick adds about 0.238. The fifth would reach 1.19 and is held at 1.
    const float fadeIn[] = { 0.238f, 0.476f, 0.714f, 0.952f, 1.0f };
    for (float expected : fadeIn)
    {
        ticks (1);
        EXPECT_NEAR (access.fadeLevel(), expected, 0.001f);
        // JUCE stores a component's alpha in 8 bits, in steps of about 0.004, so this check needs
        // a wider tolerance than the level itself.
        EXPECT_NEAR (inspector.getAlpha(), expected, 0.01f);
    }

    inspector.dropBand();
    // Fading out is faster, about 0.278 a tick: 1 - 0.278 = 0.722, and the fourth tick stops at 0.
    // The panel stays visible until that tick, which also carries out the detach that dropBand
    // asked for.
    const float fadeOut[] = { 0.722f, 0.444f, 0.167f, 0.0f };
    for (float expected : fadeOut)
    {
        EXPECT_TRUE (inspector.isVisible());
        ticks (1);
        EXPECT_NEAR (access.fadeLevel(), expected, 0.001f);
    }
    EXPECT_FALSE (inspector.isVisible());
    EXPECT_EQ (inspector.shownBand(), -1);
    EXPECT_FALSE (access.detachWhenHidden());
    EXPECT_FALSE (access.thresholdAttached());
    EXPECT_FALSE (access.driveAttached());
    EXPECT_FALSE (access.driveSlider().isVisible());

    // Escape's first press only fades: the band stays attached for the next hover.
    showFully (2);
    // Unlike dropBand, fadeOut asks for no detach, so after the same four ticks the band and its
    // attachments are still there.
    inspector.fadeOut();
    ticks (4);
    EXPECT_FALSE (inspector.isVisible());
    EXPECT_EQ (inspector.shownBand(), 2);
    EXPECT_TRUE (access.driveAttached());
    inspector.fadeIn();
    EXPECT_TRUE (inspector.isVisible());
    // fadeIn makes the panel visible at once but leaves the level to the ticks, so it starts again
    // from zero.
    EXPECT_FLOAT_EQ (access.fadeLevel(), 0.0f);
}

TEST_F (BandInspectorTest, SelectingTheShownBandAgainKeepsItAwakeAndAnotherBandUnpins)
{
    showFully (1);
    // The synchronous notification runs the pin's handler before the call returns, so no messages
    // have to be pumped here.
    access.pinButton().setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (access.pinned());
    // A count well above zero, so that the reset by showBand can be seen.
    access.setIdleTicks (50);
    inspector.fadeOut();
    ticks (1);
    // One tick out of full opacity leaves about 0.722. A showBand that restarted the fade from
    // zero would make the panel flash.
    const float levelFading = access.fadeLevel();

    inspector.showBand (1);
    EXPECT_TRUE (access.pinned()) << "the same band keeps its pin";
    EXPECT_EQ (access.idleTicks(), 0);
    EXPECT_FLOAT_EQ (access.fadeTarget(), 1.0f);
    EXPECT_FLOAT_EQ (access.fadeLevel(), levelFading) << "fades back in from where it was";

    inspector.showBand (2);
    EXPECT_EQ (inspector.shownBand(), 2);
    EXPECT_FALSE (access.pinned());
    EXPECT_FALSE (access.pinButton().getToggleState());
    EXPECT_EQ (access.titleText(), juce::String (juce::CharPointer_UTF8 ("BAND 3 \xc2\xb7 Bell")));
}

TEST_F (BandInspectorTest, ClosedBeforeItFadedInHidesAtOnce)
{
    // No tick runs between the two calls, so the level and its target are both zero. The tick
    // still has to hide and detach, even though there is no distance left to fade.
    inspector.showBand (1);
    inspector.dropBand();
    ticks (1);
    EXPECT_FALSE (inspector.isVisible()) << "no invisible panel left catching clicks";
    EXPECT_EQ (inspector.shownBand(), -1);
}

TEST_F (BandInspectorTest, DimsToAQuarterWhileTheBoardIsDragged)
{
    showFully (1);
    inspector.setDimmed (true);
    EXPECT_NEAR (inspector.getAlpha(), 0.25f, 0.01f);
    // The ticks check that the timer does not bring the alpha back to the fade level while the
    // panel is dimmed.
    ticks (3);
    EXPECT_NEAR (inspector.getAlpha(), 0.25f, 0.01f);
    inspector.setDimmed (false);
    EXPECT_NEAR (inspector.getAlpha(), 1.0f, 0.01f);
}

TEST_F (BandInspectorTest, HidesAfterAnIdleSpellUnlessInUseOrPinned)
{
    showFully (1);
    // Discards whatever the ticks inside showFully have counted, so that the limit can be tested
    // exactly: 104 idle ticks keep the panel, the 105th starts the fade-out and clears the count.
    access.setIdleTicks (0);
    ticks (104);
    EXPECT_FLOAT_EQ (access.fadeTarget(), 1.0f);
    ticks (1);
    EXPECT_FLOAT_EQ (access.fadeTarget(), 0.0f);
    EXPECT_EQ (access.idleTicks(), 0);
    ticks (4);
    EXPECT_FALSE (inspector.isVisible());
    EXPECT_EQ (inspector.shownBand(), 1) << "auto-hide keeps the band attached";

    // In use (pointer over it, a menu open, focus inside): never idle.
    showFully (1);
    pointer.panelInUse = true;
    // Nearly three times the idle limit of 105 ticks, so a count that merely ran slower while the
    // panel is in use would still be caught.
    ticks (300);
    EXPECT_FLOAT_EQ (access.fadeTarget(), 1.0f);
    pointer.panelInUse = false;

    // Pinned through its button: never idle either.
    access.setIdleTicks (50);
    access.pinButton().triggerClick();
    // triggerClick only posts a message. The button's handler runs when the message loop is
    // pumped, so the checks have to come after it.
    kelvane::test::pumpMessages();
    EXPECT_TRUE (access.pinned());
    EXPECT_EQ (access.idleTicks(), 0);
    ticks (300);
    EXPECT_FLOAT_EQ (access.fadeTarget(), 1.0f);
}

TEST_F (BandInspectorTest, AutoDisablesThresholdAttackAndRelease)
{
    setValue (1, ParameterIds::dynAuto, 1.0f);
    showFully (1);
    // Spells the enabled knobs as one string in the order threshold, range, attack, release,
    // drive, character, with a dash for each disabled one. With AUTO on, "-R--DC" means that only
    // threshold, attack and release are locked.
    const auto enabled = [this]
    {
        return juce::String (access.thresholdSlider().isEnabled() ? "T" : "-")
             + (access.rangeSlider().isEnabled() ? "R" : "-") + (access.attackSlider().isEnabled() ? "A" : "-")
             + (access.releaseSlider().isEnabled() ? "L" : "-") + (access.driveSlider().isEnabled() ? "D" : "-")
             + (access.characterSlider().isEnabled() ? "C" : "-");
    };
    EXPECT_EQ (enabled(), "-R--DC");
    EXPECT_TRUE (access.autoButton().getToggleState());

    // AUTO's click writes the parameter and enables at once, without waiting for a tick.
    ParameterGestures autoGestures (processor.apvts.getParameter (id (1, ParameterIds::dynAuto)));
    access.autoButton().triggerClick();
    kelvane::test::pumpMessages();
    EXPECT_FLOAT_EQ (value (1, ParameterIds::dynAuto), 0.0f);
    // One click has to be a single complete gesture, one begin matched by one end.
    EXPECT_EQ (autoGestures.begins, 1);
    EXPECT_EQ (autoGestures.ends, 1);
    EXPECT_EQ (enabled(), "TRALDC");

    // Changed elsewhere (host, undo): the next tick follows.
    setValue (1, ParameterIds::dynAuto, 1.0f);
    ticks (1);
    EXPECT_EQ (enabled(), "-R--DC");

    // A type without dynamics never disables anything.
    setValue (1, ParameterIds::type, (float) FilterType::notch);
    ticks (1);
    EXPECT_EQ (enabled(), "TRALDC");
}

TEST_F (BandInspectorTest, FollowsTheBandsType)
{
    showFully (1);
    EXPECT_TRUE (access.hasDynamics());
    EXPECT_EQ (access.labels().size(), 6u);

    // The parameter alone changes nothing in the panel; the tick compares the band's type with the
    // attached one and rebuilds the attachments.
    setValue (1, ParameterIds::type, (float) FilterType::lowCut);
    ticks (1);
    EXPECT_FALSE (access.hasDynamics());
    EXPECT_EQ (access.attachedType(), FilterType::lowCut);
    EXPECT_FALSE (access.thresholdAttached());
    EXPECT_FALSE (access.dynAttached());
    EXPECT_TRUE (access.driveAttached());
    EXPECT_FALSE (access.dynButton().isVisible());
    EXPECT_TRUE (access.driveSlider().isVisible());
    EXPECT_EQ (access.labels().size(), 2u);
    // The row moves from y = 100 to y = 35, which is the same 65 px the panel loses in height, 154
    // - 89.
    EXPECT_EQ (access.driveSlider().getBounds(), juce::Rectangle<int> (10, 35, 60, 46)) << "saturation row moves up";
    inspector.placeNear ({ 300, 100 }, boardArea);
    EXPECT_EQ (inspector.getHeight(), 89) << "the height follows at the next placement";

    setValue (1, ParameterIds::type, (float) FilterType::bell);
    ticks (1);
    EXPECT_TRUE (access.hasDynamics());
    EXPECT_TRUE (access.thresholdAttached());
    EXPECT_TRUE (access.dynAttached());
    EXPECT_EQ (access.driveSlider().getBounds(), juce::Rectangle<int> (10, 100, 60, 46));
}

TEST_F (BandInspectorTest, TypeChangeWaitsForTheKnobsRelease)
{
    showFully (1);
    ParameterGestures rangeGestures (processor.apvts.getParameter (id (1, ParameterIds::dynRange)));
    auto& knob = access.rangeSlider();

    // Every event of the drag carries this same press position, as a real drag would, so the knob
    // measures its movement from one fixed point.
    const juce::Point<float> down (30.0f, 20.0f);
    knob.mouseDown (mouseEventAt (knob, down, leftButton, 1, down));
    knob.mouseDrag (mouseEventAt (knob, { 30.0f, 10.0f }, leftButton, 1, down));
    // The synthetic mouse events do not reach the inspector's pointer state, so the test has to
    // report the held button itself.
    pointer.buttonHeldOnPanel = pointer.panelInUse = true;
    EXPECT_EQ (rangeGestures.begins, 1);

    setValue (1, ParameterIds::type, (float) FilterType::highCut);
    ticks (3);
    // An attachment destroyed in mid-drag would never see the release, and the gesture it began
    // would have no end.
    EXPECT_TRUE (access.rangeAttached()) << "the held knob keeps its attachment";
    EXPECT_EQ (access.attachedType(), FilterType::bell);

    knob.mouseUp (mouseEventAt (knob, { 30.0f, 10.0f }, {}, 1, down));
    // The release is reported only after mouseUp has ended the gesture. The next tick is then free
    // to rebuild for the new type.
    pointer = {};
    ticks (1);
    EXPECT_FALSE (access.rangeAttached());
    EXPECT_EQ (access.attachedType(), FilterType::highCut);
    EXPECT_EQ (rangeGestures.begins, 1);
    EXPECT_EQ (rangeGestures.ends, 1);
}

TEST_F (BandInspectorTest, DetachWaitsForTheKnobsReleaseSoNoGestureStaysOpen)
{
    showFully (1);
    ParameterGestures driveGestures (processor.apvts.getParameter (id (1, ParameterIds::satDrive)));
    auto& knob = access.driveSlider();

    const juce::Point<float> down (30.0f, 20.0f);
    knob.mouseDown (mouseEventAt (knob, down, leftButton, 1, down));
    knob.mouseDrag (mouseEventAt (knob, { 40.0f, 20.0f }, leftButton, 1, down));
    pointer.buttonHeldOnPanel = pointer.panelInUse = true;
    EXPECT_GT (value (1, ParameterIds::satDrive), 0.0f);

    // Closed from the board (Escape, the band switched off) while the knob is still held.
    inspector.dropBand();
    // Four ticks finish the fade and two more run with the panel hidden. Fading does not wait for
    // the knob; only the detach does.
    ticks (6);
    EXPECT_FALSE (inspector.isVisible());
    EXPECT_TRUE (access.driveAttached()) << "the detach waits for the release";
    EXPECT_TRUE (access.detachWhenHidden());

    knob.mouseUp (mouseEventAt (knob, { 40.0f, 20.0f }, {}, 1, down));
    pointer = {};
    ticks (1);
    EXPECT_EQ (inspector.shownBand(), -1);
    EXPECT_FALSE (access.driveAttached());
    EXPECT_EQ (driveGestures.begins, 1);
    EXPECT_EQ (driveGestures.ends, 1);
}

TEST_F (BandInspectorTest, KnobsTextsTitlesAndDefaults)
{
    setValue (3, ParameterIds::dynAuto, 0.0f);   // THR, ATK and REL take double-clicks only while enabled
    showFully (3);
    EXPECT_EQ (access.titleText(), juce::String (juce::CharPointer_UTF8 ("BAND 4 \xc2\xb7 Bell")));

    struct Row
    {
        FineDragSlider* knob;
        const char* suffix;
        const char* defaultText;
        const char* title;
        float changedTo;
        float defaultValue;
    };
    // Each changedTo differs from the default, so the double-click has something to restore. The
    // texts also fix the number of decimals for each knob: attack shows one, release at 100 ms
    // shows none, and the saturation knobs show two.
    const Row rows[] = {
        { &access.thresholdSlider(), ParameterIds::dynThreshold, "-20.0 dB", "Band 4 threshold", -41.5f, -20.0f },
        { &access.rangeSlider(), ParameterIds::dynRange, "-6.0 dB", "Band 4 dynamic range", 12.0f, -6.0f },
        { &access.attackSlider(), ParameterIds::dynAttack, "2.0 ms", "Band 4 attack", 55.5f, 2.0f },
        { &access.releaseSlider(), ParameterIds::dynRelease, "100 ms", "Band 4 release", 1500.0f, 100.0f },
        { &access.driveSlider(), ParameterIds::satDrive, "0.00", "Band 4 saturation drive", 0.75f, 0.0f },
        { &access.characterSlider(), ParameterIds::satCharacter, "0.50", "Band 4 saturation character", 0.2f, 0.5f },
    };
    for (const auto& row : rows)
    {
        auto& knob = *row.knob;
        SCOPED_TRACE (row.title);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), juce::String (row.defaultText));
        EXPECT_EQ (knob.getTitle(), juce::String (row.title));
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_TRUE (knob.getTooltip().endsWith (" - double-click to reset, shift = fine"));

        // The knob has to follow the parameter without a tick in between, as its value is read
        // straight after the change.
        setValue (3, row.suffix, row.changedTo);
        EXPECT_NEAR (knob.getValue(), row.changedTo, 1e-3);
        knob.mouseDoubleClick (mouseEventAt (knob, { 30.0f, 20.0f }, leftButton, 2));
        EXPECT_NEAR (value (3, row.suffix), row.defaultValue, 1e-4) << "double-click restores the default";
    }
    EXPECT_EQ (access.dynButton().getTitle(), "Band 4 dynamics");
    EXPECT_EQ (access.autoButton().getTitle(), "Band 4 auto threshold");

    setValue (3, ParameterIds::type, (float) FilterType::highCut);
    // No tick has run since the type changed: the title reads the type from the parameter, while
    // the attachments follow at the next tick.
    EXPECT_EQ (access.titleText(), juce::String (juce::CharPointer_UTF8 ("BAND 4 \xc2\xb7 High Cut")));
}

TEST_F (BandInspectorTest, ButtonsDriveTheirParametersAndTheCloseCallback)
{
    showFully (0);
    int closes = 0;
    access.closeButton().triggerClick();
    kelvane::test::pumpMessages();
    EXPECT_EQ (closes, 0) << "no callback set: nothing happens";
    inspector.onClose = [&closes] { ++closes; };
    access.closeButton().triggerClick();
    kelvane::test::pumpMessages();
    EXPECT_EQ (closes, 1);

    ParameterGestures dynGestures (processor.apvts.getParameter (id (0, ParameterIds::dynOn)));
    access.dynButton().triggerClick();
    kelvane::test::pumpMessages();
    // The click toggles the parameter, so this also relies on dynamics being off by default.
    EXPECT_FLOAT_EQ (value (0, ParameterIds::dynOn), 1.0f);
    EXPECT_EQ (dynGestures.begins, 1);
    EXPECT_EQ (dynGestures.ends, 1);
}

//==============================================================================
namespace
{
// Draws the panel at double size with a 10 px margin of board colour on each side. A panel of 388
// by 154 gives an image of 816 by 348.
juce::Image panelPicture (BandInspector& inspector)
{
    constexpr float scale = 2.0f;
    const auto area = inspector.getLocalBounds().expanded (10);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (area.getWidth() * scale),
                       juce::roundToInt (area.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (Palette::board);
    // Scaling comes first and the shift is given in image pixels, so the panel's origin lands at
    // (20, 20).
    g.addTransform (juce::AffineTransform::scale (scale).translated (10.0f * scale, 10.0f * scale));
    // The second argument ignores the component's own alpha, so the picture does not depend on how
    // far the fade has come.
    inspector.paintEntireComponent (g, true);
    return image;
}
} // namespace

TEST_F (BandInspectorTest, Pictures)
{
    KelvaneLookAndFeel lookAndFeel;
    inspector.setLookAndFeel (&lookAndFeel);

    setValue (1, ParameterIds::dynOn, 1.0f);
    setValue (1, ParameterIds::dynAuto, 0.0f);
    setValue (1, ParameterIds::dynThreshold, -32.5f);
    setValue (1, ParameterIds::dynRange, 9.0f);
    setValue (1, ParameterIds::satDrive, 0.4f);
    showFully (1);
    // No notification is sent: only the button's look changes for the picture, and the pin's
    // handler does not run.
    access.pinButton().setToggleState (true, juce::dontSendNotification);
    const auto withDynamics = panelPicture (inspector);
    EXPECT_TRUE (kelvane::test::writePng (withDynamics, "inspector-dynamics.png"));
    EXPECT_EQ (withDynamics.getHeight(), (154 + 20) * 2);

    setValue (6, ParameterIds::on, 1.0f);
    setValue (6, ParameterIds::type, (float) FilterType::lowCut);
    access.forgetPlacement();
    showFully (6);
    const auto plain = panelPicture (inspector);
    EXPECT_TRUE (kelvane::test::writePng (plain, "inspector-plain.png"));
    EXPECT_EQ (plain.getHeight(), (89 + 20) * 2);

    // The look-and-feel is a local and the inspector outlives it, so the pointer has to be cleared
    // before the test ends.
    inspector.setLookAndFeel (nullptr);
}
