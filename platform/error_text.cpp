/*
 * Finds the words for a result code by searching a small fixed table from the top. A code the
 * table lacks is taken as a host errno if it lies above kErrorHostBase, and otherwise gets one
 * general word. So every int yields text, and callers need no check before they ask. The form with
 * the number builds on the plain one, so the two cannot differ in wording.
 */
#include "platform/error_text.h"

#include <cstring>

#include "platform/system.h"

namespace pdk {

namespace {

struct ErrorWords {
  int code;
  const char* text;
};

// The search stops at the first entry with the code, so a second entry for the same code would
// never be reached.
constexpr ErrorWords kErrorWords[] = {
    {kNoError, "No error"},
    {kErrorInvalidFunction, "Operation not supported"},
    {kErrorFileNotFound, "No such file"},
    {kErrorPathNotFound, "No such directory"},
    {kErrorTooManyOpenFiles, "Too many open files"},
    {kErrorAccessDenied, "Permission denied"},
    {kErrorInvalidHandle, "Bad file handle"},
    {kErrorNotEnoughMemory, "Not enough memory"},
    {kErrorInvalidDrive, "No such drive"},
    {kErrorCurrentDirectory, "Device or resource busy"},
    {kErrorNotSameDevice, "Not on the same file system"},
    {kErrorNoMoreFiles, "No more files"},
    {kErrorWriteProtect, "Read-only file system"},
    {kErrorNotReady, "Drive not ready"},
    {kErrorSharingViolation, "File is in use"},
    {kErrorFileExists, "File exists"},
    {kErrorInvalidParameter, "Invalid argument"},
    {kErrorDiskFull, "No space left on device"},
    {kErrorInvalidName, "Invalid name"},
    {kErrorInvalidLevel, "Not supported on this file system"},
    {kErrorNegativeSeek, "Invalid position"},
    {kErrorEnvVarNotFound, "No such variable"},
    {kErrorFilenameExcedRange, "File name too long"},
    {kErrorNotRegularFile, "Not a regular file"},
    {kErrorFileChanged, "Another file is in its place"},
    {kErrorChanged, "Changed during the operation"},
    {kErrorArchiveDamaged, "The archive is damaged"},
    {kErrorWrongPassword, "Wrong password"},
    {kErrorArchiveNotWritable, "This kind of archive cannot be written"},
    {kErrorEncryptionUnsupported, "Encrypted members of this kind cannot be read"},
    {kErrorArchiveCannotHold, "The archive cannot hold this member"},
};

}  // namespace

std::string ErrorText(int rc) {
  for (const ErrorWords& w : kErrorWords) {
    if (w.code == rc) return w.text;
  }
  // What is left after taking off the base is the errno, so kErrorHostBase + ELOOP is described by
  // strerror(ELOOP). The table comes first, so an entry above the base would win over the host's
  // words. The base itself is not above the base and falls through to the general word.
  if (rc > kErrorHostBase) {
    // strerror's table is fixed text; a copy keeps it from being overwritten.
    return std::string(strerror(rc - kErrorHostBase));
  }
  return "Error";
}

std::string ErrorTextWithCode(int rc) {
  return ErrorText(rc) + " (" + std::to_string(rc) + ")";
}

}  // namespace pdk
