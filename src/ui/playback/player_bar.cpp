// The player bar: the note player's controls, bound to the player part.
#include "ui/playback/player_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>

#include "app/export/note_exporter.h"
#include "app/playback/note_player.h"
#include "ui/binding.h"
#include "ui/icons/icons.h"
#include "ui/playback/waveform_slider.h"

namespace sayloom::ui {

namespace {

// These are the speed choices. refresh falls back to index 1 (1.0×) when the player's speed is not
// one of these.
constexpr double speeds[] = {0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

// Converts milliseconds to seconds for the exporter's duration format; for example, 65 000 ms is
// passed as 65.0.
QString clock(qint64 ms) { return NoteExporter::duration(static_cast<double>(ms) / 1000.0); }

}  // namespace

PlayerBar::PlayerBar(NotePlayer& player, QWidget* scope, QWidget* parent) : QFrame(parent), m_player(player) {
  setAccessibleName(tr("재생기"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 4);

  m_play = new QToolButton(this);
  m_play->setToolButtonStyle(Qt::ToolButtonIconOnly);
  m_play->setFocusPolicy(Qt::StrongFocus);
  onClick(m_play, [&player] { player.togglePlaying(); });
  layout->addWidget(m_play);

  m_time = new QLabel(this);
  m_time->setAccessibleName(timeName());
  // The width is reserved for the widest expected text plus 4 px, so the layout does not shift as
  // the time grows.
  m_time->setMinimumWidth(m_time->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00 / 00:00:00")) + 4);
  layout->addWidget(m_time);

  m_slider = new WaveformSlider(this);
  m_slider->setAccessibleName(positionName());
  // A drag seeks only once, on release, to where the handle was left.
  connect(m_slider, &QSlider::sliderReleased, this, [this] { m_player.seek(m_slider->sliderPosition()); });
  // Keyboard steps on the slider itself (its own arrows, Page Up/Down) move the play head too.
  connect(m_slider, &QSlider::actionTriggered, this, [this](int) {
    // actionTriggered also fires for moves during a drag. Those moves are left to the release
    // handler, so dragging does not seek on every step.
    if (!m_slider->isSliderDown()) {
      m_player.seek(m_slider->sliderPosition());
    }
  });
  layout->addWidget(m_slider, 1);

  m_speed = new QComboBox(this);
  m_speed->setAccessibleName(speedName());
  for (const double speed : speeds) {
    // The numeric speed travels as item data, so activation reads it back without parsing the
    // label.
    m_speed->addItem(QString::number(speed) + QStringLiteral("×"), speed);
  }
  connect(m_speed, &QComboBox::activated, this,
          [this](int index) { m_player.setSpeed(m_speed->itemData(index).toDouble()); });
  layout->addWidget(m_speed);

  const auto key = [scope, this](QKeySequence sequence, auto action) {
    // Shortcuts are parented to scope, not to the bar, so they fire while focus is anywhere inside
    // scope's widget tree.
    auto* shortcut = new QShortcut(sequence, scope, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, action] {
      // A disabled bar (no playable note) ignores the keys.
      if (isEnabled()) {
        action();
      }
    });
  };
  key(QKeySequence(Qt::Key_Space), [&player] { player.togglePlaying(); });
  // Moves by stepMs (5000 ms) with no clamping here; for example, at 3000 ms, Left passes −2000 to
  // seek.
  key(QKeySequence(Qt::Key_Left), [&player] { player.seek(player.positionMs() - stepMs); });
  key(QKeySequence(Qt::Key_Right), [&player] { player.seek(player.positionMs() + stepMs); });

  // A note change refreshes everything: enabled state, range, waveform, speed and position.
  follow(this, &player, &NotePlayer::noteChanged, [this] { refresh(); });
  connect(&player, &NotePlayer::playingChanged, this, [this] { refresh(); });
  connect(&player, &NotePlayer::positionChanged, this, [this] { refreshPosition(); });
  connect(&player, &NotePlayer::speedChanged, this, [this] { refresh(); });
}

void PlayerBar::refresh() {
  // The enabled state also gates the shortcuts, which check isEnabled before acting.
  setEnabled(m_player.available());
  const bool playing = m_player.playing();
  m_play->setIcon(Icons::icon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
  m_play->setText(playing ? pauseText() : playText());
  m_play->setToolTip(playing ? pauseText() + QStringLiteral(" (Space)")
                             : playText() + QStringLiteral(" (Space)"));
  m_play->setAccessibleName(playing ? pauseText() : playText());
  // The duration in ms becomes the slider range, so one slider unit is one millisecond.
  m_slider->setRange(0, static_cast<int>(m_player.durationMs()));
  m_slider->setOverview(m_player.waveform());
  const int index = m_speed->findData(m_player.speed());
  // An unknown speed shows as 1.0× without changing the player.
  m_speed->setCurrentIndex(index >= 0 ? index : 1);
  refreshPosition();
}

void PlayerBar::refreshPosition() {
  const qint64 position = m_player.positionMs();
  m_time->setText(clock(position) + QStringLiteral(" / ") + clock(m_player.durationMs()));
  // Skipped while the user holds the handle, so playback does not pull it out from under the
  // pointer.
  if (!m_slider->isSliderDown()) {
    // Signals are blocked so this programmatic move is not seen as user input by the slider's
    // listeners.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(static_cast<int>(position));
  }
  // A repaint is requested even when the value is not set, so the played colour tracks the
  // position.
  m_slider->update();
}

}  // namespace sayloom::ui
