// Text files the program reads (the initialisation file, help and file
// descriptions) may be written in UTF-8 or in code page 437. This turns
// their bytes into the program's CP437 text. Used by the file readers.
#pragma once

#include <string>
#include <string_view>

namespace pdk {

// The CP437 text of a file's bytes: a file that is valid UTF-8 and holds
// non-ASCII characters is decoded (a leading byte-order mark dropped);
// characters CP437 lacks, and the escape mark itself, become the mark 0x7F
// followed by two capital hex digits per UTF-8 byte, so they convert back to
// the same bytes. Any other file is taken as CP437 as it stands.
std::string TextFileToCp437(std::string_view bytes);

}  // namespace pdk
