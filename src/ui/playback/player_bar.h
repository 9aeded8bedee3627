#pragma once
// The player above the selected note's transcript: play/pause, elapsed and total time, the play
// head on the note's waveform, and the speed. Enabled for a saved note with audio; the note being
// recorded is never offered. Keys within `scope`: Space plays or pauses, ← and → move 5 s. Every
// control has a Korean accessible name. Main thread only.
#include <QFrame>

class QComboBox;
class QLabel;
class QToolButton;

namespace sayloom {
class NotePlayer;
}

namespace sayloom::ui {

class WaveformSlider;

class PlayerBar : public QFrame {
  Q_OBJECT
public:
  PlayerBar(NotePlayer& player, QWidget* scope, QWidget* parent = nullptr);

  static QString playText() { return tr("재생"); }
  static QString pauseText() { return tr("일시 정지"); }
  static QString positionName() { return tr("재생 위치"); }
  static QString timeName() { return tr("재생 시간"); }
  static QString speedName() { return tr("재생 속도"); }
  static constexpr qint64 stepMs = 5'000;

private:
  void refresh();
  void refreshPosition();

  NotePlayer& m_player;
  QToolButton* m_play;
  QLabel* m_time;
  WaveformSlider* m_slider;
  QComboBox* m_speed;
};

}  // namespace sayloom::ui
