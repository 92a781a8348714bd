/*
 * Checks encodeDoodles and decodeDoodles against each other and against streams built by hand. The
 * text is "FD1" followed by the Base64 of a little-endian stream: a stroke count, then for each
 * stroke a seed, a point count and two 16-bit coordinates per point. The helpers write and read
 * that stream without the code under test, so a mistake made alike in encoder and decoder still
 * shows. The two sides treat excess differently: the encoder cuts a doodle down to the limits,
 * while the decoder answers a text that breaks them with no strokes at all.
 */
#include <gtest/gtest.h>

#include "processor/DoodleText.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
// Negative values are passed as their two's complement bits.
void putInt32 (Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}

void putUInt16 (Bytes& b, std::uint16_t v)
{
    b.push_back ((std::uint8_t) v);
    b.push_back ((std::uint8_t) (v >> 8));
}

// Wraps any bytes without checking them, which lets the decoder tests build texts the encoder
// would never write.
juce::String textFromBytes (const Bytes& b)
{
    return "FD1" + juce::Base64::toBase64 (b.data(), b.size());
}

// The expectations record a failure but don't stop the test, so callers check the size before they
// index the result.
Bytes bytesOfText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (text.startsWith ("FD1"));
    EXPECT_TRUE (juce::Base64::convertFromBase64 (out, text.substring (3)));
    const auto* p = static_cast<const std::uint8_t*> (out.getData());
    return Bytes (p, p + out.getDataSize());
}

// A stream of strokes given as point counts, every point (0, 0).
Bytes streamOfStrokes (const std::vector<std::uint32_t>& pointCounts)
{
    // Takes 4 + 8 per stroke + 4 per point bytes, so { 3, 4 } gives 4 + 16 + 28 = 48. No limit is
    // applied here; oversized counts are written as given.
    Bytes b;
    putInt32 (b, (std::uint32_t) pointCounts.size());
    for (size_t s = 0; s < pointCounts.size(); ++s)
    {
        putInt32 (b, (std::uint32_t) s);
        putInt32 (b, pointCounts[s]);
        for (std::uint32_t i = 0; i < pointCounts[s]; ++i)
        {
            putUInt16 (b, 0);
            putUInt16 (b, 0);
        }
    }
    return b;
}

// Every point is finite and within 0 to 1, so the encoder can drop points of these strokes only
// because of its limits. x repeats after 100 points.
DoodleStroke strokeOf (std::int32_t seed, int numPoints)
{
    DoodleStroke s;
    s.seed = seed;
    for (int i = 0; i < numPoints; ++i)
        s.points.emplace_back ((float) (i % 100) / 100.0f, 0.5f);
    return s;
}
} // namespace

TEST (DoodleText, EmptyListEncodesAsZeroCountAndDecodesToNothing)
{
    // Four zero bytes are 32 bits: six Base64 characters and two of padding.
    EXPECT_EQ (encodeDoodles ({}), "FD1AAAAAA==");
    EXPECT_TRUE (decodeDoodles ("FD1AAAAAA==").empty());
}

TEST (DoodleText, ExampleStrokeEncodesToTheDocumentedBytes)
{
    DoodleStroke stroke;
    stroke.seed = 7;
    stroke.points = { { 0.0f, 1.0f }, { 0.5f, 0.25f } };

    const auto text = encodeDoodles ({ stroke });
    // Count 1, seed 7, two points, then the coordinates: 1.0 becomes 65535 (FF FF), 0.5 becomes
    // 32768 (00 80) and 0.25 becomes 16384 (00 40).
    const Bytes expected { 0x01, 0, 0, 0, 0x07, 0, 0, 0, 0x02, 0, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x00, 0x40 };
    EXPECT_EQ (bytesOfText (text), expected);

    const auto decoded = decodeDoodles (text);
    ASSERT_EQ (decoded.size(), 1u);
    EXPECT_EQ (decoded[0].seed, 7);
    ASSERT_EQ (decoded[0].points.size(), 2u);
    EXPECT_EQ (decoded[0].points[0], juce::Point<float> (0.0f, 1.0f));
    // Decoding divides by 65535, so 0.5 comes back as about 0.500008 and not as itself.
    EXPECT_EQ (decoded[0].points[1], juce::Point<float> (32768.0f / 65535.0f, 16384.0f / 65535.0f));
}

TEST (DoodleText, CoordinatesAreClampedAndRoundedHalfToEven)
{
    struct Row { float value; std::uint16_t stored; };
    const Row rows[] = {
        { 0.0f, 0 }, { 1.0f, 65535 }, { -3.0f, 0 }, { 2.0f, 65535 }, { -0.0f, 0 },
        { 0.5f, 32768 },     // 32767.5: a tie, the even neighbour is above
        { 0.25f, 16384 },    // 16383.75
        { 0.75f, 49151 },    // 49151.25
        { 0.125f, 8192 },    // 8191.875
    };

    for (const auto& row : rows)
    {
        DoodleStroke s;
        s.points = { { row.value, 1.0f } };
        const auto bytes = bytesOfText (encodeDoodles ({ s }));
        // 12 header bytes and one point of 4. The stored x is at bytes 12 and 13, low byte first,
        // and the assertion keeps those indices in range.
        ASSERT_EQ (bytes.size(), 16u) << "value " << row.value;
        EXPECT_EQ ((int) (bytes[12] | (bytes[13] << 8)), (int) row.stored) << "value " << row.value;
    }
}

TEST (DoodleText, NonFinitePointsVanishAndEmptyStrokesStay)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    DoodleStroke mixed;
    mixed.seed = -5;
    // One bad coordinate removes the whole point, and an infinity is not clamped to the edge. Of
    // these five points the second and the last remain, in their order.
    mixed.points = { { nan, 0.5f }, { 0.25f, 0.75f }, { 0.5f, inf }, { -inf, 0.0f }, { 1.0f, 0.0f } };
    DoodleStroke allBad;
    allBad.seed = 9;
    allBad.points = { { nan, nan } };

    const auto decoded = decodeDoodles (encodeDoodles ({ mixed, allBad }));
    ASSERT_EQ (decoded.size(), 2u);
    EXPECT_EQ (decoded[0].seed, -5);
    ASSERT_EQ (decoded[0].points.size(), 2u);
    EXPECT_NEAR (decoded[0].points[0].x, 0.25f, 1.0e-5f);
    EXPECT_NEAR (decoded[0].points[0].y, 0.75f, 1.0e-5f);
    EXPECT_EQ (decoded[0].points[1], juce::Point<float> (1.0f, 0.0f));
    // A stroke that loses all its points still keeps its place and seed.
    EXPECT_EQ (decoded[1].seed, 9);
    EXPECT_TRUE (decoded[1].points.empty());
}

TEST (DoodleText, EncoderDropsWhatIsBeyondTheLimits)
{
    struct Row
    {
        const char* name;
        std::vector<int> pointsPerStroke;
        std::vector<size_t> expectedPoints;
    };

    // Three limits act together: 2048 points a stroke, 20000 points in all, 512 strokes. In the
    // third row nine full strokes use 18432 points, leaving 1568 for the tenth, and the 7-point
    // stroke after it is gone entirely, not kept empty.
    const Row rows[] = {
        { "3000-point stroke is cut to 2048", { 3000, 5 }, { 2048, 5 } },
        { "30 strokes of 1000 give 20", std::vector<int> (30, 1000), std::vector<size_t> (20, 1000) },
        { "the stroke reaching 20000 is cut and ends the text",
          { 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2000, 7 },
          { 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 1568 } },
        { "600 strokes give 512", std::vector<int> (600, 1), std::vector<size_t> (512, 1) },
        { "empty strokes count as strokes", std::vector<int> (513, 0), std::vector<size_t> (512, 0) },
    };

    for (const auto& row : rows)
    {
        std::vector<DoodleStroke> strokes;
        for (size_t i = 0; i < row.pointsPerStroke.size(); ++i)
            strokes.push_back (strokeOf ((std::int32_t) i, row.pointsPerStroke[i]));

        const auto decoded = decodeDoodles (encodeDoodles (strokes));
        ASSERT_EQ (decoded.size(), row.expectedPoints.size()) << row.name;
        for (size_t i = 0; i < decoded.size(); ++i)
        {
            // Seeds equal to the index show that the strokes kept are the first ones, in order.
            EXPECT_EQ (decoded[i].seed, (std::int32_t) i) << row.name;
            EXPECT_EQ (decoded[i].points.size(), row.expectedPoints[i]) << row.name << ", stroke " << i;
        }
    }
}

TEST (DoodleText, LargestDoodleFillsTheTextLimitExactlyAndDecodes)
{
    // 512 strokes holding 20000 points in all: the longest text the encoder can write.
    std::vector<DoodleStroke> strokes;
    for (int i = 0; i < 512; ++i)
        strokes.push_back (strokeOf (i, i < 9 ? 2048 : (i < 9 + 59 ? 4 : 3)));   // 9 x 2048 + 59 x 4 + 444 x 3

    const auto text = encodeDoodles (strokes);
    // 4 + 512 x 8 + 20000 x 4 = 84100 bytes, which is 28034 Base64 groups or 112136 characters,
    // plus the three of the prefix.
    EXPECT_EQ (text.length(), doodleLimits::maxTextLength);
    const auto decoded = decodeDoodles (text);
    ASSERT_EQ (decoded.size(), 512u);
    size_t total = 0;
    for (const auto& s : decoded)
        total += s.points.size();
    EXPECT_EQ (total, 20000u);
}

TEST (DoodleText, DecoderRefusesWholeTextsThatBreakTheFormat)
{
    auto truncated = streamOfStrokes ({ 3, 4 });
    // Takes away the last point's y, so the first stroke is still complete; the decoder must not
    // return it alone.
    truncated.resize (truncated.size() - 2);
    auto countOnly = streamOfStrokes ({});
    countOnly.resize (3);

    Bytes negativeCount;
    // Reads as -1 in a signed 32-bit field.
    putInt32 (negativeCount, 0xFFFFFFFFu);
    Bytes negativePoints;
    putInt32 (negativePoints, 1);
    putInt32 (negativePoints, 0);
    putInt32 (negativePoints, 0xFFFFFFFFu);

    std::vector<std::uint32_t> over20000 (9, 2048);
    // 1569 points bring the total to 20001 while each stroke stays within 2048, so only the total
    // breaks a limit.
    over20000.push_back (20000 - 9 * 2048 + 1);
    std::vector<std::uint32_t> exactly20000 (9, 2048);
    exactly20000.push_back (20000 - 9 * 2048);

    // Empty strokes with complete headers: nothing but the number of strokes is wrong.
    Bytes count513;
    putInt32 (count513, 513);
    for (int i = 0; i < 513; ++i)
    {
        putInt32 (count513, 0);
        putInt32 (count513, 0);
    }

    // An expected count of 0 stands for refusal, since each such text either holds strokes or
    // fails to give a readable count.
    struct Row { const char* name; juce::String text; size_t expectedStrokes; };
    const Row rows[] = {
        { "valid two strokes", textFromBytes (streamOfStrokes ({ 3, 4 })), 2 },
        { "bytes after the last stroke are ignored", textFromBytes ([] { auto b = streamOfStrokes ({ 1 }); b.push_back (0x55); return b; }()), 1 },
        { "20000 points in all", textFromBytes (streamOfStrokes (exactly20000)), 10 },
        { "20001 points in all", textFromBytes (streamOfStrokes (over20000)), 0 },
        { "stroke of 2049 points", textFromBytes (streamOfStrokes ({ 2049 })), 0 },
        { "513 strokes", textFromBytes (count513), 0 },
        { "negative stroke count", textFromBytes (negativeCount), 0 },
        { "negative point count", textFromBytes (negativePoints), 0 },
        { "ends inside the second stroke", textFromBytes (truncated), 0 },
        { "ends inside a stroke header", textFromBytes ([] { auto b = streamOfStrokes ({ 1, 1 }); b.resize (b.size() - 10); return b; }()), 0 },
        { "three bytes", textFromBytes (countOnly), 0 },
        { "prefix only", "FD1", 0 },
        { "wrong prefix", "FD2" + textFromBytes (streamOfStrokes ({ 1 })).substring (3), 0 },
        { "lower-case prefix", "fd1" + textFromBytes (streamOfStrokes ({ 1 })).substring (3), 0 },
        { "no prefix", textFromBytes (streamOfStrokes ({ 1 })).substring (3), 0 },
        { "invalid Base64 character", textFromBytes (streamOfStrokes ({ 1 })) + "*AAA", 0 },
        { "Base64 cut short", textFromBytes (streamOfStrokes ({ 1 })).dropLastCharacters (1), 0 },
        { "empty", "", 0 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (decodeDoodles (row.text).size(), row.expectedStrokes) << row.name;
}

TEST (DoodleText, TextLongerThanTheFormatCanHoldIsRefused)
{
    // A valid stroke followed by filler: valid up to the longest possible text, refused one
    // Base64 group beyond it although the stream itself would still decode.
    auto atLimit = streamOfStrokes ({ 2 });
    // The stroke needs 20 bytes; the zeros after it are ignored as trailing bytes.
    atLimit.resize ((size_t) doodleLimits::maxStreamBytes, 0);
    auto beyond = atLimit;
    // Three bytes make exactly one more group of four characters.
    beyond.resize (atLimit.size() + 3, 0);

    const auto atLimitText = textFromBytes (atLimit);
    const auto beyondText = textFromBytes (beyond);
    ASSERT_EQ (atLimitText.length(), doodleLimits::maxTextLength);
    EXPECT_EQ (decodeDoodles (atLimitText).size(), 1u);
    EXPECT_TRUE (decodeDoodles (beyondText).empty());

    // Far beyond: refused quickly, whatever follows the prefix.
    EXPECT_TRUE (decodeDoodles ("FD1" + juce::String::repeatedString ("AAAA", 4'000'000)).empty());
}

TEST (DoodleText, RoundTripKeepsSeedsAndQuantisedPoints)
{
    // A fixed seed makes every run use the same strokes.
    juce::Random random (1234);
    std::vector<DoodleStroke> strokes;
    for (int s = 0; s < 40; ++s)
    {
        DoodleStroke stroke;
        stroke.seed = random.nextInt();
        // At most 40 x 199 = 7960 points, well inside the limits, so nothing may be cut. A stroke
        // can also be empty.
        const int n = random.nextInt (200);
        for (int i = 0; i < n; ++i)
            stroke.points.emplace_back (random.nextFloat(), random.nextFloat());
        strokes.push_back (stroke);
    }

    const auto decoded = decodeDoodles (encodeDoodles (strokes));
    ASSERT_EQ (decoded.size(), strokes.size());
    for (size_t s = 0; s < strokes.size(); ++s)
    {
        EXPECT_EQ (decoded[s].seed, strokes[s].seed);
        ASSERT_EQ (decoded[s].points.size(), strokes[s].points.size());
        for (size_t i = 0; i < strokes[s].points.size(); ++i)
        {
            // Rounding moves a coordinate by at most half a step of 1/65535; the extra 0.01 leaves
            // room for float arithmetic.
            EXPECT_NEAR (decoded[s].points[i].x, strokes[s].points[i].x, 0.51f / 65535.0f);
            EXPECT_NEAR (decoded[s].points[i].y, strokes[s].points[i].y, 0.51f / 65535.0f);
        }
    }
    // Decoded points already lie on the 16-bit steps, so encoding them again must give the same
    // text and repeated saving can't make a doodle drift.
    EXPECT_EQ (encodeDoodles (decoded), encodeDoodles (strokes));
}
