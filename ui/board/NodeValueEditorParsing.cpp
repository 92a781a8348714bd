#include "ui/board/NodeValueEditor.h"

#include <cfloat>
#include <cmath>

// The value editor's text parsers: pure functions of their text, shared with the board's preview.

namespace kelvane::ui
{
namespace
{
constexpr double minFrequency = 20.0, maxFrequency = 40000.0;
constexpr double minGain = -30.0, maxGain = 30.0;
constexpr double minQ = 0.1, maxQ = 18.0;

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

// Trimmed, lower-case, "," read as "." and every space removed; empty (so it fails) for a text
// too long to be a value.
juce::String normalise (const juce::String& text)
{
    if (text.length() > NodeValueEditor::maxTextLength)
        return {};
    return text.trim().toLowerCase().replaceCharacter (',', '.').removeCharacters (" ");
}

// Text a parser refuses to read at all: too long, or a digit run longer than any value needs.
// Bounds the work and keeps every number well inside what a double holds exactly.
bool exceedsLimits (const juce::String& text)
{
    if (text.length() > NodeValueEditor::maxParsedLength)
        return true;

    int run = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        run = isDigit (*p) ? run + 1 : 0;
        if (run > NodeValueEditor::maxDigitRun)
            return true;
    }
    return false;
}

// Non-empty, holds a digit and nothing but digits, points and signs.
bool looksNumeric (const juce::String& text)
{
    return text.isNotEmpty() && text.containsAnyOf ("0123456789") && text.containsOnly ("0123456789.+-");
}

// The decimal value at the start of the text: an optional sign, digits, a point and digits, up to
// the first character that does not fit. False when that head holds no digit ("+-3", "-.").
bool readDecimal (const juce::String& text, double& value)
{
    auto p = text.getCharPointer();
    int length = 0;
    bool sawDigit = false;

    if (*p == '+' || *p == '-')
        ++p, ++length;
    for (; isDigit (*p); ++p, ++length)
        sawDigit = true;
    if (*p == '.')
    {
        ++p, ++length;
        for (; isDigit (*p); ++p, ++length)
            sawDigit = true;
    }

    if (! sawDigit)
        return false;

    auto head = text.substring (0, length);
    if (head.startsWithChar ('+'))
        head = head.substring (1);
    value = head.getDoubleValue();
    return true;
}

// Clamps a finite value into [lo, hi] and hands it out as float; fails for a value that is not
// finite, so no infinity or NaN is ever turned into a limit.
bool finishClamped (double value, double lo, double hi, float& out)
{
    if (! std::isfinite (value))
        return false;
    out = (float) juce::jlimit (lo, hi, value);
    return true;
}

bool parsePlainNumber (const juce::String& text, double& value)
{
    return looksNumeric (text) && readDecimal (text, value);
}
} // namespace

bool NodeValueEditor::parseNoteName (const juce::String& text, float& hz)
{
    if (text.length() > maxTextLength)
        return false;
    const auto t = text.trim().toLowerCase();
    if (t.isEmpty() || exceedsLimits (t))
        return false;

    static constexpr int semitones[] = { 9, 11, 0, 2, 4, 5, 7 };   // a b c d e f g
    const auto first = t[0];
    if (first < 'a' || first > 'g')
        return false;

    int semitone = semitones[first - 'a'];
    const int length = t.length();
    int pos = 1;

    if (length > 1 && t[1] == '#')
    {
        ++semitone;
        pos = 2;
    }
    else if (length > 2 && t[1] == 'b' && (t[2] == '-' || isDigit (t[2])))
    {
        // "bb3" is B flat 3, "b3" is B 3.
        --semitone;
        pos = 2;
    }

    const int octaveStart = pos;
    if (pos < length && t[pos] == '-')
        ++pos;
    const int digitsStart = pos;
    while (pos < length && isDigit (t[pos]))
        ++pos;
    if (pos == digitsStart)
        return false;
    const auto octave = (double) t.substring (octaveStart, pos).getLargeIntValue();

    double cents = 0.0;
    if (pos < length)
    {
        const auto sign = t[pos];
        const auto digits = t.substring (pos + 1);
        if ((sign != '+' && sign != '-') || digits.isEmpty() || ! digits.containsOnly ("0123456789"))
            return false;
        cents = (double) digits.getLargeIntValue() * (sign == '-' ? -1.0 : 1.0);
    }

    const auto n = (octave + 1.0) * 12.0 + semitone;
    const auto result = (float) (440.0 * std::pow (2.0, (n + cents / 100.0 - 69.0) / 12.0));
    if (! std::isfinite (result))
        return false;

    hz = result;
    return true;
}

bool NodeValueEditor::parseFrequency (const juce::String& text, float& hz)
{
    auto t = normalise (text);
    if (t.endsWith ("hz"))
        t = t.dropLastCharacters (2);
    if (t.isEmpty() || exceedsLimits (t))
        return false;

    float noteHz = 0.0f;
    if (parseNoteName (t, noteHz))
        return finishClamped (noteHz, minFrequency, maxFrequency, hz);

    const int k = t.indexOfChar ('k');
    if (k < 0)
    {
        double value = 0.0;
        return parsePlainNumber (t, value) && finishClamped (value, minFrequency, maxFrequency, hz);
    }

    // "1k5" is 1500 and "2k25" 2250: the digits after the k are the fraction of the thousands.
    double value = 0.0;
    if (! parsePlainNumber (t.substring (0, k), value))
        return false;
    value *= 1000.0;

    const auto fraction = t.substring (k + 1);
    if (fraction.isNotEmpty())
    {
        if (! fraction.containsOnly ("0123456789"))
            return false;
        value += fraction.getDoubleValue() * 1000.0 / std::pow (10.0, (double) fraction.length());
    }
    return finishClamped (value, minFrequency, maxFrequency, hz);
}

bool NodeValueEditor::parseGain (const juce::String& text, float& db)
{
    auto t = normalise (text);
    if (t.endsWith ("db"))
        t = t.dropLastCharacters (2);
    if (exceedsLimits (t))
        return false;

    double value = 0.0;
    return parsePlainNumber (t, value) && finishClamped (value, minGain, maxGain, db);
}

bool NodeValueEditor::parseQ (const juce::String& text, float& q)
{
    auto t = normalise (text);
    if (t.startsWithChar ('q'))
        t = t.substring (1);
    if (exceedsLimits (t))
        return false;

    double value = 0.0;
    return parsePlainNumber (t, value) && finishClamped (value, minQ, maxQ, q);
}

NodeValueEditor::QuickEntry NodeValueEditor::parseQuickEntry (const juce::String& text)
{
    QuickEntry result;
    const auto line = text.trim();
    if (line.length() > maxQuickEntryLength)
    {
        result.hasError = true;
        return result;
    }

    const auto tokens = juce::StringArray::fromTokens (line, " ", "");
    for (const auto& token : tokens)
    {
        const auto t = token.trim().toLowerCase();
        if (t.isEmpty())
            continue;

        float value = 0.0f;
        const auto first = t[0];
        if (first == '+' || first == '-')
        {
            if (parseGain (t, value))
                result.hasGain = true, result.gain = value;
            else
                result.hasError = true;
        }
        else if (first == 'q')
        {
            if (parseQ (t, value))
                result.hasQ = true, result.q = value;
            else
                result.hasError = true;
        }
        else if (parseFrequency (t, value))
        {
            result.hasFreq = true, result.freq = value;
        }
        else
        {
            result.hasError = true;
        }
    }
    return result;
}
} // namespace kelvane::ui
