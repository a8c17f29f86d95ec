# Settings that change how long a build takes and nothing of what it does: a faster linker,
# lighter code and debug info in the sanitizer build, and precompiled headers for the Qt, JSON
# and GoogleTest headers that nearly every file includes.

# lld, else gold, else the compiler's default; NOOKERY_LINKER names one ("default" keeps ld.bfd).
set(NOOKERY_LINKER "auto" CACHE STRING "Linker passed to -fuse-ld= (auto: lld, then gold)")
if(NOOKERY_LINKER STREQUAL "auto")
  include(CheckLinkerFlag)
  foreach(linker lld gold)
    check_linker_flag(CXX "-fuse-ld=${linker}" NOOKERY_HAVE_LD_${linker})
    if(NOOKERY_HAVE_LD_${linker})
      add_link_options(-fuse-ld=${linker})
      break()
    endif()
  endforeach()
elseif(NOT NOOKERY_LINKER STREQUAL "default")
  add_link_options(-fuse-ld=${NOOKERY_LINKER})
endif()

# ASan's own advice is -O1; line tables are all its reports need.
if(NOOKERY_SANITIZE)
  add_compile_options(-O1 -g1)
endif()

option(NOOKERY_PCH "Precompile the Qt, JSON and GoogleTest headers" ON)
set(NOOKERY_PCH_HEADERS
  <algorithm> <functional> <memory> <optional> <string> <vector>
  <nlohmann/json.hpp>
  <QObject> <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QPointer> <QByteArray>
  <QImage> <QDir> <QFile> <QFileInfo> <QTimer> <QTemporaryDir>
  <QWidget> <QApplication> <QPushButton> <QLabel> <QVBoxLayout> <QHBoxLayout> <QScrollArea>)

# One target compiles the headers, the others built with the same flags reuse them. A target with
# definitions of its own cannot lend its headers, so the tests get a host that holds nothing else.
function(nookery_pch_host target)
  if(NOOKERY_PCH)
    target_precompile_headers(${target} PRIVATE ${NOOKERY_PCH_HEADERS} ${ARGN})
  endif()
endfunction()
function(nookery_pch_reuse target host)
  if(NOOKERY_PCH)
    target_precompile_headers(${target} REUSE_FROM ${host})
  endif()
endfunction()
function(nookery_pch_library name)
  cmake_parse_arguments(arg "" "" "LINK;HEADERS" ${ARGN})
  if(NOOKERY_PCH)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp CONTENT "// Holds precompiled headers only.\n")
    add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE ${arg_LINK})
    nookery_pch_host(${name} ${arg_HEADERS})
  endif()
endfunction()
