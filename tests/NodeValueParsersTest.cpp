// The value editor's parsers as tables of text and result (or failure), hostile text included:
// empty, garbage, "nan"/"inf", overlong digit runs and values whose maths overflows.

#include "ui/board/NodeValueEditor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kelvane::ui::NodeValueEditor;

// NaN compares unequal to everything, itself included, so a row with this value has to be
// recognised with std::isnan and not with ==.
constexpr float fail = NAN;   // expected result of a text that must not parse

struct ParseRow
{
    const char* text;
    float expected;
    // A tolerance of 0 asks for the exact float; rows that must fail leave it unused.
    float tolerance;
};

// Runs a parser over the rows; a failing parse must leave the output untouched.
template <typename Parser>
void checkRows (const char* parserName, Parser parse, std::initializer_list<ParseRow> rows)
{
    for (const auto& row : rows)
    {
        // No row expects this value, so a parser that writes its output before it finds the text
        // malformed is caught by the check for an unchanged value.
        float value = -12345.0f;
        // The texts are read as UTF-8 because some rows hold bytes above 127, which juce::String's
        // plain char pointer constructor is not meant for.
        const bool ok = parse (juce::String (juce::CharPointer_UTF8 (row.text)), value);
        SCOPED_TRACE (std::string (parserName) + " \"" + row.text + "\"");
        if (std::isnan (row.expected))
        {
            EXPECT_FALSE (ok);
            EXPECT_EQ (value, -12345.0f);
        }
        else
        {
            // ASSERT leaves checkRows at once, so after a valid text is refused the rest of that
            // table goes unchecked, while the calling test carries on after its checkRows call.
            ASSERT_TRUE (ok);
            EXPECT_NEAR (value, row.expected, row.tolerance);
        }
    }
}

juce::String repeated (const char* piece, int times)
{
    return juce::String::repeatedString (piece, times);
}
} // namespace

TEST (NodeValueParsers, FrequencyTexts)
{
    // A comma counts as a decimal point and results are held to 20 to 40000 Hz, so "2,5" is 2.5
    // and comes out as 20. Digits after the k are a decimal fraction: "1k5" is 1.5 thousands,
    // 1500, while "1k05" is 1.05 thousands, 1050. Notes are tuned to a4 at 440 Hz and cents scale
    // by 2^(cents/1200), so "a4+50" is 440 * 1.0293 = 452.89. A leading e is a note, so "e12"
    // parses and is clamped, but "1e5" is not read as an exponent and fails.
    checkRows ("parseFrequency", &NodeValueEditor::parseFrequency, {
        // Plain numbers, units and spaces.
        { "440", 440.0f, 0.0f }, { "440hz", 440.0f, 0.0f }, { " 440 Hz ", 440.0f, 0.0f }, { "1000.5", 1000.5f, 0.001f },
        { "2,5", 20.0f, 0.0f }, { ".5", 20.0f, 0.0f }, { "250.", 250.0f, 0.0f },
        // "k" notation: digits after the k are the fraction of the thousands.
        { "1k", 1000.0f, 0.0f }, { "1k5", 1500.0f, 0.0f }, { "2k25", 2250.0f, 0.0f }, { "1k05", 1050.0f, 0.0f },
        { "1.5k", 1500.0f, 0.0f }, { "1,5k", 1500.0f, 0.0f }, { "1,5 k", 1500.0f, 0.0f }, { "1K5", 1500.0f, 0.0f },
        { "1khz", 1000.0f, 0.0f }, { "12k", 12000.0f, 0.0f },
        // Note names with sharps, flats, signed octaves and cents.
        { "a4", 440.0f, 0.01f }, { "A#4", 466.16f, 0.01f }, { "bb4", 466.16f, 0.01f }, { "c4", 261.63f, 0.01f },
        { "a4+50", 452.89f, 0.01f }, { "a4-50", 427.47f, 0.01f }, { "b3", 246.94f, 0.01f }, { "bb3", 233.08f, 0.01f },
        { "e5", 659.26f, 0.01f }, { "g9", 12543.85f, 0.05f }, { "c#3-20", 137.0f, 0.01f },
        // Clamped at both ends.
        { "12", 20.0f, 0.0f }, { "3", 20.0f, 0.0f }, { "0", 20.0f, 0.0f }, { "-100", 20.0f, 0.0f }, { "c-1", 20.0f, 0.0f },
        { "50000", 40000.0f, 0.0f }, { "99k", 40000.0f, 0.0f }, { "e12", 40000.0f, 0.0f }, { "9999999999", 40000.0f, 0.0f },
        { "c-99999999999", 20.0f, 0.0f },
        // Malformed.
        { "", fail, 0 }, { "   ", fail, 0 }, { "hz", fail, 0 }, { "k", fail, 0 }, { "k5", fail, 0 }, { "1k5k", fail, 0 },
        { "1k-5", fail, 0 }, { "abc", fail, 0 }, { "h4", fail, 0 }, { "a", fail, 0 }, { "c#", fail, 0 }, { "a4+", fail, 0 },
        { "a4+5x", fail, 0 }, { "a4.5", fail, 0 }, { "1e5", fail, 0 }, { "+-3", fail, 0 }, { "--1k", fail, 0 },
        { "-.", fail, 0 }, { "0x10", fail, 0 }, { "\xef\xbc\x91\xef\xbc\x90\xef\xbc\x90", fail, 0 }, { "1k\xc2\xb7", fail, 0 },
        // Non-finite text and maths.
        { "nan", fail, 0 }, { "inf", fail, 0 }, { "-inf", fail, 0 }, { "infinity", fail, 0 }, { "a999999999999", fail, 0 },
        { "a4+999999999999", fail, 0 },
        // Overlong digit runs and text.
        { "0000000000001", fail, 0 }, { "1.0000000000000", fail, 0 }, { "1k0000000000005", fail, 0 },
    });

    float hz = 0.0f;
    EXPECT_FALSE (NodeValueEditor::parseFrequency (repeated ("1", 5000), hz));
    // Spaces inside a text are otherwise allowed, as "1,5 k" shows, so the length is what makes
    // this one fail.
    EXPECT_FALSE (NodeValueEditor::parseFrequency ("1" + repeated (" ", 5000) + "k", hz)) << "spaces count towards the length";
}

TEST (NodeValueParsers, NoteNames)
{
    // Unlike parseFrequency, this parser does not clamp: "c-1" gives 8.18 here and 20 there. The
    // minus right after the note belongs to the octave and a later sign starts the cents, so
    // "g#-1-100" is g# in octave -1, about 12.98 Hz, lowered by 100 cents to 12.25. Outer spaces
    // are dropped, but a space before the cents fails.
    checkRows ("parseNoteName", &NodeValueEditor::parseNoteName, {
        { "a4", 440.0f, 0.01f }, { " A4 ", 440.0f, 0.01f }, { "a#4", 466.16f, 0.01f }, { "bb4", 466.16f, 0.01f },
        { "b-1", 15.43f, 0.01f }, { "bb-1", 14.57f, 0.01f }, { "c-1", 8.18f, 0.01f }, { "g#-1-100", 12.25f, 0.01f },
        { "a4+50", 452.89f, 0.01f }, { "c10", 16744.04f, 0.1f },
        { "", fail, 0 }, { "x4", fail, 0 }, { "a", fail, 0 }, { "a+4", fail, 0 }, { "a4 ", 440.0f, 0.01f }, { "a4 +5", fail, 0 },
        { "a4+", fail, 0 }, { "a4+-5", fail, 0 }, { "a-", fail, 0 }, { "a4+999999999999", fail, 0 }, { "a9999999999999", fail, 0 },
    });
}

TEST (NodeValueParsers, GainTexts)
{
    // Gains are held to -30 to 30 dB, and the sign and the unit are optional. The length of a
    // digit run is judged apart from its value: a long run of nines is clamped to 30, while a
    // longer run of zeros ending in 3 fails instead of giving 3.
    checkRows ("parseGain", &NodeValueEditor::parseGain, {
        { "+3", 3.0f, 0.0f }, { "-2.5db", -2.5f, 0.0f }, { "5db", 5.0f, 0.0f }, { "5 dB", 5.0f, 0.0f }, { "0", 0.0f, 0.0f },
        { "+.5", 0.5f, 0.0f }, { "3,5", 3.5f, 0.0f }, { "-0", 0.0f, 0.0f },
        { "+40", 30.0f, 0.0f }, { "-99", -30.0f, 0.0f }, { "999999999999", 30.0f, 0.0f },
        { "", fail, 0 }, { "db", fail, 0 }, { "+", fail, 0 }, { "q3", fail, 0 }, { "3db5", fail, 0 }, { "+-3", fail, 0 },
        { "1e3", fail, 0 }, { "nan", fail, 0 }, { "inf", fail, 0 }, { "-inf", fail, 0 }, { "0000000000003", fail, 0 },
    });
}

TEST (NodeValueParsers, QTexts)
{
    // The q may stand once, in front; "2q" and "qq2" fail. Results are held to 0.1 to 18, so zero
    // and negative numbers give 0.1 instead of failing.
    checkRows ("parseQ", &NodeValueEditor::parseQ, {
        { "2", 2.0f, 0.0f }, { "q2", 2.0f, 0.0f }, { "Q0.7", 0.7f, 0.0001f }, { " q 1,5 ", 1.5f, 0.0f },
        { "q0.05", 0.1f, 0.0f }, { "0", 0.1f, 0.0f }, { "-1", 0.1f, 0.0f }, { "q100", 18.0f, 0.0f },
        { "", fail, 0 }, { "q", fail, 0 }, { "qq2", fail, 0 }, { "2q", fail, 0 }, { "nan", fail, 0 }, { "qinf", fail, 0 },
        { "q1234567890123", fail, 0 },
    });
}

TEST (NodeValueParsers, QuickEntryLines)
{
    // The flags say which kinds of token the line held; a value whose flag is false is expected to
    // be 0.
    struct Row
    {
        juce::String line;
        bool hasFreq, hasGain, hasQ, hasError;
        float freq, gain, q;
    };
    // Tokens are judged one by one: a sign makes a gain, a leading q makes a Q, and other tokens
    // are tried as frequencies. That is why "3" is 3 Hz, clamped to 20, and "3db" is an error here
    // although parseGain takes "5db". A bad token sets hasError without dropping the good ones, as
    // "--3 1k" shows. The last row is 600 characters of valid tokens, and the whole line is
    // refused for its length.
    const Row rows[] = {
        { "1k +3 q2", true, true, true, false, 1000.0f, 3.0f, 2.0f },
        { "a4 -2.5db", true, true, false, false, 440.0f, -2.5f, 0.0f },
        { "1k zz", true, false, false, true, 1000.0f, 0.0f, 0.0f },
        { "", false, false, false, false, 0.0f, 0.0f, 0.0f },
        { "    ", false, false, false, false, 0.0f, 0.0f, 0.0f },
        { "+6", false, true, false, false, 0.0f, 6.0f, 0.0f },
        { "  1k   +3  ", true, true, false, false, 1000.0f, 3.0f, 0.0f },
        // A later token of the same kind wins.
        { "2k 3k", true, false, false, false, 3000.0f, 0.0f, 0.0f },
        { "+3 -4", false, true, false, false, 0.0f, -4.0f, 0.0f },
        { "q1 Q4", false, false, true, false, 0.0f, 0.0f, 4.0f },
        // Sign rules: a sign makes a gain, so a signed frequency is an error, not a frequency.
        { "-1k", false, false, false, true, 0.0f, 0.0f, 0.0f },
        { "3", true, false, false, false, 20.0f, 0.0f, 0.0f },
        { "3db", false, false, false, true, 0.0f, 0.0f, 0.0f },
        // Clamping and errors among good tokens.
        { "q0.05", false, false, true, false, 0.0f, 0.0f, 0.1f },
        { "1k5 +40 q100", true, true, true, false, 1500.0f, 30.0f, 18.0f },
        { "inf +3", false, true, false, true, 0.0f, 3.0f, 0.0f },
        { "nan", false, false, false, true, 0.0f, 0.0f, 0.0f },
        { "+", false, false, false, true, 0.0f, 0.0f, 0.0f },
        // A doubled sign is an error, not a gain of 0 dB.
        { "+-5", false, false, false, true, 0.0f, 0.0f, 0.0f },
        { "--3 1k", true, false, false, true, 1000.0f, 0.0f, 0.0f },
        { "1000000000000", false, false, false, true, 0.0f, 0.0f, 0.0f },
        { repeated ("1k ", 200), false, false, false, true, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& row : rows)
    {
        // Cut to 40 characters so that the 600-character row does not flood the failure output.
        SCOPED_TRACE ("\"" + row.line.substring (0, 40) + "\"");
        const auto r = NodeValueEditor::parseQuickEntry (row.line);
        EXPECT_EQ (r.hasFreq, row.hasFreq);
        EXPECT_EQ (r.hasGain, row.hasGain);
        EXPECT_EQ (r.hasQ, row.hasQ);
        EXPECT_EQ (r.hasError, row.hasError);
        // The values are compared even where their flag is false, so a rejected token that leaves
        // a number behind is caught.
        EXPECT_NEAR (r.freq, row.freq, 0.01f);
        EXPECT_NEAR (r.gain, row.gain, 0.0001f);
        EXPECT_NEAR (r.q, row.q, 0.0001f);
    }
}
