#include "ui/chalk/ValueText.h"

#include <cmath>

namespace kelvane::ui
{

namespace
{
    // juce::roundToInt rounds halves to even; the value texts round them away from zero.
    int roundHalfAway (double x) noexcept
    {
        return (int) std::lround (x);
    }

    juce::String withoutTrailingZeros (juce::String s)
    {
        while (s.endsWithChar ('0'))
            s = s.dropLastCharacters (1);

        if (s.endsWithChar ('.'))
            s = s.dropLastCharacters (1);

        return s;
    }
} // namespace

juce::String formatFrequency (float hz)
{
    if (hz < 1000.0f)
        return juce::String (roundHalfAway (hz)) + " Hz";

    const auto khz = (double) (hz / 1000.0f);
    return withoutTrailingZeros (juce::String (khz, hz < 10000.0f ? 2 : 1)) + " kHz";
}

juce::String formatGain (float db)
{
    return (db > 0.0f ? "+" : "") + juce::String ((double) db, 1) + " dB";
}

juce::String formatNoteName (float hz)
{
    // A non-finite frequency has no note (and would make the note number meaningless).
    if (! (hz > 0.0f) || ! std::isfinite (hz))
        return {};

    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    const double semis = 12.0 * std::log2 ((double) hz / 440.0) + 69.0;
    const int note = roundHalfAway (semis);
    const int cents = roundHalfAway (100.0 * (semis - note));

    auto text = juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 1);

    if (cents != 0)
        text << (cents > 0 ? " +" : " ") << cents << "c";

    return text;
}

} // namespace kelvane::ui
