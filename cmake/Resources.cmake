# Embeds the editor's two typefaces as binary data in the shared-code library.
# The TrueType files are not committed: scripts/fetch-fonts.sh (run by scripts/setup.sh) puts
# them into resources/fonts/.
set(KELVANE_FONT_DIR ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts)
set(KELVANE_FONT_FILES
    ${KELVANE_FONT_DIR}/Kalam-Bold.ttf
    ${KELVANE_FONT_DIR}/JetBrainsMono-Regular.ttf)

foreach(font_file IN LISTS KELVANE_FONT_FILES)
    if(NOT EXISTS ${font_file})
        message(FATAL_ERROR
            "Missing font ${font_file}.\n"
            "Run scripts/setup.sh (or scripts/fetch-fonts.sh alone) to fetch the embedded fonts.")
    endif()
endforeach()

juce_add_binary_data(KelvaneResources
    NAMESPACE KelvaneBinaryData
    HEADER_NAME KelvaneBinaryData.h
    SOURCES ${KELVANE_FONT_FILES})

# The binary data ends up inside the VST3 shared object.
set_target_properties(KelvaneResources PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

target_link_libraries(KelvaneEQ PRIVATE KelvaneResources)
