include(GoogleTest)

# zd_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest program; each case becomes its own CTest test. Widgets run offscreen,
# and every test gets the path of the real server program.
function(zd_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ZD_SERVER_EXE="$<TARGET_FILE:Marovi_Zaduva_Server>"
    ZD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(${name} Marovi_Zaduva_Server)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
