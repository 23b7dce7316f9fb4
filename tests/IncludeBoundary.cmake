# Fails when a program-side file includes the plug-in's folders, or a plug-in
# file includes anything but its own folders, vocabulary/ and the analyzer
# face. The include roots already refuse this at build time; this catches a
# root that someone has widened.
#   cmake -DSOURCE_DIR=... -DPLUGIN_FOLDERS=a;b -DPROGRAM_FOLDERS=c;d -P IncludeBoundary.cmake
# Folders come as paths from the root (plugin/decoder); code includes them by
# their last name (decoder/).
set(pluginNames)
foreach(folder ${PLUGIN_FOLDERS})
  get_filename_component(name ${folder} NAME)
  list(APPEND pluginNames ${name})
endforeach()
list(JOIN pluginNames "|" pluginFolders)
set(pluginMayUse ${pluginNames} vocabulary analyzer)
list(JOIN pluginMayUse "|" pluginMayUse)
set(faults "")

include(${CMAKE_CURRENT_LIST_DIR}/IncludeScan.cmake)

# Appends to `faults` every quoted include in folder that names a folder
# matching `forbidden` and not matching `allowed`.
function(check_folder folder forbidden allowed)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  append_includes_across("${files}" "${forbidden}" "${allowed}")
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

foreach(folder ${PROGRAM_FOLDERS})
  check_folder(${folder} "^(${pluginFolders})/" "^$")
endforeach()
foreach(folder ${PLUGIN_FOLDERS})
  check_folder(${folder} "/" "^(${pluginMayUse})/")
endforeach()

if(faults)
  message(FATAL_ERROR "includes across the plug-in/program boundary:${faults}\n"
    "Shared words belong in vocabulary/; the program reaches the plug-in only through the host face.")
endif()
