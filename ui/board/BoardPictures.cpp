#include "ui/board/BoardPictures.h"

#include "KelvaneBinaryData.h"

#include <cstring>

namespace kelvane::ui
{
namespace
{
juce::uint32 crc32 (const juce::uint8* data, size_t size, juce::uint32 crc = 0xffffffffu) noexcept
{
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

juce::uint32 bigEndian32 (const juce::uint8* p) noexcept
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
}

// True when the data is a PNG signature followed by whole chunks with matching checksums, the
// last one IEND. The platform's libpng ends the process on a damaged stream instead of
// reporting an error, so nothing else reaches the decoder.
bool isWholePng (const void* data, size_t size) noexcept
{
    static const juce::uint8 signature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (size < 8 || std::memcmp (bytes, signature, 8) != 0)
        return false;
    size_t pos = 8;
    while (size - pos >= 12)
    {
        const juce::uint32 length = bigEndian32 (bytes + pos);
        if (length > size - pos - 12)
            return false;
        const auto* type = bytes + pos + 4;
        if ((crc32 (type, 4 + (size_t) length) ^ 0xffffffffu) != bigEndian32 (type + 4 + length))
            return false;
        pos += 12 + (size_t) length;
        if (std::memcmp (type, "IEND", 4) == 0)
            return true;
    }
    return false;
}
} // namespace

juce::Image BoardPictures::decode (const void* data, size_t size)
{
    if (data == nullptr || ! isWholePng (data, size))
        return {};
    juce::MemoryInputStream in (data, size, false);
    juce::PNGImageFormat png;
    auto image = png.decodeImage (in);
    if (! image.isValid())
        return {};
    if (image.getWidth() > keptSize || image.getHeight() > keptSize)
    {
        const double s = (double) keptSize / (double) juce::jmax (image.getWidth(), image.getHeight());
        image = image.rescaled (juce::jmax (1, juce::roundToInt (image.getWidth() * s)),
                                juce::jmax (1, juce::roundToInt (image.getHeight() * s)),
                                juce::Graphics::highResamplingQuality);
    }
    return image;
}

const BoardPictures& BoardPictures::get()
{
    // Decoded on first use (message thread) and kept for the life of the process.
    static const BoardPictures pictures = []
    {
        BoardPictures p;
        p.wordmark = decode (KelvaneBinaryData::Quorvina_01_PNG, (size_t) KelvaneBinaryData::Quorvina_01_PNGSize);
        p.umbrella = decode (KelvaneBinaryData::aiaigasa_PNG, (size_t) KelvaneBinaryData::aiaigasa_PNGSize);
        p.face = decode (KelvaneBinaryData::rakugaki_PNG, (size_t) KelvaneBinaryData::rakugaki_PNGSize);
        p.dutySign = decode (KelvaneBinaryData::nicchoku_PNG, (size_t) KelvaneBinaryData::nicchoku_PNGSize);
        return p;
    }();
    return pictures;
}
} // namespace kelvane::ui
