#pragma once
// The transcript of the selected note: its player, its entries in order (start time, text,
// translation; a click on a time plays from there, the entry being heard is highlighted), an
// empty state until the first one, and the note's commands (export, recovery from the stored
// audio, the web note of a cloud-linked note). It follows a running recording: new entries are
// appended, and the newest stays in view unless the user has scrolled up; below them one muted
// line shows the interim caption of the chunk still being recorded, until its entries replace it
// (its accessible name stays fixed, so screen readers are not told every interim change). Main
// thread only.
#include <QColor>
#include <QFrame>
#include <vector>

#include "core/native_note.h"

class QLabel;
class QMenu;
class QStackedWidget;
class QTextBrowser;

namespace sayloom {
class AppModel;
}

namespace sayloom::ui {

class PlayerBar;

class TranscriptPane : public QFrame {
  Q_OBJECT
public:
  explicit TranscriptPane(AppModel& model, QWidget* parent = nullptr);

  // The entries' view (for the views around it and for tests).
  QTextBrowser* entriesView() const { return m_entries; }
  // The "내보내기" menu; more formats may be added to it.
  QMenu* exportMenu() const { return m_exportMenu; }
  // The interim line of the recording note.
  QLabel* liveLine() const { return m_live; }

  static QString listeningTitle() { return tr("목소리를 듣고 있습니다"); }
  static QString waitingTitle() { return tr("첫 문장을 기다리고 있어요"); }
  // The player of the selected note (for tests).
  PlayerBar* playerBar() const { return m_player; }
  // The entry being heard is shown on this background, and clicking an entry's time plays from it.
  static inline const QColor highlightColour = QColor(0xfd, 0xf1, 0xc4);
  // The index of the highlighted entry, -1 for none.
  int highlightedEntry() const { return m_highlighted; }

  static QString emptyHint() { return tr("녹음을 시작하면 인식한 문장이 차례로 쌓입니다."); }
  static QString liveLineName() { return tr("실시간 자막 미리보기"); }

private:
  void showEntries(const NativeNote* note);
  void showLiveLine();
  // The last entry that starts at or before `ms`, -1 when none.
  int entryAt(qint64 ms) const;
  void highlightPlayHead();

  AppModel& m_model;
  QStackedWidget* m_stack;
  QLabel* m_emptyTitle;
  QTextBrowser* m_entries;
  QLabel* m_live;
  QMenu* m_exportMenu;
  PlayerBar* m_player;
  int m_highlighted = -1;
  // What the view shows now, so that a recording's new entries are appended, not redrawn.
  std::string m_shownNoteID;
  std::vector<TranscriptEntry> m_shown;
};

}  // namespace sayloom::ui
