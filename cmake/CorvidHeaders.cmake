# Layers the build enforces. Every library gets an include folder of its own in the build tree that
# holds links to its headers alone (not to those of its subfolders, which are libraries of their
# own), so "engine/find_file.h" is found only by corvid_engine and by what links it. A layer that
# includes a header of a library it does not link fails to compile instead of quietly reaching
# upward.
function(corvid_headers target folder)
  set(stage ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${stage})
  file(MAKE_DIRECTORY ${stage}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${stage}/${folder}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${stage})
endfunction()
