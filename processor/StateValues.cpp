/*
 * Turns loosely typed values from a loaded state tree into finite numbers within their allowed
 * ranges. Values pass through readStateNumber, which yields a finite double or nothing; the caller
 * then applies its own range and its own fallback, such as -1, zero, the parameter's default or
 * removal of the property. The two repair functions edit the tree in place without undo, and leave
 * absent properties absent.
 */
#include "processor/StateValues.h"

#include <cmath>

namespace
{
// A plain decimal number: optional sign, digits with an optional point, optional exponent.
bool isDecimalNumberText (const juce::String& text)
{
    auto p = text.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;

    // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and "-"
    // fail.
    int digits = 0;
    while (p.isDigit())
    {
        ++p;
        ++digits;
    }
    if (*p == '.')
    {
        ++p;
        while (p.isDigit())
        {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (! p.isDigit())
            return false;
        while (p.isDigit())
            ++p;
    }
    // Requiring the end here rejects trailing characters, as in "12abc".
    return p.isEmpty();
}

// Sets a property only when it differs, so a state that is already sound stays as it came.
void setIfDifferent (juce::ValueTree& tree, const juce::Identifier& name, const juce::var& value)
{
    if (! tree.hasProperty (name) || ! (tree.getProperty (name) == value))
        tree.setProperty (name, value, nullptr);
}

// With limits 0.75 and 1.6, a stored 2.0 becomes 1.6 and "abc" is removed; text already in range
// stays text.
void clampOrRemove (juce::ValueTree& tree, const juce::Identifier& name, double low, double high)
{
    if (! tree.hasProperty (name))
        return;
    const auto number = readStateNumber (tree.getProperty (name));
    if (! number.has_value())
    {
        tree.removeProperty (name, nullptr);
        return;
    }
    const double clamped = juce::jlimit (low, high, *number);
    if (clamped != *number)
        tree.setProperty (name, clamped, nullptr);
}
} // namespace

// Booleans count as 1 or 0, and text may have surrounding whitespace. Void values, objects and
// arrays give nullopt.
std::optional<double> readStateNumber (const juce::var& value)
{
    double number = 0.0;
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        number = (double) value;
    }
    else if (value.isString())
    {
        // The syntax check comes first because getDoubleValue reports no failure: text without a
        // number would simply read as 0.
        const auto text = value.toString().trim();
        if (! isDecimalNumberText (text))
            return std::nullopt;
        number = text.getDoubleValue();
    }
    else
    {
        return std::nullopt;
    }

    // A stored NaN would fail every range comparison and slip through jlimit, so callers rely on
    // it stopping here.
    if (! std::isfinite (number))
        return std::nullopt;
    return number;
}

// Fractions are cut off: with 5 presets, 2.7 gives 2, while 5 and -0.5 give -1.
int presetIndexFromState (const juce::var& value, int numFactoryPresets)
{
    const auto number = readStateNumber (value);
    // Compared as doubles: converting an enormous value to int first would be undefined.
    if (number.has_value() && *number >= 0.0 && *number < (double) numFactoryPresets)
        return (int) *number;
    return -1;
}

int analyzerChannelFromState (const juce::var& value)
{
    const auto number = readStateNumber (value);
    if (number.has_value() && *number >= 0.0 && *number < 3.0)
        return (int) *number;
    return 0;
}

float deltaGainFromState (const juce::var& value)
{
    const auto number = readStateNumber (value);
    return number.has_value() ? (float) juce::jlimit (-12.0, 12.0, *number) : 0.0f;
}

void repairLoadedParameters (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier valueId ("value");

    // Each child is a handle to shared data, so setting a property on it changes the state itself.
    for (auto child : state)
    {
        if (! child.hasType ("PARAM") || ! child.hasProperty (valueId))
            continue;
        auto* parameter = parameters.getParameter (child.getProperty ("id").toString());
        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto number = readStateNumber (child.getProperty (valueId));
        float legal;
        if (number.has_value())
            // Clamped as a double first: a double beyond the float range has no float value.
            legal = range.snapToLegalValue ((float) juce::jlimit ((double) range.start, (double) range.end, *number));
        else
            legal = range.convertFrom0to1 (parameter->getDefaultValue());

        if (! number.has_value() || (double) legal != *number)
            child.setProperty (valueId, legal, nullptr);
    }
}

void repairLoadedProperties (juce::ValueTree& state, int numFactoryPresets)
{
    static const juce::Identifier presetId ("currentPresetIndex"), channelId ("analyzerChan"), deltaId ("deltaGainDb");

    if (state.hasProperty (presetId))
        setIfDifferent (state, presetId, presetIndexFromState (state.getProperty (presetId), numFactoryPresets));
    if (state.hasProperty (channelId))
        setIfDifferent (state, channelId, analyzerChannelFromState (state.getProperty (channelId)));
    if (state.hasProperty (deltaId))
    {
        // Compares numbers rather than stored values, so in-range text such as "3.5" is not
        // rewritten.
        const auto original = readStateNumber (state.getProperty (deltaId));
        const double legal = original.has_value() ? juce::jlimit (-12.0, 12.0, *original) : 0.0;
        if (! original.has_value() || *original != legal)
            state.setProperty (deltaId, legal, nullptr);
    }

    clampOrRemove (state, "uiScale", 0.75, 1.6);
    clampOrRemove (state, "dbView", 6.0, 24.0);
}
