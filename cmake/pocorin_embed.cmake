# pocorin_embed(<output.cpp> KIND assets|runtime FILES <file>... [ROOT <dir>]
#               [FUNCTION <name>] [NAMESPACE <name>] COMMENT <text>)
# Generates <output.cpp> at build time from FILES with cmake/embed.cmake (see
# there for KIND, ROOT and FUNCTION); it is made again when a file changes.
set(POCORIN_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed.cmake")

function(pocorin_embed output)
  cmake_parse_arguments(EMBED "" "KIND;ROOT;FUNCTION;NAMESPACE;COMMENT" "FILES" ${ARGN})
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${output}" "-DKIND=${EMBED_KIND}" "-DROOT=${EMBED_ROOT}"
            "-DFUNCTION=${EMBED_FUNCTION}" "-DNAMESPACE=${EMBED_NAMESPACE}" "-DFILES=${EMBED_FILES}" -P "${POCORIN_EMBED_SCRIPT}"
    DEPENDS ${EMBED_FILES} "${POCORIN_EMBED_SCRIPT}"
    COMMENT "${EMBED_COMMENT}" VERBATIM)
endfunction()
