#include <gtest/gtest.h>

#include "processor/QuorvinaQAudioProcessor.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr int blockSize = 512;

// A processor at 48 kHz without oversampling and with every band off, so the output is the input
// delayed by the reported latency (the path keeps the largest oversampling latency at all factors).
struct MeterFixture : ::testing::Test
{
    QuorvinaQAudioProcessor p;

    void prepare (bool mono = false)
    {
        if (mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            ASSERT_TRUE (p.setBusesLayout (layout));
        }
        auto* os = p.apvts.getParameter ("g_os");
        os->setValueNotifyingHost (os->convertTo0to1 (0.0f));
        // No band in use: the meters are measured on a signal the EQ leaves alone.
        for (int b = 1; b <= QuorvinaQAudioProcessor::numBands; ++b)
            p.apvts.getParameter ("b" + juce::String (b) + "_on")->setValueNotifyingHost (0.0f);
        p.prepareToPlay (48000.0, blockSize);
        latency = p.getLatencySamples();
        ASSERT_GE (latency, 0);
        ASSERT_LT (latency, 64);
    }

    // Runs numSamples samples in blocks of the given size; the generator gives (left, right)
    // for the running sample index.
    void run (int numSamples, int block, const std::function<std::pair<float, float> (int)>& signal)
    {
        const int channels = p.getTotalNumOutputChannels();
        juce::MidiBuffer midi;
        for (int done = 0; done < numSamples;)
        {
            const int n = juce::jmin (block, numSamples - done);
            juce::AudioBuffer<float> buffer (channels, n);
            for (int i = 0; i < n; ++i)
            {
                const auto [l, r] = signal (sampleClock + i);
                buffer.setSample (0, i, l);
                if (channels > 1)
                    buffer.setSample (1, i, r);
            }
            p.processBlock (buffer, midi);
            done += n;
            sampleClock += n;
        }
    }

    std::vector<float> popFrame (AnalyzerFifo& fifo)
    {
        std::vector<float> frame ((size_t) AnalyzerFifo::frameSize, -99.0f);
        EXPECT_TRUE (fifo.pop (frame.data()));
        return frame;
    }

    int sampleClock = 0;
    int latency = 0;
};

std::pair<float, float> sine (int i, float amplitude, float rightSign)
{
    // 750 Hz: a whole number of periods (8) in every 512-sample block.
    const float v = amplitude * std::sin (juce::MathConstants<float>::twoPi * (float) i / 64.0f);
    return { v, rightSign * v };
}

// Stored correlation after k blocks of value c, from the start value 1: it moves 10 % of the way per block.
float smoothedCorrelation (float c, int blocks)
{
    return c + (1.0f - c) * std::pow (0.9f, (float) blocks);
}
} // namespace

TEST_F (MeterFixture, CorrelationOfKnownSignals)
{
    struct Row
    {
        const char* name;
        std::function<std::pair<float, float> (int)> signal;
        float blockValue;
    };
    const Row rows[] = {
        { "identical channels", [] (int i) { return sine (i, 0.5f, 1.0f); }, 1.0f },
        { "anti-phase", [] (int i) { return sine (i, 0.5f, -1.0f); }, -1.0f },
        { "left only", [] (int i) { return std::make_pair (sine (i, 0.5f, 1.0f).first, 0.0f); }, 0.0f },
        { "right only", [] (int i) { return std::make_pair (0.0f, sine (i, 0.5f, 1.0f).first); }, 0.0f },
        { "silence", [] (int) { return std::make_pair (0.0f, 0.0f); }, 1.0f },
        { "below the silence threshold", [] (int) { return std::make_pair (1.0e-7f, -1.0e-7f); }, 1.0f },
        { "quadrature", [] (int i) { return std::make_pair (sine (i, 0.5f, 1.0f).first, sine (i + 16, 0.5f, 1.0f).first); }, 0.0f },
    };

    prepare();
    for (const auto& row : rows)
    {
        run (blockSize, blockSize, row.signal);   // the delayed output holds only this signal from here on
        p.correlation = 1.0f;
        for (int k = 1; k <= 12; ++k)
        {
            run (blockSize, blockSize, row.signal);
            ASSERT_NEAR (p.correlation.load(), smoothedCorrelation (row.blockValue, k), 1.0e-4f) << row.name << ", block " << k;
        }
    }
}

TEST_F (MeterFixture, NonFiniteStoredCorrelationRestartsFromTheBlockValue)
{
    prepare();
    run (blockSize, blockSize, [] (int i) { return sine (i, 0.5f, -1.0f); });
    p.correlation = std::numeric_limits<float>::quiet_NaN();
    run (blockSize, blockSize, [] (int i) { return sine (i, 0.5f, -1.0f); });
    EXPECT_NEAR (p.correlation.load(), -1.0f, 1.0e-5f);
}

TEST_F (MeterFixture, PeaksAreRunningMaximaUntilTheMeterTakesThem)
{
    prepare();
    run (blockSize, blockSize, [] (int i) { return std::make_pair (i == 100 ? -0.8f : 0.1f, i == 300 ? 0.6f : -0.2f); });
    run (blockSize, blockSize, [] (int) { return std::make_pair (0.05f, 0.05f); });

    EXPECT_FLOAT_EQ (p.inputPeak[0].load(), 0.8f);
    EXPECT_FLOAT_EQ (p.inputPeak[1].load(), 0.6f);
    EXPECT_FLOAT_EQ (p.outputPeak[0].load(), 0.8f);
    EXPECT_FLOAT_EQ (p.outputPeak[1].load(), 0.6f);

    // The meter reads and resets by exchange; the next block sets a fresh maximum.
    EXPECT_FLOAT_EQ (p.outputPeak[0].exchange (0.0f), 0.8f);
    p.inputPeak[0].exchange (0.0f);
    run (blockSize, blockSize, [] (int) { return std::make_pair (0.05f, 0.05f); });
    EXPECT_FLOAT_EQ (p.outputPeak[0].load(), 0.05f);
    EXPECT_FLOAT_EQ (p.inputPeak[0].load(), 0.05f);
    EXPECT_FLOAT_EQ (p.outputPeak[1].load(), 0.6f);
}

TEST_F (MeterFixture, RmsIsOfTheLastBlock)
{
    prepare();
    run (blockSize, blockSize, [] (int i) { return sine (i, 0.8f, 0.5f); });
    run (2 * blockSize, blockSize, [] (int i) { return sine (i, 0.4f, 0.5f); });

    const float expectedLeft = 0.4f / std::sqrt (2.0f);
    EXPECT_NEAR (p.inputRms[0].load(), expectedLeft, 1.0e-5f);
    EXPECT_NEAR (p.inputRms[1].load(), 0.5f * expectedLeft, 1.0e-5f);
    EXPECT_NEAR (p.outputRms[0].load(), expectedLeft, 1.0e-5f);
    EXPECT_NEAR (p.outputRms[1].load(), 0.5f * expectedLeft, 1.0e-5f);
    EXPECT_TRUE (p.outputIsStereo.load());
}

TEST_F (MeterFixture, HugeFiniteInputGivesFiniteRms)
{
    // Finite samples whose squares do not fit a float.
    prepare();
    run (blockSize, blockSize, [] (int) { return std::make_pair (1.0e20f, -3.0e38f); });
    EXPECT_FLOAT_EQ (p.inputRms[0].load(), 1.0e20f);
    EXPECT_FLOAT_EQ (p.inputRms[1].load(), 3.0e38f);
    EXPECT_FLOAT_EQ (p.inputPeak[1].load(), 3.0e38f);
    EXPECT_TRUE (std::isfinite (p.outputRms[0].load()));
    EXPECT_TRUE (std::isfinite (p.correlation.load()));
}

TEST_F (MeterFixture, MonoGivesEqualChannelsAndFullCorrelation)
{
    prepare (true);
    ASSERT_EQ (p.getTotalNumOutputChannels(), 1);
    run (blockSize, blockSize, [] (int i) { return std::make_pair (sine (i, 0.6f, 1.0f).first, 0.0f); });
    p.correlation = 0.0f;
    run (blockSize, blockSize, [] (int i) { return std::make_pair (sine (i, 0.6f, 1.0f).first, 0.0f); });

    EXPECT_FLOAT_EQ (p.inputPeak[1].load(), p.inputPeak[0].load());
    EXPECT_FLOAT_EQ (p.outputPeak[1].load(), p.outputPeak[0].load());
    EXPECT_NEAR (p.outputPeak[0].load(), 0.6f, 1.0e-3f);
    EXPECT_FLOAT_EQ (p.inputRms[1].load(), p.inputRms[0].load());
    EXPECT_FLOAT_EQ (p.outputRms[1].load(), p.outputRms[0].load());
    EXPECT_NEAR (p.outputRms[0].load(), 0.6f / std::sqrt (2.0f), 1.0e-5f);
    EXPECT_FALSE (p.outputIsStereo.load());
    EXPECT_NEAR (p.correlation.load(), 0.1f, 1.0e-6f);   // 10 % of the way from 0 to 1
}

TEST_F (MeterFixture, FramesStartAfter2048SamplesThenEvery512)
{
    // Odd block sizes cut the hop at every phase; the count depends only on the samples processed.
    for (int block : { 512, 100, 1, 777, 4096 })
    {
        prepare();
        sampleClock = 0;
        const int startPre = p.analyzerPreFifo.getNumReady(), startPost = p.analyzerPostFifo.getNumReady();
        ASSERT_EQ (startPre, 0);
        ASSERT_EQ (startPost, 0);

        int processed = 0;
        for (int target : { 2047, 2048, 2559, 2560, 3072, 3073, 2048 + 512 * 10 })
        {
            run (target - processed, block, [] (int) { return std::make_pair (0.1f, 0.1f); });
            processed = target;
            const int expected = processed < 2048 ? 0 : 1 + (processed - 2048) / 512;
            EXPECT_EQ (p.analyzerPreFifo.getNumReady(), expected) << "block " << block << ", after " << processed;
            EXPECT_EQ (p.analyzerPostFifo.getNumReady(), expected) << "block " << block << ", after " << processed;
        }
        float scratch[AnalyzerFifo::frameSize];
        while (p.analyzerPreFifo.pop (scratch)) {}
        while (p.analyzerPostFifo.pop (scratch)) {}
    }
}

TEST_F (MeterFixture, FramesHoldTheLast2048SamplesOldestFirst)
{
    prepare();
    const auto ramp = [] (int i) { const float v = (float) i * 0.001f; return std::make_pair (v + 0.5f, v - 0.5f); };
    run (2048 + 512 + 100, 100, ramp);

    for (auto* fifo : { &p.analyzerPreFifo, &p.analyzerPostFifo })
    {
        // The post-EQ feed sees the output, which starts with the latency's worth of silence.
        const int delay = fifo == &p.analyzerPostFifo ? latency : 0;
        ASSERT_EQ (fifo->getNumReady(), 2);
        for (int frameIndex = 0; frameIndex < 2; ++frameIndex)
        {
            const auto frame = popFrame (*fifo);
            for (int i = 0; i < AnalyzerFifo::frameSize; ++i)
            {
                const int inputIndex = frameIndex * 512 + i - delay;
                const float expected = inputIndex >= 0 ? (float) inputIndex * 0.001f : 0.0f;
                ASSERT_NEAR (frame[(size_t) i], expected, 1.0e-6f) << "frame " << frameIndex << ", sample " << i << ", delay " << delay;
            }
        }
    }
}

TEST_F (MeterFixture, FullQueueDropsTheNewestFrames)
{
    prepare();
    // 40 frames' worth with nobody reading; the value counts the 512-sample hops.
    run (2048 + 512 * 39, blockSize, [] (int i) { const float v = 0.01f * (float) (i / 512); return std::make_pair (v, v); });

    ASSERT_EQ (p.analyzerPreFifo.getNumReady(), AnalyzerFifo::capacity);
    ASSERT_EQ (p.analyzerPostFifo.getNumReady(), AnalyzerFifo::capacity);

    // The queue kept the first 32 frames: frame k ends with sample 2047 + 512 k, in hop 3 + k.
    for (int k = 0; k < AnalyzerFifo::capacity; ++k)
    {
        const auto frame = popFrame (p.analyzerPreFifo);
        EXPECT_FLOAT_EQ (frame.back(), 0.01f * (float) (3 + k)) << "frame " << k;
    }
    EXPECT_EQ (p.analyzerPreFifo.getNumReady(), 0);

    // Once read, the queue takes frames again.
    run (512, blockSize, [] (int) { return std::make_pair (0.0f, 0.0f); });
    EXPECT_EQ (p.analyzerPreFifo.getNumReady(), 1);
    EXPECT_EQ (p.analyzerPostFifo.getNumReady(), AnalyzerFifo::capacity);
}

TEST_F (MeterFixture, AnalyzerChannelChoosesMidOrSide)
{
    struct Row { const char* name; int channel; float left, right, expected; };
    const Row rows[] = {
        { "stereo shows mid", 0, 0.6f, 0.2f, 0.4f },
        { "mid", 1, 0.6f, 0.2f, 0.4f },
        { "side", 2, 0.6f, 0.2f, 0.2f },
        { "side of identical channels is zero", 2, 0.3f, 0.3f, 0.0f },
        { "any other value is mid", 7, 0.6f, 0.2f, 0.4f },
    };

    for (const auto& row : rows)
    {
        prepare();
        p.analyzerChannel = row.channel;
        run (2048, blockSize, [&] (int) { return std::make_pair (row.left, row.right); });
        for (auto* fifo : { &p.analyzerPreFifo, &p.analyzerPostFifo })
        {
            const int delay = fifo == &p.analyzerPostFifo ? latency : 0;
            ASSERT_EQ (fifo->getNumReady(), 1) << row.name;
            const auto frame = popFrame (*fifo);
            for (int i = delay; i < AnalyzerFifo::frameSize; ++i)
                ASSERT_FLOAT_EQ (frame[(size_t) i], row.expected) << row.name << ", sample " << i;
        }
    }
}

TEST_F (MeterFixture, OutOfRangeSamplesEnterTheAnalyzerAsZeroButCountForPeaks)
{
    prepare();
    run (2048, blockSize, [] (int i) { return std::make_pair (i == 1000 ? 20.0f : 0.1f, i == 1000 ? 20.0f : 0.1f); });

    // The input meters see it; the band engine writes such a sample as 0 on the way out.
    EXPECT_FLOAT_EQ (p.inputPeak[0].load(), 20.0f);
    EXPECT_FLOAT_EQ (p.inputPeak[1].load(), 20.0f);
    for (auto* fifo : { &p.analyzerPreFifo, &p.analyzerPostFifo })
    {
        const size_t at = 1000 + (size_t) (fifo == &p.analyzerPostFifo ? latency : 0);
        const auto frame = popFrame (*fifo);
        EXPECT_FLOAT_EQ (frame[at], 0.0f);
        EXPECT_FLOAT_EQ (frame[at - 1], 0.1f);
        EXPECT_FLOAT_EQ (frame[at + 1], 0.1f);
    }
}

TEST_F (MeterFixture, PrepareStartsTheFeedsAgainAndBumpsTheGenerationTwice)
{
    prepare();
    run (2048 + 100, blockSize, [] (int) { return std::make_pair (0.2f, 0.2f); });
    ASSERT_EQ (p.analyzerPreFifo.getNumReady(), 1);
    const int generation = p.analyzerGeneration.load();

    p.prepareToPlay (48000.0, blockSize);
    EXPECT_EQ (p.analyzerGeneration.load(), generation + 2);
    EXPECT_EQ (p.analyzerPreFifo.getNumReady(), 1);   // queued frames stay for the board to drop

    // The ring starts empty: no frame before another 2048 samples, and the first one holds
    // nothing from before the prepare.
    run (2047, blockSize, [] (int) { return std::make_pair (0.7f, 0.7f); });
    EXPECT_EQ (p.analyzerPreFifo.getNumReady(), 1);
    run (1, blockSize, [] (int) { return std::make_pair (0.7f, 0.7f); });
    ASSERT_EQ (p.analyzerPreFifo.getNumReady(), 2);
    popFrame (p.analyzerPreFifo);
    for (float v : popFrame (p.analyzerPreFifo))
        ASSERT_FLOAT_EQ (v, 0.7f);
}
