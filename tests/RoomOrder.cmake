# Fails when a room of the program includes a room above it. The program's
# rooms stand in one order, each using only those below it:
#   commands/  the command line, and which outputs each command chooses
#   run/       the plan and the pass (it reads the options the commands parsed)
#   output/    the outputs
#   terminal/  progress, interrupts, standard output
# and under them the libraries (capture/, zip/, writers/, packets/, timing/,
# coarse/, railcom/, view/, device/, monitor/), which include no room of the program. The one
# word every room may use is commands/UserError.h, the error a user's mistake
# raises; run/ also reads commands/Options.h and commands/PacketOptions.h.
#   cmake -DSOURCE_DIR=... -P RoomOrder.cmake
set(rooms commands run output terminal)
set(libraries capture zip writers packets timing coarse railcom view device monitor)
set(everywhere "commands/UserError\\.h")
set(faults "")

include(${CMAKE_CURRENT_LIST_DIR}/IncludeScan.cmake)

# Appends to `faults` the includes in a room that name a folder of
# `forbidden` and are none of the files of `allowed`.
function(check_room folder forbidden allowed)
  file(GLOB files ${SOURCE_DIR}/program/${folder}/*.h ${SOURCE_DIR}/program/${folder}/*.cpp)
  append_includes_across("${files}" "^(${forbidden})/" "^(${allowed})$")
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

check_room(run "commands" "${everywhere}|commands/Options\\.h|commands/PacketOptions\\.h")
check_room(output "commands|run" "${everywhere}")
check_room(terminal "commands|run|output" "${everywhere}")
list(JOIN rooms "|" anyRoom)
foreach(library ${libraries})
  check_room(${library} "${anyRoom}" "^$")
endforeach()

if(faults)
  message(FATAL_ERROR "includes of a room above:${faults}\n"
    "commands/ uses run/, run/ uses output/, output/ uses terminal/, and the libraries none of them; "
    "move what both need down to the lower room.")
endif()
