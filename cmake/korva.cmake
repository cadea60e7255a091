# korva_library(name [DIR folder] DEPENDS lib...): a static library from the .cpp files of
# one folder (the folder named like the library unless DIR says otherwise).
function(korva_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPENDS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${name})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC korva ${ARG_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE korva ${ARG_DEPENDS})
  endif()
endfunction()

# korva_test(name DEPENDS lib...): one GoogleTest executable from tests/<name>/*.cpp.
function(korva_test name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPENDS} GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(test_${name} PRIVATE
    KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KORVA_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    KORVA_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${name}/fixtures")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# korva_help_text(program): the program's --help text, programs/<program>/help.txt, as the
# string_view kHelpText in the generated header "<program>_help.hpp".
function(korva_help_text prog)
  set(txt ${CMAKE_SOURCE_DIR}/programs/${prog}/help.txt)
  set(out_dir ${CMAKE_BINARY_DIR}/generated/${prog})
  set(hdr ${out_dir}/${prog}_help.hpp)
  add_custom_command(OUTPUT ${hdr}
    COMMAND ${CMAKE_COMMAND} -DIN=${txt} -DOUT=${hdr} -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
    DEPENDS ${txt} ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
    COMMENT "Help text of ${prog}")
  target_sources(${prog} PRIVATE ${hdr})
  target_include_directories(${prog} PRIVATE ${out_dir})
endfunction()
