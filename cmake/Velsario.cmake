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
  # Only tests and benchmarks see this path, so the libraries' objects do not depend on the checkout.
  target_compile_definitions(${name} PRIVATE VELSARIO_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELSARIO_SHARED_DIR=${PROJECT_SOURCE_DIR}/../shared")
endfunction()

# One Google Benchmark binary per folder of bench/, run by scripts/bench and never by CTest.
function(velsario_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_compile_options(${name} PRIVATE ${VELSARIO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchsupport benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE VELSARIO_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  add_dependencies(velsario_benchmarks ${name})
endfunction()
