# vornel_asset_pack(<target> DIR <dir> SYMBOL <name>)
#
# Makes a static library <target> that embeds every file under <dir> as an asset table and defines
# `vornel::AssetStore <name>()`, declared in the generated header "<name>.h". The streams go in
# through `.incbin`, so the compiler never parses the bytes and the table compiles in moments.

enable_language(ASM)

function(vornel_asset_pack target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR;SYMBOL" "")
  if(NOT arg_DIR OR NOT arg_SYMBOL)
    message(FATAL_ERROR "vornel_asset_pack(${target}) needs DIR and SYMBOL")
  endif()
  get_filename_component(dir "${arg_DIR}" ABSOLUTE)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${dir}/*")

  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(base "${out}/${arg_SYMBOL}")

  # A removed file leaves nothing newer behind, so the listing itself is an input: it is rewritten
  # only when the set of files changes.
  set(listing_file "${out}/inputs.txt")
  string(REPLACE ";" "\n" listing "${files}")
  set(previous "")
  if(EXISTS "${listing_file}")
    file(READ "${listing_file}" previous)
  endif()
  if(NOT previous STREQUAL listing)
    file(WRITE "${listing_file}" "${listing}")
  endif()

  add_custom_command(
    OUTPUT "${base}.cc" "${base}.s" "${base}.h" "${base}.bin"
    COMMAND vornel_asset_pack_tool "${dir}" "${arg_SYMBOL}" "${out}"
    DEPENDS vornel_asset_pack_tool ${files} "${listing_file}"
    COMMENT "Packing ${dir} into ${target}"
    VERBATIM)
  set_source_files_properties("${base}.s" PROPERTIES OBJECT_DEPENDS "${base}.bin")

  add_library(${target} STATIC "${base}.cc" "${base}.s")
  target_include_directories(${target} PUBLIC "${out}")
  target_link_libraries(${target} PUBLIC vornel_asset_store)
endfunction()
