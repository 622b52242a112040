# hashdemo_add_library(<name> SOURCES <files...>
#                      [PUBLIC <targets...>] [PRIVATE <targets...>] [AUTOMOC])
#
# A static library hashdemo_<name> with its alias hashdemo::<name>. Sources
# include their headers from the project root ("hash/hash_functions.h"), and
# the project's flags apply to the library's own sources only: linked
# PRIVATE, so that no target inherits them through a library it uses.
function(hashdemo_add_library name)
  cmake_parse_arguments(ARG "AUTOMOC" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(hashdemo_${name} STATIC ${ARG_SOURCES})
  add_library(hashdemo::${name} ALIAS hashdemo_${name})
  if(ARG_AUTOMOC)
    set_target_properties(hashdemo_${name} PROPERTIES AUTOMOC ON)
  endif()
  target_include_directories(hashdemo_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(hashdemo_${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE} hashdemo::flags)
endfunction()
