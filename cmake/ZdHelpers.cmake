include(GoogleTest)

# zd_moc_if_declared(TARGET a.cpp b.h ...)
# Turns AUTOMOC on for TARGET when one of the sources, or the header beside a source, declares a
# Qt meta-object. Few tests do, and the moc scan of a program costs about as much as its link.
function(zd_moc_if_declared target)
  foreach(src ${ARGN})
    get_filename_component(path ${src} ABSOLUTE)
    get_filename_component(dir ${path} DIRECTORY)
    get_filename_component(stem ${path} NAME_WLE)
    foreach(file ${path} ${dir}/${stem}.h)
      if(EXISTS ${file})
        file(STRINGS ${file} declared REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(declared)
          set_target_properties(${target} PROPERTIES AUTOMOC ON)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# zd_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest program; each case becomes its own CTest test. Widgets run offscreen,
# and every test gets the path of the real server program.
function(zd_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(ZD_GTEST_JOIN)
    list(REMOVE_ITEM ARG_SOURCES ${ZD_GTEST_JOIN_SHARED})
    target_sources(${ZD_GTEST_JOIN} PRIVATE ${ARG_SOURCES})
    target_link_libraries(${ZD_GTEST_JOIN} PRIVATE ${ARG_LIBS})
    zd_moc_if_declared(${ZD_GTEST_JOIN} ${ARG_SOURCES})
    add_custom_target(${name})
    add_dependencies(${name} ${ZD_GTEST_JOIN})
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  zd_moc_if_declared(${name} ${ARG_SOURCES})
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

# zd_join_gtests(PROGRAM SHARED a.cpp b.cpp)
# The zd_add_gtest programs that follow in the calling folder are built as one program, PROGRAM:
# a few unity units, one link and one test discovery instead of a unit, a link and a discovery
# each; CTest names their cases as before, and each name stays a target that builds PROGRAM.
# Names local to a source file must therefore differ between all their files. The SHARED
# sources, which most of them list, are compiled once.
macro(zd_join_gtests program)
  cmake_parse_arguments(ZD_JOIN "" "" "SHARED" ${ARGN})
  zd_add_gtest(${program} SOURCES ${ZD_JOIN_SHARED})
  set(ZD_GTEST_JOIN ${program})
  set(ZD_GTEST_JOIN_SHARED ${ZD_JOIN_SHARED})
endmacro()
