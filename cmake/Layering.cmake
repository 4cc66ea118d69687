# orvanta_export_headers(<target> <folder>)
# Gives <target> and whoever links it the headers of src/<folder> as "<folder>/Name.h", and
# nothing else of src/: each library sees its own headers and those of the libraries it
# links, so an include against the layers' direction does not compile. The folder is
# reached through a link in the build tree, one include root per folder.
function(orvanta_export_headers target folder)
  string(REPLACE "/" "-" root_name ${folder})
  set(root ${PROJECT_BINARY_DIR}/include/${root_name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
