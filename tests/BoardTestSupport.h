#pragma once

// The one fixture of the response board's tests: a processor prepared at 48 kHz, a board of
// 1300 x 572 whose timer the test drives by calling timerCallback, a probe into its model, a count
// of begin and end gestures per parameter, and HOME in a fresh temporary folder so no real user
// file is touched.

#include "TempFolder.h"
#include "BoardTestAccess.h"
#include "ChalkTestSupport.h"
#include "ProcessorTestHelpers.h"
#include "TestMouseEvents.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/EqDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

namespace kelvane::test
{
// Counts the change gestures the host would see, per parameter id.
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    ~GestureCounter() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    int begins (const juce::String& id) const { return find (beginCounts, id); }
    int ends (const juce::String& id) const { return find (endCounts, id); }
    int totalBegins() const { return total (beginCounts); }
    int totalEnds() const { return total (endCounts); }
    // Gestures open right now: begun and not yet ended, over all parameters.
    int openGestures() const { return totalBegins() - totalEnds(); }
    void reset()
    {
        beginCounts.clear();
        endCounts.clear();
    }

private:
    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int index, bool starting) override
    {
        const auto& params = processor.getParameters();
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[index]))
            ++(starting ? beginCounts : endCounts)[withId->paramID];
    }

    static int find (const std::map<juce::String, int>& m, const juce::String& id)
    {
        const auto it = m.find (id);
        return it == m.end() ? 0 : it->second;
    }

    static int total (const std::map<juce::String, int>& m)
    {
        int n = 0;
        for (const auto& [id, count] : m)
            n += count;
        return n;
    }

    juce::AudioProcessor& processor;
    std::map<juce::String, int> beginCounts, endCounts;
};

// The pixels of an image within radius of a point, as a square.
inline juce::Rectangle<int> pixelsNear (const juce::Image& image, juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float> (centre.x - radius, centre.y - radius, 2.0f * radius + 1.0f, 2.0f * radius + 1.0f)
        .getSmallestIntegerContainer()
        .getIntersection (image.getBounds());
}

// How far the pixel nearest in colour to c lies from it, within radius of a point: the largest
// difference of one channel, 0 to 255. Chalk of that colour drawn there gives a small distance.
inline int colourDistanceNear (const juce::Image& image, juce::Point<float> centre, float radius, juce::Colour c)
{
    int best = 255;
    const auto area = pixelsNear (image, centre, radius);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            best = std::min (best, std::max ({ std::abs (p.getRed() - c.getRed()), std::abs (p.getGreen() - c.getGreen()),
                                               std::abs (p.getBlue() - c.getBlue()) }));
        }
    return best;
}

// How many pixels within radius of a point differ between two pictures of the same size.
inline int differingPixelsNear (const juce::Image& a, const juce::Image& b, juce::Point<float> centre, float radius)
{
    int n = 0;
    const auto area = pixelsNear (a, centre, radius);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

// The smallest rectangle holding every pixel that differs; empty when the images are equal.
inline juce::Rectangle<int> diffBounds (const juce::Image& a, const juce::Image& b)
{
    int x0 = a.getWidth(), y0 = a.getHeight(), x1 = -1, y1 = -1;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
            {
                x0 = std::min (x0, x);
                y0 = std::min (y0, y);
                x1 = std::max (x1, x);
                y1 = std::max (y1, y);
            }
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

class BoardTest : public ::testing::Test
{
protected:
    static constexpr int boardWidth = 1300;
    static constexpr int boardHeight = 572;

    void SetUp() override
    {
        home = makeUniqueTempFolder ("kelvane-board-test");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

        processor = testing_helpers::makePrepared (48000.0, 512);
        gestures = std::make_unique<GestureCounter> (*processor);
        openBoard();
    }

    void TearDown() override
    {
        probe.reset();
        board.reset();
        gestures.reset();
        processor.reset();
        home.deleteRecursively();
    }

    // A new board on the processor, at the editor's size, with its timer left to the test.
    void openBoard (int width = boardWidth, int height = boardHeight)
    {
        probe.reset();
        board.reset();
        board = std::make_unique<kelvane::ui::EqDisplay> (*processor);
        probe.emplace (*board);
        board->stopTimer();
        board->setBounds (0, 0, width, height);
    }

    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            board->timerCallback();
    }

    static juce::String bandId (int band, const char* suffix) { return ParameterIds::bandParameterId (band, suffix); }

    // Sets a parameter as the host does: a plain value through the range, no gesture.
    void setParameter (const juce::String& id, float value) { testing_helpers::setParameter (*processor, id, value); }
    float parameterValue (const juce::String& id) { return testing_helpers::parameterValue (*processor, id); }

    // Writes a raw value past the parameter's range check, as a damaged host or state could.
    void plantRaw (const juce::String& id, float value) { processor->apvts.getRawParameterValue (id)->store (value); }

    // Switches a band on with the given shape.
    void setBand (int band, int type, float freqHz, float gainDb, float q = 1.0f, int slope = 0, int channel = 0)
    {
        setParameter (bandId (band, ParameterIds::on), 1.0f);
        setParameter (bandId (band, ParameterIds::type), (float) type);
        setParameter (bandId (band, ParameterIds::freq), freqHz);
        setParameter (bandId (band, ParameterIds::gain), gainDb);
        setParameter (bandId (band, ParameterIds::q), q);
        setParameter (bandId (band, ParameterIds::slope), (float) slope);
        setParameter (bandId (band, ParameterIds::channel), (float) channel);
    }

    // Parameter changes reach the state tree and the undo manager on the parameter state's own
    // timer; copying the state flushes them, so undo checks see every change made so far.
    void flushToUndo() { (void) processor->apvts.copyState(); }

    float value (int band, const char* suffix) { return parameterValue (bandId (band, suffix)); }

    // An undo history that starts here: the set-up's parameter writes are flushed and dropped.
    void startCleanHistory()
    {
        flushToUndo();
        processor->undoManager.clearUndoHistory();
    }

    juce::String lastUndoName()
    {
        flushToUndo();
        return processor->undoManager.getUndoDescription();
    }

    // Every band off and every level at the floor, so a test builds its own set of bands.
    void switchEveryBandOff()
    {
        for (int b = 0; b < ParameterIds::numBands; ++b)
            setParameter (bandId (b, ParameterIds::on), 0.0f);
        for (auto& level : processor->bandEngine.bandLevelDb)
            level.store (-120.0f);
        gestures->reset();
    }

    // The board painted into an image the size of the board.
    juce::Image paintBoard()
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, board->getWidth()), juce::jmax (1, board->getHeight()), true);
        juce::Graphics g (image);
        board->paint (g);
        return image;
    }

    // The pointer through the board's own handlers: a press (left button unless told otherwise),
    // drags measured from it with the button held, the release, and a move with no button.
    void pointerDown (juce::Point<float> p, juce::ModifierKeys mods = kelvane::test::leftButton, int clicks = 1)
    {
        pointerDownAt = pointerAt = p;
        board->mouseDown (kelvane::test::mouseEventAt (*board, p, mods, clicks, p));
    }
    void pointerDrag (juce::Point<float> p, juce::ModifierKeys mods = kelvane::test::leftButton)
    {
        pointerAt = p;
        board->mouseDrag (kelvane::test::mouseEventAt (*board, p, mods, 1, pointerDownAt));
    }
    void pointerUp() { board->mouseUp (kelvane::test::mouseEventAt (*board, pointerAt, {}, 1, pointerDownAt)); }
    void pointerMove (juce::Point<float> p)
    {
        pointerDownAt = pointerAt = p;
        board->mouseMove (kelvane::test::mouseEventAt (*board, p, {}, 0, p));
    }

    // Where a press starts a drag on a band besides its node: the chevron above the node (a
    // handle drag on a band without dynamics), and a point on the band's own curve dx pixels right
    // of its node, found through the hit test (a Q drag).
    juce::Point<float> chevronAbove (int band)
    {
        return board->nodePosition (band).translated (0.0f, -kelvane::ui::BoardTestAccess::handleChevronOffset);
    }
    juce::Point<float> onCurve (int band, float dx)
    {
        const float x = board->nodePosition (band).x + dx;
        for (float y = 0.0f; y < (float) board->getHeight(); y += 0.5f)
            if (probe->curveAt ({ x, y }) == band && probe->curveAt ({ x, y + 3.0f }) == band)
                return { x, y + 3.0f };
        ADD_FAILURE() << "no curve of band " << band << " at x " << x;
        return { x, 0.0f };
    }

    // Ticks until the board stops asking for repaints (at most maxTicks); true when it settled.
    bool settle (int maxTicks = 200)
    {
        for (int i = 0; i < maxTicks; ++i)
        {
            tick();
            if (! probe->lastTickRepaint.any())
                return true;
            (void) paintBoard();
        }
        return false;
    }

    juce::File home;
    std::unique_ptr<QuorvinaQAudioProcessor> processor;
    std::unique_ptr<GestureCounter> gestures;
    std::unique_ptr<kelvane::ui::EqDisplay> board;
    // The board's model, for what a test reads or cannot reach through the board's own events.
    std::optional<kelvane::ui::BoardTestAccess> probe;
    juce::Point<float> pointerDownAt, pointerAt;
};
} // namespace kelvane::test
