# Run by CPack on its staging folder before the package is made: the programs lose their
# symbol tables and the compiler's .comment and .note notes, as Debian's own packages do.
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*)
foreach(program ${programs})
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded ${program}
                  RESULT_VARIABLE status)
  if(status)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
