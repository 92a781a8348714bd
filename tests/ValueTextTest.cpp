/*
 * Runs three display formatters over tables of inputs and expected text, comparing each result as
 * a juce::String. A mismatch prints its input and the loop goes on, so one run shows every failing
 * row.
 */
#include "ui/chalk/ValueText.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace kelvane::ui;

struct TextRow
{
    float input;
    const char* expected;
};

TEST (ValueText, FormatFrequency)
{
    // The unit follows the value before rounding: 999.6 gives "1000 Hz", 1000 gives "1 kHz". 9999
    // rounds to 10.00 kHz and drops its trailing zeros.
    const TextRow table[] = {
        { 20.0f, "20 Hz" },       { 440.0f, "440 Hz" },     { 100.5f, "101 Hz" },  // halves away from zero
        { 99.5f, "100 Hz" },      { 999.4f, "999 Hz" },     { 999.6f, "1000 Hz" },
        { 1000.0f, "1 kHz" },     { 1500.0f, "1.5 kHz" },   { 2000.0f, "2 kHz" },
        { 1234.0f, "1.23 kHz" },  { 9999.0f, "10 kHz" },    { 10000.0f, "10 kHz" },
        { 12345.0f, "12.3 kHz" }, { 20000.0f, "20 kHz" },   { 10500.0f, "10.5 kHz" },
        { 0.0f, "0 Hz" },
    };

    for (const auto& row : table)
        EXPECT_EQ (formatFrequency (row.input), juce::String (row.expected)) << "hz " << row.input;
}

TEST (ValueText, FormatGain)
{
    // The sign follows the unrounded value, so 0.01 gives "+0.0 dB" but zero has no sign.
    const TextRow table[] = {
        { 3.0f, "+3.0 dB" },  { 0.0f, "0.0 dB" },    { -2.46f, "-2.5 dB" }, { 12.04f, "+12.0 dB" },
        { -30.0f, "-30.0 dB" }, { 0.26f, "+0.3 dB" }, { 0.01f, "+0.0 dB" },
    };

    for (const auto& row : table)
        EXPECT_EQ (formatGain (row.input), juce::String (row.expected)) << "dB " << row.input;
}

TEST (ValueText, FormatNoteName)
{
    // 445 Hz lies 1200 * log2 (445 / 440), about 19.6 cents, above A4, hence "+20c".
    const TextRow table[] = {
        { 440.0f, "A4" },        { 445.0f, "A4 +20c" },   { 432.0f, "A4 -32c" },  { 27.5f, "A0" },
        { 261.6256f, "C4" },     { 8.1758f, "C-1" },      { 7.0f, "A-1 +31c" },   { 4186.009f, "C8" },
        { 466.1638f, "A#4" },    { 20000.0f, "D#10 +8c" },
        { 0.0f, "" },            { -440.0f, "" },
        { std::numeric_limits<float>::quiet_NaN(), "" }, { std::numeric_limits<float>::infinity(), "" },
    };

    for (const auto& row : table)
        EXPECT_EQ (formatNoteName (row.input), juce::String (row.expected)) << "hz " << row.input;
}

} // namespace
