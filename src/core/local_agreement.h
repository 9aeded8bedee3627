#pragma once
// Which words of a chunk's interim transcript are settled: LocalAgreement-2. Each new hypothesis
// for the same open chunk is compared word by word with the one before it; the words the two agree
// on from the start are settled and never change afterwards, the rest is tentative. Words are
// separated by white space (Korean separates its phrases with spaces too). Pure; any thread, one
// object per open chunk.
#include <string>
#include <string_view>
#include <vector>

namespace sayloom {

class LocalAgreement {
public:
  struct Split {
    std::string settled;    // words joined by single spaces
    std::string tentative;  // the rest of the newest hypothesis
    bool operator==(const Split&) const = default;
  };

  // Takes the newest hypothesis and returns what is settled and what is tentative now. The settled
  // words only ever grow; a hypothesis that contradicts them leaves them as they are and offers its
  // words past them as tentative.
  Split update(std::string_view hypothesis);

  const Split& current() const { return m_current; }

private:
  std::vector<std::string> m_settled;
  std::vector<std::string> m_previous;
  Split m_current;
};

}  // namespace sayloom
