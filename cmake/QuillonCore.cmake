# The core library's one declaration. The normal build and the fuzz build
# (which compiles the core a second time with its own instrumentation) both
# call quillon_add_core, so the two cannot drift apart in their sources,
# include folders or libraries.
#
#   quillon_add_core(NAME)   a static library NAME of every src/core/*.cpp
#   quillon_core_internals(TARGET)   lets a test or fuzz target include the
#                                    core's private headers too
#   quillon_platform_sources(LIST)   keeps the platform halves of LIST that
#                                    this build's platform compiles

# A unit's platform halves: *Posix.cpp everywhere but on Windows,
# *Windows.cpp on Windows only.
function(quillon_platform_sources list)
  set(sources ${${list}})
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "Posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "Windows\\.cpp$")
  endif()
  set(${list} ${sources} PARENT_SCOPE)
endfunction()

function(quillon_add_core name)
  set(core ${PROJECT_SOURCE_DIR}/src/core)
  file(GLOB sources CONFIGURE_DEPENDS ${core}/*.cpp)
  quillon_platform_sources(sources)
  add_library(${name} STATIC ${sources})
  # The front ends see only the headers in include/; the rest are the
  # core's own, open to its tests (quillon_core_internals) and nobody else.
  target_include_directories(${name} PUBLIC ${core}/include PRIVATE ${core})
  # The converted export shares its lines out to threads.
  find_package(Threads REQUIRED)
  target_link_libraries(${name} PUBLIC Threads::Threads)
endfunction()

function(quillon_core_internals target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/core)
endfunction()
