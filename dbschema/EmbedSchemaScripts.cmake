# Build step: writes the C++ source that carries the schema scripts.
# Inputs: OUT (file to write), CREATE_FILES and UPDATE_FILES ("|"-separated).
string(REPLACE "|" ";" create_files "${CREATE_FILES}")
string(REPLACE "|" ";" update_files "${UPDATE_FILES}")

set(body "")
set(table "")
set(index 0)

function(_hex_of file out_var)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" len)
  if(len GREATER 0)
    math(EXPR last "${len} - 2")
    string(SUBSTRING "${hex}" ${last} 2 tail)
    if(NOT tail STREQUAL "0a")
      string(APPEND hex "0a")  # each file ends a line before the next begins
    endif()
  endif()
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

macro(_add_resource name hex)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char kRes${index}[] = {${bytes}0};\n")
  string(APPEND table "    {\"${name}\", kRes${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endmacro()

if(create_files)
  set(all "")
  foreach(f IN LISTS create_files)
    _hex_of("${f}" h)
    string(APPEND all "${h}")
  endforeach()
  _add_resource("CREATE_DB_SQLS" "${all}")
endif()
foreach(f IN LISTS update_files)
  get_filename_component(stem "${f}" NAME_WE)
  _hex_of("${f}" h)
  _add_resource("${stem}" "${h}")
endforeach()

file(WRITE "${OUT}.tmp" "// Generated from dbschema/sql/ at build time; do not edit.
#include \"dbschema/SchemaResources.h\"

#include <cstddef>
#include <strings.h>

namespace zel::db {
namespace {
${body}
struct TResource {
  const char *Name;
  const unsigned char *Data;
  size_t Size;
};
const TResource kResources[] = {
${table}    {nullptr, nullptr, 0}};
} // namespace

std::string GetSchemaResource(std::string_view Name) {
  const std::string Key(Name);
  for (const TResource *R = kResources; R->Name; ++R)
    if (strcasecmp(R->Name, Key.c_str()) == 0)
      return std::string(reinterpret_cast<const char *>(R->Data), R->Size);
  return {};
}

std::vector<std::string> SchemaResourceNames() {
  std::vector<std::string> Names;
  for (const TResource *R = kResources; R->Name; ++R)
    Names.emplace_back(R->Name);
  return Names;
}

} // namespace zel::db
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
