# vistrel_add_version_note(<target> <a.b.c.d>)
# Creates the OBJECT library <target> that carries the version record a.b.c.d (four
# numbers 0..65535) as an ELF note. Link it directly to an executable
# (target_link_libraries(<exe> PRIVATE <target>)): an OBJECT library's object always
# goes into the link, so the record cannot be dropped.
function(vistrel_add_version_note target version)
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$" matched "${version}")
  if(NOT matched)
    message(FATAL_ERROR "Version record for ${target}: '${version}' is not four numbers a.b.c.d")
  endif()
  set(numbers ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  foreach(n IN LISTS numbers)
    if(n GREATER 65535)
      message(FATAL_ERROR "Version record for ${target}: ${n} of '${version}' does not fit 16 bits")
    endif()
  endforeach()
  # Plain decimal literals (a leading zero would make an octal one).
  math(EXPR NOTE_MAJOR "${CMAKE_MATCH_1}")
  math(EXPR NOTE_MINOR "${CMAKE_MATCH_2}")
  math(EXPR NOTE_RELEASE "${CMAKE_MATCH_3}")
  math(EXPR NOTE_BUILD "${CMAKE_MATCH_4}")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  configure_file("${VISTREL_ABOUT_DIR}/VersionNote.cpp.in" "${source}" @ONLY)
  add_library(${target} OBJECT "${source}")
  target_include_directories(${target} PRIVATE "${VISTREL_ABOUT_DIR}")
endfunction()
