# The hardening Debian builds its packages with (fortify, stack protector, format checks, relro,
# bind-now, PIE), asked of dpkg-buildflags so the flags follow the distribution's. The plain build
# and the packages get them; the sanitizer and fuzz builds keep their own instrumentation.
option(NOOKERY_HARDEN "Build with the hardening flags of dpkg-buildflags" ON)

# The flags dpkg-buildflags adds for hardening=+all over hardening=-all: only the hardening, not
# its -O2 -g, which stay the build type's.
function(nookery_hardening_flags kind out)
  foreach(setting +all -all)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${setting}
              ${NOOKERY_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status})")
    endif()
    separate_arguments(flags_${setting} UNIX_COMMAND "${flags}")
  endforeach()
  set(hardening ${flags_+all})
  if(flags_-all)
    list(REMOVE_ITEM hardening ${flags_-all})
  endif()
  set(${out} ${hardening} PARENT_SCOPE)
endfunction()

if(NOOKERY_HARDEN AND NOT NOOKERY_SANITIZE AND NOT NOOKERY_BUILD_FUZZERS)
  find_program(NOOKERY_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT NOOKERY_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "dpkg-buildflags (package dpkg-dev) gives the hardening flags: "
                        "install it (make deps) or configure with -DNOOKERY_HARDEN=OFF")
  endif()
  nookery_hardening_flags(CPPFLAGS NOOKERY_HARDEN_CPPFLAGS)
  nookery_hardening_flags(CXXFLAGS NOOKERY_HARDEN_CXXFLAGS)
  nookery_hardening_flags(LDFLAGS NOOKERY_HARDEN_LDFLAGS)
  # _FORTIFY_SOURCE needs the optimiser; without it glibc only warns in every file.
  add_compile_options(${NOOKERY_HARDEN_CXXFLAGS} "$<$<NOT:$<CONFIG:Debug>>:${NOOKERY_HARDEN_CPPFLAGS}>")
  add_link_options(${NOOKERY_HARDEN_LDFLAGS})
  # PIE whatever the compiler's default.
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  list(JOIN NOOKERY_HARDEN_CPPFLAGS " " cpp)
  list(JOIN NOOKERY_HARDEN_CXXFLAGS " " cxx)
  list(JOIN NOOKERY_HARDEN_LDFLAGS " " ld)
  message(STATUS "Hardening: ${cpp} ${cxx} ${ld} -fPIE -pie")
endif()
