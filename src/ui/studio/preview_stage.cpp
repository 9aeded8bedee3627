// The preview stage: a sample screen with the selected preset's caption, and its backdrop picker.
#include "ui/studio/preview_stage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/presets/preset_editor.h"
#include "platform/accessibility_settings.h"
#include "ui/binding.h"
#include "ui/studio/studio_style.h"

namespace sayloom::ui {

namespace {
// The gap kept between the stage's edges and both the slide text and the caption. The caption's
// fit and its distance from the bottom edge both use it.
constexpr qreal margin = 18;
}

PreviewCanvas::PreviewCanvas(PresetEditor& presets, QWidget* parent) : QWidget(parent), m_presets(presets) {
  setAccessibleName(tr("오버레이 미리보기"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The description carries the sample's original and translation, one per line. Because the
  // sample is fixed, a redraw mostly repaints; the description is set again each time but does not
  // change.
  const auto redraw = [this] {
    setAccessibleDescription(sample.original + QLatin1Char('\n') + sample.translation);
    update();
  };
  // The caption depends on every preset field, on which preset is selected, and on the contrast
  // and transparency settings, so a change to any of the three redraws the canvas.
  follow(this, &presets, &PresetEditor::presetsChanged, redraw);
  follow(this, &presets, &PresetEditor::selectedPresetIDChanged, redraw);
  follow(this, &platform::AccessibilitySettings::shared(), &platform::AccessibilitySettings::changed, redraw);
}

void PreviewCanvas::setBackdrop(PreviewBackdrop::Kind kind) {
  m_backdrop = kind;
  update();
}

// The scale never exceeds 1, so the caption is only ever shrunk. For a 420×260 stage and an
// 800×120 preset, room is 161.2, the width fit is (420−36)/800 = 0.48 and the height fit is 1.34,
// so the scale is 0.48.
qreal PreviewCanvas::captionScale() const {
  const OverlayPreset& preset = m_presets.selectedPreset();
  const qreal room = height() * 0.62;
  return std::min({1.0, (width() - 2 * margin) / preset.Width, room / preset.Height});
}

// The caption is centred horizontally with its bottom edge one margin above the stage's bottom.
// Continuing the 0.48 example, the size is 384×57.6, x = (420−384)/2 = 18 and y = 260−18−57.6 =
// 184.4.
QRectF PreviewCanvas::captionRect() const {
  const OverlayPreset& preset = m_presets.selectedPreset();
  const qreal scale = captionScale();
  const QSizeF size(preset.Width * scale, preset.Height * scale);
  return {QPointF((width() - size.width()) / 2, height() - margin - size.height()), size};
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area(rect());
  // Clipping to a rounded rectangle with a radius of 10 gives the backdrop and everything drawn
  // over it rounded corners.
  QPainterPath clip;
  clip.addRoundedRect(area, 10, 10);
  painter.setClipPath(clip);
  PreviewBackdrop::paint(painter, area, m_backdrop);

  // A slide on the sample screen: its header and large text.
  const QColor ink =
      m_backdrop == PreviewBackdrop::Kind::light ? QColor(0x1d, 0x23, 0x2e) : QColor(Qt::white);
  QFont header = font();
  header.setPointSizeF(8);
  header.setBold(true);
  header.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  painter.setFont(header);
  painter.setPen(ink);
  // The header sits in the top-left corner inside the margin, and the large text starts 20 pixels
  // lower.
  painter.drawText(area.adjusted(margin, margin, -margin, 0), Qt::AlignLeft | Qt::AlignTop, slideHeader);
  QFont large = font();
  large.setPointSizeF(20);
  large.setWeight(QFont::Bold);
  painter.setFont(large);
  painter.drawText(area.adjusted(margin, margin + 20, -margin, 0), Qt::AlignLeft | Qt::AlignTop, slideText);

  // The caption at the preset's own size, scaled down to fit the stage.
  const OverlayPreset& preset = m_presets.selectedPreset();
  const platform::AccessibilitySettings& accessibility = platform::AccessibilitySettings::shared();
  // The caption follows the user's contrast and transparency settings, just as the real overlay
  // would, but it is not forced opaque.
  const RenderOptions options{.increasedContrast = accessibility.increasedContrast(),
                              .reduceTransparency = accessibility.reduceTransparency(),
                              .forceOpaque = false};
  const QRectF target = captionRect();
  // Translating first and scaling second lets the renderer draw in the preset's own coordinates.
  // Reversing the order would scale the offset as well and move the caption.
  painter.translate(target.topLeft());
  painter.scale(captionScale(), captionScale());
  CaptionRenderer::paint(painter, QRectF(0, 0, preset.Width, preset.Height), preset, sample, options);
}

PreviewStage::PreviewStage(PresetEditor& presets, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("card"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);

  auto* header = new QHBoxLayout;
  layout->addLayout(header);
  header->addWidget(makeHeading(tr("오버레이 미리보기")));
  header->addStretch();
  auto* backdrop = new QComboBox(this);
  // Each item stores its kind as an int, which the handler below converts back.
  for (PreviewBackdrop::Kind kind : PreviewBackdrop::kinds) {
    backdrop->addItem(PreviewBackdrop::label(kind), static_cast<int>(kind));
  }
  header->addWidget(makeFieldLabel(tr("미리보기 배경"), backdrop, this));
  header->addWidget(backdrop);

  m_canvas = new PreviewCanvas(presets, this);
  layout->addWidget(m_canvas, 1);
  // The backdrop is the stage's own choice, not the product's.
  connect(backdrop, &QComboBox::activated, m_canvas, [this, backdrop](int index) {
    m_canvas->setBackdrop(static_cast<PreviewBackdrop::Kind>(backdrop->itemData(index).toInt()));
  });

  auto* hintRow = new QHBoxLayout;
  layout->addLayout(hintRow);
  auto* hintLabel = makeCaption(hint(), this);
  // The hint takes the spare width, and the Alt and Super key caps follow it.
  hintRow->addWidget(hintLabel, 1);
  hintRow->addWidget(makeKeyCap(QStringLiteral("Alt"), this));
  hintRow->addWidget(makeKeyCap(QStringLiteral("Super"), this));
}

}  // namespace sayloom::ui
