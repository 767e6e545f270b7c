// The command lines of the external archivers: what the archive panel runs
// to view, extract, delete and add members and to clear a comment. Pure:
// it takes the configured commands, host paths and names and returns the
// shell text; archive/archive_panel runs it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"

namespace pdk {

// What an archiver command does.
enum class ArchiveOp { kView, kCopyOut, kMoveOut, kDelete, kClearComment, kCopyIn, kMoveIn };

// One command to build. Paths and names are program text in host form
// (escapes for bytes CP437 cannot show), not yet quoted: the builder
// quotes every one of them for the shell.
struct ArchiveCommandInput {
  int archiver = 0;  // kArchiveZip ... kArchiveSqz; any other runs nothing
  ArchiveOp op = ArchiveOp::kView;
  const ArchiverCommands* commands = nullptr;
  bool unzipVariant = false;          // UNZIP: is Info-ZIP unzip
  bool zipVariant = false;            // ZIP: is Info-ZIP zip
  std::string archive;                // the archive's host path
  std::string target;                 // the target directory's host path; may be empty
  std::string list;                   // the host path a list file would get
  std::vector<std::string> selected;  // the selected names in list order
  std::string cursor;                 // the name under the cursor (no selection)
  int memberCount = 0;                // the archive's members
  // Extracting: the existing targets of the members given are to be
  // replaced (the user was asked); otherwise none is, where the tool can
  // be told so.
  bool overwrite = false;
  bool directories = false;  // adding: a name given is a directory, added with its contents
};

// The built command. `text` empty: nothing is run (PAK, or refused).
struct ArchiveCommand {
  std::string text;       // the shell text
  std::string listText;   // the list file's lines (program text), written first when not empty
  bool usesList = false;  // the list file is passed in `text`
  bool runInTarget =
      false;            // the command extracts into its current directory: run it in the target
  std::string refusal;  // why the tool cannot be given these names; nothing runs
  // A move in whose sources the tool leaves in place: the caller removes
  // them once the tool has added all of them.
  bool sourcesLeft = false;
};

// Builds the command for `in`.
ArchiveCommand BuildArchiveCommand(const ArchiveCommandInput& in);

// `text` quoted for the shell as one word.
std::string ShellWord(std::string_view text);

// True when `command`'s program (its first word, by base name) is `name`:
// the Info-ZIP programs are told apart so.
bool ProgramIs(std::string_view command, std::string_view name);

}  // namespace pdk
