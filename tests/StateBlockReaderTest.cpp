/*
 * Checks the reader that turns a saved state block into XML, and the shape check for XML text. One
 * test compares the reader's result with the framework's own parse of the same block, and a table
 * runs accepted and refused texts through the shape check. The others build blocks by hand, as a
 * little-endian marker and text length, the text and a NUL, and then bend the lengths, the NUL or
 * the end of the text. Those buffers are allocated at exactly the block's size, so a read past the
 * end leaves the allocation.
 */
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "processor/StateBlockReader.h"

using namespace state_test;

TEST (StateBlockReader, AcceptsWhatTheFrameworkWrites)
{
    QuorvinaQAudioProcessor p;
    // The memo mixes markup characters, both kinds of quote, a three-byte character, a tab and a
    // control character, so the block holds whatever escapes the framework writes for them.
    p.apvts.state.setProperty ("b1_memo", juce::String::fromUTF8 ("<tag> & \"quotes\" 'single' \xe2\x82\xac \t\x01 end"), nullptr);
    p.setDoodleData ("FD1AAAAAA==");
    const auto block = saveState (p);

    auto xml = readStateBlockXml (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    auto reference = xmlOf (block);
    EXPECT_TRUE (xml->isEquivalentTo (reference.get(), false));
}

TEST (StateBlockReader, ShapeCheckTable)
{
    juce::String deep33, deep32;
    // 33 nested elements go one past the limit and 32 just reach it. The 32 also carry attributes,
    // which must not count as levels.
    for (int i = 0; i < 33; ++i)
        deep33 << "<a>";
    for (int i = 0; i < 33; ++i)
        deep33 << "</a>";
    for (int i = 0; i < 32; ++i)
        deep32 << "<a x='1'>";
    for (int i = 0; i < 32; ++i)
        deep32 << "</a>";

    struct Row { const char* name; juce::String text; bool accepted; };
    const Row rows[] = {
        { "self-closing root", "<Parameters/>", true },
        { "header, comment and whitespace", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved -->\n<P a=\"1\" b='2'>\n <C/> text &amp; &#60; &#x3c; <![CDATA[<x>]]></P>\n", true },
        { "32 levels", deep32, true },
        { "33 levels", deep33, false },
        { "DOCTYPE", "<!DOCTYPE P><P/>", false },
        { "unclosed root", "<P><C/>", false },
        { "mismatched close", "<P><C></P></C>", false },
        { "stray close", "</P>", false },
        { "text outside the root", "x<P/>", false },
        { "second root", "<P/><Q/>", false },
        { "unquoted attribute", "<P a=1/>", false },
        { "attribute without value", "<P a/>", false },
        { "'<' in an attribute", "<P a=\"<\"/>", false },
        { "unterminated attribute", "<P a=\"1/>", false },
        { "unterminated comment", "<P/><!-- ", false },
        { "unterminated CDATA", "<P><![CDATA[ x</P>", false },
        { "unterminated hex reference", "<P>&#x", false },
        { "reference without semicolon", "<P>&amp</P>", false },
        { "entity name with markup", "<P>&<a><a>;</P>", false },
        { "overlong hex reference", "<P>&#x1234567;</P>", false },
        { "empty", "", false },
        { "tag name missing", "< />", false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (isPlainXmlWithinDepth (row.text, maxStateXmlDepth), row.accepted) << row.name;
}

namespace
{
// A block in a heap buffer of exactly its own size, so the address sanitizer sees any read past it.
struct ExactBlock
{
    // lengthDelta alters only the length written into the header, not the allocation: for the
    // 19-byte text with a NUL, size is 8 + 19 + 1 = 28 whatever the delta.
    ExactBlock (const juce::String& text, juce::int64 lengthDelta, bool withNul, int extraBytes)
        : size (8 + (int) text.getNumBytesAsUTF8() + (withNul ? 1 : 0) + extraBytes),
          bytes (std::make_unique<char[]> ((size_t) size))
    {
        const auto textBytes = (int) text.getNumBytesAsUTF8();
        // The length is summed in 64 bits and then cut to 32: 19 + 0x7ffffff0 gives 0x80000003,
        // which is negative when read as a signed int.
        const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                         juce::ByteOrder::swapIfBigEndian ((juce::uint32) (textBytes + lengthDelta)) };
        std::memcpy (bytes.get(), header, 8);
        std::memcpy (bytes.get() + 8, text.toRawUTF8(), (size_t) textBytes);
        // Extra bytes are spaces, which XML permits after the root, so they give the parser itself
        // no ground for refusal.
        for (int i = 8 + textBytes; i < size; ++i)
            bytes[(size_t) i] = withNul && i == 8 + textBytes ? 0 : ' ';
    }

    // Must stay declared before bytes: members are initialised in declaration order, and the
    // allocation uses size.
    int size;
    std::unique_ptr<char[]> bytes;
};
} // namespace

TEST (StateBlockReader, TakesOnlyBlocksExactlyAsLongAsTheirFraming)
{
    const juce::String text ("<Parameters a=\"x\"/>");
    struct Row { const char* name; juce::int64 lengthDelta; bool withNul; int extraBytes; int sizeDelta; bool accepted; };
    const Row rows[] = {
        { "exact",                           0,          true,  0, 0,  true },
        { "one byte more than the framing",  0,          true,  1, 0,  false },
        { "size one short",                  0,          true,  0, -1, false },
        { "length one more",                 1,          true,  0, 0,  false },
        { "length one less",                 -1,         true,  0, 0,  false },
        { "no NUL after the text",           -1,         false, 1, 0,  false },
        { "length 1 MB past the block",      1 << 20,    true,  0, 0,  false },
        { "length near 2 GB",                0x7ffffff0, true,  0, 0,  false },
        { "length above 2 GB",               0xc0000000, true,  0, 0,  false },
    };

    for (const auto& row : rows)
    {
        ExactBlock block (text, row.lengthDelta, row.withNul, row.extraBytes);
        // sizeDelta changes only the size handed to the reader; the buffer keeps its full length.
        auto xml = readStateBlockXml (block.bytes.get(), block.size + row.sizeDelta);
        EXPECT_EQ (xml != nullptr, row.accepted) << row.name;
    }
}

TEST (StateBlockReader, LeadByteAtTheEndOfTheTextIsNotReadPast)
{
    // The text ends in the lead byte of a 4-byte sequence, and only its NUL follows before the end
    // of the buffer; under the address sanitizer a read past the buffer would be reported.
    const juce::String text ("<Parameters a=\"x\"/>");
    const auto textBytes = text.getNumBytesAsUTF8();
    // 8 + 19 + 2 = 29 bytes for the header, the text, the lead byte and the NUL. The header gives
    // a length of 20, so the framing adds up and the text alone is at fault.
    const size_t size = 8 + textBytes + 2;
    auto bytes = std::make_unique<char[]> (size);
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                     juce::ByteOrder::swapIfBigEndian ((juce::uint32) (textBytes + 1)) };
    std::memcpy (bytes.get(), header, 8);
    std::memcpy (bytes.get() + 8, text.toRawUTF8(), textBytes);
    bytes[size - 2] = (char) 0xF4;
    bytes[size - 1] = 0;

    auto xml = readStateBlockXml (bytes.get(), (int) size);
    // Text after the root element is not whitespace: refused, and nothing was read past the end.
    EXPECT_EQ (xml, nullptr);
}
