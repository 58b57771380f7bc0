# The Python module `visionsuite` (python/): the models, the cleanup, the
# tracker, the back projection, the blend, the face finder and the scorer on
# numpy arrays. Built when pybind11 and Debian's Python with its numpy are
# found; never in a sanitizer build, whose module could only be loaded into
# a Python started with the sanitizer's runtime preloaded.
#
# Included before the folders define their targets: the module links the
# suite's static libraries into a shared object, so their code is compiled
# position-independent when the module is built.

set(suite_python_default OFF)
if(NOT SUITE_SANITIZE)
  # Debian's interpreter, deliberately: the first python3 on the PATH may be
  # another installation without numpy, and the package installs the module
  # where Debian's interpreter looks.
  if(NOT Python_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python the module is built for")
  endif()
  find_package(Python 3 QUIET COMPONENTS Interpreter Development.Module NumPy)
  set(PYBIND11_FINDPYTHON ON)
  find_package(pybind11 2.6 CONFIG QUIET)
  if(Python_FOUND AND Python_NumPy_FOUND AND pybind11_FOUND)
    set(suite_python_default ON)
  endif()
endif()
option(SUITE_PYTHON "Build the Python module visionsuite (needs pybind11-dev, python3-dev, python3-numpy)"
       ${suite_python_default})

if(SUITE_PYTHON)
  if(SUITE_SANITIZE)
    message(FATAL_ERROR "SUITE_PYTHON cannot be combined with SUITE_SANITIZE: a sanitized module does not load into a plain python3")
  endif()
  if(NOT pybind11_FOUND OR NOT Python_NumPy_FOUND)
    message(FATAL_ERROR "SUITE_PYTHON needs pybind11-dev, python3-dev and python3-numpy: run scripts/setup.sh")
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Where Debian's python3 finds modules installed by packages.
  set(SUITE_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING
      "Install folder of the Python module, relative to the prefix")
endif()
