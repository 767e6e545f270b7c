#include "platform/archive_rewrite_io.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/error_text.h"
#include "platform/host_error.h"

namespace pdk {

namespace {

constexpr size_t kBlock = 64 * 1024;

// The compressions the new archive can be written with as the old was.
bool WritableFilter(int code) {
  switch (code) {
    case ARCHIVE_FILTER_GZIP:
    case ARCHIVE_FILTER_BZIP2:
    case ARCHIVE_FILTER_COMPRESS:
    case ARCHIVE_FILTER_LZMA:
    case ARCHIVE_FILTER_XZ:
    case ARCHIVE_FILTER_LZIP:
    case ARCHIVE_FILTER_LZ4:
    case ARCHIVE_FILTER_ZSTD:
      return true;
    default:
      return false;
  }
}

// Sets the writer's format to the one the old archive was read in; false
// for a kind that is not rewritten here.
bool SetWriteFormat(archive* out, int format) {
  switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR:
      // A plain ustar archive goes on as ustar wherever the entries fit,
      // with an extended header only for an added name it cannot hold.
      if (format == ARCHIVE_FORMAT_TAR || format == ARCHIVE_FORMAT_TAR_USTAR) {
        return archive_write_set_format_pax_restricted(out) == ARCHIVE_OK;
      }
      return archive_write_set_format(out, format) == ARCHIVE_OK;
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_7ZIP:
    case ARCHIVE_FORMAT_ZIP:
      return archive_write_set_format(out, format) == ARCHIVE_OK;
    default:
      return false;
  }
}

}  // namespace

struct ArchiveRewriteIo::State {
  System& sys;
  HFile inFile = 0;
  HFile outFile = 0;
  bool inOpen = false;
  bool outOpen = false;
  archive* in = nullptr;
  archive* out = nullptr;
  archive_entry* current = nullptr;
  bool pending = false;  // `current` was read by Open and not yet given out
  bool atEnd = false;
  bool zip = false;
  bool encrypting = false;  // ZIP: every member written is encrypted with `password`
  bool abandoning = false;
  int ioCode = kNoError;  // the code of the last failed read or write call
  PasswordAsk ask;
  bool asked = false;
  bool given = false;            // libarchive has the password
  bool passwordRefused = false;  // libarchive wanted another password: the one given was wrong
  bool declined = false;
  std::string password;
  std::vector<char> buffer = std::vector<char>(kBlock);

  explicit State(System& s) : sys(s) {}

  // Asks for the password once; false when the user declined.
  bool EnsurePassword() {
    if (!asked) {
      asked = true;
      std::optional<std::string> given = ask ? ask() : std::nullopt;
      if (!given) {
        declined = true;
        return false;
      }
      password = std::move(*given);
    }
    return !declined;
  }
};

namespace {

using State = ArchiveRewriteIo::State;

la_ssize_t ReadCallback(archive* a, void* data, const void** block) {
  auto* s = static_cast<State*>(data);
  size_t got = 0;
  const int rc = s->sys.DosRead(s->inFile, s->buffer.data(), s->buffer.size(), got);
  if (rc != kNoError) {
    s->ioCode = rc;
    archive_set_error(a, EIO, "%s", ErrorText(rc).c_str());
    return -1;
  }
  *block = s->buffer.data();
  return static_cast<la_ssize_t>(got);
}

la_int64_t SeekCallback(archive* a, void* data, la_int64_t offset, int whence) {
  auto* s = static_cast<State*>(data);
  const uint16_t method = whence == SEEK_SET   ? kFileBegin
                          : whence == SEEK_CUR ? kFileCurrent
                                               : kFileEnd;
  uint64_t now = 0;
  const int rc = s->sys.DosChgFilePtr(s->inFile, offset, method, now);
  if (rc != kNoError) {
    s->ioCode = rc;
    archive_set_error(a, EIO, "%s", ErrorText(rc).c_str());
    return ARCHIVE_FATAL;
  }
  return static_cast<la_int64_t>(now);
}

la_int64_t SkipCallback(archive* a, void* data, la_int64_t request) {
  auto* s = static_cast<State*>(data);
  uint64_t now = 0;
  const int rc = s->sys.DosChgFilePtr(s->inFile, request, kFileCurrent, now);
  if (rc != kNoError) {
    s->ioCode = rc;
    archive_set_error(a, EIO, "%s", ErrorText(rc).c_str());
    return 0;
  }
  return request;
}

la_ssize_t WriteCallback(archive* a, void* data, const void* bytes, size_t length) {
  auto* s = static_cast<State*>(data);
  if (s->abandoning) {
    archive_set_error(a, ECANCELED, "abandoned");
    return -1;
  }
  size_t written = 0;
  const int rc = s->sys.DosWrite(s->outFile, bytes, length, written);
  if (rc != kNoError) {
    s->ioCode = rc;
    archive_set_error(a, EIO, "%s", ErrorText(rc).c_str());
    return -1;
  }
  return static_cast<la_ssize_t>(written);
}

// libarchive keeps a password it was given and asks again only when that
// one was refused.
const char* PassphraseCallback(archive*, void* data) {
  auto* s = static_cast<State*>(data);
  if (s->given) {
    s->passwordRefused = true;
    return nullptr;
  }
  if (!s->EnsurePassword()) return nullptr;
  s->given = true;
  return s->password.c_str();
}

}  // namespace

ArchiveRewriteIo::ArchiveRewriteIo(System& sys) : sys_(sys), st_(std::make_unique<State>(sys)) {}

ArchiveRewriteIo::~ArchiveRewriteIo() {
  State& s = *st_;
  s.abandoning = true;
  if (s.out != nullptr) archive_write_free(s.out);
  if (s.in != nullptr) archive_read_free(s.in);
  if (s.inOpen) sys_.DosClose(s.inFile);
  // Closed without a commit: the new file goes and the old stays as it was.
  if (s.outOpen) sys_.DosClose(s.outFile);
  std::fill(s.password.begin(), s.password.end(), '\0');
}

int ArchiveRewriteIo::Open(std::string_view archiveName, PasswordAsk askPassword) {
  State& s = *st_;
  s.ask = std::move(askPassword);
  uint16_t action = 0;
  int rc = sys_.DosOpenReplace(archiveName, s.outFile, action, 0, kFileArchived);
  if (rc != kNoError) return rc;
  s.outOpen = true;
  rc = sys_.DosOpen(archiveName, s.inFile, action, 0, kFileArchived, kFileOpen,
                    kOpenAccessReadOnly | kOpenShareDenyWrite);
  if (rc != kNoError) return rc;
  s.inOpen = true;

  s.in = archive_read_new();
  archive_read_support_filter_all(s.in);
  archive_read_support_format_all(s.in);
  // A single compressed file is read as one, so that it is told apart from
  // a damaged archive.
  archive_read_support_format_raw(s.in);
  archive_read_set_passphrase_callback(s.in, &s, PassphraseCallback);
  archive_read_set_callback_data(s.in, &s);
  archive_read_set_read_callback(s.in, ReadCallback);
  archive_read_set_seek_callback(s.in, SeekCallback);
  archive_read_set_skip_callback(s.in, SkipCallback);
  if (archive_read_open1(s.in) != ARCHIVE_OK) {
    detail_ = archive_error_string(s.in) ? archive_error_string(s.in) : "";
    return s.ioCode != kNoError ? s.ioCode : kErrorArchiveDamaged;
  }
  const int r = archive_read_next_header(s.in, &s.current);
  if (r == ARCHIVE_EOF) {
    s.atEnd = true;
  } else if (r < ARCHIVE_WARN) {
    detail_ = archive_error_string(s.in) ? archive_error_string(s.in) : "";
    if (s.ioCode != kNoError) return s.ioCode;
    // Encrypted headers (7z with its names hidden) cannot be read at all.
    if (archive_read_has_encrypted_entries(s.in) > 0) return kErrorEncryptionUnsupported;
    return kErrorArchiveDamaged;
  } else {
    s.pending = true;
  }

  const int format = archive_format(s.in);
  s.zip = (format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
  s.out = archive_write_new();
  if (!SetWriteFormat(s.out, format)) return kErrorArchiveNotWritable;
  // Filter 0 is the one next to the format, as the first filter a writer
  // is given; the last of the reader's is the file itself.
  const int filters = archive_filter_count(s.in);
  for (int i = 0; i + 1 < filters; ++i) {
    const int code = archive_filter_code(s.in, i);
    if (!WritableFilter(code) || archive_write_add_filter(s.out, code) != ARCHIVE_OK) {
      return kErrorArchiveNotWritable;
    }
  }
  // A compressed stream ends where its data does: padding after it would
  // be trailing garbage to the decompressors.
  if (filters > 1) archive_write_set_bytes_in_last_block(s.out, 1);
  // A ZIP whose members are encrypted is written encrypted under the same
  // password (the writer takes one setting for the whole archive).
  if (s.zip && s.pending && archive_entry_is_data_encrypted(s.current)) {
    if (!s.EnsurePassword()) return kRewritePasswordDeclined;
    archive_write_set_format_option(s.out, "zip", "encryption", "aes256");
    archive_write_set_passphrase(s.out, s.password.c_str());
    s.encrypting = true;
  }
  if (archive_write_open2(s.out, &s, nullptr, WriteCallback, nullptr, nullptr) != ARCHIVE_OK) {
    detail_ = archive_error_string(s.out) ? archive_error_string(s.out) : "";
    return s.ioCode != kNoError ? s.ioCode : kErrorArchiveNotWritable;
  }
  return kNoError;
}

bool ArchiveRewriteIo::Next(RewriteEntry& entry, int& code) {
  State& s = *st_;
  code = kNoError;
  if (s.atEnd) return false;
  if (s.pending) {
    s.pending = false;
  } else {
    const int r = archive_read_next_header(s.in, &s.current);
    if (r == ARCHIVE_EOF) {
      s.atEnd = true;
      return false;
    }
    if (r < ARCHIVE_WARN) {
      detail_ = archive_error_string(s.in) ? archive_error_string(s.in) : "";
      code = s.ioCode != kNoError ? s.ioCode : kErrorArchiveDamaged;
      s.atEnd = true;
      return false;
    }
  }
  const char* name = archive_entry_pathname(s.current);
  entry.stored = name != nullptr ? name : "";
  entry.directory = archive_entry_filetype(s.current) == AE_IFDIR;
  entry.size = archive_entry_size(s.current);
  entry.encrypted = archive_entry_is_encrypted(s.current) != 0;
  const char* link = archive_entry_hardlink(s.current);
  entry.hardlink = link != nullptr ? link : "";
  return true;
}

namespace {

// The code of a failed write call of `out`.
int WriteFailure(State& s, std::string& detail) {
  const char* text = archive_error_string(s.out);
  detail = text != nullptr ? text : "";
  return s.ioCode != kNoError ? s.ioCode : kErrorArchiveCannotHold;
}

}  // namespace

int ArchiveRewriteIo::Keep(const RewriteBytes& bytes) {
  State& s = *st_;
  archive_entry* e = s.current;
  const bool encrypted = archive_entry_is_data_encrypted(e) != 0;
  if (encrypted) {
    if (!s.zip) return kErrorEncryptionUnsupported;
    if (!s.EnsurePassword()) return kRewritePasswordDeclined;
  }
  // A member never loses its encryption, nor gains one it did not have.
  if (encrypted != s.encrypting) {
    detail_ = "encrypted and plain members mixed";
    return kErrorEncryptionUnsupported;
  }
  // Holes of a sparse member are written out as the zeros they read as.
  archive_entry_sparse_clear(e);
  if (archive_write_header(s.out, e) < ARCHIVE_WARN) return WriteFailure(s, detail_);
  int64_t written = 0;
  for (;;) {
    const void* block = nullptr;
    size_t length = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(s.in, &block, &length, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      const char* text = archive_error_string(s.in);
      detail_ = text != nullptr ? text : "";
      if (s.ioCode != kNoError) return s.ioCode;
      if (s.declined) return kRewritePasswordDeclined;
      if (encrypted && s.passwordRefused) return kErrorWrongPassword;
      return kErrorArchiveDamaged;
    }
    while (written < offset) {
      const size_t gap = static_cast<size_t>(std::min<int64_t>(offset - written, kBlock));
      std::vector<char> zeros(gap, '\0');
      if (archive_write_data(s.out, zeros.data(), gap) < 0) return WriteFailure(s, detail_);
      written += static_cast<int64_t>(gap);
    }
    if (length > 0 && archive_write_data(s.out, block, length) < 0) {
      return WriteFailure(s, detail_);
    }
    written += static_cast<int64_t>(length);
    if (bytes) bytes(static_cast<uint64_t>(written));
  }
  if (archive_write_finish_entry(s.out) < ARCHIVE_WARN) return WriteFailure(s, detail_);
  return kNoError;
}

int ArchiveRewriteIo::Add(std::string_view source, std::string_view name, const RewriteBytes& bytes,
                          bool& started) {
  State& s = *st_;
  started = false;
  std::string host;
  int rc = sys_.DosPathToHost(source, host);
  if (rc != kNoError) return rc;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return MapHostError(errno);
  std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(),
                                                             archive_entry_free);
  archive_entry_copy_stat(e.get(), &st);
  archive_entry_copy_pathname(e.get(), std::string(name).c_str());
  HFile file = 0;
  bool open = false;
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<size_t>(st.st_size) + 1);
    const ssize_t n = readlink(host.c_str(), target.data(), target.size());
    if (n < 0) return MapHostError(errno);
    archive_entry_copy_symlink(e.get(), std::string(target.data(), static_cast<size_t>(n)).c_str());
    archive_entry_set_size(e.get(), 0);
  } else if (S_ISREG(st.st_mode)) {
    uint16_t action = 0;
    rc = sys_.DosOpen(source, file, action, 0, kFileArchived, kFileOpen,
                      kOpenAccessReadOnly | kOpenShareDenyWrite);
    if (rc != kNoError) return rc;
    open = true;
  } else {
    archive_entry_set_size(e.get(), 0);
  }
  struct Closer {
    System& sys;
    HFile f;
    bool on;
    ~Closer() {
      if (on) sys.DosClose(f);
    }
  } closer{sys_, file, open};

  started = true;
  if (archive_write_header(s.out, e.get()) < ARCHIVE_WARN) return WriteFailure(s, detail_);
  if (open) {
    const auto size = static_cast<uint64_t>(st.st_size);
    uint64_t done = 0;
    std::vector<char> block(kBlock);
    for (;;) {
      size_t got = 0;
      rc = sys_.DosRead(file, block.data(), block.size(), got);
      if (rc != kNoError) return rc;
      if (got == 0) break;
      // The header holds the size the file had: more or fewer bytes now
      // would make a member that lies about its contents.
      if (done + got > size) return kErrorFileChanged;
      if (archive_write_data(s.out, block.data(), got) < 0) return WriteFailure(s, detail_);
      done += got;
      if (bytes) bytes(done);
    }
    if (done != size) return kErrorFileChanged;
  }
  if (archive_write_finish_entry(s.out) < ARCHIVE_WARN) return WriteFailure(s, detail_);
  return kNoError;
}

int ArchiveRewriteIo::Commit() {
  State& s = *st_;
  if (archive_write_close(s.out) != ARCHIVE_OK) return WriteFailure(s, detail_);
  archive_read_free(s.in);
  s.in = nullptr;
  sys_.DosClose(s.inFile);
  s.inOpen = false;
  // The new contents are on the device before they take the old one's name.
  int rc = sys_.DosBufReset(s.outFile);
  if (rc != kNoError) return rc;
  s.outOpen = false;
  return sys_.DosCommitReplace(s.outFile);
}

}  // namespace pdk
