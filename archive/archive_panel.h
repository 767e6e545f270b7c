// The archive panel: a panel that shows an archive's members, and the
// operations on them that the external archivers carry out (view, copy or
// move out, delete, add files, clear the comment). Called by Enter and the
// command table's archive rows.
#pragma once

#include <string>
#include <string_view>

#include "core/shell.h"
#include "fileops/tree_walk.h"

namespace pdk {

// The operations of ArchiveViewer, by the key codes that ask for them.
inline constexpr int kArchiveRead = 0;
inline constexpr int kArchiveCopyOut = kScanF5;
inline constexpr int kArchiveMoveOut = kScanF6;
inline constexpr int kArchiveDeleteAsk = kScanF8;
inline constexpr int kArchiveDeleteNoAsk = kScanF9;
inline constexpr int kArchiveClearComment = 0x45;
inline constexpr int kArchiveMoveIn = 0x62;
inline constexpr int kArchiveCopyIn = 0x63;

// Does `operation` on the archive of panel `panel` (the active one, or for
// kArchiveCopyIn and kArchiveMoveIn the other one, with the files of the
// active panel). A view is kScanF3 or its Alt key. kArchiveRead reads
// `archiveName` (relative to the current directory) with `kind` and fills
// the panel's entries and its ArchiveState; a file that is not an archive
// clears `archiveName` and leaves the entries as they were. The other
// operations build the archiver's command from the panel's ArchiveState,
// the members under the cursor or selected, and `target`. Returns 0 when
// a command ran and ended with status 0, else a nonzero code (a refusal or
// failure has been shown).
int ArchiveViewer(Shell& sh, std::string& archiveName, int& kind, const std::string& target,
                  int operation);

// Turns the active panel into the panel of the archive `name` (in the
// current directory), with ArchiveType as its kind; a re-read (the panel
// already shows the archive) keeps its path. A file that is not an archive
// gets the "not an archive" window and the panel stays as it was.
void OpenArchivePanel(Shell& sh, std::string_view name);

// Enter on the directory `name` of an archive read by the program itself:
// the panel shows that directory inside the archive (".." the one above),
// without reading the archive again. False when the panel is no such
// archive or ".." would leave the archive.
bool ArchiveEnterDirectory(Shell& sh, std::string_view name);

// Rows of the command table.
// F3 and Alt+F3 in an archive panel: the member under the cursor viewed.
void ArchiveViewKey(Shell& sh);
// F5 and F6 while either panel shows an archive: the copy or move dialog,
// then members extracted from an archive panel, files added to the archive
// opposite, or the plain copy for a target elsewhere.
void ArchiveCopyMoveKey(Shell& sh, CopyMode mode);
// F8 in an archive panel: the members deleted after the question.
void ArchiveDeleteKey(Shell& sh);
// Ctrl+A: the file under the cursor opened as an archive of any kind.
void OpenAsArchiveKey(Shell& sh);
// Ctrl+C in an archive panel: the archive's comment cleared.
void ClearArchiveCommentKey(Shell& sh);

}  // namespace pdk
