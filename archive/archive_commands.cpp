#include "archive/archive_commands.h"

#include <algorithm>

#include "archive/archive_readers.h"

namespace pdk {

namespace {

// How a tool reads the member names it is given.
enum class NameRule {
  kUnzip,    // patterns, but a backslash escapes "*", "?", "[" and itself
  kLiteral,  // no patterns (zip -nw), "--" ends the options
  kArj,      // "*", "?" and "[" are patterns with no escape; "--" ends the options
  kPlain,    // "*" and "?" are patterns with no escape; no end of options
};

// The leading space lets it follow the last word directly. Standard error is not redirected.
constexpr std::string_view kQuiet = " >/dev/null";

// An empty result stands for the whole archive: Words then adds nothing and the command names no
// members. Of 3 members, selecting a and c gives both names, selecting all 3 gives none. It suits
// existing members only; for files being added, memberCount says nothing about how many were
// chosen.
std::vector<std::string> Subset(const ArchiveCommandInput& in) {
  const int sel = static_cast<int>(in.selected.size());
  // This test comes first because with memberCount 0 and no selection the next one would hold too,
  // and one name would widen to the whole archive.
  if (sel == 0) return {in.cursor};
  if (sel >= in.memberCount) return {};
  return in.selected;
}

// Unlike Subset, a full selection is not shortened to nothing, so commands built from this carry
// at least one name.
std::vector<std::string> Selection(const ArchiveCommandInput& in) {
  if (in.selected.empty()) return {in.cursor};
  return in.selected;
}

// The empty test keeps memberCount 0 with no selection from counting as everything selected.
bool AllSelected(const ArchiveCommandInput& in) {
  return !in.selected.empty() && static_cast<int>(in.selected.size()) >= in.memberCount;
}

// Why `name` cannot be passed under `rule` so that it matches only itself;
// empty when it can.
std::string Refusal(NameRule rule, std::string_view name, bool inList) {
  // A list file holds one name per line, so such a name would be read as two.
  if (inList && name.find('\n') != std::string_view::npos) {
    return "a name holds a line break";
  }
  const bool star = name.find_first_of("*?") != std::string_view::npos;
  switch (rule) {
    case NameRule::kUnzip:
    case NameRule::kLiteral:
      // UnzipPattern escapes the names for unzip, and zip takes them literally, so neither needs a
      // refusal.
      return {};
    case NameRule::kArj:
      // A leading "-" passes here because Words puts "--" before the names.
      if (star || name.find('[') != std::string_view::npos) return "a name holds *, ? or [";
      return {};
    case NameRule::kPlain:
      if (star) return "a name holds * or ?";
      // With no end of options, "-x" would be read as an option. The empty test guards front(),
      // which is undefined on an empty view.
      if (!name.empty() && name.front() == '-') return "a name begins with -";
      return {};
  }
  return {};
}

// A member name as unzip matches it: the characters of its patterns
// escaped, a leading "-" as the one-character class that holds it.
std::string UnzipPattern(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // Only the first character can make the name look like an option, so "-x" becomes "[-]x" and
    // "a-x" stays as it is.
    if (i == 0 && c == '-') {
      out += "[-]";
      continue;
    }
    // The backslash is escaped too, or it would swallow the character after it. "]" needs nothing,
    // since without an open "[" it ends no class: "[a]*" becomes "\[a]\*".
    if (c == '\\' || c == '*' || c == '?' || c == '[') out += '\\';
    out += c;
  }
  return out;
}

// " name name ..." for the command line.
std::string Words(NameRule rule, const std::vector<std::string>& names) {
  std::string out;
  if (names.empty()) return out;
  // Added only when a name follows, because an empty list has already returned.
  if (rule == NameRule::kLiteral || rule == NameRule::kArj) out += " --";
  for (const std::string& n : names) {
    out += ' ';
    // The unzip escapes go in before the shell quotes: the shell strips its quotes first, and
    // unzip then sees the pattern.
    out += ShellWord(rule == NameRule::kUnzip ? UnzipPattern(n) : n);
  }
  return out;
}

// The archiver reads this text, not the shell, so names go in unquoted. Prefix "/o/" with a and b
// gives the lines "/o/a" and "/o/b", the last one also ended by a line break.
std::string Lines(const std::vector<std::string>& names, std::string_view prefix = {}) {
  std::string out;
  for (const std::string& n : names) {
    out += prefix;
    out += n;
    out += '\n';
  }
  return out;
}

// The target as a directory word for the tools that take it with a
// closing "/".
std::string DirWord(std::string_view target) {
  std::string t(target);
  // An empty target would become "/", the root directory, so callers test for that before they
  // call.
  if (t.empty() || t.back() != '/') t += '/';
  return ShellWord(t);
}

// In contrast to DirWord, an empty target stays empty and the result is unquoted, so that it can
// be joined to a name and the whole quoted once.
std::string TargetPrefix(std::string_view target) {
  std::string t(target);
  if (!t.empty() && t.back() != '/') t += '/';
  return t;
}

// The lead character is quoted together with the path, so "!" or "@" reaches the tool as part of
// one word, as in '!/t/l'.
void UseList(ArchiveCommand& cmd, const ArchiveCommandInput& in, std::string lines,
             std::string_view lead) {
  cmd.usesList = true;
  cmd.listText = std::move(lines);
  cmd.text += " ";
  cmd.text += ShellWord(std::string(lead) + in.list);
}

// The members zip works on: a selection through a list file on its
// standard input, where the variant reads one, else as words.
void ZipMembers(ArchiveCommand& cmd, const ArchiveCommandInput& in) {
  if (!in.selected.empty() && !in.zipVariant) {
    cmd.usesList = true;
    cmd.listText = Lines(in.selected);
    // The "<" stays outside the quotes, so the shell opens the list and zip reads the names from
    // its input.
    cmd.text += " -@ < " + ShellWord(in.list);
  } else {
    cmd.text += Words(NameRule::kLiteral, Selection(in));
  }
}

ArchiveCommand BuildZip(const ArchiveCommandInput& in) {
  const ArchiverCommands& c = *in.commands;
  const std::string a = ShellWord(in.archive);
  ArchiveCommand cmd;
  switch (in.op) {
    case ArchiveOp::kView:
      cmd.text = c.unzip + " -q -o " + (in.unzipVariant ? "-j " : "") + a +
                 Words(NameRule::kUnzip, {in.cursor}) + std::string(kQuiet);
      break;
    case ArchiveOp::kCopyOut:
    case ArchiveOp::kMoveOut:
      // The members keep the paths the archive holds; an existing target is
      // replaced only where the user said so.
      cmd.text = c.unzip + (in.unzipVariant ? (in.overwrite ? " -q -o " : " -q -n ") : " ") + a +
                 Words(NameRule::kUnzip, Subset(in));
      if (!in.target.empty()) cmd.text += " -d " + ShellWord(in.target);
      break;
    case ArchiveOp::kDelete:
      cmd.text = c.zip + " -nw -d " + a;
      ZipMembers(cmd, in);
      break;
    case ArchiveOp::kClearComment:
      cmd.text = c.zip + " -zq " + a + " </dev/null";
      break;
    case ArchiveOp::kCopyIn:
    case ArchiveOp::kMoveIn: {
      // zip would move what it could add of a directory and leave the rest:
      // a directory's move deletes its source only once all of it is in.
      const bool move = in.op == ArchiveOp::kMoveIn;
      cmd.sourcesLeft = move && in.directories;
      cmd.text = c.zip + " -nw " + (in.directories ? "-r " : "") +
                 (move && !in.directories ? "-m " : "") + a;
      ZipMembers(cmd, in);
      break;
    }
  }
  return cmd;
}

ArchiveCommand BuildArj(const ArchiveCommandInput& in) {
  const ArchiverCommands& c = *in.commands;
  const std::string a = ShellWord(in.archive);
  const int sel = static_cast<int>(in.selected.size());
  ArchiveCommand cmd;
  switch (in.op) {
    case ArchiveOp::kView:
      if (in.memberCount == 1) {
        cmd.text = c.unarj + " e " + a + std::string(kQuiet);
      } else {
        cmd.text = "arj e -ja1 " + a + Words(NameRule::kArj, {in.cursor}) + std::string(kQuiet);
      }
      break;
    case ArchiveOp::kCopyOut:
    case ArchiveOp::kMoveOut: {
      // A move deletes only once the extracted members are checked, so the
      // extraction never deletes on its own. The members keep their paths
      // (their directories made without a question); an existing target is
      // replaced only where the user said so.
      const std::string keep = in.overwrite ? " x -jyc -jyo " : " x -jyc -n ";
      if ((AllSelected(in) || in.memberCount == 1) && in.target.empty()) {
        cmd.text = c.unarj + (ProgramIs(c.unarj, "arj") ? keep : std::string(" x ")) + a;
      } else if (sel > 0 && sel < in.memberCount) {
        cmd.text = "arj" + keep + "-ja1 " + a + (in.target.empty() ? "" : " " + DirWord(in.target));
        UseList(cmd, in, Lines(in.selected), "!");
      } else {
        cmd.text = "arj" + keep + a + (in.target.empty() ? "" : " " + DirWord(in.target));
        if (sel == 0) cmd.text += Words(NameRule::kArj, {in.cursor});
      }
      break;
    }
    case ArchiveOp::kDelete:
      cmd.text = "arj d " + a;
      if (sel > 0) {
        UseList(cmd, in, Lines(in.selected), "!");
      } else {
        cmd.text += Words(NameRule::kArj, {in.cursor});
      }
      break;
    case ArchiveOp::kClearComment:
      cmd.text = "arj c -ja1 -s1 " + a + " -z/dev/null" + std::string(kQuiet);
      break;
    case ArchiveOp::kCopyIn:
    case ArchiveOp::kMoveIn:
      cmd.text = std::string(in.op == ArchiveOp::kMoveIn ? "arj m " : "arj a ") + a;
      if (sel > 0) {
        UseList(cmd, in, Lines(in.selected), "!");
      } else {
        cmd.text += Words(NameRule::kArj, {in.cursor});
      }
      break;
  }
  return cmd;
}

// ARC's member words: the list for part of the archive, the cursor's
// name, or "*.*" for all of it; each behind the target when one is given.
void ArcMembers(ArchiveCommand& cmd, const ArchiveCommandInput& in, bool adding) {
  // ARC gets the target as part of each member name, not as a word of its own.
  const std::string prefix = TargetPrefix(in.target);
  const int sel = static_cast<int>(in.selected.size());
  // Files added are the ones chosen, never every file of the directory.
  if (sel > 0 && (adding || sel < in.memberCount)) {
    UseList(cmd, in, Lines(in.selected, prefix), "@");
  } else if (sel == 0) {
    cmd.text += " " + ShellWord(prefix + in.cursor);
  } else {
    // Quoted so that the shell does not expand the pattern. Reached only when extracting or
    // deleting with a selection that covers the archive.
    cmd.text += " " + ShellWord(prefix + "*.*");
  }
}

ArchiveCommand BuildArc(const ArchiveCommandInput& in) {
  const ArchiverCommands& c = *in.commands;
  const std::string a = ShellWord(in.archive);
  ArchiveCommand cmd;
  switch (in.op) {
    case ArchiveOp::kView:
      cmd.text = c.arc + " e " + a + Words(NameRule::kPlain, {in.cursor}) + std::string(kQuiet);
      break;
    case ArchiveOp::kCopyOut:
    case ArchiveOp::kMoveOut:
      // arc asks again and again when its input ends, so it meets an
      // existing target only where it is told to replace it.
      cmd.text = c.arc + (in.overwrite ? " xo " : " x ") + a;
      ArcMembers(cmd, in, false);
      break;
    case ArchiveOp::kDelete: {
      cmd.text = c.arc + " d " + a;
      ArchiveCommandInput plain = in;
      plain.target.clear();
      ArcMembers(cmd, plain, false);
      break;
    }
    case ArchiveOp::kClearComment:
      break;
    case ArchiveOp::kCopyIn:
    case ArchiveOp::kMoveIn: {
      cmd.text = c.arc + (in.op == ArchiveOp::kMoveIn ? " m " : " a ") + a;
      ArchiveCommandInput plain = in;
      plain.target.clear();
      ArcMembers(cmd, plain, true);
      break;
    }
  }
  return cmd;
}

ArchiveCommand BuildLzh(const ArchiveCommandInput& in) {
  const std::string& lzh = in.commands->lzh;
  const std::string a = ShellWord(in.archive);
  ArchiveCommand cmd;
  switch (in.op) {
    case ArchiveOp::kView:
      cmd.text = lzh + " ei " + a + Words(NameRule::kPlain, {in.cursor}) + std::string(kQuiet);
      break;
    case ArchiveOp::kCopyOut:
    case ArchiveOp::kMoveOut: {
      const std::string command = in.overwrite ? "xf" : "x";
      cmd.text = lzh + " " + (in.target.empty() ? command : ShellWord(command + "w=" + in.target)) +
                 " " + a + Words(NameRule::kPlain, Subset(in));
      break;
    }
    case ArchiveOp::kDelete:
      cmd.text = lzh + " d " + a + Words(NameRule::kPlain, Selection(in));
      break;
    case ArchiveOp::kClearComment:
      break;
    case ArchiveOp::kCopyIn:
    case ArchiveOp::kMoveIn:
      cmd.text = lzh + (in.op == ArchiveOp::kMoveIn ? " m " : " a ") + a +
                 Words(NameRule::kPlain, Selection(in));
      break;
  }
  return cmd;
}

ArchiveCommand BuildZoo(const ArchiveCommandInput& in) {
  const ArchiverCommands& c = *in.commands;
  const std::string a = ShellWord(in.archive);
  ArchiveCommand cmd;
  switch (in.op) {
    case ArchiveOp::kView:
      cmd.text =
          c.unzoo + " xq:OS " + a + Words(NameRule::kPlain, {in.cursor}) + std::string(kQuiet);
      break;
    case ArchiveOp::kCopyOut:
    case ArchiveOp::kMoveOut:
      cmd.text = c.unzoo + " e " + a + Words(NameRule::kPlain, Subset(in));
      // No target word is passed, so the caller has to change into the target first, and
      // in.archive must be a path that still resolves from there.
      cmd.runInTarget = !in.target.empty();
      break;
    case ArchiveOp::kDelete:
      // The ";" runs the second command whatever the first returned, and the exit status seen by
      // the caller is that of the second.
      cmd.text =
          c.zoo + " D " + a + Words(NameRule::kPlain, Subset(in)) + "; " + c.zoo + " PE " + a;
      break;
    case ArchiveOp::kClearComment:
      break;
    case ArchiveOp::kCopyIn:
    case ArchiveOp::kMoveIn:
      cmd.text = c.zoo + (in.op == ArchiveOp::kMoveIn ? " aM " : " a ") + a +
                 Words(NameRule::kPlain, Selection(in));
      break;
  }
  return cmd;
}

// The program name is fixed, so nothing is read from in.commands.
ArchiveCommand BuildSqz(const ArchiveCommandInput& in) {
  const std::string a = ShellWord(in.archive);
  ArchiveCommand cmd;
  switch (in.op) {
    case ArchiveOp::kView:
      cmd.text = "sqz e -o1 " + a + Words(NameRule::kPlain, {in.cursor}) + std::string(kQuiet);
      break;
    case ArchiveOp::kCopyOut:
    case ArchiveOp::kMoveOut:
      cmd.text = "sqz e " + a + (in.target.empty() ? "" : " " + DirWord(in.target)) +
                 Words(NameRule::kPlain, Subset(in)) + std::string(kQuiet);
      break;
    case ArchiveOp::kDelete:
      cmd.text = "sqz d " + a + Words(NameRule::kPlain, Subset(in)) + std::string(kQuiet);
      break;
    case ArchiveOp::kClearComment:
      break;
    case ArchiveOp::kCopyIn:
    case ArchiveOp::kMoveIn:
      cmd.text = std::string(in.op == ArchiveOp::kMoveIn ? "sqz am " : "sqz a ") + a +
                 Words(NameRule::kPlain, Selection(in)) + std::string(kQuiet);
      break;
  }
  return cmd;
}

// The result has to agree with the rule the builder passes to Words, or a name would be checked
// under one rule and written under another. ZIP needs two because unzip views and extracts while
// zip does the rest.
NameRule RuleOf(int archiver, ArchiveOp op) {
  switch (archiver) {
    case kArchiveZip:
      return op == ArchiveOp::kView || op == ArchiveOp::kCopyOut || op == ArchiveOp::kMoveOut
                 ? NameRule::kUnzip
                 : NameRule::kLiteral;
    case kArchiveArj:
      return NameRule::kArj;
    default:
      return NameRule::kPlain;
  }
}

}  // namespace

// Inside single quotes only the closing quote is special to the shell, so no other character is
// touched. Empty text gives '' and still counts as one word.
std::string ShellWord(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

bool ProgramIs(std::string_view command, std::string_view name) {
  const size_t start = command.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  command.remove_prefix(start);
  // Without a space find gives npos, and substr then takes all the rest. Only a space ends the
  // word.
  const std::string_view program = command.substr(0, command.find(' '));
  const size_t slash = program.rfind('/');
  return program.substr(slash == std::string_view::npos ? 0 : slash + 1) == name;
}

ArchiveCommand BuildArchiveCommand(const ArchiveCommandInput& in) {
  ArchiveCommand cmd;
  if (in.commands == nullptr) return cmd;
  // Every name the tool is given must match only the member or file meant.
  const NameRule rule = RuleOf(in.archiver, in.op);
  const bool listed = in.archiver != kArchiveZip || in.op == ArchiveOp::kDelete ||
                      in.op == ArchiveOp::kCopyIn || in.op == ArchiveOp::kMoveIn;
  std::vector<std::string> names = in.selected;
  if (names.empty()) names.push_back(in.cursor);
  for (const std::string& n : names) {
    const std::string why = Refusal(rule, n, listed);
    if (!why.empty()) {
      cmd.refusal = "The archiver cannot be told this name alone: " + why;
      return cmd;
    }
  }
  const bool adding = in.op == ArchiveOp::kCopyIn || in.op == ArchiveOp::kMoveIn;
  if (adding && in.directories && in.archiver != kArchiveZip) {
    cmd.refusal = "This archiver cannot add a directory with its contents";
    return cmd;
  }
  switch (in.archiver) {
    case kArchiveZip:
      return BuildZip(in);
    case kArchiveArj:
      return BuildArj(in);
    case kArchiveArc:
      return BuildArc(in);
    case kArchiveLzh:
      return BuildLzh(in);
    case kArchiveZoo:
      return BuildZoo(in);
    case kArchiveSqz:
      return BuildSqz(in);
    default:
      return cmd;
  }
}

}  // namespace pdk
