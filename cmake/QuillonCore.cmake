# The core library's one declaration. The normal build and the fuzz build
# (which compiles the core a second time with its own instrumentation) both
# call quillon_add_core, so the two cannot drift apart in their sources,
# include folders or libraries.
#
#   quillon_add_core(NAME)   a static library NAME of every src/core/*.cpp

function(quillon_add_core name)
  set(core ${PROJECT_SOURCE_DIR}/src/core)
  file(GLOB sources CONFIGURE_DEPENDS ${core}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${core})
  # The converted export shares its lines out to threads.
  find_package(Threads REQUIRED)
  target_link_libraries(${name} PUBLIC Threads::Threads)
endfunction()
