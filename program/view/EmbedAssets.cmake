# Writes OUT, a C++ source defining view::assets::PageHtml, PageCss and PageJs
# from page.html, page.css and the script files in script/ of PAGE_DIR, each
# as a raw string literal.
set(delimiter "railsnoop_asset")
set(body "// Generated from view/page/ by view/EmbedAssets.cmake: edit those files.\n")
string(APPEND body "#include \"view/PageAssets.h\"\n\nnamespace view::assets {\n")
# The script is one file a concept in script/, in the order they build on each
# other, joined inside one function so that they share a scope and leave
# nothing behind in the page's global one.
set(script_files problems.js data.js search.js text.js symbols.js trace.js table.js start.js)
set(script "'use strict';\n// The view page's script: unpacks the data the program embedded, draws the\n")
string(APPEND script "// trace, the plug-in's bubbles and markers, the packets, and the packet\n")
string(APPEND script "// table. Everything it shows is in it and the page; it loads nothing.\n(() => {\n")
foreach(file ${script_files})
  file(READ "${PAGE_DIR}/script/${file}" part)
  string(APPEND script "// ${file}\n${part}\n")
endforeach()
string(APPEND script "})();\n")
file(READ "${PAGE_DIR}/page.html" PageHtml)
file(READ "${PAGE_DIR}/page.css" PageCss)
set(PageJs "${script}")
foreach(name PageHtml PageCss PageJs)
  set(text "${${name}}")
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "the view page's ${name} holds the raw string delimiter ${delimiter}")
  endif()
  string(APPEND body "extern const std::string_view ${name} = R\"${delimiter}(${text})${delimiter}\";\n")
endforeach()
string(APPEND body "}  // namespace view::assets\n")
# Only a changed text touches the file, so nothing rebuilds needlessly.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT "${old}" STREQUAL "${body}")
  file(WRITE "${OUT}" "${body}")
endif()
