#include "lib/name_pattern.h"

#include "platform/host_path.h"

namespace pdk {

namespace {

// A character the pattern and the names are made of: a Unicode code point
// of the host text, or a byte that begins no UTF-8 sequence, kept apart
// from every code point.
constexpr uint32_t kStrayByte = 0x110000;

// The host characters of `host`, each as one number.
std::vector<uint32_t> HostCharacters(std::string_view host) {
  std::vector<uint32_t> out;
  out.reserve(host.size());
  for (size_t i = 0; i < host.size();) {
    const auto lead = static_cast<uint8_t>(host[i]);
    size_t length = 0;
    uint32_t value = 0;
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07;
    }
    bool whole = length > 0 && i + length <= host.size();
    for (size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<uint8_t>(host[i + k]);
      whole = (next & 0xC0) == 0x80;
      value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are bytes, as no decoder reads them.
    whole = whole && !(length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) &&
            !(length == 4 && (value < 0x10000 || value > 0x10FFFF));
    if (!whole) {
      out.push_back(kStrayByte + lead);
      ++i;
      continue;
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

// The letter in the other case (a to z only), or the character itself.
uint32_t OtherCase(uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  return c;
}

}  // namespace

GroupPattern::GroupPattern(std::string_view pattern) {
  all_ = pattern == "*.*" || pattern == "*";
  if (all_) return;
  const std::vector<uint32_t> p = HostCharacters(ProgramTextToHost(pattern));
  for (size_t i = 0; i < p.size(); ++i) {
    Token token;
    if (p[i] == '*') {
      // A run of stars is one star.
      if (!tokens_.empty() && tokens_.back().kind == Kind::kStar) continue;
      token.kind = Kind::kStar;
    } else if (p[i] == '?') {
      token.kind = Kind::kAny;
    } else {
      token.kind = Kind::kClass;
      size_t close = std::string_view::npos;
      if (p[i] == '[') {
        size_t at = i + 1;
        if (at < p.size() && (p[at] == '!' || p[at] == '^')) ++at;
        // A "]" right after the opening one belongs to the class.
        if (at < p.size() && p[at] == ']') ++at;
        for (; at < p.size() && close == std::string_view::npos; ++at) {
          if (p[at] == ']') close = at;
        }
      }
      if (close == std::string_view::npos) {
        token.set.emplace_back(p[i], p[i]);
      } else {
        size_t at = i + 1;
        token.negated = p[at] == '!' || p[at] == '^';
        if (token.negated) ++at;
        while (at < close) {
          if (at + 2 < close && p[at + 1] == '-') {
            token.set.emplace_back(p[at], p[at + 2]);
            at += 3;
          } else {
            token.set.emplace_back(p[at], p[at]);
            ++at;
          }
        }
        i = close;
      }
    }
    tokens_.push_back(std::move(token));
  }
}

bool GroupPattern::Matches(std::string_view name) const {
  if (all_) return true;
  // As text, not as a name: an archive's member may hold a path.
  const std::vector<uint32_t> n = HostCharacters(ProgramTextToHost(name));
  auto one = [&](const Token& t, uint32_t c) {
    if (t.kind == Kind::kAny) return true;
    bool in = false;
    for (const auto& [from, to] : t.set) {
      const uint32_t other = OtherCase(c);
      in = in || (c >= from && c <= to) || (other >= from && other <= to);
    }
    return in != t.negated;
  };
  // Greedy with the latest star as the one point to come back to: each
  // other token takes exactly one character, so this finds a match when
  // there is one, in time linear in practice and never exponential.
  size_t p = 0;
  size_t c = 0;
  size_t starP = std::string_view::npos;
  size_t starC = 0;
  while (c < n.size()) {
    if (p < tokens_.size() && tokens_[p].kind == Kind::kStar) {
      starP = p++;
      starC = c;
    } else if (p < tokens_.size() && one(tokens_[p], n[c])) {
      ++p;
      ++c;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      c = ++starC;
    } else {
      return false;
    }
  }
  while (p < tokens_.size() && tokens_[p].kind == Kind::kStar) ++p;
  return p == tokens_.size();
}

}  // namespace pdk
