# KORVA_PLOT_PYTHON: a Python 3 interpreter that imports numpy and matplotlib (the plots
# and readers of python/korva), searched among the one CMake finds and Debian's
# /usr/bin/python3; empty when none has them. KORVA_PYTEST_PYTHON: the same that also
# imports pytest (the tests of tests/python).
find_package(Python3 COMPONENTS Interpreter QUIET)
set(korva_python_candidates)
if(Python3_EXECUTABLE)
  list(APPEND korva_python_candidates ${Python3_EXECUTABLE})
endif()
list(APPEND korva_python_candidates /usr/bin/python3)

function(korva_find_python result modules)
  foreach(py ${korva_python_candidates})
    if(EXISTS ${py})
      execute_process(COMMAND ${py} -c "import ${modules}" RESULT_VARIABLE rc
        OUTPUT_QUIET ERROR_QUIET)
      if(rc EQUAL 0)
        set(${result} ${py} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()

if(NOT DEFINED KORVA_PLOT_PYTHON)
  korva_find_python(found "numpy, matplotlib")
  set(KORVA_PLOT_PYTHON "${found}" CACHE FILEPATH
    "Python 3 with numpy and matplotlib, named in korva-plot's first line")
endif()
if(NOT DEFINED KORVA_PYTEST_PYTHON)
  korva_find_python(found "numpy, matplotlib, pytest")
  set(KORVA_PYTEST_PYTHON "${found}" CACHE FILEPATH
    "Python 3 with numpy, matplotlib and pytest, for the tests of tests/python")
endif()
if(NOT KORVA_PLOT_PYTHON)
  message(STATUS "No Python 3 with numpy and matplotlib: korva-plot is installed but needs "
    "them to run (Debian: python3-numpy python3-matplotlib)")
endif()

# korva_plot_script(out [source_dir]): python/bin/korva-plot with its first line naming
# KORVA_PLOT_PYTHON (or "/usr/bin/env python3" without it), written to `out`; with
# source_dir, the copy finds the korva package in that folder (the build tree's copy).
function(korva_plot_script out)
  korva_command_script(korva-plot ${out} ${ARGN})
endfunction()

# korva_command_script(name out [package_dir]): python/bin/NAME written to `out` in the
# same way (korva-plot, korva-fit).
function(korva_command_script name out)
  set(src ${CMAKE_SOURCE_DIR}/python/bin/${name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  file(READ ${src} text)
  string(REGEX REPLACE "^#![^\n]*\n" "" text "${text}")
  if(ARGC GREATER 2)
    string(REPLACE "SOURCE_PYTHON_DIR = \"\"" "SOURCE_PYTHON_DIR = \"${ARGV2}\"" text
      "${text}")
  endif()
  if(KORVA_PLOT_PYTHON)
    set(text "#!${KORVA_PLOT_PYTHON}\n${text}")
  else()
    set(text "#!/usr/bin/env python3\n${text}")
  endif()
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
  file(CHMOD ${out} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()
