# Sanitizer configurations share the sources and differ only in flags, each in its own build tree.
# They build at -O1 (after the configuration's own level, so it wins): instrumented code compiles
# several times slower at -O3 (the framework's GUI module alone took over eight minutes), and the
# sanitizers need no more.
if(NOT KELVANE_SANITIZE STREQUAL "")
    add_compile_options(-O1)
endif()
if(KELVANE_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(KELVANE_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT KELVANE_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KELVANE_SANITIZE must be empty, 'address' or 'thread'")
endif()
