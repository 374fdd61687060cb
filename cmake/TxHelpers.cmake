# Helpers that keep every folder's CMakeLists.txt a few lines long.

function(tx_setup_compiler)
  add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(TX_WERROR)
    add_compile_options(-Werror)
  endif()
  if(TX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
endfunction()

# Adds a folder when it exists and has a CMakeLists.txt.
function(tx_add_folder dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Adds every direct subfolder that has a CMakeLists.txt, in name order.
function(tx_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# tx_add_library(NAME [QT] [RECURSE] DEPENDS libs...)
# A static library of every .cpp/.h in the calling folder (and below with RECURSE).
function(tx_add_library name)
  cmake_parse_arguments(ARG "QT;RECURSE" "" "DEPENDS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS *.cpp)
  endif()
  if(NOT sources)
    # A folder whose first unit has not been written yet still links.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS *.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
  endif()
endfunction()

# tx_add_test(NAME SOURCES files... DEPENDS libs... [PROGRAMS targets...] [LOCK name]
#             [GUI] [SLOW])
# GoogleTest tests are discovered one by one; GUI tests are Qt Test programs that
# run offscreen with a fixed language. PROGRAMS are built before the test that runs them.
# Tests with the same LOCK never run at the same time. SLOW labels every test "slow".
function(tx_add_test name)
  cmake_parse_arguments(ARG "GUI;SLOW" "LOCK" "SOURCES;DEPENDS;PROGRAMS" ${ARGN})
  set(properties "")
  if(ARG_SLOW)
    list(APPEND properties LABELS slow)
  endif()
  if(ARG_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_GUI AND NOT TX_GUI)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  if(ARG_PROGRAMS)
    add_dependencies(${name} ${ARG_PROGRAMS})
  endif()
  target_compile_definitions(${name} PRIVATE
    TX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    TX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_GUI)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;LANGUAGE="
      TIMEOUT 300 ${properties})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8;LANGUAGE=" TIMEOUT 600 ${properties})
  endif()
endfunction()
