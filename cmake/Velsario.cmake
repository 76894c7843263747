# Helpers that keep each folder's CMakeLists short: every folder of src/ is a
# static library of its .cpp files; its forms/ subfolder (windows) is a second
# library, so the logic builds without Qt Widgets.

set(VELSARIO_WARNINGS -Wall -Wextra)

function(velsario_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    # A folder whose code has not arrived yet: nothing to compile, but others may link it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VELSARIO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# Where a test or benchmark finds the repository's test data (tests/data: the SAT's schemas,
# transformations, catalogues and test certificates) and the scripts that check documents
# against them (tests/support/sat), read in place from the source tree.
function(velsario_test_data target)
  target_compile_definitions(${target} PRIVATE
    VELSARIO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    VELSARIO_TEST_SAT_TOOLS="${PROJECT_SOURCE_DIR}/tests/support/sat")
endfunction()

# One GoogleTest binary per folder of tests/, linked with the given libraries.
function(velsario_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${VELSARIO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} testsupport GTest::gtest GTest::gmock)
  velsario_test_data(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# One Google Benchmark binary per folder of bench/, run by scripts/bench and never by CTest.
function(velsario_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_compile_options(${name} PRIVATE ${VELSARIO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchsupport benchmark::benchmark)
  velsario_test_data(${name})
  add_dependencies(velsario_benchmarks ${name})
endfunction()
