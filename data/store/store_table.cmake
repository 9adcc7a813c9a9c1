# Makes one store table's description and icon from the sample table's:
# cmake -DID=n -DNAME=text -DCOLOUR=RRGGBB -DSOURCE=<data/sample_table>
#       -DOUT=<folder> -P store_table.cmake
# writes OUT/table.cfg (the context id, the names, the colour, version 1,
# the table's own all-time board 20<ID>0, as data/gameconfig/scoreboards.txt
# lists it),
# OUT/icon.svg (the playfield in the table's colour over the table's name,
# from table_icon.svg beside this script) and OUT/HTP_eng.lst (the sample
# table's guide under the table's own short name).
foreach(var ID NAME COLOUR SOURCE OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "store_table.cmake: ${var} is not set")
  endif()
endforeach()
file(READ ${SOURCE}/meta/table.cfg cfg)
string(REGEX REPLACE "(^|\n)name=[^\n]*" "\\1name=${NAME}" cfg "${cfg}")
string(REGEX REPLACE "(^|\n)shortName=[^\n]*" "\\1shortName=STORE${ID}" cfg "${cfg}")
string(REGEX REPLACE "(^|\n)packName=[^\n]*" "\\1packName=${NAME}" cfg "${cfg}")
string(REGEX REPLACE "(^|\n)contextId=[^\n]*" "\\1contextId=${ID}" cfg "${cfg}")
string(REGEX REPLACE "(^|\n)PITid=[^\n]*" "\\1PITid=200${ID}" cfg "${cfg}")
string(REGEX REPLACE "(^|\n)guiIndex=[^\n]*" "\\1guiIndex=${ID}" cfg "${cfg}")
string(REGEX REPLACE "(^|\n)leaderboardId_allTime=[^\n]*" "\\1leaderboardId_allTime=20${ID}0" cfg "${cfg}")
string(REGEX REPLACE "(^|\n)version=[^\n]*" "\\1version=1" cfg "${cfg}")
string(REGEX REPLACE "(^|\n)skinColor1=[^\n]*" "\\1skinColor1=0x${COLOUR}" cfg "${cfg}")
file(WRITE ${OUT}/table.cfg "${cfg}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/table_icon.svg ${OUT}/icon.svg @ONLY)
file(READ ${SOURCE}/HTP_eng.lst guide)
string(REPLACE "[HTP_SAMPLE_" "[HTP_STORE${ID}_" guide "${guide}")
file(WRITE ${OUT}/HTP_eng.lst "${guide}")
