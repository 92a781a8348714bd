# Embeds the editor's two typefaces and the board's four chalk pictures as binary data in the
# shared-code library. The pictures are committed in resources/pictures/ (drawn with the chalk
# kit by bench/pictures/BoardPictureMaker.cpp); their names become Quorvina_01_PNG and so on.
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

set(KELVANE_PICTURE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/resources/pictures)
set(KELVANE_PICTURE_FILES
    ${KELVANE_PICTURE_DIR}/Quorvina_01.PNG
    ${KELVANE_PICTURE_DIR}/aiaigasa.PNG
    ${KELVANE_PICTURE_DIR}/rakugaki.PNG
    ${KELVANE_PICTURE_DIR}/nicchoku.PNG)

juce_add_binary_data(KelvaneResources
    NAMESPACE KelvaneBinaryData
    HEADER_NAME KelvaneBinaryData.h
    SOURCES ${KELVANE_FONT_FILES} ${KELVANE_PICTURE_FILES})

# The binary data ends up inside the VST3 shared object.
set_target_properties(KelvaneResources PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

target_link_libraries(KelvaneEQ PRIVATE KelvaneResources)
