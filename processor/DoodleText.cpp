/*
 * Turns doodle strokes into a compact text and back. The text is a three-character prefix followed
 * by Base64 of little-endian binary: a stroke count, then for each stroke its seed, its point
 * count and its points as 16-bit x, y pairs. The encoder trims input that exceeds the limits,
 * while the decoder refuses the whole text and returns no strokes. Coordinates come back clamped
 * to 0..1 and rounded to steps of 1/65535.
 */
#include "processor/DoodleText.h"

#include <cmath>

namespace
{
const char* const doodlePrefix = "FD1";

// clamp(v, 0, 1) x 65535 in single precision, to the nearest integer with ties to even. Written
// out rather than left to the FPU rounding mode, which a host may have changed.
std::uint16_t quantiseCoordinate (float v) noexcept
{
    const float scaled = juce::jlimit (0.0f, 1.0f, v) * 65535.0f;
    float whole = std::floor (scaled);
    const float fraction = scaled - whole;
    // A tie goes to the even neighbour: 0.5 scales to 32767.5, and as 32767 is odd the result is
    // 32768.
    if (fraction > 0.5f || (fraction == 0.5f && std::fmod (whole, 2.0f) != 0.0f))
        whole += 1.0f;
    return (std::uint16_t) whole;
}

void writeInt32 (juce::MemoryOutputStream& out, std::uint32_t v)
{
    out.writeInt ((int) v);   // MemoryOutputStream writes little-endian
}

void writeUInt16 (juce::MemoryOutputStream& out, std::uint16_t v)
{
    out.writeShort ((short) v);
}

std::uint32_t readUInt32 (const std::uint8_t* p) noexcept
{
    // Each byte is widened to unsigned before its shift, since a top byte of 128 or more would
    // overflow a signed int.
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

std::uint16_t readUInt16 (const std::uint8_t* p) noexcept
{
    return (std::uint16_t) (p[0] | (p[1] << 8));
}

// True when the text holds more than maxChars characters; stops counting there, so an
// enormous text costs no more than a valid one.
bool isLongerThan (const juce::String& text, int maxChars) noexcept
{
    auto p = text.getCharPointer();
    // Reads up to maxChars + 1 characters, so a text of exactly maxChars meets its terminator on
    // the last turn and passes.
    for (int i = 0; i <= maxChars; ++i)
        if (p.getAndAdvance() == 0)
            return false;
    return true;
}
} // namespace

juce::String encodeDoodles (const std::vector<DoodleStroke>& strokes)
{
    using namespace doodleLimits;

    struct PackedStroke
    {
        std::int32_t seed;
        std::vector<std::uint16_t> coordinates;   // x, y, x, y, ...
    };

    std::vector<PackedStroke> packed;
    int totalPoints = 0;
    for (const auto& stroke : strokes)
    {
        if ((int) packed.size() >= maxStrokes || totalPoints >= maxTotalPoints)
            break;

        PackedStroke p { stroke.seed, {} };
        int pointCount = 0;
        for (const auto& point : stroke.points)
        {
            if (pointCount >= maxPointsPerStroke || totalPoints >= maxTotalPoints)
                break;
            // A non-finite point is left out and uses up none of the limits; a stroke left with no
            // points is still written, with a count of 0.
            if (! std::isfinite (point.x) || ! std::isfinite (point.y))
                continue;
            p.coordinates.push_back (quantiseCoordinate (point.x));
            p.coordinates.push_back (quantiseCoordinate (point.y));
            ++pointCount;
            ++totalPoints;
        }
        packed.push_back (std::move (p));
    }

    juce::MemoryOutputStream stream;
    // Counts the strokes kept, not those passed in, because the decoder reads exactly this many.
    writeInt32 (stream, (std::uint32_t) packed.size());
    for (const auto& p : packed)
    {
        writeInt32 (stream, (std::uint32_t) p.seed);
        writeInt32 (stream, (std::uint32_t) (p.coordinates.size() / 2));
        for (auto c : p.coordinates)
            writeUInt16 (stream, c);
    }

    return juce::String (doodlePrefix) + juce::Base64::toBase64 (stream.getData(), stream.getDataSize());
}

std::vector<DoodleStroke> decodeDoodles (const juce::String& text)
{
    using namespace doodleLimits;

    if (! text.startsWith (doodlePrefix))
        return {};

    // A text longer than the largest valid one is refused before any work is spent on it.
    if (isLongerThan (text, maxTextLength))
        return {};

    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64 (decoded, text.substring (3)))
        return {};

    const auto* bytes = static_cast<const std::uint8_t*> (decoded.getData());
    const size_t size = decoded.getDataSize();
    if (size <= 3)
        return {};

    const std::uint32_t strokeCount = readUInt32 (bytes);
    // Checked before the reserve below, so a corrupt count cannot ask for a huge allocation.
    if (strokeCount > (std::uint32_t) maxStrokes)
        return {};

    std::vector<DoodleStroke> strokes;
    strokes.reserve (strokeCount);
    size_t position = 4;
    std::uint32_t totalPoints = 0;
    for (std::uint32_t s = 0; s < strokeCount; ++s)
    {
        // The subtraction cannot wrap: position starts at 4 with at least 4 bytes present, and
        // moves on only past bytes already checked.
        if (size - position < 8)
            return {};
        DoodleStroke stroke;
        stroke.seed = (std::int32_t) readUInt32 (bytes + position);
        const std::uint32_t pointCount = readUInt32 (bytes + position + 4);
        position += 8;

        if (pointCount > (std::uint32_t) maxPointsPerStroke)
            return {};
        if (totalPoints + pointCount > (std::uint32_t) maxTotalPoints)
            return {};
        // Four bytes per point: 3 points need 12 bytes left.
        if (size - position < (size_t) pointCount * 4)
            return {};
        totalPoints += pointCount;

        stroke.points.reserve (pointCount);
        for (std::uint32_t i = 0; i < pointCount; ++i)
        {
            const float x = (float) readUInt16 (bytes + position) / 65535.0f;
            const float y = (float) readUInt16 (bytes + position + 2) / 65535.0f;
            stroke.points.emplace_back (x, y);
            position += 4;
        }
        strokes.push_back (std::move (stroke));
    }
    // A stroke count of 0 gives the same empty list as a refused text.
    return strokes;
}
