#include "core/directory_scan.h"

#include <algorithm>
#include <utility>

#include "lib/ascii_case.h"
#include "lib/escape_span.h"
#include "lib/trim.h"
#include "platform/system.h"
#include "platform/trash_can.h"

namespace pdk {

namespace {

// Capitals for directory names as the panel shows them: a to z and the
// three umlauts of code page 437.
char DisplayUpper(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 'a' + 'A');
  if (u == 0x84) return static_cast<char>(0x8E);  // ä
  if (u == 0x94) return static_cast<char>(0x99);  // ö
  if (u == 0x81) return static_cast<char>(0x9A);  // ü
  return c;
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A name in the case the panel shows it when names do not keep theirs: a
// directory's in capitals, a file's in small letters. An escape's digits
// are no letters: in small letters they would no longer be an escape, and
// a name of another script would show as its codes.
std::string DisplayCase(std::string name, bool directory) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (EscapeAt(name, i)) {
      i += kEscapeLength - 1;
    } else {
      name[i] = directory ? DisplayUpper(name[i]) : AsciiLower(name[i]);
    }
  }
  return name;
}

void AppendUpper(std::string& out, std::string_view text) {
  for (char c : text) out += Upper(c);
}

std::string RightAlign(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

bool IsParent(std::string_view name) {
  return name == "..";
}

// The display form of a name on a drive that keeps 8.3 names: base in
// positions 1 to 8, the extension from position 10. Names that do not fit
// that shape (made by another system) are shown whole rather than cut.
std::string SplitShortName(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos || IsParent(name)) return std::string(name);
  std::string_view base = name.substr(0, dot);
  std::string_view ext = name.substr(dot + 1);
  if (base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos) {
    return std::string(name);
  }
  std::string out(base);
  out.resize(9, ' ');
  out += ext;
  return out;
}

// The first sixteen bytes of a key as two numbers that compare as the bytes
// do, so most comparisons need not touch the records at all.
struct KeyPrefix {
  uint64_t high = 0;
  uint64_t low = 0;
};

KeyPrefix PrefixOf(const std::string& key) {
  KeyPrefix p;
  for (size_t i = 0; i < 16; ++i) {
    const uint64_t byte = i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
    if (i < 8) {
      p.high |= byte << (8 * (7 - i));
    } else {
      p.low |= byte << (8 * (15 - i));
    }
  }
  return p;
}

struct Slot {
  KeyPrefix prefix;
  const FileEntry* entry;
};

// The name that breaks a tie of keys: the one the file system holds.
const std::string& ExactName(const FileEntry& e) {
  return e.fileName.empty() ? e.name : e.fileName;
}

// True when slot `a`'s entry sorts before `b`'s: by the prefixes, by the
// whole keys where those agree, and by the exact names where the keys do.
inline bool SlotBefore(const Slot& a, const Slot& b) {
  if (a.prefix.high != b.prefix.high) return a.prefix.high < b.prefix.high;
  if (a.prefix.low != b.prefix.low) return a.prefix.low < b.prefix.low;
  const int keys = a.entry->sortKey.compare(b.entry->sortKey);
  if (keys != 0) return keys < 0;
  return ExactName(*a.entry) < ExactName(*b.entry);
}

// The quicksort proper over `slots`, which stand for the records: it
// exchanges the same positions the records would exchange, so the order is
// the one of sorting the records themselves, without moving them.
template <typename Before>
void SortSlots(std::vector<Slot>& slots, Before before) {
  if (slots.size() < 2) return;
  struct Range {
    ptrdiff_t lo, hi;
  };
  // The smaller part is sorted first and the larger waits, so at most
  // log2(n) ranges are ever pending; the result is the same in any order
  // because the pending ranges never overlap.
  std::vector<Range> pending;
  ptrdiff_t lo = 0;
  ptrdiff_t hi = static_cast<ptrdiff_t>(slots.size()) - 1;
  auto at = [&](ptrdiff_t k) -> const Slot& { return slots[static_cast<size_t>(k)]; };
  for (;;) {
    ptrdiff_t i = lo;
    ptrdiff_t j = hi;
    const Slot pivot = at((lo + hi) / 2);
    do {
      while (before(at(i), pivot)) ++i;
      while (before(pivot, at(j))) --j;
      if (i <= j) {
        if (i < j) std::swap(slots[static_cast<size_t>(i)], slots[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    const bool left = j > lo;
    const bool right = i < hi;
    if (left && right) {
      if (j - lo < hi - i) {
        pending.push_back({i, hi});
        hi = j;
      } else {
        pending.push_back({lo, j});
        lo = i;
      }
    } else if (left) {
      hi = j;
    } else if (right) {
      lo = i;
    } else if (pending.empty()) {
      break;
    } else {
      lo = pending.back().lo;
      hi = pending.back().hi;
      pending.pop_back();
    }
  }
}

// Sorts entries first..last (0-based, inclusive) of `list` through slots,
// then moves each record once into its place.
template <typename Before>
void QuickSort(std::vector<FileEntry>& list, ptrdiff_t first, ptrdiff_t last, Before before) {
  std::vector<Slot> slots;
  slots.reserve(static_cast<size_t>(last - first + 1));
  for (ptrdiff_t k = first; k <= last; ++k) {
    const FileEntry& e = list[static_cast<size_t>(k)];
    slots.push_back({PrefixOf(e.sortKey), &e});
  }
  SortSlots(slots, before);
  FileEntry* const base = list.data() + first;
  std::vector<size_t> from(slots.size());
  for (size_t k = 0; k < slots.size(); ++k) from[k] = static_cast<size_t>(slots[k].entry - base);
  std::vector<Slot>().swap(slots);
  // Put every record where its slot ended, following each cycle of the
  // permutation once; a placed position is marked by pointing at itself.
  for (size_t start = 0; start < from.size(); ++start) {
    if (from[start] == start) continue;
    size_t at = start;
    FileEntry held = std::move(base[at]);
    for (;;) {
      const size_t next = from[at];
      from[at] = at;
      if (next == start) {
        base[at] = std::move(held);
        break;
      }
      base[at] = std::move(base[next]);
      at = next;
    }
  }
}

bool ValidRange(const PanelState& panel, int first, int count) {
  return count > 1 && first >= 1 && first + count - 1 <= panel.entryCount();
}

}  // namespace

std::string_view NameExtension(std::string_view name,
                               const std::function<bool(std::string_view)>& known) {
  const size_t firstDot = name.find('.');
  if (firstDot == std::string_view::npos) return {};
  std::string_view afterFirst = name.substr(firstDot + 1);
  if (known && known(afterFirst)) return afterFirst;
  return name.substr(name.rfind('.') + 1);
}

// Written digit by digit: every entry of a listing gets both.
std::string FormatPackedDate(uint16_t packed) {
  const int day = packed & 0x1F;
  const int month = (packed >> 5) & 0x0F;
  const int year = (1980 + (packed >> 9)) % 100;
  std::string text = " 0.00.00";
  if (day >= 10) text[0] = static_cast<char>('0' + day / 10);
  text[1] = static_cast<char>('0' + day % 10);
  text[3] = static_cast<char>('0' + month / 10);
  text[4] = static_cast<char>('0' + month % 10);
  text[6] = static_cast<char>('0' + year / 10);
  text[7] = static_cast<char>('0' + year % 10);
  return text;
}

std::string FormatPackedTime(uint16_t packed) {
  const int minutes = (packed >> 5) & 0x3F;
  const int hours = (packed >> 11) & 0x1F;
  std::string text = " 0.00";
  if (hours >= 10) text[0] = static_cast<char>('0' + hours / 10);
  text[1] = static_cast<char>('0' + hours % 10);
  text[3] = static_cast<char>('0' + minutes / 10);
  text[4] = static_cast<char>('0' + minutes % 10);
  return text;
}

std::string EntryDate(const FileEntry& entry) {
  return entry.undated ? std::string(8, ' ') : FormatPackedDate(entry.date);
}

std::string EntryTime(const FileEntry& entry) {
  return entry.undated ? std::string(5, ' ') : FormatPackedTime(entry.time);
}

namespace {

void AppendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// The sort key of an entry given by its parts; see BuildSortKey.
std::string SortKeyFor(std::string_view name, uint16_t attributes, int64_t size, uint16_t date,
                       uint16_t time, bool undated, SortMode sortMode, bool descending) {
  const bool directory = (attributes & kFileDirectory) != 0;
  std::string key;
  // Room for exactly what follows: short keys then stay inside the string.
  key.reserve(sortMode == SortMode::kDate                 ? 15
              : sortMode == SortMode::kSize && !directory ? 21
                                                          : 2 + name.size());
  key += ' ';
  switch (sortMode) {
    case SortMode::kExtension: {
      // The extension, then a NUL so that "c" sorts before "cc" and a longer
      // extension never runs into the base name, then the base name.
      const std::string_view ext = NameExtension(name);
      const std::string_view base = ext.empty() && name.find('.') == std::string_view::npos
                                        ? name
                                        : name.substr(0, name.size() - ext.size() - 1);
      AppendUpper(key, ext);
      key += '\0';
      AppendUpper(key, base);
      break;
    }
    case SortMode::kDate:
      // The whole year, so that 1985 comes before 2005, then month, day,
      // hours, minutes and seconds; an undated entry before every date.
      if (undated) {
        key.append(14, ' ');
      } else {
        const int year = 1980 + (date >> 9);
        AppendTwoDigits(key, year / 100);
        AppendTwoDigits(key, year % 100);
        AppendTwoDigits(key, (date >> 5) & 0x0F);
        AppendTwoDigits(key, date & 0x1F);
        AppendTwoDigits(key, (time >> 11) & 0x1F);
        AppendTwoDigits(key, (time >> 5) & 0x3F);
        AppendTwoDigits(key, (time & 0x1F) * 2);
      }
      break;
    case SortMode::kSize:
      if (directory) {
        AppendUpper(key, name);
      } else {
        key += RightAlign(std::to_string(size), 20);
      }
      break;
    default:
      AppendUpper(key, name);
      break;
  }
  if (directory) key[0] = static_cast<char>(descending ? kKeyDirectoryDescending : kKeyDirectory);
  if (attributes & kFileHidden) key[0] = static_cast<char>(kKeyHidden);
  if (IsParent(name)) key[0] = static_cast<char>(descending ? kKeyParentDescending : kKeyParent);
  return key;
}

}  // namespace

std::string BuildSortKey(const FileEntry& entry, SortMode sortMode, bool descending) {
  const std::string_view name =
      entry.fileName.empty() ? std::string_view(entry.name) : std::string_view(entry.fileName);
  return SortKeyFor(name, entry.attributes, entry.size, entry.date, entry.time, entry.undated,
                    sortMode, descending);
}

void SortEntries(PanelState& panel, int first, int count) {
  if (!ValidRange(panel, first, count)) return;
  QuickSort(panel.entries, first - 1, first + count - 2,
            [](const Slot& a, const Slot& b) { return SlotBefore(a, b); });
}

void SortEntriesDescending(PanelState& panel, int first, int count) {
  if (!ValidRange(panel, first, count)) return;
  QuickSort(panel.entries, first - 1, first + count - 2,
            [](const Slot& a, const Slot& b) { return SlotBefore(b, a); });
}

void ResortEntries(PanelState& panel, bool descending) {
  if (panel.sortMode < SortMode::kName || panel.sortMode > SortMode::kSize) return;
  for (FileEntry& e : panel.entries) e.sortKey = BuildSortKey(e, panel.sortMode, descending);
  if (descending) {
    SortEntriesDescending(panel, 1, panel.entryCount());
  } else {
    SortEntries(panel, 1, panel.entryCount());
  }
}

namespace {

// Whether a found entry belongs in the panel's list.
bool Listed(std::string_view exact, uint16_t attributes, const EntryOptions& options) {
  if (exact.empty() || exact == ".") return false;
  if (IsParent(exact)) return !options.root;
  return (attributes & kFileHidden) == 0 || options.showHidden;
}

}  // namespace

int64_t BuildEntries(std::vector<FileEntry>& entries, const EntryOptions& options) {
  std::erase_if(entries,
                [&](const FileEntry& e) { return !Listed(e.fileName, e.attributes, options); });
  if (!options.root && (entries.empty() || !IsParent(entries.front().fileName))) {
    FileEntry parent;
    parent.fileName = "..";
    parent.attributes = kFileDirectory;
    if (entries.empty()) {
      parent.undated = true;
    } else {
      parent.date = entries.front().date;
      parent.time = entries.front().time;
    }
    entries.push_back(std::move(parent));
  }

  const bool lowerNames = options.shortNames || !options.keepNameCase;
  const SortMode sortMode = options.sortMode;
  const bool sorted = sortMode >= SortMode::kName && sortMode <= SortMode::kSize;
  int64_t total = 0;
  for (FileEntry& e : entries) {
    if (options.shortNames) {
      e.name = SplitShortName(DisplayCase(e.fileName, (e.attributes & kFileDirectory) != 0));
    } else if (lowerNames) {
      e.name = DisplayCase(e.fileName, (e.attributes & kFileDirectory) != 0);
    } else {
      e.name = e.fileName;
    }
    e.selected = 0;
    total += e.size;
    if (sorted) {
      e.sortKey = SortKeyFor(e.fileName, e.attributes, e.size, e.date, e.time, e.undated, sortMode,
                             options.descending);
    } else {
      e.sortKey.clear();
    }
  }
  if (sorted && entries.size() > 1) {
    const ptrdiff_t last = static_cast<ptrdiff_t>(entries.size()) - 1;
    if (options.descending) {
      QuickSort(entries, 0, last, [](const Slot& a, const Slot& b) { return SlotBefore(b, a); });
    } else {
      QuickSort(entries, 0, last, [](const Slot& a, const Slot& b) { return SlotBefore(a, b); });
    }
  }
  return total;
}

namespace {

// A search's results gathered compactly, the names end to end in one text,
// before the list is made: a list of whole records grown as it goes would
// hold its old and new storage at once.
struct Gathered {
  uint32_t nameAt;
  uint32_t nameLength;
  int64_t size;
  uint16_t attributes;
  uint16_t date;
  uint16_t time;
  bool link;
  bool dangling;
};

struct Gathering {
  std::vector<Gathered> items;
  std::string names;

  void Add(std::string_view name, const FileFindBuf& buf) {
    items.push_back({static_cast<uint32_t>(names.size()), static_cast<uint32_t>(name.size()),
                     static_cast<int64_t>(buf.cbFile), buf.attrFile, buf.fdateLastWrite.packed,
                     buf.ftimeLastWrite.packed, buf.link, buf.dangling});
    names += name;
  }

  // Makes the list of the exact length and lets the gathering go.
  void MakeList(std::vector<FileEntry>& entries) {
    entries.reserve(items.size() + 1);  // room for a ".." of its own
    for (const Gathered& g : items) {
      FileEntry& e = entries.emplace_back();
      e.fileName.assign(names, g.nameAt, g.nameLength);
      e.size = g.size;
      e.attributes = g.attributes;
      e.date = g.date;
      e.time = g.time;
      e.link = g.link;
      e.dangling = g.dangling;
    }
    std::vector<Gathered>().swap(items);
    std::string().swap(names);
  }
};

// Below this many names the first screen is not worth showing early.
constexpr size_t kEarlyNames = 1000;
// Names described at a time while the whole list is made.
constexpr size_t kDescribeRun = 8192;

void Fill(FileEntry& e, std::string name, const FileFindBuf& buf) {
  e.fileName = std::move(name);
  e.size = static_cast<int64_t>(buf.cbFile);
  e.attributes = buf.attrFile;
  e.date = buf.fdateLastWrite.packed;
  e.time = buf.ftimeLastWrite.packed;
  e.link = buf.link;
  e.dangling = buf.dangling;
}

// The entries that come first in the panel's order, as a list of their
// own, worked out from the names and as few status calls as they need:
// false when that cannot be known so (a link's kind, a name gone, a
// listing without its ".."), and then nothing may be shown early. The
// status may make an entry hidden, never the reverse, so with hidden
// entries left out an entry of the first screen is only ever left out,
// never moved in.
bool FirstEntries(System& sys, HDir handle, std::vector<FoundName>& names,
                  const EntryOptions& options, size_t wanted, std::vector<FileEntry>& first) {
  std::vector<uint32_t> unknown;
  bool parent = false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!names[i].typeKnown) unknown.push_back(static_cast<uint32_t>(i));
    parent = parent || IsParent(names[i].name);
  }
  if ((!options.root && !parent) || unknown.size() > names.size() / 8) return false;
  std::vector<FileFindBuf> bufs;
  std::vector<char> described;
  if (!unknown.empty()) {
    if (sys.DosFindDescribe(handle, unknown, bufs, described) != kNoError) return false;
    for (size_t k = 0; k < unknown.size(); ++k) {
      if (!described[k]) return false;
      FoundName& n = names[unknown[k]];
      n.attributes = bufs[k].attrFile & (kFileDirectory | kFileHidden);
      n.typeKnown = true;
    }
  }
  struct Candidate {
    std::string key;
    uint32_t index;
  };
  std::vector<Candidate> order;
  for (size_t i = 0; i < names.size(); ++i) {
    const FoundName& n = names[i];
    if (!Listed(n.name, n.attributes, options)) continue;
    order.push_back(
        {SortKeyFor(n.name, n.attributes, 0, 0, 0, false, options.sortMode, options.descending),
         static_cast<uint32_t>(i)});
  }
  auto before = [&](const Candidate& a, const Candidate& b) {
    const int keys = a.key.compare(b.key);
    if (keys != 0) return options.descending ? keys > 0 : keys < 0;
    const std::string& x = names[a.index].name;
    const std::string& y = names[b.index].name;
    return options.descending ? y < x : x < y;
  };
  const size_t step = wanted + 16;
  for (size_t at = 0; first.size() < wanted; at += step) {
    if (at >= order.size()) return false;  // all of it is needed anyway
    const auto from = order.begin() + static_cast<ptrdiff_t>(at);
    const auto to = order.begin() + static_cast<ptrdiff_t>(std::min(order.size(), at + step));
    std::partial_sort(from, to, order.end(), before);
    std::vector<uint32_t> which;
    for (auto c = from; c != to; ++c) which.push_back(c->index);
    if (sys.DosFindDescribe(handle, which, bufs, described) != kNoError) return false;
    for (size_t k = 0; k < which.size() && first.size() < wanted; ++k) {
      const FoundName& n = names[which[k]];
      if (!described[k]) return false;
      if ((bufs[k].attrFile & kFileDirectory) != (n.attributes & kFileDirectory)) return false;
      if (!Listed(n.name, bufs[k].attrFile, options)) continue;
      Fill(first.emplace_back(), n.name, bufs[k]);
    }
  }
  return true;
}

}  // namespace

void ScanDirectory(Shell& sh, std::string_view pattern, const EarlyView* early) {
  AppState& st = sh.st;
  System& sys = sh.sys;
  PanelState& panel = st.Active();

  std::string dir;
  st.LastResult = sys.DosQCurDir(0, dir);
  dir = TrimEnd(dir);

  panel.totalBytes = 0;
  // The old list goes first, so a large directory is never held twice.
  std::vector<FileEntry>().swap(panel.entries);

  uint16_t drive = 0;
  uint32_t driveMap = 0;
  sys.DosQCurDisk(drive, driveMap);
  const std::string full = DrivePath(drive >= 1 && drive <= 26 ? drive : 3, dir);
  panel.shortNames = !sys.AcceptsLongNames(full);
  // Told once a reading: the status line asks at every move of the bar.
  panel.trashFiles = IsTrashFilesDirectory(sys, full);

  EntryOptions options;
  options.root = dir.empty();
  options.shortNames = panel.shortNames;
  options.keepNameCase = st.KeepNameCase;
  options.showHidden = st.ShowHidden;
  options.sortMode = panel.sortMode;
  options.descending = st.SortDescending;

  Gathering gathering;
  HDir handle = kHdirCreate;
  std::vector<FoundName> names;
  const bool earlyOrder =
      options.sortMode == SortMode::kName || options.sortMode == SortMode::kExtension;
  if (early != nullptr && earlyOrder && !options.showHidden && early->rows > 0 &&
      sys.DosFindNames(pattern, handle, kFindAll, names) == kNoError) {
    st.LastResult = kNoError;
    // The first screen's entries are described first and shown while the
    // rest are: what it shows is what the whole list gives.
    std::vector<FileEntry> first;
    if (names.size() >= kEarlyNames &&
        FirstEntries(sys, handle, names, options, static_cast<size_t>(early->rows), first)) {
      panel.entries = std::move(first);
      panel.totalBytes = BuildEntries(panel.entries, options);
      early->shown();
      std::vector<FileEntry>().swap(panel.entries);
      panel.totalBytes = 0;
    }
    std::vector<uint32_t> which;
    std::vector<FileFindBuf> bufs;
    std::vector<char> described;
    for (size_t at = 0; at < names.size(); at += kDescribeRun) {
      which.clear();
      for (size_t i = at; i < std::min(names.size(), at + kDescribeRun); ++i) {
        which.push_back(static_cast<uint32_t>(i));
      }
      st.LastResult = sys.DosFindDescribe(handle, which, bufs, described);
      for (size_t k = 0; k < which.size(); ++k) {
        const std::string& name = names[which[k]].name;
        if (described[k] && Listed(name, bufs[k].attrFile, options)) gathering.Add(name, bufs[k]);
      }
    }
    sys.DosFindClose(handle);
    std::vector<FoundName>().swap(names);
    st.LastResult = kErrorNoMoreFiles;  // as a search read to its end
  } else {
    handle = kHdirCreate;
    FileFindBuf buf;
    uint16_t found = 1;
    int rc = sys.DosFindFirst(pattern, handle, kFindAll, buf, found);
    st.LastResult = rc;
    while (rc == kNoError && found > 0) {
      // Left out here already, so the list is made without them.
      if (Listed(buf.achName, buf.attrFile, options)) gathering.Add(buf.achName, buf);
      buf = FileFindBuf();
      rc = sys.DosFindNext(handle, buf, found);
      st.LastResult = rc;
    }
    sys.DosFindClose(handle);
  }
  gathering.MakeList(panel.entries);
  panel.totalBytes = BuildEntries(panel.entries, options);
}

}  // namespace pdk
