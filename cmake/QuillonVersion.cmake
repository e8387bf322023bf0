# The program's version reaches only the files that print it (or test what
# is printed), as the compile definition QUILLON_VERSION_TEXT on those files
# alone: a version bump recompiles them and nothing else.
#
#   quillon_version_text(SOURCE...)   sources of the calling folder

function(quillon_version_text)
  set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_DEFINITIONS QUILLON_VERSION_TEXT="${PROJECT_VERSION}")
endfunction()
