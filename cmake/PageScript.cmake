# The logbook page's script, built into the core with its SHA-256 in the form a
# Content-Security-Policy names it ('sha256-' and the digest in base64), so the page lets that
# script run and no other. The hash is taken here, once, from the bytes the page will hold.

# The bytes given as hexadecimal digits, in base64.
function(sortiebook_hex_to_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(result "")
  set(at 0)
  while(at LESS length)
    # Three bytes make four characters; a group of one or two bytes is padded with "=".
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" digits)
    set(padded "${group}")
    while(NOT padded MATCHES "^......$")
      string(APPEND padded "0")
    endwhile()
    math(EXPR value "0x${padded}")
    math(EXPR chars "${digits} * 2 / 3 + 1")
    set(index 0)
    foreach(shift 18 12 6 0)
      if(index LESS chars)
        math(EXPR sextet "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${sextet} 1 char)
        string(APPEND result "${char}")
      else()
        string(APPEND result "=")
      endif()
      math(EXPR index "${index} + 1")
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Writes ${header} with kSortScript, the script's text, and kSortScriptHash, its hash source.
function(sortiebook_page_script script header)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${script}")
  file(READ "${script}" text)
  # A checkout with CR LF line ends gives the same script: the compiler would read them as LF.
  string(REPLACE "\r\n" "\n" text "${text}")
  # The page holds the script after a line end of its own.
  set(text "\n${text}")
  if(text MATCHES "\\)page_script\"")
    message(FATAL_ERROR "${script} holds the end of the literal it is written in")
  endif()
  string(SHA256 digest "${text}")
  sortiebook_hex_to_base64("${digest}" base64)
  file(CONFIGURE OUTPUT "${header}" @ONLY CONTENT
"// Made by cmake/PageScript.cmake from report/SortScript.js: do not edit.
#pragma once

namespace sortiebook {

inline constexpr char kSortScript[] = R\"page_script(@text@)page_script\";
inline constexpr char kSortScriptHash[] = \"'sha256-@base64@'\";

}  // namespace sortiebook
")
endfunction()
