/*
 * Lays out and paints a caption box: an optional header row with a waveform mark, the original
 * text (or the settled and tentative words of a chunk still being recorded), and a translation
 * row, stacked and centred vertically inside the preset's padding. measure wraps each text row
 * into a QTextLayout at the content width. Both layout and paintOverBackground run measure and
 * walk the rows from stackTop with rowSpacing between them, so layout's rectangles match where the
 * rows are painted. paint draws the preset background first, then the rows clipped to the box,
 * then the border on top.
 */
#include "ui/captions/caption_renderer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <memory>

#include "ui/captions/preset_background.h"

namespace sayloom::ui {

namespace {

// A font of `pixels` device-independent pixels on `device`.
QFont sized(QFont font, qreal pixels, const QPaintDevice& device) {
  // Converts pixels to points at the device's logical DPI: at 96 DPI, 24 px becomes 18 pt. The max
  // keeps a device that reports 0 DPI from dividing by zero.
  font.setPointSizeF(pixels * 72.0 / std::max(1, device.logicalDpiY()));
  return font;
}

QFont systemFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

// Any Alignment other than exactly "Center" or "Right", including an empty one, aligns left.
Qt::Alignment horizontalAlignment(const OverlayPreset& preset) {
  if (preset.Alignment == "Center") {
    return Qt::AlignHCenter;
  }
  if (preset.Alignment == "Right") {
    return Qt::AlignRight;
  }
  return Qt::AlignLeft;
}

// One row, measured: its height and, for the text rows, the wrapped text.
struct MeasuredRow {
  CaptionLayout::Row row;
  qreal height = 0;
  std::unique_ptr<QTextLayout> text;
};

std::unique_ptr<QTextLayout> wrappedText(const QString& text, const QFont& font, Qt::Alignment alignment,
                                         qreal width, const QPaintDevice& device,
                                         const QList<QTextLayout::FormatRange>& formats = {}) {
  // The device is passed so that wrapping uses the same font metrics the painter will draw with;
  // QTextLayout takes a non-const pointer, hence the cast.
  auto layout = std::make_unique<QTextLayout>(text, font, const_cast<QPaintDevice*>(&device));
  layout->setFormats(formats);
  QTextOption option(alignment);
  // Breaks at word boundaries, or anywhere when a single word is wider than `width`. Lines are
  // stacked from y 0, so the bounding rect's height is the row height.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  layout->beginLayout();
  qreal y = 0;
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout->endLayout();
  return layout;
}

// The header's waveform mark, a little narrower than tall text.
QSizeF symbolSize(const QFontMetricsF& metrics) {
  // The mark is 1.25 cap heights tall and 1.2 times that wide: a cap height of 10 gives 12.5 tall
  // by 15 wide.
  const qreal height = metrics.capHeight() * 1.25;
  return {height * 1.2, height};
}

qreal headerHeight(const QPaintDevice& device) {
  const QFontMetricsF metrics(CaptionRenderer::headerFont(QFont::Normal, device), &device);
  // Measured with Normal weight, while paintHeader draws DemiBold and Bold. The row is the taller
  // of the text line and the mark.
  return std::max(metrics.height(), symbolSize(metrics).height());
}

std::vector<MeasuredRow> measure(qreal width, const OverlayPreset& preset, const CaptionText& text,
                                 const QPaintDevice& device) {
  std::vector<MeasuredRow> rows;
  const Qt::Alignment alignment = horizontalAlignment(preset);
  auto addText = [&](CaptionLayout::Row row, const QString& content, const QFont& font,
                     const QList<QTextLayout::FormatRange>& formats = {}) {
    MeasuredRow measured{row, 0, wrappedText(content, font, alignment, width, device, formats)};
    measured.height = measured.text->boundingRect().height();
    rows.push_back(std::move(measured));
  };
  if (preset.ShowHeader) {
    rows.push_back({CaptionLayout::Row::header, headerHeight(device), nullptr});
  }
  // Whenever the text shows interim words, they take the row instead of the final original. The
  // faint range starts after the settled words and the joining space: interim "hello" with
  // tentative "there" gives "hello there", with the range at start 6 and length 5. With no interim
  // words the range starts at 0.
  if (preset.ShowOriginal && text.showsInterim()) {
    // The tentative words follow the settled ones in the same row, fainter.
    const QString settled =
        text.interim.isEmpty() || text.tentative.isEmpty() ? text.interim : text.interim + QLatin1Char(' ');
    QTextLayout::FormatRange faint;
    faint.start = static_cast<int>(settled.size());
    faint.length = static_cast<int>(text.tentative.size());
    QColor colour = presetColor(preset.ForegroundColor);
    // Multiplies the foreground's own alpha, so an already translucent colour gets fainter still.
    colour.setAlphaF(colour.alphaF() * CaptionRenderer::tentativeOpacity);
    faint.format.setForeground(colour);
    addText(CaptionLayout::Row::original, settled + text.tentative,
            CaptionRenderer::originalFont(preset, device), {faint});
  } else if (preset.ShowOriginal && !text.original.isEmpty()) {
    addText(CaptionLayout::Row::original, text.original, CaptionRenderer::originalFont(preset, device));
  }
  if (CaptionRenderer::showsTranslation(preset, text)) {
    addText(CaptionLayout::Row::translation, text.translation,
            CaptionRenderer::translationFont(preset, device));
  }
  return rows;
}

// The top of the first row: the stack centred in the padded area.
qreal stackTop(const QRectF& content, const std::vector<MeasuredRow>& rows) {
  // Adds spacing only between rows, not after the last. A stack taller than the content gives a
  // negative offset, so it overflows equally above and below, and paint clips that overflow to the
  // box.
  qreal total = 0;
  for (const MeasuredRow& row : rows) {
    total += row.height;
  }
  if (!rows.empty()) {
    total += CaptionRenderer::rowSpacing * static_cast<qreal>(rows.size() - 1);
  }
  return content.top() + (content.height() - total) / 2;
}

// The box shrunk by Padding on every side; both the wrapping width and the vertical centring use
// it.
QRectF contentRect(const QRectF& rect, const OverlayPreset& preset) {
  const qreal padding = preset.Padding;
  return rect.adjusted(padding, padding, -padding, -padding);
}

// Five rounded bars of a sound wave.
void paintWaveform(QPainter& painter, const QRectF& box, const QColor& color) {
  // Bar heights are fractions of the box height, each bar centred vertically. A bar takes 60% of
  // its fifth of the width, centred there, with a corner radius of half its width so its ends are
  // round: a 15-wide box gives step 3, bar 1.8 and 0.6 on each side.
  constexpr qreal heights[] = {0.45, 0.8, 1.0, 0.65, 0.35};
  const qreal step = box.width() / 5;
  const qreal bar = step * 0.6;
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  for (int i = 0; i < 5; ++i) {
    const qreal h = box.height() * heights[i];
    const QRectF rect(box.left() + step * i + (step - bar) / 2, box.center().y() - h / 2, bar, h);
    painter.drawRoundedRect(rect, bar / 2, bar / 2);
  }
}

void paintHeader(QPainter& painter, const QRectF& row, const QColor& color, const QPaintDevice& device) {
  const QFont name = CaptionRenderer::headerFont(QFont::DemiBold, device);
  const QFont live = CaptionRenderer::headerFont(QFont::Bold, device);
  const QFontMetricsF nameMetrics(name, &device);
  const QFontMetricsF liveMetrics(live, &device);
  const QSizeF symbol = symbolSize(nameMetrics);
  painter.save();
  // Multiplies the current opacity, and the save/restore pair keeps it from leaking into the text
  // rows.
  painter.setOpacity(painter.opacity() * CaptionRenderer::headerOpacity);
  paintWaveform(painter, QRectF(QPointF(row.left(), row.center().y() - symbol.height() / 2), symbol), color);
  painter.setPen(color);
  // Both words share the baseline that centres the name's line box in the row; "LIVE" is
  // right-aligned by its advance width.
  const qreal baseline = row.center().y() - nameMetrics.height() / 2 + nameMetrics.ascent();
  painter.setFont(name);
  painter.drawText(QPointF(row.left() + symbol.width() + CaptionRenderer::headerItemSpacing, baseline),
                   QStringLiteral("Sayloom"));
  painter.setFont(live);
  painter.drawText(QPointF(row.right() - liveMetrics.horizontalAdvance(QStringLiteral("LIVE")), baseline),
                   QStringLiteral("LIVE"));
  painter.restore();
}

}  // namespace

// The first placed row of that kind, or null when the preset or the text left it out.
const CaptionLayout::Placed* CaptionLayout::find(Row row) const {
  for (const Placed& placed : rows) {
    if (placed.row == row) {
      return &placed;
    }
  }
  return nullptr;
}

// A family the font database does not know falls back to the system font at Medium weight; a known
// family keeps its default weight.
QFont CaptionRenderer::originalFont(const OverlayPreset& preset, const QPaintDevice& device) {
  const QString family = QString::fromStdString(preset.FontFamily);
  if (QFontDatabase::hasFamily(family)) {
    return sized(QFont(family), preset.FontSize, device);
  }
  QFont font = systemFont();
  font.setWeight(QFont::Medium);
  return sized(font, preset.FontSize, device);
}

QFont CaptionRenderer::translationFont(const OverlayPreset& preset, const QPaintDevice& device) {
  // Always the system font, whatever the preset's family, scaled by translationScale from the
  // original's size.
  return sized(systemFont(), preset.FontSize * translationScale, device);
}

QFont CaptionRenderer::headerFont(QFont::Weight weight, const QPaintDevice& device) {
  QFont font = systemFont();
  font.setWeight(weight);
  return sized(font, headerFontSize, device);
}

// Only when translations are on and there is text. An empty Languages list allows every language;
// otherwise the caption's language must equal one entry exactly.
bool CaptionRenderer::showsTranslation(const OverlayPreset& preset, const CaptionText& text) {
  if (!preset.ShowTranslations || text.translation.isEmpty()) {
    return false;
  }
  return preset.Languages.empty() || std::find(preset.Languages.begin(), preset.Languages.end(),
                                               text.language.toStdString()) != preset.Languages.end();
}

CaptionLayout CaptionRenderer::layout(const QRectF& rect, const OverlayPreset& preset,
                                      const CaptionText& text, const QPaintDevice& device) {
  // Repeats the same measurement and stacking as paintOverBackground, so the returned rectangles
  // are exactly where the rows are drawn.
  const QRectF content = contentRect(rect, preset);
  const std::vector<MeasuredRow> rows = measure(content.width(), preset, text, device);
  CaptionLayout layout;
  qreal y = stackTop(content, rows);
  for (const MeasuredRow& row : rows) {
    layout.rows.push_back({row.row, QRectF(content.left(), y, content.width(), row.height)});
    y += row.height + rowSpacing;
  }
  return layout;
}

void CaptionRenderer::paintBorder(QPainter& painter, const QRectF& rect, const OverlayPreset& preset,
                                  const RenderOptions& options) {
  // The pen is centred on the path, so insetting by half its width keeps the whole stroke inside
  // `rect`: a 2 px border is inset by 1 px.
  const qreal width = borderWidth(options);
  const qreal inset = width / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(presetColor(preset.BorderColor), width));
  painter.drawPath(continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset), preset.CornerRadius));
  painter.restore();
}

void CaptionRenderer::paint(QPainter& painter, const QRectF& rect, const OverlayPreset& preset,
                            const CaptionText& text, const RenderOptions& options) {
  PresetBackground::paint(painter, rect, preset, options);
  paintOverBackground(painter, rect, preset, text, options);
}

void CaptionRenderer::paintOverBackground(QPainter& painter, const QRectF& rect, const OverlayPreset& preset,
                                          const CaptionText& text, const RenderOptions& options) {
  painter.save();
  // The outer save and restore keep the render hints and clip from reaching the caller's painter.
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const QPaintDevice& device = *painter.device();
  const QRectF content = contentRect(rect, preset);
  const std::vector<MeasuredRow> rows = measure(content.width(), preset, text, device);
  const QColor foreground = presetColor(preset.ForegroundColor);
  const QColor translation = presetColor(preset.TranslationColor);
  painter.save();
  // Clips to the whole box rather than the padded content, so overflowing text may run into the
  // padding but never outside the box.
  painter.setClipRect(rect, Qt::IntersectClip);
  qreal y = stackTop(content, rows);
  for (const MeasuredRow& row : rows) {
    if (row.row == CaptionLayout::Row::header) {
      paintHeader(painter, QRectF(content.left(), y, content.width(), row.height), foreground, device);
    } else {
      painter.setPen(row.row == CaptionLayout::Row::translation ? translation : foreground);
      // Subtracting the bounding rect's top puts the layout's first line at `y`, matching the row
      // rectangle that layout reports.
      row.text->draw(&painter, QPointF(content.left(), y - row.text->boundingRect().top()));
    }
    y += row.height + rowSpacing;
  }
  painter.restore();
  // Drawn last, so text that overflows to the edge sits under the border.
  paintBorder(painter, rect, preset, options);
  painter.restore();
}

}  // namespace sayloom::ui
