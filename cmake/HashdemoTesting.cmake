# hashdemo_add_test(<name> SOURCES <files...> LIBS <targets...>)
#
# One Qt Test executable, registered with ctest. Every test runs on the
# offscreen platform so that no window or dialog ever needs a display, and
# LeakSanitizer and ThreadSanitizer read the committed suppressions for
# system libraries.
function(hashdemo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS} hashdemo::flags)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp"
    TIMEOUT 600)
endfunction()
