# Writes the remote data's records of the store tables, read from the built
# packages: cmake -DCONTENT=<folder> -DOUT=<PreviewTables.cfg>
#   -DTABLES="id|name|colour|group;..." -P store_remote.cmake
# OUT holds one cPreviewTableInfo per table with its file and package name,
# version, download size (whole megabytes, at least 1) and the SHA-256 of the
# package file.
foreach(var CONTENT OUT TABLES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "store_remote.cmake: ${var} is not set")
  endif()
endforeach()
set(text "# The store tables our game server's mirrors serve (made by the build).\n")
foreach(entry ${TABLES})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 id)
  list(GET parts 1 name)
  list(GET parts 2 colour)
  list(GET parts 3 group)
  set(package ${CONTENT}/StoreTable${id}.qvp)
  if(NOT EXISTS ${package})
    message(FATAL_ERROR "store_remote.cmake: ${package} is missing")
  endif()
  file(SHA256 ${package} digest)
  file(SIZE ${package} bytes)
  math(EXPR megabytes "(${bytes} + 1048575) / 1048576")
  math(EXPR colourValue "0x${colour}" OUTPUT_FORMAT DECIMAL)
  set(base 0)
  if(id LESS_EQUAL 3)
    set(base 1)
  endif()
  string(APPEND text "StoreTable${id} = {\n"
    "    Class = cPreviewTableInfo\n"
    "    ContextID = ${id}\n"
    "    GUIIndex = ${id}\n"
    "    GroupID = ${group}\n"
    "    NameKey = STORE_TABLE${id}_NAME\n"
    "    PackageName = StoreTable${id}\n"
    "    FileName = StoreTable${id}.qvp\n"
    "    UpdatetoVersion = 1\n"
    "    DownloadSize = ${megabytes}\n"
    "    SHA256 = ${digest}\n"
    "    SkinColor1 = ${colourValue}\n"
    "    BaseTable = ${base}\n"
    "}\n")
endforeach()
file(WRITE ${OUT} "${text}")
