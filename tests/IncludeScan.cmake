# The one scan of quoted includes that the include checks share.
# Appends to `faults` in the caller's scope every `#include "..."` of the
# files whose path matches the regex `forbidden` and not the regex `allowed`.
function(append_includes_across files forbidden allowed)
  set(found "${faults}")
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
      if(included MATCHES "${forbidden}" AND NOT included MATCHES "${allowed}")
        string(APPEND found "\n  ${file}: ${line}")
      endif()
    endforeach()
  endforeach()
  set(faults "${found}" PARENT_SCOPE)
endfunction()
