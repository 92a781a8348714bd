#include "processor/StateBlockReader.h"

#include <cstring>
#include <vector>

namespace
{
using Pointer = juce::String::CharPointerType;

// The characters the framework's XML parser takes in tag and attribute names.
bool isNameChar (juce::juce_wchar c) noexcept
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

// Moves p past the next occurrence of the terminator; false when there is none.
bool skipPast (Pointer& p, const char* terminator) noexcept
{
    const int index = p.indexOf (juce::CharPointer_ASCII (terminator));
    if (index < 0)
        return false;
    p += index + (int) std::strlen (terminator);
    return true;
}

bool startsWith (Pointer p, const char* prefix) noexcept
{
    return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (prefix), (int) std::strlen (prefix)) == 0;
}

// A character reference as the framework writes them: "&name;", "&#123;" or "&#x7b;". The
// parser's own handling of other forms is fragile (an unterminated "&#x" at the end of the text
// steps past its terminator, an unknown entity may be re-parsed as elements), so nothing else
// is let through.
bool skipEntity (Pointer& p) noexcept
{
    enum class Kind { name, decimal, hex };
    auto kind = Kind::name;
    int maxChars = 16;

    ++p;   // '&'
    if (*p == '#')
    {
        ++p;
        kind = Kind::decimal;
        maxChars = 7;
        if (*p == 'x' || *p == 'X')
        {
            ++p;
            kind = Kind::hex;
            maxChars = 6;
        }
    }

    const auto accepts = [kind] (juce::juce_wchar c)
    {
        const bool digit = c >= '0' && c <= '9';
        switch (kind)
        {
            case Kind::decimal: return digit;
            case Kind::hex:     return juce::CharacterFunctions::getHexDigitValue (c) >= 0;
            case Kind::name:    break;
        }
        return digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };

    int count = 0;
    while (count < maxChars && accepts (*p))
    {
        ++p;
        ++count;
    }
    if (count == 0 || *p != ';')
        return false;
    ++p;
    return true;
}

// Steps over one character of text or attribute value, a whole entity reference at once;
// false for a reference the reader does not accept.
bool skipTextCharacter (Pointer& p) noexcept
{
    if (*p == '&')
        return skipEntity (p);
    ++p;
    return true;
}

juce::String readName (Pointer& p)
{
    const auto start = p;
    while (! p.isEmpty() && isNameChar (*p))
        ++p;
    return juce::String (start, p);
}
} // namespace

bool isPlainXmlWithinDepth (const juce::String& text, int maxDepth)
{
    auto p = text.getCharPointer();
    p = p.findEndOfWhitespace();
    if (startsWith (p, "<?xml") && ! skipPast (p, "?>"))
        return false;

    std::vector<juce::String> open;
    bool sawRoot = false;

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            // Text outside the root element is whitespace only.
            if (open.empty() && ! p.isWhitespace())
                return false;
            if (! skipTextCharacter (p))
                return false;
            continue;
        }

        if (startsWith (p, "<!--"))
        {
            p += 4;
            if (! skipPast (p, "-->"))
                return false;
        }
        else if (startsWith (p, "<![CDATA["))
        {
            if (open.empty() || ! skipPast (p, "]]>"))
                return false;
        }
        else if (startsWith (p, "<?"))
        {
            if (! skipPast (p, "?>"))
                return false;
        }
        else if (startsWith (p, "</"))
        {
            p += 2;
            const auto name = readName (p);
            p = p.findEndOfWhitespace();
            if (open.empty() || *p != '>' || name != open.back())
                return false;
            ++p;
            open.pop_back();
        }
        else
        {
            // A start tag: a name, quoted attributes, then "/>" or ">". Anything else,
            // a DOCTYPE included, is not a state this plug-in or the framework writes.
            ++p;
            if (open.empty() && sawRoot)
                return false;
            const auto name = readName (p);
            if (name.isEmpty())
                return false;

            for (;;)
            {
                p = p.findEndOfWhitespace();
                if (*p == '/' && p[1] == '>')
                {
                    p += 2;
                    break;
                }
                if (*p == '>')
                {
                    ++p;
                    if ((int) open.size() >= maxDepth)
                        return false;
                    open.push_back (name);
                    break;
                }
                if (readName (p).isEmpty())
                    return false;
                p = p.findEndOfWhitespace();
                if (*p != '=')
                    return false;
                ++p;
                p = p.findEndOfWhitespace();
                const auto quote = *p;
                if (quote != '"' && quote != '\'')
                    return false;
                ++p;
                while (! p.isEmpty() && *p != quote)
                {
                    if (*p == '<')
                        return false;
                    if (! skipTextCharacter (p))
                        return false;
                }
                if (p.isEmpty())
                    return false;
                ++p;
            }
            sawRoot = true;
        }
    }
    return sawRoot && open.empty();
}

std::unique_ptr<juce::XmlElement> readStateBlockXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;   // "VC2!", little-endian
    constexpr int headerSize = 8;

    // The size the host passes is the only bound on the buffer, and a damaged session can make
    // it wrong; a block is taken only when it is exactly as long as its own framing says (header,
    // text, one NUL), so that a wrong size and a wrong length must agree before anything past the
    // header is read.
    if (data == nullptr || sizeInBytes < headerSize + 2 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto declaredLength = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0 || declaredLength != (juce::int64) sizeInBytes - headerSize - 1)
        return {};
    const auto length = (int) declaredLength;
    const auto* text = static_cast<const char*> (data) + headerSize;
    if (text[length] != 0)
        return {};

    // The copy with zero padding keeps the UTF-8 decoder inside it even when the text ends in
    // the lead byte of a multi-byte sequence.
    juce::MemoryBlock padded (text, (size_t) length);
    padded.append ("\0\0\0\0", 4);
    const auto xmlText = juce::String::fromUTF8 (static_cast<const char*> (padded.getData()), length);

    if (! isPlainXmlWithinDepth (xmlText, maxStateXmlDepth))
        return {};
    return juce::parseXML (xmlText);
}
