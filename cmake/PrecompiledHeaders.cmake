# The framework's headers take several seconds to parse, most of the compile time of a source
# file of ours (and under a sanitizer there are three build trees of them). Every target of the
# project's own code parses them once, into a precompiled header that its sources start from.
# The framework's module sources are left out: they include the module headers themselves, after
# settings of their own.

set(KELVANE_PRECOMPILED_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_gui_basics/juce_gui_basics.h>
    <juce_dsp/juce_dsp.h>
    <algorithm>
    <atomic>
    <cmath>
    <functional>
    <limits>
    <memory>
    <vector>)

# kelvane_precompile_headers(<target> [more headers...]): the framework's headers, and those
# given (GoogleTest's for the tests), precompiled for the target's sources.
function(kelvane_precompile_headers target)
    target_precompile_headers(${target} PRIVATE ${KELVANE_PRECOMPILED_HEADERS} ${ARGN})
endfunction()
