# Takes one picture of the user manual: runs one row of a screen test with screenshots switched on
# and keeps the picture it names. A test that fails or draws nothing leaves an empty file, which
# the manual leaves out, so a broken screen test never stops the program from building.
#   cmake -DTEST=<test program> -DCASE=<function:row> -DRAW=<folder> -DPICTURE=<name> -DOUT=<png>
#         -P manual_shot.cmake
file(MAKE_DIRECTORY "${RAW}")
set(env KESTROVA_SHOTS=${RAW} QT_QPA_PLATFORM=offscreen)
if(UNIX AND EXISTS /usr/share/fonts)
  list(APPEND env QT_QPA_FONTDIR=/usr/share/fonts)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} "${TEST}" "${CASE}"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET TIMEOUT 240)
if(result EQUAL 0 AND EXISTS "${RAW}/${PICTURE}.png")
  file(COPY_FILE "${RAW}/${PICTURE}.png" "${OUT}")
else()
  message(WARNING "The manual goes without ${PICTURE}: ${TEST} ${CASE} ended with '${result}'")
  file(WRITE "${OUT}" "")
endif()
