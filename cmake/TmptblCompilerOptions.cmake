# Warnings that every target of the project builds clean under, with g++ and
# clang alike; TMPTBL_WERROR turns them into errors (the presets set it).
option(TMPTBL_WERROR "Treat compiler warnings as errors" OFF)

function(tmptbl_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
      -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
    if(TMPTBL_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()
