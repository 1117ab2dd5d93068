# quovane_layer(NAME DIR [QT] [EXCLUDE subdir...] LINKS targets...)
# A library target built from every .cpp under DIR (new files are picked up at the next build).
function(quovane_layer name dir)
  cmake_parse_arguments(L "QT" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
  foreach(ex IN LISTS L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  set(has_cpp FALSE)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${srcs})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${QUOVANE_UNITY})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_LINKS})
    if(L_QT)
      target_compile_definitions(${name} PUBLIC QT_NO_CAST_FROM_ASCII)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_LINKS})
  endif()
endfunction()

# quovane_tests(NAME DIR [GUI] [SIDE_BY_SIDE n] LINKS targets...)
# One GoogleTest executable from every .cpp under DIR, registered with CTest: as one test that runs
# every case in one process (cheap, above all under the sanitizers, where starting a process costs
# more than most cases); with SIDE_BY_SIDE, for a program whose cases mostly wait, as one test that
# runs them in processes n at a time (tests/support/side_by_side.sh), except in the sanitizer
# build, whose test run is bound by processor time in CI (docs/CI.md); or with
# QUOVANE_CTEST_PER_CASE as one CTest test per case.
function(quovane_tests name dir)
  cmake_parse_arguments(T "GUI" "SIDE_BY_SIDE" "LINKS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${QUOVANE_UNITY})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QUOVANE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(T_GUI)
    target_link_libraries(${name} PRIVATE ${T_LINKS} quovane_gui_test_main GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LINKS} GTest::gtest_main GTest::gmock)
  endif()
  if(QUOVANE_CTEST_PER_CASE)
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  elseif(T_SIDE_BY_SIDE AND NOT QUOVANE_SANITIZE)
    add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/side_by_side.sh ${T_SIDE_BY_SIDE}
      $<TARGET_FILE:${name}>)
    # Each run records how long each case took, and the next deals the cases out by it; a build
    # folder without a record yet deals them by the times kept with the sources.
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SIDE_BY_SIDE_TIMES=${CMAKE_CURRENT_BINARY_DIR}/side_by_side/${name}.times;SIDE_BY_SIDE_SEED=${PROJECT_SOURCE_DIR}/tests/support/case_times/${name}.times"
      TIMEOUT 1800)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1800)
  endif()
endfunction()
