#include "BenchRegistry.h"
#include "CallTiming.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "tests/ProcessorTestHelpers.h"
#include "tests/TestMouseEvents.h"
#include "tests/EditorPanelTestSupport.h"
#include "ui/board/EqDisplay.h"
#include "ui/editor/ContextBar.h"
#include "ui/editor/IOMeter.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"
#include "ui/editor/TopBar.h"

#include <cmath>
#include <cstdio>
#include <memory>

// The whole editor as its window paints it while music plays: pink noise through the processor,
// three bands moved, the analyzer at Pre+Post, every panel's timer ticked as the window's message
// loop would, then one repaint of the window over what the ticks asked for (board, meter and bars
// together), or over the whole window.
namespace
{
using testing_helpers::setParameter;

// Paul Kellet's economy pink noise, at about -12 dBFS.
struct PinkNoise
{
    juce::Random random { 1234 };
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;

    float next() noexcept
    {
        const float white = random.nextFloat() * 2.0f - 1.0f;
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        return 0.08f * (b0 + b1 + b2 + white * 0.1848f);
    }
};

struct EditorRig
{
    explicit EditorRig (float scale)
    {
        processor = std::make_unique<QuorvinaQAudioProcessor>();
        setParameter (*processor, ParameterIds::bandParameterId (0, ParameterIds::gain), 6.0f);
        setParameter (*processor, ParameterIds::bandParameterId (1, ParameterIds::gain), -4.0f);
        setParameter (*processor, ParameterIds::bandParameterId (2, ParameterIds::gain), 3.0f);
        setParameter (*processor, ParameterIds::analyzer, 3.0f);
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        editor = std::make_unique<QuorvinaQAudioProcessorEditor> (*processor);
        editor->setSize (juce::roundToInt (1400.0f * scale), juce::roundToInt (680.0f * scale));
        auto& content = editor->getContentComponent();
        for (int i = 4; i < content.getNumChildComponents(); ++i)
            content.getChildComponent (i)->setVisible (false);   // no lesson or other overlay up
        topBar = dynamic_cast<kelvane::ui::TopBar*> (content.getChildComponent (0));
        contextBar = dynamic_cast<kelvane::ui::ContextBar*> (content.getChildComponent (2));
        board = dynamic_cast<kelvane::ui::EqDisplay*> (content.getChildComponent (1));
        meter = dynamic_cast<kelvane::ui::IOMeter*> (content.getChildComponent (3));
        board->stopTimer();
        window = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    }

    ~EditorRig()
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    // 33 ms of music, then every timer once.
    void tick()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 3; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                const float s = pink.next();
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            processor->processBlock (buffer, midi);
        }
        // Every panel's repaints are heard during the ticks (the window's repaint manager would
        // get the same areas) and gathered in the window's pixels.
        lastArea.clear();
        juce::Component* panels[] = { topBar, board, meter, contextBar };
        kelvane::test::RepaintRecorder* asked[4];
        for (int i = 0; i < 4; ++i)
            asked[i] = &kelvane::test::RepaintRecorder::installOn (*panels[i]);
        board->timerCallback();
        meter->timerCallback();
        topBar->timerCallback();
        contextBar->timerCallback();
        for (int i = 0; i < 4; ++i)
        {
            for (const auto& r : asked[i]->areas)
                lastArea.add (editor->getLocalArea (panels[i], r.toFloat()).getSmallestIntegerContainer()
                                  .getIntersection (window.getBounds()));
            panels[i]->setCachedComponentImage (nullptr);
        }
    }

    // What the last tick asked to repaint, in the window's pixels.
    juce::RectangleList<int> tickArea() const { return lastArea; }

    // As the window's repaint manager does: the area cleared, then painted under a clip of it.
    void paint (const juce::RectangleList<int>& area)
    {
        for (const auto& r : area)
            window.clear (r);
        juce::LowLevelGraphicsSoftwareRenderer context (window, {}, area);
        juce::Graphics g (context);
        editor->paintEntireComponent (g, true);
    }

    std::unique_ptr<QuorvinaQAudioProcessor> processor;
    std::unique_ptr<QuorvinaQAudioProcessorEditor> editor;
    kelvane::ui::TopBar* topBar = nullptr;
    kelvane::ui::EqDisplay* board = nullptr;
    kelvane::ui::IOMeter* meter = nullptr;
    kelvane::ui::ContextBar* contextBar = nullptr;
    juce::RectangleList<int> lastArea;
    juce::Image window;
    PinkNoise pink;
};

int areaOf (const juce::RectangleList<int>& list)
{
    int a = 0;
    for (const auto& r : list)
        a += r.getWidth() * r.getHeight();
    return a;
}

const BenchSection editorFrameSection ("43 editor: window frame", []
{
    std::printf ("editor window, pink noise, three bands moved, analyzer Pre+Post: ms per frame\n");
    std::printf ("%-8s %14s %14s %14s %12s %10s\n", "scale", "whole window", "tick + paint", "tick only", "tick area", "rects");
    for (const float scale : { 1.0f, 1.5f })
    {
        EditorRig rig (scale);
        const juce::RectangleList<int> whole (rig.window.getBounds());
        for (int i = 0; i < 60; ++i)
        {
            rig.tick();
            rig.paint (i % 10 == 0 ? whole : rig.tickArea());
        }
        const double wholeMs = microsecondsPerCall (10, [&] { rig.paint (whole); }) / 1000.0;

        double areaSum = 0.0, rectSum = 0.0;
        int frames = 0;
        const double tickOnlyMs = microsecondsPerCall (30, [&] { rig.tick(); }) / 1000.0;
        const double frameMs = microsecondsPerCall (30, [&]
        {
            rig.tick();
            const auto area = rig.tickArea();
            areaSum += areaOf (area);
            rectSum += area.getNumRectangles();
            ++frames;
            rig.paint (area);
        }) / 1000.0;
        std::printf ("%-8.2f %14.2f %14.2f %14.2f %11.0f%% %10.1f\n", scale, wholeMs, frameMs, tickOnlyMs,
                     100.0 * areaSum / frames / (rig.window.getWidth() * rig.window.getHeight()), rectSum / frames);
    }

    // The pointer resting where it costs nothing on the board (the top bar) against resting on the
    // empty board, where the add preview and the crosshair with its read-out of the moving level
    // show: the difference is what a resting pointer costs.
    std::printf ("\nthe same, the pointer resting: ms per frame (tick + paint)\n");
    std::printf ("%-8s %14s %14s %14s\n", "scale", "on the top bar", "on the board", "difference");
    for (const float scale : { 1.0f, 1.25f })
    {
        double ms[2] {};
        for (const bool onBoard : { false, true })
        {
            EditorRig rig (scale);
            if (onBoard)
                rig.board->mouseMove (kelvane::test::mouseEventAt (*rig.board, { 1000.0f, 476.0f }, {}, 0));
            for (int i = 0; i < 60; ++i)
            {
                rig.tick();
                rig.paint (i % 10 == 0 ? juce::RectangleList<int> (rig.window.getBounds()) : rig.tickArea());
            }
            ms[onBoard ? 1 : 0] = microsecondsPerCall (30, [&]
            {
                rig.tick();
                rig.paint (rig.tickArea());
            }) / 1000.0;
        }
        std::printf ("%-8.2f %14.2f %14.2f %14.2f\n", scale, ms[0], ms[1], ms[1] - ms[0]);
    }
});
} // namespace
