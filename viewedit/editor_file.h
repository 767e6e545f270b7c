// Reading a text file into the editor's document and writing it back: the
// chunked line reader, the whole load and the save through the replacing
// write. Called by the editor screen (EditFile).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "viewedit/editor_document.h"

namespace pdk {

// The input is read in pieces of this size.
inline constexpr size_t kEditChunkSize = 8192;

// What ReadTextLine keeps between calls. `state` is 1 before the first
// call, 0 while lines follow and -1 once the last line was returned; `error`
// holds the code of a failed read (the line read so far is then the last).
struct TextLineReader {
  int state = 1;
  int error = 0;
  uint64_t fileSize = 0;
  uint64_t bytesRead = 0;
  std::string chunk;
  size_t pos = 0;
};

// Reads the next line of `file` into `line` (without its end) and how it
// ended into `end`. CR LF, LF and CR end a line, also where CR LF straddles
// two chunks; a line may span any number of chunks. An empty file gives one
// empty line, and the last line has kNone unless the file ends with a line
// end. Call only while reader.state is not -1.
void ReadTextLine(System& sys, HFile file, TextLineReader& reader, std::string& line, LineEnd& end);

// Reads the whole file `name` (opened read-only, denying writes) into `doc`.
// Returns 0 or the code of the failed open or read; `longLinesSplit` is set
// when a line was longer than 256 characters.
int LoadEditFile(System& sys, std::string_view name, EditDocument& doc, bool& longLinesSplit);

// Writes `doc` over `name` through the replacing write, keeping hard links:
// the file holds either its old contents or the whole new text. `empty`
// writes a file of no bytes. Returns 0 or the code of the failure.
int SaveEditFile(System& sys, std::string_view name, const EditDocument& doc, bool empty);

}  // namespace pdk
