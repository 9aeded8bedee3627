#pragma once
// The play head's slider with the note's waveform behind it: one peak per pixel column (the
// loudest of the overview's bins under the column), the played part in the accent colour. A click
// anywhere on it moves the play head there; dragging moves it on release. Values are milliseconds.
// Main thread only.
#include <QSlider>
#include <vector>

#include "core/waveform.h"

namespace sayloom::ui {

class WaveformSlider : public QSlider {
  Q_OBJECT
public:
  explicit WaveformSlider(QWidget* parent = nullptr);

  void setOverview(const waveform::Overview& overview);
  // The peak (0…1) drawn in each pixel column of `width` columns.
  static std::vector<float> columnPeaks(const waveform::Overview& overview, int width);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  int valueAt(int x) const;

  waveform::Overview m_overview;
  std::vector<float> m_columns;
};

}  // namespace sayloom::ui
