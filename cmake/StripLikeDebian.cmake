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

# Every file and folder dated by SOURCE_DATE_EPOCH (scripts/package sets it from the last
# commit), so that two builds of one commit pack the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND find ${CPACK_TEMPORARY_INSTALL_DIRECTORY} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
    COMMAND_ERROR_IS_FATAL ANY)
endif()
