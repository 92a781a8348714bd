#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reads the XML of a state block in the framework's binary wrapper (the magic "VC2!", a 32-bit
// little-endian length, the UTF-8 text, one NUL): the blocks AudioProcessor::copyXmlToBinary writes,
// with three guards for blocks that come from outside:
// - the size must be exactly what the framing says (8 + length + 1, the last byte a NUL), checked
//   before any of the text is read, so a damaged size or length cannot send the copy past the end;
// - the text is copied with zero padding before decoding, so a multi-byte UTF-8 lead byte at the
//   very end of the host's buffer cannot make the decoder read past it;
// - the text must be plain, well-formed XML (elements, attributes, text, comments, CDATA; no
//   DOCTYPE) nested at most maxStateXmlDepth deep, because the framework's parser and
//   ValueTree::fromXml recurse once per level and a deeply nested text would overflow the stack.
// Null for anything else.
std::unique_ptr<juce::XmlElement> readStateBlockXml (const void* data, int sizeInBytes);

// The state tree nests two levels (the root and its "PARAM" children); this leaves ample room.
constexpr int maxStateXmlDepth = 32;

// True when the text is plain, well-formed XML nested at most maxDepth deep (see above).
bool isPlainXmlWithinDepth (const juce::String& text, int maxDepth);
