#include "core/directory_scan.h"

#include <algorithm>
#include <utility>

#include "lib/trim.h"
#include "platform/system.h"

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

void AppendUpper(std::string& out, std::string_view text) {
  for (char c : text) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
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
  const std::string* key;
  size_t from;
};

// True when slot `a`'s key sorts before `b`'s: by the prefixes, and by the
// whole keys where those agree.
inline bool SlotBefore(const Slot& a, const Slot& b) {
  if (a.prefix.high != b.prefix.high) return a.prefix.high < b.prefix.high;
  if (a.prefix.low != b.prefix.low) return a.prefix.low < b.prefix.low;
  return *a.key < *b.key;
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
    const std::string& key = list[static_cast<size_t>(k)].sortKey;
    slots.push_back({PrefixOf(key), &key, static_cast<size_t>(k)});
  }
  SortSlots(slots, before);
  // Put every record where its slot ended, following each cycle of the
  // permutation once.
  std::vector<bool> placed(slots.size(), false);
  for (size_t start = 0; start < slots.size(); ++start) {
    if (placed[start]) continue;
    if (slots[start].from - static_cast<size_t>(first) == start) {
      placed[start] = true;
      continue;
    }
    size_t at = start;
    FileEntry held = std::move(list[static_cast<size_t>(first) + at]);
    for (;;) {
      placed[at] = true;
      const size_t from = slots[at].from - static_cast<size_t>(first);
      if (from == start) {
        list[static_cast<size_t>(first) + at] = std::move(held);
        break;
      }
      list[static_cast<size_t>(first) + at] = std::move(list[static_cast<size_t>(first) + from]);
      at = from;
    }
  }
}

bool ValidRange(const PanelState& panel, int first, int count) {
  return count > 1 && first >= 1 && first + count - 1 <= panel.entryCount();
}

}  // namespace

std::string AsciiUpper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendUpper(out, text);
  return out;
}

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

namespace {

// The sort key of an entry given by its parts; see BuildSortKey.
std::string SortKeyFor(std::string_view name, uint16_t attributes, int64_t size,
                       std::string_view date, std::string_view time, int sortMode,
                       bool descending) {
  const bool directory = (attributes & kFileDirectory) != 0;
  std::string key(1, ' ');
  switch (sortMode) {
    case kSortExtension: {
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
    case kSortDate: {
      const std::string day = RightAlign(TrimEnd(date), 8);
      key.append(day, 6, 2);  // year
      key.append(day, 3, 2);  // month
      key.append(day, 0, 2);  // day, a blank before 1 to 9
      key += RightAlign(TrimEnd(time), 5);
      key += ' ';
      break;
    }
    case kSortSize:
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

std::string BuildSortKey(const FileEntry& entry, int sortMode, bool descending) {
  const std::string_view name =
      entry.fileName.empty() ? std::string_view(entry.name) : std::string_view(entry.fileName);
  return SortKeyFor(name, entry.attributes, entry.size, entry.date, entry.time, sortMode,
                    descending);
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
  if (panel.sortMode < kSortName || panel.sortMode > kSortSize) return;
  for (FileEntry& e : panel.entries) e.sortKey = BuildSortKey(e, panel.sortMode, descending);
  if (descending) {
    SortEntriesDescending(panel, 1, panel.entryCount());
  } else {
    SortEntries(panel, 1, panel.entryCount());
  }
}

namespace {

// One search result kept until the list is sorted.
struct Found {
  std::string name;
  int64_t size = 0;
  uint16_t attributes = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  bool link = false;
  bool blankTime = false;  // the synthetic ".." of an empty listing
};

}  // namespace

void ScanDirectory(Shell& sh, std::string_view pattern) {
  AppState& st = sh.st;
  System& sys = sh.sys;
  PanelState& panel = st.Active();

  std::string dir;
  st.LastResult = sys.DosQCurDir(0, dir);
  dir = TrimEnd(dir);
  const bool root = dir.empty();

  panel.totalBytes = 0;
  // The old list goes first, so a large directory is never held twice.
  std::vector<FileEntry>().swap(panel.entries);

  uint16_t drive = 0;
  uint32_t driveMap = 0;
  sys.DosQCurDisk(drive, driveMap);
  std::string full;
  full += static_cast<char>('A' + (drive >= 1 && drive <= 26 ? drive - 1 : 2));
  full += ":\\";
  full += dir;
  panel.shortNames = !sys.AcceptsLongNames(full);

  const bool lowerNames = panel.shortNames || !st.KeepNameCase;
  const int sortMode = panel.sortMode;
  const bool sorted = sortMode >= kSortName && sortMode <= kSortSize;
  const bool descending = st.SortDescending;

  std::vector<Found> found;
  HDir handle = kHdirCreate;
  FileFindBuf buf;
  uint16_t count = 1;
  int rc = sys.DosFindFirst(pattern, handle, kFindAll, buf, count);
  st.LastResult = rc;
  while (rc == kNoError && count > 0) {
    const std::string& exact = buf.achName;
    const bool hidden = (buf.attrFile & kFileHidden) != 0;
    const bool skip = exact == "." || exact.empty() || (root && IsParent(exact)) ||
                      (hidden && !st.ShowHidden && !IsParent(exact));
    if (!skip) {
      Found& f = found.emplace_back();
      f.name = std::move(buf.achName);
      f.size = static_cast<int64_t>(buf.cbFile);
      f.attributes = buf.attrFile;
      f.date = buf.fdateLastWrite.packed;
      f.time = buf.ftimeLastWrite.packed;
      f.link = buf.link;
    }
    buf = FileFindBuf();
    rc = sys.DosFindNext(handle, buf, count);
    st.LastResult = rc;
  }
  sys.DosFindClose(handle);

  if (!root && (found.empty() || !IsParent(found.front().name))) {
    Found parent;
    parent.name = "..";
    parent.attributes = kFileDirectory;
    if (found.empty()) {
      parent.blankTime = true;
    } else {
      parent.date = found.front().date;
      parent.time = found.front().time;
    }
    found.push_back(std::move(parent));
  }

  // The keys are sorted before any record is made, so the records are built
  // once, in their final order.
  std::vector<std::string> keys(sorted ? found.size() : 0);
  std::vector<size_t> order(found.size());
  for (size_t i = 0; i < found.size(); ++i) order[i] = i;
  if (sorted) {
    std::vector<Slot> slots;
    slots.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
      const Found& f = found[i];
      const bool dated = sortMode == kSortDate && !f.blankTime;
      keys[i] = SortKeyFor(f.name, f.attributes, f.size, dated ? FormatPackedDate(f.date) : "",
                           dated ? FormatPackedTime(f.time) : "", sortMode, descending);
      slots.push_back({PrefixOf(keys[i]), &keys[i], i});
    }
    if (descending) {
      SortSlots(slots, [](const Slot& a, const Slot& b) { return SlotBefore(b, a); });
    } else {
      SortSlots(slots, [](const Slot& a, const Slot& b) { return SlotBefore(a, b); });
    }
    for (size_t i = 0; i < slots.size(); ++i) order[i] = slots[i].from;
  }

  panel.entries.reserve(found.size());
  for (size_t index : order) {
    Found& f = found[index];
    FileEntry& e = panel.entries.emplace_back();
    std::string shown = f.name;
    if (lowerNames) {
      const bool directory = (f.attributes & kFileDirectory) != 0;
      for (char& c : shown) c = directory ? DisplayUpper(c) : AsciiLower(c);
    }
    e.name = panel.shortNames ? SplitShortName(shown) : std::move(shown);
    e.fileName = std::move(f.name);
    e.size = f.size;
    e.attributes = f.attributes;
    e.link = f.link;
    panel.totalBytes += e.size;
    e.date = f.blankTime ? std::string(8, ' ') : FormatPackedDate(f.date);
    e.time = f.blankTime ? std::string(5, ' ') : FormatPackedTime(f.time);
    if (sorted) e.sortKey = std::move(keys[index]);
  }
}

}  // namespace pdk
