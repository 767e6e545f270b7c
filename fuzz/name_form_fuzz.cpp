// The program's form of host names: every host name converts to a form and
// back to exactly its bytes, and no form, however it is written, converts to
// a host name that could climb or leave a directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host_path.h"

namespace {

bool IsLegalHostName(std::string_view h) {
  if (h.empty() || h == "." || h == "..") return false;
  return h.find('\0') == std::string_view::npos && h.find('/') == std::string_view::npos;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The input as a host name.
  if (IsLegalHostName(input)) {
    const std::string form = pdk::HostNameToProgram(input);
    // No NUL, separator, drive colon or wildcard in a form (codes 1 to 31
    // are CP437 glyphs there, which real names may hold).
    Check(form.find_first_of(std::string_view("\0/\\:*?", 6)) == std::string::npos);
    std::string back;
    Check(pdk::ProgramNameToHost(form, back));
    Check(back == input);
  }

  // The input as a form written by anyone (typed, pasted, in a file).
  std::string host;
  if (pdk::ProgramNameToHost(input, host)) {
    Check(IsLegalHostName(host));
    std::string again;
    Check(pdk::ProgramNameToHost(pdk::HostNameToProgram(host), again));
    Check(again == host);
  }
  return 0;
}
