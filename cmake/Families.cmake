# The library's families, lowest first, and the families each one uses. This table
# is the dependency rule of the library: a family's target links (and so sees the
# headers of) only the families on its row, and every family on a row must come
# earlier in the table. An include of a family that is not below is a compile error.
#
# Row: "<family> <directory> : <families it uses>". The base, `core`, holds what
# every family calls (matrices, undo helpers, entity copy, the interpart interfaces,
# the entity types, the declarations of the entity services and the automation
# interfaces); `startup` is the start-up room above every family.
set(FIGUR_FAMILY_TABLE
  "core       core       :"
  "numerics   numerics   :"
  "xforms     xforms     : core"
  "scalars    scalars    : core xforms"
  "curves     curves     : core"
  "text       text       : core curves"
  "points     points     : core xforms scalars curves"
  "frames     frames     : core xforms scalars points"
  "entity     entity     : core curves points frames"
  "splines    splines    : core numerics xforms scalars curves points frames"
  "surfaces   surfaces   : numerics"
  "automation automation : core xforms scalars curves points frames"
  "startup    startup    : core numerics xforms scalars curves points frames splines text"
  "legacy     legacy     : core numerics xforms scalars curves points frames entity splines automation startup"
)

# FIGUR_FAMILIES (the names in table order), FIGUR_FAMILY_DIR_<name> and
# FIGUR_FAMILY_USES_<name>; a row naming a family that is not above it stops the
# configuration.
set(FIGUR_FAMILIES)
foreach(row IN LISTS FIGUR_FAMILY_TABLE)
  if(NOT row MATCHES "^ *([a-z_]+) +([a-z_/]+) *:(.*)$")
    message(FATAL_ERROR "cmake/Families.cmake: malformed row \"${row}\"")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(dir ${CMAKE_MATCH_2})
  string(REGEX MATCHALL "[a-z_]+" uses "${CMAKE_MATCH_3}")
  foreach(used IN LISTS uses)
    if(NOT used IN_LIST FIGUR_FAMILIES)
      message(FATAL_ERROR "cmake/Families.cmake: family ${name} uses ${used}, which is not below it")
    endif()
  endforeach()
  list(APPEND FIGUR_FAMILIES ${name})
  set(FIGUR_FAMILY_DIR_${name} ${dir})
  set(FIGUR_FAMILY_USES_${name} ${uses})
endforeach()
