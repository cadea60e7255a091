# cmake -DIN=text-file -DOUT=header -P embed_text.cmake: the text as the string_view
# kHelpText in a header.
file(READ ${IN} text)
file(WRITE ${OUT} "// Generated from ${IN}; edit that file.\n#pragma once\n#include <string_view>\n"
  "inline constexpr std::string_view kHelpText = R\"korva_help(${text})korva_help\";\n")
