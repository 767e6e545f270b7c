/*
 * Takes path text apart and puts it together by looking at its characters alone, so the result
 * does not depend on whether the path exists. Both separators are understood on the way in, but
 * only "\" is added. Several functions start from DrivePart, because a drive moves the place where
 * a root separator can stand. Functions that return a view point into the caller's text, which
 * must outlive the result.
 */
#include "lib/program_path.h"

namespace pdk {

namespace {

constexpr std::string_view kSeparators = "\\/";

}  // namespace

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool HasSeparator(std::string_view path) {
  return path.find_first_of(kSeparators) != std::string_view::npos;
}

std::string_view DrivePart(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string_view();
}

std::string DriveRoot(char letter) {
  return std::string(1, letter) + ":\\";
}

bool IsRootPath(std::string_view path) {
  const std::string_view rest = path.substr(DrivePart(path).size());
  return rest.size() == 1 && IsSeparator(rest[0]);
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // A "\" after "C:" would turn a name in the drive's current directory into one in its root.
  if (!out.empty() && !IsSeparator(out.back()) && out.back() != ':') out += '\\';
  out += name;
  return out;
}

std::string RootedPath(std::string_view path) {
  const bool rooted = !DrivePart(path).empty() || (!path.empty() && IsSeparator(path[0]));
  return rooted ? std::string(path) : JoinPath("\\", path);
}

std::string ParentPath(std::string_view path) {
  const size_t sep = path.find_last_of(kSeparators);
  // In "C:\src\x" sep is 6 and six characters stay; in "C:\x" it is 2, the drive's length, and
  // three stay.
  const std::string_view drive = DrivePart(path);
  if (sep == std::string_view::npos) return std::string(drive) + ".";
  // The separator that follows the drive, or starts the path, is the root.
  return std::string(path.substr(0, sep == drive.size() ? sep + 1 : sep));
}

std::string_view LastPart(std::string_view path) {
  const size_t sep = path.find_last_of(kSeparators);
  if (sep != std::string_view::npos) return path.substr(sep + 1);
  return path.substr(DrivePart(path).size());
}

std::string WithClosingSeparator(std::string_view dir) {
  std::string out(dir);
  if (!out.empty() && !IsSeparator(out.back())) out += '\\';
  return out;
}

std::string_view WithoutClosingSeparator(std::string_view path) {
  if (path.empty() || !IsSeparator(path.back()) || IsRootPath(path)) return path;
  return path.substr(0, path.size() - 1);
}

}  // namespace pdk
