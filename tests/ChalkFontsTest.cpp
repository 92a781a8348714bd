#include "ui/chalk/ChalkFonts.h"

#include <gtest/gtest.h>

namespace
{
using namespace kelvane::ui;

// Each test starts and ends with no editor holding the fonts.
class ChalkFonts : public ::testing::Test
{
protected:
    void SetUp() override    { resetSharedFonts(); }
    void TearDown() override { resetSharedFonts(); }

    static void resetSharedFonts()
    {
        fontUserCount = 0;
        sharedHandTypeface = nullptr;
        sharedMonoTypeface = nullptr;
    }
};

TEST_F (ChalkFonts, HeightRuleAddsFifteenPercentUpToTwo)
{
    const struct { float nominal, height; } table[] = {
        { 10.0f, 11.5f }, { 12.0f, 13.8f }, { 13.0f, 14.95f }, { 14.0f, 16.0f },
        { 14.5f, 16.5f }, { 15.0f, 17.0f }, { 40.0f, 42.0f },
    };

    for (const auto& row : table)
    {
        EXPECT_FLOAT_EQ (handFont (row.nominal).getHeight(), row.height) << "hand " << row.nominal;
        EXPECT_FLOAT_EQ (monoFont (row.nominal).getHeight(), row.height) << "mono " << row.nominal;
    }
}

TEST_F (ChalkFonts, FontsUseTheEmbeddedFaces)
{
    const auto hand = handFont (14.0f);
    const auto mono = monoFont (14.0f);

    ASSERT_NE (sharedHandTypeface, nullptr);
    ASSERT_NE (sharedMonoTypeface, nullptr);
    EXPECT_EQ (hand.getTypefacePtr(), sharedHandTypeface);
    EXPECT_EQ (mono.getTypefacePtr(), sharedMonoTypeface);
    EXPECT_EQ (sharedHandTypeface->getName(), "Kalam");
    EXPECT_EQ (sharedMonoTypeface->getName(), "JetBrains Mono");

    // Monospaced: every digit as wide as the others; the hand face is not.
    EXPECT_FLOAT_EQ (mono.getStringWidthFloat ("1111"), mono.getStringWidthFloat ("8888"));
    EXPECT_NE (hand.getStringWidthFloat ("iiii"), hand.getStringWidthFloat ("WWWW"));
}

TEST_F (ChalkFonts, EmbeddedFacesHaveGlyphsForTheEditorsTexts)
{
    // A character the face lacks is drawn as the face's missing-glyph shape, which is what a
    // private-use character gets.
    auto outlineOf = [] (juce::Typeface& face, juce::juce_wchar c)
    {
        juce::Path p;
        face.getOutlineForGlyph ((int) c, p);
        return p.toString();
    };

    handFont (14.0f);
    monoFont (14.0f);

    const juce::juce_wchar needed[] = { 0x00b7 /* middle dot */, 0x2026 /* ellipsis */, 0x00b1 /* plus-minus */,
                                        0x203a /* single right angle quote */, 0x221e /* infinity */,
                                        'A', 'z', '0', '9', '+', '-', '.', '%' };

    for (auto* face : { sharedHandTypeface.get(), sharedMonoTypeface.get() })
    {
        const auto missing = outlineOf (*face, 0xe000);

        for (auto c : needed)
        {
            const auto outline = outlineOf (*face, c);
            EXPECT_FALSE (outline.isEmpty()) << face->getName() << " U+" << juce::String::toHexString ((int) c);
            EXPECT_NE (outline, missing) << face->getName() << " U+" << juce::String::toHexString ((int) c);
        }
    }
}

TEST_F (ChalkFonts, LastEditorReleasesTheTypefacesAndTheNextCreatesThemAnew)
{
    ++fontUserCount; // first editor
    handFont (14.0f);
    monoFont (14.0f);
    const juce::Typeface::Ptr firstHand = sharedHandTypeface;
    const juce::Typeface::Ptr firstMono = sharedMonoTypeface;

    ++fontUserCount; // second editor
    EXPECT_EQ (handFont (12.0f).getTypefacePtr(), firstHand);

    releaseSharedFonts(); // second closes: the first still uses them
    EXPECT_EQ (fontUserCount, 1);
    EXPECT_EQ (sharedHandTypeface, firstHand);
    EXPECT_EQ (sharedMonoTypeface, firstMono);

    releaseSharedFonts(); // the last closes
    EXPECT_EQ (fontUserCount, 0);
    EXPECT_EQ (sharedHandTypeface, nullptr);
    EXPECT_EQ (sharedMonoTypeface, nullptr);

    ++fontUserCount; // a new editor
    const auto hand = handFont (14.0f);
    ASSERT_NE (sharedHandTypeface, nullptr);
    EXPECT_NE (sharedHandTypeface, firstHand); // a fresh typeface, the old one still alive here
    EXPECT_EQ (hand.getTypefacePtr(), sharedHandTypeface);
}

TEST_F (ChalkFonts, UnmatchedReleaseDoesNotDriveTheCountNegative)
{
    releaseSharedFonts(); // no editor open
    EXPECT_EQ (fontUserCount, 0);

    ++fontUserCount;
    handFont (14.0f);
    releaseSharedFonts();
    EXPECT_EQ (fontUserCount, 0);
    EXPECT_EQ (sharedHandTypeface, nullptr); // released as the last editor closed
}

TEST_F (ChalkFonts, FontsOutliveTheReleaseOfTheirHolders)
{
    ++fontUserCount;
    const auto hand = handFont (20.0f);
    releaseSharedFonts();
    ASSERT_EQ (sharedHandTypeface, nullptr);

    // The font still holds its typeface and can still measure and draw.
    EXPECT_GT (hand.getStringWidthFloat ("chalk"), 10.0f);
    EXPECT_EQ (hand.getTypefacePtr()->getName(), "Kalam");
}

} // namespace
