// The waveform slider: the overview drawn behind a plain slider, click to seek.
#include "ui/playback/waveform_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace sayloom::ui {

WaveformSlider::WaveformSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setMinimumHeight(44);
  setRange(0, 0);
  // Values are milliseconds, so the arrow keys step 5 s and Page Up/Down step 30 s.
  setSingleStep(5'000);
  setPageStep(30'000);
}

void WaveformSlider::setOverview(const waveform::Overview& overview) {
  m_overview = overview;
  // The per-column peaks are recomputed for the current width; resizeEvent redoes this when the
  // width changes.
  m_columns = columnPeaks(m_overview, width());
  update();
}

std::vector<float> WaveformSlider::columnPeaks(const waveform::Overview& overview, int width) {
  // There is one zeroed column per pixel; a zero or negative width gives an empty vector.
  std::vector<float> columns(static_cast<std::size_t>(std::max(width, 0)), 0.0F);
  const std::size_t bins = overview.peaks.size();
  if (bins == 0 || width <= 0) {
    return columns;
  }
  for (std::size_t x = 0; x < columns.size(); ++x) {
    // Bins are split evenly across the columns. For example, 10 bins over 4 columns gives the
    // ranges [0,2), [2,5), [5,7) and [7,10).
    const std::size_t first = x * bins / columns.size();
    // Each column takes at least one bin even when columns outnumber bins. For example, 2 bins
    // over 4 columns map to bins 0, 0, 1 and 1.
    const std::size_t last = std::max(first + 1, (x + 1) * bins / columns.size());
    std::uint16_t peak = 0;
    for (std::size_t b = first; b < std::min(last, bins); ++b) {
      peak = std::max(peak, overview.peaks[b]);
    }
    // Dividing by 32768 scales the 16-bit peak to 0…1; for example, 16384 gives 0.5.
    columns[x] = static_cast<float>(peak) / 32768.0F;
  }
  return columns;
}

void WaveformSlider::resizeEvent(QResizeEvent* event) {
  QSlider::resizeEvent(event);
  m_columns = columnPeaks(m_overview, width());
}

int WaveformSlider::valueAt(int x) const {
  // With one pixel or none, the division below would be by zero.
  if (width() <= 1) {
    return minimum();
  }
  // Pixel 0 maps to minimum and the last pixel to maximum. For example, width 101, range 0…60 000
  // and x = 50 give 30 000.
  const double fraction = std::clamp(static_cast<double>(x) / (width() - 1), 0.0, 1.0);
  return minimum() + static_cast<int>(fraction * (maximum() - minimum()));
}

void WaveformSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && isEnabled()) {
    // The handle jumps straight to the clicked point, rather than paging toward it as QSlider
    // does.
    setSliderDown(true);
    setSliderPosition(valueAt(event->position().toPoint().x()));
    setSliderDown(false);  // released at once: the play head moves on `sliderReleased`
    event->accept();
    return;
  }
  // Other buttons, and any press on a disabled slider, get QSlider's default handling.
  QSlider::mousePressEvent(event);
}

void WaveformSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int middle = height() / 2;
  // At least 1, so the empty 0…0 range set in the constructor does not divide by zero.
  const double span = std::max(1, maximum() - minimum());
  // Columns left of this pixel count as played; for example, position 30 000 of 60 000 over 200 px
  // gives 100.
  const int played = static_cast<int>((sliderPosition() - minimum()) / span * width());
  const QColor playedColour = isEnabled() ? QColor(0x13, 0x8a, 0x7e) : QColor(0xb8, 0xbd, 0xc6);
  const QColor restColour = isEnabled() ? QColor(0xb8, 0xc4, 0xd0) : QColor(0xdd, 0xe0, 0xe5);
  for (int x = 0; x < static_cast<int>(m_columns.size()); ++x) {
    // Half-height is scaled to the middle minus a 4 px margin, and never drops below 1, so silence
    // still draws a short line.
    const int half = std::max(1, static_cast<int>(m_columns[static_cast<std::size_t>(x)] * (middle - 4)));
    painter.setPen(x < played ? playedColour : restColour);
    painter.drawLine(x, middle - half, x, middle + half);
  }
  // The waveform is the groove: only the handle is drawn over it, and the focus frame when focused.
  QStyleOptionSlider option;
  initStyleOption(&option);
  option.subControls = QStyle::SC_SliderHandle;
  style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

}  // namespace sayloom::ui
