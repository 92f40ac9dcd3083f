# tockabelle_catalogue(<target> <ts file> <function>): compiles into <target> a
# table of the .ts file's translations, std::span<const CatalogueEntry>
# platform::<function>() (core/text/Catalogue.h), generated in the build tree
# by GenerateCatalogue.py whenever the .ts file or the generator changes. It
# needs no Qt, so that the core's Windows build has its English texts too.
find_program(TOCKABELLE_PYTHON3 NAMES python3 python REQUIRED)

function(tockabelle_catalogue target ts function)
  set(generator ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/GenerateCatalogue.py)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${TOCKABELLE_PYTHON3} ${generator} ${ts} ${output} ${function}
    DEPENDS ${ts} ${generator}
    COMMENT "Generating the text catalogue ${function} from ${ts}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
