#include "viewedit/editor_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pdk {

namespace {

// Reads the next chunk; false at the end of the file or on a read error.
bool ReadChunk(System& sys, HFile file, TextLineReader& r) {
  r.chunk.clear();
  r.pos = 0;
  if (r.bytesRead >= r.fileSize || r.error != 0) return false;
  const size_t want =
      static_cast<size_t>(std::min<uint64_t>(kEditChunkSize, r.fileSize - r.bytesRead));
  r.chunk.resize(want);
  size_t got = 0;
  r.error = sys.DosRead(file, r.chunk.data(), want, got);
  r.chunk.resize(r.error == 0 ? got : 0);
  if (r.error == 0 && got == 0) r.fileSize = r.bytesRead;  // the file became shorter
  r.bytesRead += r.chunk.size();
  return !r.chunk.empty();
}

// The first CR or LF from `pos`, or the end of the text.
size_t FindLineEnd(const std::string& text, size_t pos) {
  const char* begin = text.data() + pos;
  const size_t left = text.size() - pos;
  const void* lf = std::memchr(begin, '\n', left);
  const size_t span = lf ? static_cast<size_t>(static_cast<const char*>(lf) - begin) : left;
  const void* cr = std::memchr(begin, '\r', span);
  return pos + (cr ? static_cast<size_t>(static_cast<const char*>(cr) - begin) : span);
}

bool AtEnd(const TextLineReader& r) {
  return r.pos >= r.chunk.size() && (r.bytesRead >= r.fileSize || r.error != 0);
}

}  // namespace

void ReadTextLine(System& sys, HFile file, TextLineReader& r, std::string& line, LineEnd& end) {
  if (r.state == 1) {
    FileStatus status;
    r.error = sys.DosQFileInfo(file, 1, status);
    r.fileSize = r.error == 0 ? status.cbFile : 0;
    r.bytesRead = 0;
    r.chunk.clear();
    r.pos = 0;
    r.state = 0;
  }
  line.clear();
  end = LineEnd::kNone;
  for (;;) {
    const size_t found = FindLineEnd(r.chunk, r.pos);
    if (found == r.chunk.size()) {
      line.append(r.chunk, r.pos, std::string::npos);
      r.pos = r.chunk.size();
      if (!ReadChunk(sys, file, r)) break;
      continue;
    }
    line.append(r.chunk, r.pos, found - r.pos);
    r.pos = found + 1;
    if (r.chunk[found] == '\n') {
      end = LineEnd::kLf;
      break;
    }
    end = LineEnd::kCr;
    // The LF of a CR LF may begin the next chunk.
    if (r.pos == r.chunk.size()) ReadChunk(sys, file, r);
    if (r.pos < r.chunk.size() && r.chunk[r.pos] == '\n') {
      end = LineEnd::kCrLf;
      ++r.pos;
    }
    break;
  }
  if (AtEnd(r)) {
    r.state = -1;
    r.chunk = std::string();
  }
}

int LoadEditFile(System& sys, std::string_view name, EditDocument& doc, bool& longLinesSplit) {
  HFile file = 0;
  uint16_t action = 0;
  int rc = sys.DosOpen(name, file, action, 0, kFileArchived, kFileOpen,
                       kOpenAccessReadOnly | kOpenShareDenyWrite);
  if (rc != kNoError) return rc;
  std::string source;
  std::vector<EditDocument::SourceLine> lines;
  TextLineReader reader;
  std::string line;
  LineEnd end = LineEnd::kNone;
  do {
    ReadTextLine(sys, file, reader, line, end);
    if (lines.empty()) source.reserve(reader.fileSize);
    source += line;
    source += LineEndBytes(end);
    lines.push_back({line.size(), end});
  } while (reader.state != -1);
  sys.DosClose(file);
  // A document missing part of its file would cut the file short on a save.
  if (reader.error != 0) return reader.error;
  longLinesSplit = doc.Load(std::move(source), lines);
  return kNoError;
}

int SaveEditFile(System& sys, std::string_view name, const EditDocument& doc, bool empty) {
  HFile file = 0;
  uint16_t action = 0;
  int rc = sys.DosOpenReplace(name, file, action, doc.OutputSize(empty), kFileArchived,
                              kReplaceKeepHardLinks);
  if (rc != kNoError) return rc;
  doc.Write(
      [&](std::string_view piece) {
        size_t written = 0;
        rc = sys.DosWrite(file, piece.data(), piece.size(), written);
        if (rc == kNoError && written != piece.size()) rc = kErrorDiskFull;
        return rc == kNoError;
      },
      empty);
  if (rc != kNoError) {
    sys.DosClose(file);
    return rc;
  }
  return sys.DosCommitReplace(file);
}

}  // namespace pdk
