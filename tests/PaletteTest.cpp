/*
 * Pins the theme colours, the repeating band colours and the seeded hash to fixed numbers, so that
 * a change to a listed value shows up as a failing row. Colours are compared as packed ARGB
 * integers and hash results as exact floats. A sweep over many seeds then checks the ranges of the
 * hash and the jitter, and the text seed is recomputed in the test with 32-bit wrap-around.
 */
#include "ui/chalk/ChalkSeeds.h"
#include "ui/chalk/Palette.h"

#include <gtest/gtest.h>

namespace
{
using namespace kelvane::ui;

struct NamedColour
{
    const char* name;
    juce::Colour actual;
    juce::uint32 expected;
};

TEST (Palette, ThemeColoursHaveTheirValues)
{
    const NamedColour table[] = {
        { "panel", Palette::panel, 0xff16211b },         { "wood", Palette::wood, 0xff3a2614 },
        { "outline", Palette::outline, 0xff44584a },     { "chalkRed", Palette::chalkRed, 0xffe89080 },
        { "dim", Palette::dim, 0xff7e8b7f },             { "text", Palette::text, 0xfff0ede0 },
        { "chalkYellow", Palette::chalkYellow, 0xffe8d888 }, { "chalkWhite", Palette::chalkWhite, 0xfff0ede0 },
        { "board", Palette::board, 0xff223428 },         { "chalkDim", Palette::chalkDim, 0xffb9c2b4 },
        { "chalkBlue", Palette::chalkBlue, 0xff9ecbe8 },
    };

    for (const auto& row : table)
        EXPECT_EQ (row.actual.getARGB(), row.expected) << row.name;
}

TEST (Palette, BandColoursRepeatEveryEightBandsInBothDirections)
{
    const juce::uint32 colours[8] = { 0xffe8d888, 0xff9ecbe8, 0xffc4b5ea, 0xffa9d8a8,
                                      0xffe8a8c8, 0xffeec29a, 0xffa8dcd8, 0xffd8d4a0 };

    for (int band = -17; band <= 25; ++band)
    {
        // In C++ the remainder keeps the sign of the band, so 8 is added before the second
        // remainder: -1 % 8 is -1, which becomes 7.
        const auto expected = colours[((band % 8) + 8) % 8];
        EXPECT_EQ (bandColour (band).getARGB(), expected) << "band " << band;
    }

    EXPECT_EQ (bandColour (8), bandColour (0));
    EXPECT_EQ (bandColour (-1), bandColour (7));
    // The lowest int is a multiple of 8, hence the first colour; its absolute value does not fit
    // an int, so taking that would overflow.
    EXPECT_EQ (bandColour (std::numeric_limits<int>::min()).getARGB(), colours[0]);
}

TEST (Hash01, MatchesTheIntegerHashForKnownSeeds)
{
    // Expected values are the 24-bit hash results over 2^24, computed independently.
    const struct { juce::uint32 seed; juce::uint32 bits; } table[] = {
        { 0u, 11094378u },          { 1u, 9579677u },  { 2u, 7943541u }, { 61u, 0u },
        { 12345u, 14609427u },      { 0x9E3779B1u, 5529641u }, { 0xffffffffu, 16030163u },
    };

    // Exact comparison works because integers below 2^24 fit a float without rounding and dividing
    // by 2^24 only changes the exponent.
    for (const auto& row : table)
        EXPECT_EQ (hash01 (row.seed), (float) row.bits / 16777216.0f) << "seed " << row.seed;

    EXPECT_NEAR (hash01 (0), 0.661f, 0.001f);
    EXPECT_NEAR (hash01 (1), 0.571f, 0.001f);
}

TEST (Hash01, StaysInsideZeroToOneAndJitterInsideItsAmount)
{
    for (juce::uint32 k = 0; k < 200000; ++k)
    {
        // The product wraps modulo 2^32; as the multiplier is odd, different k give different
        // seeds.
        const auto seed = k * 2654435761u;
        const auto v = hash01 (seed);
        ASSERT_GE (v, 0.0f) << "seed " << seed;
        ASSERT_LT (v, 1.0f) << "seed " << seed;

        const auto j = chalkJitter (seed, 2.5f);
        ASSERT_GE (j, -2.5f) << "seed " << seed;
        ASSERT_LT (j, 2.5f) << "seed " << seed;
    }
}

TEST (ChalkSeeds, TextSeedWrapsModulo32Bits)
{
    const juce::String name ("gainKnob");
    // The hash code is made unsigned before the multiplication, so that it wraps instead of
    // overflowing a signed int.
    const auto expected = (juce::uint32) (17u + (juce::uint32) name.hashCode() * 0x9E3779B1u);
    EXPECT_EQ (seedFromText (17u, name), expected);
    EXPECT_NE (seedFromText (17u, name), seedFromText (17u, "freqKnob"));
    EXPECT_EQ (seedFromText (5u, {}), 5u);
}

} // namespace
