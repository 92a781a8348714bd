#include "ui/chalk/ChalkFonts.h"

#include "ui/chalk/Juce7Compat.h"

#include <KelvaneBinaryData.h>

namespace kelvane::ui
{

juce::Typeface::Ptr sharedHandTypeface;
juce::Typeface::Ptr sharedMonoTypeface;
int fontUserCount = 0;

float chalkFontHeight (float nominalHeight) noexcept
{
    return nominalHeight + juce::jmin (0.15f * nominalHeight, 2.0f);
}

namespace
{
    juce::Font sharedFont (juce::Typeface::Ptr& holder, const char* data, int size, float nominalHeight)
    {
        if (holder == nullptr)
            holder = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

        return compat::fontFromTypeface (holder, chalkFontHeight (nominalHeight));
    }
} // namespace

juce::Font handFont (float nominalHeight)
{
    return sharedFont (sharedHandTypeface, KelvaneBinaryData::KalamBold_ttf,
                       KelvaneBinaryData::KalamBold_ttfSize, nominalHeight);
}

juce::Font monoFont (float nominalHeight)
{
    return sharedFont (sharedMonoTypeface, KelvaneBinaryData::JetBrainsMonoRegular_ttf,
                       KelvaneBinaryData::JetBrainsMonoRegular_ttfSize, nominalHeight);
}

void releaseSharedFonts()
{
    // An unmatched extra call must not drive the count negative: the next editor would then
    // never bring it back to zero and the typefaces would never be released again.
    if (fontUserCount <= 0)
        return;

    if (--fontUserCount == 0)
    {
        sharedHandTypeface = nullptr;
        sharedMonoTypeface = nullptr;
    }
}

} // namespace kelvane::ui
