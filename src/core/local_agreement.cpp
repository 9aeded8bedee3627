// Settling the words of successive interim hypotheses.
#include "core/local_agreement.h"

#include <algorithm>

namespace sayloom {

namespace {

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t\r\n", at);
    if (start == std::string_view::npos) {
      break;
    }
    // The end of the word is the next white space or the end of the text. Runs of white space give
    // no empty words, so " a  b\n" yields {"a","b"}.
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
    out.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return out;
}

std::string joined(const std::vector<std::string>& list, std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < list.size(); ++i) {
    if (!out.empty()) {
      out += ' ';
    }
    out += list[i];
  }
  return out;
}

}  // namespace

LocalAgreement::Split LocalAgreement::update(std::string_view hypothesis) {
  std::vector<std::string> latest = words(hypothesis);
  std::size_t agreed = 0;
  // The count of leading words this hypothesis shares with the previous one.
  while (agreed < latest.size() && agreed < m_previous.size() && latest[agreed] == m_previous[agreed]) {
    ++agreed;
  }
  // The settled words advance only when this hypothesis still begins with them. Example: settled
  // {a}, previous {a b c}, latest {a b d} gives 2 agreed words, so settled becomes {a b}.
  const bool extendsSettled =
      agreed >= m_settled.size() && std::equal(m_settled.begin(), m_settled.end(), latest.begin());
  if (extendsSettled) {
    m_settled.assign(latest.begin(), latest.begin() + static_cast<std::ptrdiff_t>(agreed));
  }
  const bool followsSettled =
      latest.size() >= m_settled.size() && std::equal(m_settled.begin(), m_settled.end(), latest.begin());
  m_current.settled = joined(m_settled);
  // When the hypothesis contradicts the settled words, tentative starts at the word whose index
  // equals the settled count. Example: settled {a b}, latest {x y z} gives "z".
  m_current.tentative =
      joined(latest, followsSettled ? m_settled.size() : std::min(latest.size(), m_settled.size()));
  // The next comparison is made against this hypothesis, even when it contradicted the settled
  // words.
  m_previous = std::move(latest);
  return m_current;
}

}  // namespace sayloom
