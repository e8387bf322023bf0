# The core library's one declaration. The normal build and the fuzz build
# (which compiles the core a second time with its own instrumentation) both
# call quillon_add_core, so the two cannot drift apart in their sources,
# include folders or libraries.
#
#   quillon_add_core(NAME)   a static library NAME of every .cpp in the
#                            core's rooms (src/core/ROOM/*.cpp)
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

# The core's rooms, one folder a subsystem: files and safe output, text and
# numbers as the files spell them, the data file and its extraction, the
# formulas and the conversion, the plot's data, series of files, the loop
# analysis. Their private headers are included by name alone, wherever the
# including file stands.
set(QUILLON_CORE_ROOMS io text datafile formulas plot series loops)

function(quillon_core_room_folders out)
  set(folders)
  foreach(room ${QUILLON_CORE_ROOMS})
    list(APPEND folders ${PROJECT_SOURCE_DIR}/src/core/${room})
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

function(quillon_add_core name)
  set(core ${PROJECT_SOURCE_DIR}/src/core)
  quillon_core_room_folders(rooms)
  set(sources)
  foreach(room ${rooms})
    file(GLOB room_sources CONFIGURE_DEPENDS ${room}/*.cpp)
    list(APPEND sources ${room_sources})
  endforeach()
  quillon_platform_sources(sources)
  add_library(${name} STATIC ${sources})
  # The front ends see only the headers in include/; the rest are the
  # core's own, open to its tests (quillon_core_internals) and nobody else.
  target_include_directories(${name} PUBLIC ${core}/include PRIVATE ${rooms})
  # The converted export shares its lines out to threads.
  find_package(Threads REQUIRED)
  target_link_libraries(${name} PUBLIC Threads::Threads)
endfunction()

function(quillon_core_internals target)
  quillon_core_room_folders(rooms)
  target_include_directories(${target} PRIVATE ${rooms})
endfunction()
