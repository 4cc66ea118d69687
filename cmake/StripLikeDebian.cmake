# Run by CPack on the staged tree before it is packed: strips the programs as Debian's
# dh_strip does, which also drops the compiler's .comment and .note sections.
find_program(strip_program NAMES strip REQUIRED)
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/libexec/orvanta/*")
foreach(program IN LISTS programs)
  execute_process(
    COMMAND ${strip_program} --remove-section=.comment --remove-section=.note --strip-unneeded
            ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
