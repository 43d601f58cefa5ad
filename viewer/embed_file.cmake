# Writes OUTPUT, a C++ source that defines quorvex::viewer::FUNCTION()
# returning the bytes of INPUT, declared in HEADER:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DFUNCTION=name -DHEADER=viewer/x.h -P embed_file.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}.new
  "// Made by viewer/embed_file.cmake from ${INPUT}.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace quorvex::viewer {\n\n"
  "std::string_view ${FUNCTION}() {\n"
  "  static constexpr char kBytes[] = {${bytes}};\n"
  "  return {kBytes, ${size}};\n"
  "}\n\n"
  "}  // namespace quorvex::viewer\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
