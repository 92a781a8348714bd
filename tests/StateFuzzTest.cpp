/*
 * Drives the state loader and the doodle decoder with sound data that was damaged and with random
 * bytes. For states, richState makes the seeds, mutate and randomBlock make the blocks, and
 * loadAndCheck loads them into one long-lived processor, handing the live state's text on from
 * load to load. doodleVersion is the sign that tells an applied load from a refused one. For
 * doodle texts, the decoder's limits are checked, and what it accepts is encoded and decoded
 * again. Both tests count accepted inputs, so damage too heavy to let enough through fails them.
 */
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "processor/DoodleText.h"

#include <cmath>

using namespace state_test;

// Feeds thousands of damaged states and texts to the loaders with a fixed seed. Whatever
// arrives, a load either applies a sound state or leaves the current one as it was, and
// nothing non-finite or out of range reaches a parameter, a processor member or the tree.
namespace
{
// Up to five strokes of up to nineteen points, and either count may be zero. x runs from -0.2 to
// 1.2, so some points lie outside the 0 to 1 that decoded points must keep. The braces fix the
// order of the two draws, which keeps a seed repeatable.
std::vector<DoodleStroke> randomStrokes (juce::Random& random)
{
    std::vector<DoodleStroke> strokes ((size_t) random.nextInt (6));
    for (auto& s : strokes)
    {
        s.seed = random.nextInt();
        s.points.resize ((size_t) random.nextInt (20));
        for (auto& pt : s.points)
            pt = { random.nextFloat() * 1.4f - 0.2f, random.nextFloat() };
    }
    return strokes;
}

// Channel and delta gain are drawn inside the ranges that expectSoundProcessor demands, 0 to 2 and
// -12 to 12 dB. The 40 parameter draws may hit the same one twice.
juce::MemoryBlock richState (juce::Random& random)
{
    QuorvinaQAudioProcessor source;
    for (int i = 0; i < 40; ++i)
    {
        auto* param = source.getParameters()[random.nextInt (source.getParameters().size())];
        param->setValueNotifyingHost (random.nextFloat());
    }
    source.analyzerChannel = random.nextInt (3);
    source.deltaGainDb = random.nextFloat() * 24.0f - 12.0f;
    source.apvts.state.setProperty ("uiScale", 1.1, nullptr);
    source.apvts.state.setProperty ("dbView", 12.0, nullptr);
    source.apvts.state.setProperty ("b5_memo", "memo & <text>", nullptr);
    source.setDoodleData (encodeDoodles (randomStrokes (random)));
    return saveState (source);
}

// Numbers that overflow or are not finite, pieces of markup that break the structure, names the
// state uses and broken UTF-8.
const char* const splices[] = {
    "nan", "inf", "-inf", "1e999", "-1e300", "99999999999", "-2147483648", "\"", "'", "<", ">", "/>",
    "<a>", "</Parameters>", "&", "&#x", "&#1234567890;", "&amp;", "<!--", "]]>", "<![CDATA[", "<!DOCTYPE x>",
    "FreeDraw", "PARAM", "value", "id", "=", " ", "\xc3", "\xff", "\xf4\x8f", "FD1", "g_autogain", "stateVersion",
};

// Applies one to four edits to a copy, so a later edit hits an already damaged block. An edit
// inside the text that changes its length leaves the header's count stale; the attribute edit
// instead builds a new block with a matching count.
juce::MemoryBlock mutate (const juce::MemoryBlock& original, juce::Random& random)
{
    juce::MemoryBlock b (original);
    const int edits = 1 + random.nextInt (4);
    for (int e = 0; e < edits; ++e)
    {
        const auto size = (int) b.getSize();
        // The size is read anew for each edit, since a cut may have emptied the block. Inserting
        // is the kind that works on an empty block, so it is forced then.
        const int kind = size > 0 ? random.nextInt (7) : 4;
        // Most edits land in the XML text, after the 8-byte header.
        const int at = size > 9 ? 8 + random.nextInt (size - 8) : 0;
        switch (kind)
        {
            case 0: b[(size_t) at] = (char) random.nextInt (256); break;
            case 1: b[(size_t) at] ^= (char) (1 << random.nextInt (8)); break;
            case 2: b.setSize ((size_t) random.nextInt (size + 1)); break;
            // A section that reaches past the end cuts the block off at this position.
            case 3: b.removeSection ((size_t) at, (size_t) random.nextInt (64)); break;
            case 4:
            {
                const char* s = splices[random.nextInt ((int) std::size (splices))];
                b.insert (s, std::strlen (s), (size_t) at);
                break;
            }
            // Hits the header; jmin keeps the index inside a block shorter than 8 bytes.
            case 5: b[(size_t) random.nextInt (juce::jmax (1, juce::jmin (8, size)))] = (char) random.nextInt (256); break;
            default:
            {
                // Replace the text of one attribute value with a splice.
                juce::MemoryBlock padded (b);
                // A lead byte at the end of the text can make the UTF-8 decoder step past it, and
                // the zeros give it bytes to land on.
                padded.append ("\0\0\0\0", 4);
                auto text = juce::String::fromUTF8 (static_cast<const char*> (padded.getData()) + juce::jmin (8, size),
                                                    juce::jmax (0, size - 9));
                // The quote found may also be a closing one, and then the splice replaces what
                // stands between two values. Without a second quote end is -1 and nothing changes.
                const int quote = text.indexOfChar (random.nextInt (juce::jmax (1, text.length())), '"');
                const int end = quote >= 0 ? text.indexOfChar (quote + 1, '"') : -1;
                if (end > quote)
                {
                    text = text.replaceSection (quote + 1, end - quote - 1, splices[random.nextInt ((int) std::size (splices))]);
                    b = blockFromText (text);
                }
                break;
            }
        }
    }
    return b;
}

juce::MemoryBlock randomBlock (juce::Random& random)
{
    juce::MemoryBlock b ((size_t) random.nextInt (300));
    for (size_t i = 0; i < b.getSize(); ++i)
        b[i] = (char) random.nextInt (256);
    if (b.getSize() >= 8 && random.nextBool())
    {
        // A valid header in front of random bytes gets past the first test.
        const juce::uint32 magic = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
        // Only the marker is made right; the length field stays random.
        std::memcpy (b.getData(), &magic, 4);
    }
    return b;
}

// ASSERT leaves only this function, so the test itself must look at HasFailure. The range checks
// also catch a NaN, since its comparisons are false.
void expectSoundProcessor (QuorvinaQAudioProcessor& p, const juce::ValueTree& state, const char* what, int iteration)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const float normalised = ranged->getValue();
        const float raw = p.apvts.getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        ASSERT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << what << " " << iteration << " " << ranged->getParameterID();
        ASSERT_TRUE (raw >= range.start && raw <= range.end) << what << " " << iteration << " " << ranged->getParameterID();
    }

    const float delta = p.deltaGainDb.load();
    ASSERT_TRUE (delta >= -12.0f && delta <= 12.0f) << what << " " << iteration;
    ASSERT_TRUE (p.analyzerChannel.load() >= 0 && p.analyzerChannel.load() <= 2) << what << " " << iteration;
    ASSERT_TRUE (p.currentPresetIndex >= -1 && p.currentPresetIndex < (int) p.factoryPresets.size()) << what << " " << iteration;

    const auto doodle = p.getDoodleData();
    // Stored doodle text must be empty or yield at least one stroke, so text that decodes to
    // nothing may not be kept.
    ASSERT_TRUE (doodle.isEmpty() || ! decodeDoodles (doodle).empty()) << what << " " << iteration;

    ASSERT_EQ (state.getType().toString(), "Parameters") << what << " " << iteration;
    ASSERT_FALSE (state.getChildWithName ("FreeDraw").isValid()) << what << " " << iteration;
    for (const char* name : { "deltaGainDb", "analyzerChan", "currentPresetIndex", "uiScale", "dbView" })
        if (state.hasProperty (name))
        {
            ASSERT_TRUE (std::isfinite ((double) state.getProperty (name))) << what << " " << iteration << " " << name;
        }
    // Children whose id belongs to no parameter are passed over, so their values are not checked.
    for (const auto& child : state)
        if (child.hasType ("PARAM") && p.apvts.getParameter (child.getProperty ("id").toString()) != nullptr)
        {
            ASSERT_TRUE (std::isfinite ((double) child.getProperty ("value"))) << what << " " << iteration;
        }
}

// Loads a block and checks the outcome: a load that was refused left the state as it was.
// Takes the live state's text from before the load and gives the one after it.
juce::String loadAndCheck (QuorvinaQAudioProcessor& p, const juce::String& before, const juce::MemoryBlock& block,
                           const char* what, int iteration)
{
    const auto doodleBefore = p.getDoodleData();
    const int versionBefore = p.doodleVersion.load();

    p.setStateInformation (block.getData(), (int) block.getSize());

    const auto state = p.apvts.copyState();
    const auto after = state.toXmlString (juce::XmlElement::TextFormat().singleLine());
    // An unchanged doodleVersion counts as a refusal, so a load that applies something without
    // changing it fails here. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    if (p.doodleVersion.load() == versionBefore)
    {
        EXPECT_EQ (after, before) << what << " " << iteration << ": refused, yet the state changed";
        EXPECT_EQ (p.getDoodleData(), doodleBefore) << what << " " << iteration;
    }
    expectSoundProcessor (p, state, what, iteration);
    return after;
}
} // namespace

TEST (StateFuzz, DamagedStatesLoadSoundlyOrNotAtAll)
{
    // The fixed seed makes a failing iteration repeatable, but adding or moving a draw changes the
    // inputs that follow it.
    juce::Random random (20240611);
    QuorvinaQAudioProcessor p;
    std::vector<juce::MemoryBlock> seeds;
    for (int i = 0; i < 4; ++i)
        seeds.push_back (richState (random));

    int applied = 0;
    auto live = liveStateText (p);
    for (int i = 0; i < 4000; ++i)
    {
        const int versionBefore = p.doodleVersion.load();
        // The text returned becomes the next call's before, so a refused load is held against
        // whatever the last applied one left.
        live = loadAndCheck (p, live, mutate (seeds[(size_t) random.nextInt ((int) seeds.size())], random), "mutated", i);
        applied += p.doodleVersion.load() != versionBefore ? 1 : 0;
        if (HasFailure())
            return;
    }
    // The mutations must reach the loader's later stages, not only its first test.
    EXPECT_GT (applied, 200);

    for (int i = 0; i < 4000; ++i)
    {
        live = loadAndCheck (p, live, randomBlock (random), "random", i);
        if (HasFailure())
            return;
    }

    // A sound state still loads after all that.
    loadAndCheck (p, live, seeds[0], "seed", 0);
    // The saved bytes must equal the seed exactly, so nothing from the 8000 loads before may
    // linger in the state.
    EXPECT_EQ (saveState (p), seeds[0]);
}

TEST (StateFuzz, DamagedDoodleTextsDecodeWithinTheLimitsOrToNothing)
{
    juce::Random random (99);
    const juce::String base64Alphabet ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
    int nonEmpty = 0;

    for (int i = 0; i < 20000; ++i)
    {
        juce::String text;
        // Every fourth text is built from raw 32-bit words; the others are a sound encoding with
        // one to three edits.
        if (i % 4 == 3)
        {
            // A stream of random words, counts near the limits more often than chance would give.
            juce::MemoryOutputStream m;
            const int words = random.nextInt (40);
            for (int w = 0; w < words; ++w)
            {
                const int pick = random.nextInt (4);
                // pick 1 gives 0 to 3, pick 2 gives 2047 to 2049 on both sides of the 2048 points
                // a stroke may have, and the last choice, 0 to 599, straddles the limit of 512
                // strokes.
                m.writeInt (pick == 0 ? random.nextInt() : pick == 1 ? random.nextInt (4) : pick == 2 ? 2048 + random.nextInt (3) - 1 : random.nextInt (600));
            }
            text = "FD1" + juce::Base64::toBase64 (m.getData(), m.getDataSize());
        }
        else
        {
            text = encodeDoodles (randomStrokes (random));
            const int edits = 1 + random.nextInt (3);
            for (int e = 0; e < edits; ++e)
            {
                // The position may equal the length, and then a replacement or insertion appends.
                const int at = random.nextInt (text.length() + 1);
                switch (random.nextInt (4))
                {
                    case 0: text = text.replaceSection (at, 1, juce::String::charToString (base64Alphabet[random.nextInt (base64Alphabet.length())])); break;
                    case 1: text = text.substring (0, at); break;
                    case 2: text = text.replaceSection (at, 0, juce::String::charToString ((juce::juce_wchar) (1 + random.nextInt (300)))); break;
                    // Four Base64 characters carry three bytes, so the length keeps its remainder
                    // by four while the data behind moves on by three bytes.
                    default: text = text.replaceSection (at, 0, "AAAA"); break;
                }
            }
        }

        const auto strokes = decodeDoodles (text);
        ASSERT_LE (strokes.size(), 512u) << i;
        size_t total = 0;
        for (const auto& s : strokes)
        {
            ASSERT_LE (s.points.size(), 2048u) << i;
            total += s.points.size();
            for (const auto& pt : s.points)
                ASSERT_TRUE (pt.x >= 0.0f && pt.x <= 1.0f && pt.y >= 0.0f && pt.y <= 1.0f) << i;
        }
        // 512 strokes of 2048 points would be over a million points, so the total has a limit of
        // its own.
        ASSERT_LE (total, 20000u) << i;

        // What decodes re-encodes to a text that decodes to the same strokes.
        if (! strokes.empty())
        {
            ++nonEmpty;
            // The comparison starts from decoded strokes, not from the random ones, so whatever
            // the first encoding changed does not matter and exact equality can be asked for.
            const auto again = decodeDoodles (encodeDoodles (strokes));
            ASSERT_EQ (again.size(), strokes.size()) << i;
            for (size_t s = 0; s < strokes.size(); ++s)
            {
                ASSERT_EQ (again[s].seed, strokes[s].seed) << i;
                ASSERT_EQ (again[s].points, strokes[s].points) << i;
            }
        }
    }
    // More than 5 percent must survive, or the limit checks above would run almost entirely over
    // empty results.
    EXPECT_GT (nonEmpty, 1000);
}
