cmake_minimum_required(VERSION 3.20)

# The core stays platform-free and knows no adapter:
# - no file in src/ has a conditional directive, except a header's include
#   guard (its first #ifndef and its last #endif);
# - no folder the core library exports holds a header of an adapter
#   (console/, web/);
# - every file in src/ includes, of the project's headers, only those in
#   src/: the core builds with src/ alone on its include path.
# And the judge's rooms are layered: a file of judge/ includes, of the
# judge's headers, only those of its own room or of a room below it
# (running/, sessions/, Verdict, class/, Judge, reports/, Options, main.cpp,
# from the bottom up); Quoting and WholeFile serve every room.
# Run by CTest with SOURCE_DIR and CORE_INCLUDES (folders joined by |).

set(problems "")

file(GLOB core_files "${SOURCE_DIR}/src/*")
foreach(path IN LISTS core_files)
  get_filename_component(name "${path}" NAME)
  file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" header "${include}")
    if(NOT EXISTS "${SOURCE_DIR}/src/${header}")
      list(APPEND problems "src/${name}: includes ${header}, which is not in src/")
    endif()
  endforeach()
endforeach()
foreach(path IN LISTS core_files)
  file(STRINGS "${path}" conditionals REGEX "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif|else|endif)")
  list(LENGTH conditionals count)
  get_filename_component(name "${path}" NAME)
  if(name MATCHES "\\.h$")
    # An include guard is exactly one #ifndef and one #endif.
    list(FILTER conditionals EXCLUDE REGEX "^[ \t]*#[ \t]*(ifndef|endif)")
    if(NOT count EQUAL 2 OR conditionals)
      list(APPEND problems "src/${name}: a conditional directive besides the include guard")
    endif()
  elseif(count GREATER 0)
    list(APPEND problems "src/${name}: a conditional directive")
  endif()
endforeach()

file(GLOB adapter_headers "${SOURCE_DIR}/console/*.h" "${SOURCE_DIR}/web/*.h")
set(adapter_names "")
foreach(header IN LISTS adapter_headers)
  get_filename_component(name "${header}" NAME)
  list(APPEND adapter_names "${name}")
endforeach()
string(REPLACE "|" ";" core_includes "${CORE_INCLUDES}")
foreach(folder IN LISTS core_includes)
  file(GLOB_RECURSE reachable RELATIVE "${folder}" "${folder}/*.h")
  foreach(header IN LISTS reachable)
    get_filename_component(name "${header}" NAME)
    if(name IN_LIST adapter_names)
      list(APPEND problems "${folder}/${header}: an adapter header the core can include")
    endif()
  endforeach()
endforeach()
if(NOT core_includes)
  list(APPEND problems "the core library exports no include folder")
endif()

set(judge_rooms running sessions Verdict class Judge reports Options main)
# The room of a path under judge/: its folder, or its name at the top.
function(room_of path out)
  string(REGEX REPLACE "^([^/.]*)[/.].*" "\\1" room "${path}")
  set(${out} "${room}" PARENT_SCOPE)
endfunction()
file(GLOB_RECURSE judge_files RELATIVE "${SOURCE_DIR}/judge" "${SOURCE_DIR}/judge/*.h"
  "${SOURCE_DIR}/judge/*.cpp")
foreach(file IN LISTS judge_files)
  room_of("${file}" room)
  list(FIND judge_rooms "${room}" level)
  file(STRINGS "${SOURCE_DIR}/judge/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" header "${include}")
    room_of("${header}" included)
    list(FIND judge_rooms "${included}" included_level)
    if(level GREATER_EQUAL 0 AND included_level GREATER level)
      list(APPEND problems "judge/${file}: includes ${header}, a room above its own")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the core's layout:\n  ${text}")
endif()
message(STATUS "src/ has no conditional directive; the core exports ${CORE_INCLUDES} only; "
  "the judge's rooms include only those below them")
