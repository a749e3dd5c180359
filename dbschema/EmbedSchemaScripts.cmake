# Build step: writes the C++ source that carries the schema scripts.
# Inputs: OUT (file to write), CREATE_FILES and UPDATE_FILES ("|"-separated).
#
# Every procedure of the creation script is written once, as the ALTER
# PROCEDURE (or CREATE OR ALTER PROCEDURE) that sets its body. Tables, views,
# triggers and other bodies call procedures before their bodies are set, so
# the creation script gets an empty shell of each one, derived here from those
# headers, after the files numbered below 05 and before the tables. A shell
# with results is selectable (one row of nulls), so that bodies may select
# from it in any order.
cmake_policy(VERSION 3.20)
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

# Sets ${end_var} to the offset in text of the keyword AS that ends the
# procedure header starting at from, and ${returns_var} to whether the header
# has results. Comments, quoted identifiers ("START") and literals (defaults)
# are skipped whole. Stops the build when no AS follows.
function(_header_end text from end_var returns_var)
  string(LENGTH "${text}" len)
  set(pos ${from})
  set(returns FALSE)
  while(pos LESS len)
    string(SUBSTRING "${text}" ${pos} 2 two)
    string(SUBSTRING "${two}" 0 1 one)
    if(two STREQUAL "--" OR two STREQUAL "/*")
      if(two STREQUAL "--")
        set(close "\n")
      else()
        set(close "*/")
      endif()
      math(EXPR start "${pos} + 2")
      string(SUBSTRING "${text}" ${start} -1 rest)
      string(FIND "${rest}" "${close}" at)
      if(at EQUAL -1)
        break()
      endif()
      string(LENGTH "${close}" close_len)
      math(EXPR pos "${start} + ${at} + ${close_len}")
    elseif(one STREQUAL "'" OR one STREQUAL "\"")
      # a doubled quote stands inside; the search resumes after it
      math(EXPR pos "${pos} + 1")
      while(TRUE)
        string(SUBSTRING "${text}" ${pos} -1 rest)
        string(FIND "${rest}" "${one}" at)
        if(at EQUAL -1)
          set(pos ${len})
          break()
        endif()
        math(EXPR pos "${pos} + ${at} + 1")
        string(SUBSTRING "${text}" ${pos} 1 next)
        if(NOT next STREQUAL one)
          break()
        endif()
        math(EXPR pos "${pos} + 1")
      endwhile()
    elseif(one MATCHES "[A-Za-z_]")
      string(SUBSTRING "${text}" ${pos} 64 rest)
      string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_$]*" word "${rest}")
      string(TOUPPER "${word}" word)
      if(word STREQUAL "AS")
        set(${end_var} ${pos} PARENT_SCOPE)
        set(${returns_var} ${returns} PARENT_SCOPE)
        return()
      elseif(word STREQUAL "RETURNS")
        set(returns TRUE)
      endif()
      string(LENGTH "${word}" word_len)
      math(EXPR pos "${pos} + ${word_len}")
    else()
      math(EXPR pos "${pos} + 1")
    endif()
  endwhile()
  message(FATAL_ERROR "A procedure header without AS at offset ${from}")
endfunction()

# Appends to ${shells_var} the shell of every procedure whose body the file
# sets, skipping names already in ${names_var}.
function(_shells_of file shells_var names_var)
  file(READ "${file}" text)
  set(shells "${${shells_var}}")
  set(names "${${names_var}}")
  set(pos 0)
  while(TRUE)
    string(SUBSTRING "${text}" ${pos} -1 rest)
    string(REGEX MATCH "(^|\n)(CREATE OR ALTER|ALTER) PROCEDURE[ \t\r\n]+" lead "${rest}")
    if(NOT lead)
      break()
    endif()
    string(FIND "${rest}" "${lead}" at)
    string(LENGTH "${lead}" lead_len)
    math(EXPR name_at "${pos} + ${at} + ${lead_len}")
    string(SUBSTRING "${text}" ${name_at} 64 after)
    string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_$]*" name "${after}")
    string(TOUPPER "${name}" name)
    string(LENGTH "${name}" name_len)
    math(EXPR head_at "${name_at} + ${name_len}")
    _header_end("${text}" ${head_at} as_at returns)
    if(NOT name IN_LIST names)
      list(APPEND names "${name}")
      math(EXPR head_len "${as_at} - ${head_at}")
      string(SUBSTRING "${text}" ${head_at} ${head_len} head)
      string(REGEX REPLACE "[ \t\r\n]+$" "" head "${head}")
      if(returns)
        set(empty_body "SUSPEND;")
      else()
        set(empty_body "EXIT;")
      endif()
      string(APPEND shells "CREATE PROCEDURE ${name}${head}\nAS\nBEGIN\n  ${empty_body}\nEND^\n\n")
    endif()
    set(pos ${as_at})
  endwhile()
  set(${shells_var} "${shells}" PARENT_SCOPE)
  set(${names_var} "${names}" PARENT_SCOPE)
endfunction()

if(create_files)
  set(shells "")
  set(shell_names "")
  foreach(f IN LISTS create_files)
    _shells_of("${f}" shells shell_names)
  endforeach()
  string(HEX "SET TERM ^ ;\n\n${shells}SET TERM ; ^\n\n" shells_hex)
  set(all "")
  set(shells_placed FALSE)
  foreach(f IN LISTS create_files)
    get_filename_component(fname "${f}" NAME)
    if(NOT shells_placed AND fname STRGREATER_EQUAL "05")
      string(APPEND all "${shells_hex}")
      set(shells_placed TRUE)
    endif()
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
#include \"platform/Text.h\"

#include <cstddef>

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
  for (const TResource *R = kResources; R->Name; ++R)
    if (platform::SameTextAscii(R->Name, Name))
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
